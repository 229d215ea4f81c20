#pragma once

#include <QtCore/QBuffer>
#include <QtGui/QMovie>
#include <QtQuick/QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>
#include <memory>

// A GIF played from its bytes, fitted into the item. Within the decoder's caps only: a file or a
// frame too large is not played and `valid` stays false.
class AnimatedPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QByteArray bytes READ bytes WRITE setBytes NOTIFY bytesChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY validChanged)
    Q_PROPERTY(int frameCount READ frameCount NOTIFY validChanged)
    Q_PROPERTY(int currentFrame READ currentFrame NOTIFY frameChanged)
public:
    explicit AnimatedPicture(QQuickItem *parent = nullptr);
    ~AnimatedPicture() override;

    [[nodiscard]] const QByteArray &bytes() const { return m_bytes; }
    void setBytes(const QByteArray &bytes);
    [[nodiscard]] bool valid() const { return m_valid; }
    [[nodiscard]] int frameCount() const;
    [[nodiscard]] int currentFrame() const;

    void paint(QPainter *painter) override;

signals:
    void bytesChanged();
    void validChanged();
    void frameChanged();

private:
    void stop();

    QByteArray m_bytes;
    std::unique_ptr<QBuffer> m_buffer;
    std::unique_ptr<QMovie> m_movie;
    bool m_valid = false;
};
