#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QIODevice>
#include <memory>

// A request body that Qt cannot rewind. When a connection closes before the answer, Qt sends the
// request again by itself, with the DPoP proof the server may have seen already; with a body it
// cannot rewind, it fails the reply instead (ContentReSendError) and the client decides, with a
// fresh proof. Either bytes held in memory or a device read once, in order, as Qt sends.
class UploadBody final : public QIODevice {
    Q_OBJECT
public:
    explicit UploadBody(QByteArray bytes);
    // The source must give exactly `size` bytes.
    UploadBody(std::unique_ptr<QIODevice> source, qint64 size);
    ~UploadBody() override;

    [[nodiscard]] qint64 contentLength() const { return m_size; }
    // Why the body stopped short: the source failed or ended early. Empty while it is whole.
    [[nodiscard]] const QString &failure() const { return m_failure; }

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 fail(const QString &why);

    QByteArray m_bytes;
    std::unique_ptr<QIODevice> m_source;
    qint64 m_size = 0;
    qint64 m_sent = 0;
    QString m_failure;
};
