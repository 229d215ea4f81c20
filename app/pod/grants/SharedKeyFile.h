#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

class RsaKey;

// The shared key file in a recipient's pod: per shared resource the resource URL, its access
// list and its individual key, each encrypted for the recipient with RSA PKCS#1 v1.5.
namespace SharedKeyFile {

// The three encrypted values of one entry (standard base64 of the ciphertexts).
struct Entry {
    QString path;
    QString accessList;
    QString sharedKey;
};

// Every value of each data field of one entry, as stored.
using StoredFields = QHash<QString, QStringList>; // "path", "accessList", "sharedKey" → values

// Lower-case hex SHA-256 of the resource URL followed by the recipient's WebID.
[[nodiscard]] QString entryId(const QString &resourceUrl, const QString &recipientWebId);
[[nodiscard]] QString entryIri(const QString &id);

// The mode texts sorted ascending and joined by ",".
[[nodiscard]] QString accessList(QStringList modeTexts);

[[nodiscard]] Entry encrypt(const RsaKey &recipientKey, const QString &resourceUrl, const QString &accessList,
                            const QByteArray &individualKey);

// The whole file with its header and one entry, for a file that does not exist yet.
[[nodiscard]] QString write(const QString &fileUrl, const QString &id, const Entry &entry);
// The data fields of each entry of the file, by entry ID. Throws TurtleParseException.
[[nodiscard]] QHash<QString, StoredFields> read(const QString &turtle, const QString &fileUrl);

// SPARQL updates on the file.
[[nodiscard]] QString insertQuery(const QString &id, const Entry &entry);
[[nodiscard]] QString replaceQuery(const QString &id, const StoredFields &old, const Entry &entry);
[[nodiscard]] QString deleteQuery(const QString &id, const StoredFields &old);

} // namespace SharedKeyFile
