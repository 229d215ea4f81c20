#pragma once

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

// The user's albums: each a name and the paths of its members.
class Albums : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the model set")
    Q_PROPERTY(QStringList names READ names NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
public:
    using QObject::QObject;

    // Sorted by their lower-cased form.
    [[nodiscard]] QStringList names() const;
    [[nodiscard]] QStringList members(const QString &name) const { return m_contents.value(name); }
    [[nodiscard]] const QString &error() const { return m_error; }
    [[nodiscard]] bool demo() const { return m_demo; }

    QCoro::Task<> load();

    // Drops the signed-out user's data, so the next user never sees it.
    void forgetUser();

signals:
    void changed();

private:
    QHash<QString, QStringList> m_contents;
    QString m_error;
    bool m_demo = false;
};
