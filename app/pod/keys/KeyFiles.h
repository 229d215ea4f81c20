#pragma once

#include "pod/resources/TurtleTripleMap.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <optional>

// The stored formats of keys and encrypted files, between Turtle text and records. Other
// installations read and write the same files: change nothing here without a format version.
namespace KeyFiles {

// "<vocabularyBase>/predicates/terms#", written with the prefix "solidTerms".
[[nodiscard]] QString termsNamespace();

struct EncryptionKeyFile {
    QString verificationKey;
    QString ivText;
    QString encryptedPrivateKey;
    QString saltText; // empty in version 1
    int version = 2;
};

struct IndividualKeyEntry {
    QString path;
    QString encryptedKey;
    QString ivText;
    std::optional<QByteArray> key; // once decrypted
};

// Individual keys by the URL of their resource, in file order.
using IndividualKeyTable = InsertionOrderedMap<IndividualKeyEntry>;

struct EncryptedFile {
    QString path;
    QByteArray ivText; // base64
    QString inheritKeyFrom; // empty: the file's own key
    QByteArray encData; // base64; large, so kept as bytes
};

// Each reader throws PodError (with the stored texts' own error messages) on a malformed file.
[[nodiscard]] EncryptionKeyFile readEncryptionKeyFile(const QString &turtle, const QString &fileUrl);
[[nodiscard]] QString writeEncryptionKeyFile(const EncryptionKeyFile &file, const QString &fileUrl);

// `urlOfPath` turns an entry's pod-relative path into the URL it is filed under. What the table
// does not hold (subjects without a key, statements it has no field for, written by another
// version) goes to `others`, so that a rewrite keeps it. An empty file is damaged, not empty.
[[nodiscard]] IndividualKeyTable readIndividualKeyFile(const QString &turtle, const QString &fileUrl,
                                                      const std::function<QString(const QString &)> &urlOfPath,
                                                      TripleMap *others = nullptr);
[[nodiscard]] QString writeIndividualKeyFile(const IndividualKeyTable &table, const QString &fileUrl, const TripleMap &others = {});

[[nodiscard]] QByteArray readPublicKeyFile(const QString &turtle, const QString &fileUrl);
[[nodiscard]] QString writePublicKeyFile(const QByteArray &trimmedKey, const QString &fileUrl);

// None when the stored bytes are no encrypted file (no subject for the URL, or no iv or encData);
// throws PodError when they are the start of one only. Files in the exact layout this application
// writes are read without the Turtle parser.
[[nodiscard]] std::optional<EncryptedFile> readEncryptedFile(const QByteArray &stored, const QString &fileUrl);
// The stored bytes (UTF-8 Turtle); written without the Turtle writer, to the same bytes, when no
// value needs escaping.
[[nodiscard]] QByteArray writeEncryptedFile(const EncryptedFile &file, const QString &fileUrl);

} // namespace KeyFiles
