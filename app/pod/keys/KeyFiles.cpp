/*
 * Converts between the stored Turtle text of key files and encrypted files and the records the key
 * code works with. The readers parse the text into a TripleMap and pick values by full predicate
 * name through single, which throws when a predicate has two values; the writers fill a map
 * through put and hand it to tripleMapToTurtle. Encrypted files go through EncryptedFileLayout
 * first and take the Turtle route only when it declines. Nothing is decrypted or remembered here:
 * ciphertexts, ivs and salts stay text.
 */
#include "pod/keys/KeyFiles.h"

#include "pod/errors/PodErrors.h"
#include "pod/keys/EncryptedFileLayout.h"

namespace KeyFiles {
namespace {

const QString title = QStringLiteral("http://purl.org/dc/terms/title");

QString term(const char *name)
{
    return termsNamespace() + QLatin1StringView(name);
}

TurtlePrefixes keyFilePrefixes()
{
    return {{QStringLiteral("terms"), QStringLiteral("http://purl.org/dc/terms/")}, {QStringLiteral("solidTerms"), termsNamespace()}};
}

// The one value of a predicate; more than one is the stored file's own error.
QString single(const TripleMap &map, const QString &subject, const QString &predicate, const QString &duplicated)
{
    const TripleValues values = map.values(subject, predicate);
    // An absent predicate gives an empty string, the same as an empty value, so callers test with
    // isEmpty.
    if (values.size() > 1)
        throw PodError(duplicated);
    return values.isEmpty() ? QString() : values.first().text();
}

void put(TripleMap &map, const QString &subject, const QString &predicate, const QString &value)
{
    map.add(subject, predicate, TripleValue::literal(value));
}

} // namespace

QString termsNamespace()
{
    return QStringLiteral(QUELVIO_VOCABULARY_BASE "/predicates/terms#");
}

EncryptionKeyFile readEncryptionKeyFile(const QString &turtle, const QString &fileUrl)
{
    const TripleMap map = turtleToTripleMap(turtle, fileUrl);
    const QString duplicate = QStringLiteral("ERROR: Duplicated verification key");
    EncryptionKeyFile file;
    file.verificationKey = single(map, fileUrl, term("encKey"), duplicate);
    file.ivText = single(map, fileUrl, term("iv"), duplicate);
    file.encryptedPrivateKey = single(map, fileUrl, term("prvKey"), duplicate);
    file.saltText = single(map, fileUrl, term("salt"), duplicate);
    const QString version = single(map, fileUrl, term("keyVersion"), duplicate);
    bool isNumber = true;
    // Files of version 1 carry no keyVersion, so a missing one means 1. A text such as "two"
    // clears isNumber, and "0" converts but falls to the range check below.
    file.version = version.isEmpty() ? 1 : version.toInt(&isNumber);
    if (file.verificationKey.isEmpty() || !isNumber || file.version < 1)
        throw PodError(QStringLiteral("The encryption key file %1 is damaged.").arg(fileUrl));
    // A later version keeps its keys in a way this one cannot follow; rewriting them as version 2
    // would lose them.
    if (file.version > 2)
        throw PodError(QStringLiteral("The encryption keys of this pod are of version %1, which this version of Quelvio cannot use. "
                                      "Please update Quelvio.")
                           .arg(file.version));
    return file;
}

QString writeEncryptionKeyFile(const EncryptionKeyFile &file, const QString &fileUrl)
{
    TripleMap map;
    put(map, fileUrl, title, QStringLiteral("Encryption keys"));
    put(map, fileUrl, term("encKey"), file.verificationKey);
    put(map, fileUrl, term("iv"), file.ivText);
    put(map, fileUrl, term("prvKey"), file.encryptedPrivateKey);
    // Left out for version 1, which the reader recognises by the missing keyVersion.
    if (file.version >= 2) {
        put(map, fileUrl, term("salt"), file.saltText);
        put(map, fileUrl, term("keyVersion"), QString::number(file.version));
    }
    return tripleMapToTurtle(map, keyFilePrefixes());
}

IndividualKeyTable readIndividualKeyFile(const QString &turtle, const QString &fileUrl,
                                         const std::function<QString(const QString &)> &urlOfPath, TripleMap *others)
{
    // Parsed as it is, the empty text would give an empty table, and the next rewrite would make
    // the loss of the keys permanent.
    if (turtle.trimmed().isEmpty())
        throw PodError(QStringLiteral("The key file %1 is empty, so the keys it held are missing.").arg(fileUrl));
    const TripleMap map = turtleToTripleMap(turtle, fileUrl);
    const QStringList known{term("sessionKey"), term("iv"), term("path")};
    IndividualKeyTable table;
    for (const auto &[subject, predicates] : map) {
        const QString quoted = u'"' + subject + u'"';
        const QString key = single(map, subject, term("sessionKey"), QStringLiteral("ERROR: Duplicated encryption key for resource ") + quoted);
        const bool isEntry = !key.isEmpty();
        for (const auto &[predicate, values] : predicates) {
            // True for what writeIndividualKeyFile writes again by itself: the title on the file's
            // own subject, and the three fields on a subject that has a sessionKey. A subject with
            // an iv but no sessionKey makes no entry, so its iv goes to others.
            const bool ownField = subject == fileUrl ? predicate == title : isEntry && known.contains(predicate);
            if (!ownField && others) {
                for (const TripleValue &value : values)
                    others->add(subject, predicate, value);
            }
        }
        if (!isEntry)
            continue;
        IndividualKeyEntry entry;
        entry.encryptedKey = key;
        entry.ivText = single(map, subject, term("iv"), QStringLiteral("ERROR: Duplicated IV for resource ") + quoted);
        entry.path = single(map, subject, term("path"), QStringLiteral("ERROR: Duplicated path for resource ") + quoted);
        // Filed under the URL made from the path, not under the subject found in the file, so that
        // a lookup by resource URL works however the subject was written.
        table[urlOfPath(entry.path)] = entry;
    }
    return table;
}

QString writeIndividualKeyFile(const IndividualKeyTable &table, const QString &fileUrl, const TripleMap &others)
{
    TripleMap map;
    put(map, fileUrl, title, QStringLiteral("Individual Encryption Keys"));
    // These must not repeat the title or a field of an entry in the table: with a second,
    // different value the next read would throw in single. The reader keeps to this by leaving its
    // own fields out.
    for (const auto &[subject, predicates] : others) {
        for (const auto &[predicate, values] : predicates) {
            for (const TripleValue &value : values)
                map.add(subject, predicate, value);
        }
    }
    for (const auto &[url, entry] : table) {
        put(map, url, term("path"), entry.path);
        put(map, url, term("iv"), entry.ivText);
        put(map, url, term("sessionKey"), entry.encryptedKey);
    }
    return tripleMapToTurtle(map, keyFilePrefixes());
}

// Returns the key in the trimmed form that writePublicKeyFile was given; only its presence is
// checked.
QByteArray readPublicKeyFile(const QString &turtle, const QString &fileUrl)
{
    const TripleMap map = turtleToTripleMap(turtle, fileUrl);
    const QString key = single(map, fileUrl, term("pubKey"), QStringLiteral("ERROR: Duplicated public key"));
    if (key.isEmpty())
        throw PodError(QStringLiteral("The public key file %1 holds no key.").arg(fileUrl));
    return key.toLatin1();
}

QString writePublicKeyFile(const QByteArray &trimmedKey, const QString &fileUrl)
{
    TripleMap map;
    put(map, fileUrl, title, QStringLiteral("Public key"));
    put(map, fileUrl, term("pubKey"), QString::fromLatin1(trimmedKey));
    return tripleMapToTurtle(map, keyFilePrefixes());
}

std::optional<EncryptedFile> readEncryptedFile(const QByteArray &stored, const QString &fileUrl)
{
    // None here only means that the bytes are not in the exact layout; the parser below then
    // decides.
    if (std::optional<EncryptedFile> file = EncryptedFileLayout::read(stored, fileUrl, termsNamespace()))
        return file;
    const QString duplicate = QStringLiteral("The encrypted file %1 is damaged.").arg(fileUrl);
    TripleMap map;
    try {
        map = turtleToTripleMap(QString::fromUtf8(stored), fileUrl);
    } catch (const TurtleParseException &) {
        // The start of an encrypted file, as a server keeps it of an upload cut off in its body,
        // is no Turtle; read as a plain file it would pass for content.
        if (stored.contains(term("encData").toUtf8()) || stored.contains("solidTerms:encData"))
            throw PodError(duplicate);
        // Without a trace of encData the bytes may be any broken text, so the caller gets the
        // parse error itself.
        throw;
    }
    EncryptedFile file;
    file.ivText = single(map, fileUrl, term("iv"), duplicate).toUtf8();
    file.encData = single(map, fileUrl, term("encData"), duplicate).toUtf8();
    // Both are needed to decrypt, so Turtle with only one of them counts as ordinary content. The
    // path and inheritKeyFrom may be missing and are then empty.
    if (file.ivText.isEmpty() || file.encData.isEmpty())
        return std::nullopt;
    file.path = single(map, fileUrl, term("path"), duplicate);
    file.inheritKeyFrom = single(map, fileUrl, term("inheritKeyFrom"), duplicate);
    return file;
}

QByteArray writeEncryptedFile(const EncryptedFile &file, const QString &fileUrl)
{
    if (std::optional<QByteArray> stored = EncryptedFileLayout::write(file, fileUrl, termsNamespace()))
        return *stored;
    TripleMap map;
    put(map, fileUrl, term("path"), file.path);
    put(map, fileUrl, term("iv"), QString::fromUtf8(file.ivText));
    // Left out rather than written empty: the reader turns the missing predicate back into the
    // empty string that stands for the file's own key.
    if (!file.inheritKeyFrom.isEmpty())
        put(map, fileUrl, term("inheritKeyFrom"), file.inheritKeyFrom);
    put(map, fileUrl, term("encData"), QString::fromUtf8(file.encData));
    // The prefix name matters to the reader too, which searches for solidTerms:encData in text
    // that does not parse.
    return tripleMapToTurtle(map, {{QStringLiteral("solidTerms"), termsNamespace()}}).toUtf8();
}

} // namespace KeyFiles
