/*
 * Turns shared keys into the text of a recipient's shared key file and back, without any network
 * access. encrypt makes the three values of an entry, and entryId gives the name it is filed
 * under. write then produces a new file, while the three query functions change an existing one.
 * What read returns has to be handed to replaceQuery and deleteQuery, because they remove old
 * values by naming them exactly.
 */
#include "pod/grants/SharedKeyFile.h"

#include "pod/crypto/RsaKey.h"
#include "pod/grants/GrantText.h"
#include "pod/grants/GrantTypes.h"

#include <algorithm>

namespace SharedKeyFile {
namespace {

using namespace GrantVocabulary;

// The positions matter: fieldsOf for a new entry pairs index 0, 1 and 2 with its path, access list
// and key.
const QStringList fieldOrder{QStringLiteral("path"), QStringLiteral("accessList"), QStringLiteral("sharedKey")};

QString encrypted(const RsaKey &key, const QByteArray &plaintext)
{
    // PKCS#1 v1.5 padding is random, so encrypting the same text twice gives different values;
    // entries cannot be compared by their ciphertext.
    return QString::fromLatin1(key.encryptPkcs1(plaintext).toBase64());
}

QString prologue()
{
    return QStringLiteral("PREFIX resourceId: <%1>\nPREFIX data: <%2>\n").arg(resourceId(), data());
}

// Only the value is escaped. The id and field become part of a prefixed name, so they must consist
// of characters allowed there, as the hex digits of entryId do.
QString triples(const QString &id, const QList<std::pair<QString, QString>> &fields)
{
    QString text;
    for (const auto &[field, value] : fields)
        text += QStringLiteral("resourceId:%1 data:%2 %3 .\n").arg(id, field, GrantText::sparqlString(value));
    return text;
}

QList<std::pair<QString, QString>> fieldsOf(const Entry &entry)
{
    return {{fieldOrder[0], entry.path}, {fieldOrder[1], entry.accessList}, {fieldOrder[2], entry.sharedKey}};
}

// Keeps duplicates: two stored paths, one access list and one key give four triples, so a
// replacement or deletion leaves none behind. Fields outside fieldOrder are not included.
QList<std::pair<QString, QString>> fieldsOf(const StoredFields &stored)
{
    QList<std::pair<QString, QString>> fields;
    for (const QString &field : fieldOrder) {
        for (const QString &value : stored.value(field))
            fields.append({field, value});
    }
    return fields;
}

} // namespace

QString entryId(const QString &resourceUrl, const QString &recipientWebId)
{
    return GrantText::sha256Hex(resourceUrl + recipientWebId);
}

QString entryIri(const QString &id)
{
    return resourceId() + id;
}

QString accessList(QStringList modeTexts)
{
    // Sorting makes the text independent of the order given: "Write" and "Read" become
    // "Read,Write" either way round.
    std::sort(modeTexts.begin(), modeTexts.end());
    return modeTexts.join(u',');
}

Entry encrypt(const RsaKey &recipientKey, const QString &resourceUrl, const QString &accessList, const QByteArray &individualKey)
{
    // The key is made base64 text before encryption and the ciphertext is encoded again, so a
    // reader has to decode twice.
    return {encrypted(recipientKey, resourceUrl.toUtf8()), encrypted(recipientKey, accessList.toUtf8()),
            encrypted(recipientKey, individualKey.toBase64())};
}

QString write(const QString &fileUrl, const QString &id, const Entry &entry)
{
    TripleMap map;
    const QString me = fileUrl + QStringLiteral("#me");
    map.add(me, rdf + QStringLiteral("type"), TripleValue::iri(foaf + QStringLiteral("PersonalProfileDocument")));
    map.add(me, terms + QStringLiteral("title"), TripleValue::literal(QStringLiteral("Shared Encryption Keys")));
    for (const auto &[field, value] : fieldsOf(entry))
        map.add(entryIri(id), data() + field, TripleValue::literal(value));
    return tripleMapToTurtle(map, {{QString(), fileUrl + u'#'},
                                   {QStringLiteral("foaf"), foaf},
                                   {QStringLiteral("terms"), terms},
                                   {QStringLiteral("resourceId"), resourceId()},
                                   {QStringLiteral("data"), data()}});
}

QHash<QString, StoredFields> read(const QString &turtle, const QString &fileUrl)
{
    const TripleMap map = turtleToTripleMap(turtle, fileUrl);
    QHash<QString, StoredFields> entries;
    for (const auto &[subject, predicates] : map) {
        // Skips the "#me" header that write puts into the file.
        if (!subject.startsWith(resourceId()))
            continue;
        const QString id = subject.mid(resourceId().size());
        for (const auto &[predicate, values] : predicates) {
            if (!predicate.startsWith(data()))
                continue;
            // Values are collected, not overwritten, so callers can see when a field occurs more
            // than once.
            QStringList &texts = entries[id][predicate.mid(data().size())];
            for (const TripleValue &value : values)
                texts.append(value.text());
        }
    }
    return entries;
}

QString insertQuery(const QString &id, const Entry &entry)
{
    return prologue() + QStringLiteral("INSERT DATA {\n") + triples(id, fieldsOf(entry)) + QStringLiteral("}");
}

QString replaceQuery(const QString &id, const StoredFields &old, const Entry &entry)
{
    // Both operations travel in one request, the deletion first, so the old values do not stay
    // beside the new ones.
    return prologue() + QStringLiteral("DELETE DATA {\n") + triples(id, fieldsOf(old)) + QStringLiteral("};\nINSERT DATA {\n")
           + triples(id, fieldsOf(entry)) + QStringLiteral("}");
}

QString deleteQuery(const QString &id, const StoredFields &old)
{
    return prologue() + QStringLiteral("DELETE DATA {\n") + triples(id, fieldsOf(old)) + QStringLiteral("}");
}

} // namespace SharedKeyFile
