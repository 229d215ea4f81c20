#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

// The chosen theme mode ("light", "dark" or "system"), remembered across starts.
class ThemeSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString mode READ mode NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
public:
    static constexpr const char *modeKey = "quelvio.themeMode";

    explicit ThemeSettings(QObject *parent = nullptr);

    [[nodiscard]] const QString &mode() const { return m_mode; }
    [[nodiscard]] bool loaded() const { return m_loaded; }
    [[nodiscard]] bool dark() const;

    QCoro::Task<> load();
    // Light, then dark, then system, then light again.
    Q_INVOKABLE void cycle();

signals:
    void changed();

private:
    QString m_mode = QStringLiteral("system");
    bool m_loaded = false;
};
