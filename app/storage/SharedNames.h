#pragma once

#include "core/SingleFlight.h"
#include "pod/transport/PodSession.h"
#include "storage/EncryptedJsonFile.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <optional>

class PodKeys;

// Display names of files other people share with the user, learned from their envelopes and
// kept in the encrypted document "shared-names.json". A burst of new names is saved once.
class SharedNames : public QObject {
    Q_OBJECT
public:
    SharedNames(PodSessionPtr session, PodKeys &keys, QObject *parent = nullptr);

    static inline const QString documentName = QStringLiteral("shared-names.json");
    static constexpr int saveDelayMsecs = 3000;

    QCoro::Task<> ensureLoaded();
    [[nodiscard]] std::optional<QString> nameOf(const QString &url) const;
    void learn(const QString &url, const QString &name);

signals:
    void changed();

private:
    QCoro::Task<bool> load();
    QCoro::Task<> save();

    PodSessionPtr m_session;
    PodKeys &m_keys;
    EncryptedJsonFile m_file{documentName, false};
    QHash<QString, QString> m_names;
    QByteArray m_etag;
    bool m_loaded = false;
    bool m_dirty = false;
    SingleFlight<bool> m_loading;
    QTimer m_saveTimer;
};
