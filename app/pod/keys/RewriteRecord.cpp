/*
 * Describes a rewrite of a document in a small Turtle record and later decides from that record
 * what the stored document has become. describe gathers the facts, write turns them into Turtle,
 * read turns the text back into a record, and judge compares the record with the bytes now stored.
 * Nothing here does any network access or keeps state between calls. read looks the fields up
 * under the record's URL, so it needs the same URL that write was given.
 */
#include "pod/keys/RewriteRecord.h"

#include "pod/crypto/Crypto.h"
#include "pod/errors/PodErrors.h"
#include "pod/keys/KeyFiles.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/TurtleTripleMap.h"

namespace RewriteRecord {
namespace {

QString term(const char *name)
{
    return KeyFiles::termsNamespace() + QLatin1StringView(name);
}

// Gives a field's text when it occurs exactly once and as a literal. A repeated field counts as
// missing, so read never has to choose between two values.
std::optional<QString> single(const TripleMap &map, const QString &subject, const char *name)
{
    const TripleValues values = map.values(subject, term(name));
    if (values.size() != 1 || !values.first().isLiteral())
        return std::nullopt;
    return values.first().text();
}

} // namespace

QString folderPath()
{
    return getEncDirPath() + QStringLiteral("/rewrites/");
}

QString pathFor(const QString &documentPath)
{
    // 32 hex digits are the first 16 bytes of the digest: a name of fixed length without "/",
    // however long or deep the document's path is.
    return folderPath() + QString::fromLatin1(Crypto::sha256(documentPath.toUtf8()).toHex().left(32)) + QStringLiteral(".ttl");
}

Record describe(const QString &documentPath, const std::optional<QByteArray> &former, const QByteArray &written)
{
    // The writer is 16 fresh random bytes per call, so two records of the same change still
    // differ.
    return {documentPath, former, Crypto::sha256(written), written.size(), QString::fromLatin1(Crypto::randomBytes(16).toHex())};
}

QString write(const Record &record, const QString &recordUrl)
{
    TripleMap map;
    auto put = [&](const char *name, const QString &value) { map.add(recordUrl, term(name), TripleValue::literal(value)); };
    put("path", record.documentPath);
    put("writer", record.writer);
    // Both former fields are written or neither. A former version of zero bytes still writes both,
    // which keeps an empty document apart from an absent one.
    if (record.former) {
        put("formerData", QString::fromLatin1(Crypto::toBase64(*record.former)));
        put("formerDigest", QString::fromLatin1(Crypto::toBase64(Crypto::sha256(*record.former))));
    }
    put("newDigest", QString::fromLatin1(Crypto::toBase64(record.newDigest)));
    put("newLength", QString::number(record.newLength));
    return tripleMapToTurtle(map, {{QStringLiteral("solidTerms"), KeyFiles::termsNamespace()}});
}

std::optional<Record> read(const QString &turtle, const QString &recordUrl)
{
    try {
        const TripleMap map = turtleToTripleMap(turtle, recordUrl);
        const std::optional<QString> path = single(map, recordUrl, "path");
        const std::optional<QString> writer = single(map, recordUrl, "writer");
        const std::optional<QString> newDigest = single(map, recordUrl, "newDigest");
        const std::optional<QString> newLength = single(map, recordUrl, "newLength");
        const std::optional<QString> formerData = single(map, recordUrl, "formerData");
        const std::optional<QString> formerDigest = single(map, recordUrl, "formerDigest");
        bool lengthOk = false;
        Record record{path.value_or(QString()), std::nullopt, {}, newLength ? newLength->toLongLong(&lengthOk) : 0, writer.value_or(QString())};
        // The defaults filled in above go no further than this check. One former field without the
        // other means an incomplete record.
        if (!path || !writer || !newDigest || !lengthOk || formerData.has_value() != formerDigest.has_value())
            return std::nullopt;
        record.newDigest = Crypto::fromBase64Strict(newDigest->toLatin1());
        if (formerData) {
            record.former = Crypto::fromBase64Strict(formerData->toLatin1());
            // A record cut inside its former copy may still parse: its digest tells.
            if (Crypto::sha256(*record.former) != Crypto::fromBase64Strict(formerDigest->toLatin1()))
                return std::nullopt;
        }
        return record;
    } catch (const QuelvioError &) {
        return std::nullopt;
    }
}

Outcome judge(const Record &record, const std::optional<QByteArray> &stored, const std::optional<QByteArray> &sent)
{
    if (!stored)
        return record.former ? Outcome::replaced : Outcome::untouched;
    if (stored->size() == record.newLength && Crypto::sha256(*stored) == record.newDigest)
        return Outcome::written;
    if (record.former && *stored == *record.former)
        return Outcome::untouched;
    // What a cut-off body leaves: less than was sent, of the new version or of the former one put back.
    const bool cutNew = sent ? sent->startsWith(*stored) : stored->size() < record.newLength;
    // Without `sent`, 40 stored bytes against a new length of 100 count as cut off whatever they
    // hold; with it, they must be the first 40 bytes sent. An empty document that matched neither
    // version above ends here too, as a prefix of anything.
    if (cutNew || (record.former && record.former->startsWith(*stored)))
        return Outcome::damaged;
    return Outcome::replaced;
}

} // namespace RewriteRecord
