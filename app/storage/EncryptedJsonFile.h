#pragma once

#include "pod/keys/VersionedFiles.h"
#include "pod/transport/PodSession.h"

#include <QtCore/QString>
#include <optional>
#include <qcoro/qcorotask.h>

class PodKeys;

// One JSON document under a fixed name in the data folder, stored encrypted as "<name>.enc.ttl".
// Older versions wrote it as plain JSON under its bare name; reading moves such a file over.
class EncryptedJsonFile {
public:
    EncryptedJsonFile(QString documentName, bool createsAcl);

    [[nodiscard]] const QString &documentName() const { return m_documentName; }
    [[nodiscard]] QString storedName() const;
    [[nodiscard]] QString path() const;
    [[nodiscard]] QString legacyPath() const;
    [[nodiscard]] QString url(const PodSession &session) const;

    QCoro::Task<bool> exists(PodSessionPtr session) const;
    // The text and the version it was read at (empty for a legacy file); none when neither file
    // exists. Throws SecurityKeyNeeded when the keys are locked, and on any failure but a 404.
    QCoro::Task<std::optional<PodFiles::VersionedText>> read(PodSessionPtr session, PodKeys &keys) const;
    // Stores the text if the document is still at `etag` (empty: if there is none yet) and gives
    // its new version (empty when the server named none); none when it changed since. Without an
    // etag the document is overwritten whatever it holds.
    QCoro::Task<std::optional<QByteArray>> write(PodSessionPtr session, PodKeys &keys, QString text, std::optional<QByteArray> etag = {}) const;
    QCoro::Task<> remove(PodSessionPtr session, PodKeys &keys) const;

private:
    QCoro::Task<std::optional<QString>> readLegacy(PodSessionPtr session) const;
    QCoro::Task<> dropLegacy(PodSessionPtr session) const;

    QString m_documentName;
    bool m_createsAcl;
};
