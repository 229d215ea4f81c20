/*
 * Turns the record of a key change into Turtle text and back. The two sealed values go in an extra
 * statement about the file's own URL, and reading looks them up under that URL, so both directions
 * must be given the same one.
 */
#include "pod/keys/KeyChangeJournal.h"

#include "pod/errors/PodErrors.h"
#include "pod/resources/PodPaths.h"

namespace KeyChangeJournal {
namespace {

QString term(const char *name)
{
    return KeyFiles::termsNamespace() + QLatin1StringView(name);
}

} // namespace

QString path()
{
    return getEncDirPath() + QStringLiteral("/enc-keys-change.ttl");
}

QString write(const Journal &journal, const QString &fileUrl)
{
    // The former key file as it was, in its own format, then the sealed master key.
    return KeyFiles::writeEncryptionKeyFile(journal.former, fileUrl)
           + QStringLiteral("\n<%1> <%2> \"%3\";\n    <%4> \"%5\".\n")
                 .arg(fileUrl, term("formerMasterKey"), journal.sealedMasterKey, term("formerMasterKeyIv"), journal.sealIv);
}

Journal read(const QString &turtle, const QString &fileUrl)
{
    Journal journal{KeyFiles::readEncryptionKeyFile(turtle, fileUrl), {}, {}};
    // The same text is parsed a second time, now for the two terms that the key file reader does
    // not return.
    const TripleMap map = turtleToTripleMap(turtle, fileUrl);
    const std::optional<TripleValue> sealed = map.value(fileUrl, term("formerMasterKey"));
    const std::optional<TripleValue> iv = map.value(fileUrl, term("formerMasterKeyIv"));
    // An empty value counts as missing. Whether the base64 is valid shows only when
    // settleKeyChange decodes it.
    if (!sealed || !iv || sealed->text().isEmpty() || iv->text().isEmpty())
        throw PodError(QStringLiteral("The record of the security key change %1 is damaged.").arg(fileUrl));
    journal.sealedMasterKey = sealed->text();
    journal.sealIv = iv->text();
    return journal;
}

} // namespace KeyChangeJournal
