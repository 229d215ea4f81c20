#include "pod/keys/EncryptedFileLayout.h"


namespace EncryptedFileLayout {
namespace {

// Printable ASCII that neither a literal nor an IRI escapes. Comparisons only and no early
// exit, so the compiler vectorises the pass over a payload of megabytes.
bool plain(const QByteArray &value)
{
    bool all = true;
    for (const char c : value) {
        all &= (c > ' ') & (c < 0x7f) & (c != '"') & (c != '\\') & (c != '<') & (c != '>') & (c != '{') & (c != '}')
            & (c != '|') & (c != '^') & (c != '`');
    }
    return all;
}

QByteArray header(const QString &terms, const QString &fileUrl)
{
    return "@prefix solidTerms: <" + terms.toUtf8() + "> .\n\n<" + fileUrl.toUtf8() + ">\n";
}

// Reads `\tsolidTerms:<name> "<value>" <end>\n` at the position, moving past it. A value with
// an escape goes to the Turtle parser, except base64, where an escape is no base64 and the decoder
// refuses it: that saves a pass over megabytes.
std::optional<QByteArray> take(const QByteArray &stored, qsizetype &at, const char *name, char end, bool base64 = false)
{
    const QByteArray start = QByteArray("\tsolidTerms:") + name + " \"";
    if (!QByteArrayView(stored).sliced(at).startsWith(start))
        return std::nullopt;
    const qsizetype from = at + start.size();
    const qsizetype to = stored.indexOf('"', from);
    if (to < 0 || stored.size() < to + 4 || stored.at(to + 1) != ' ' || stored.at(to + 2) != end || stored.at(to + 3) != '\n')
        return std::nullopt;
    QByteArray value = stored.sliced(from, to - from);
    if (!base64 && value.contains('\\'))
        return std::nullopt;
    at = to + 4;
    return value;
}

} // namespace

std::optional<QByteArray> write(const KeyFiles::EncryptedFile &file, const QString &fileUrl, const QString &terms)
{
    const QByteArray path = file.path.toUtf8();
    const QByteArray inherit = file.inheritKeyFrom.toUtf8();
    const QByteArray url = fileUrl.toUtf8();
    if (!plain(path) || !plain(file.ivText) || !plain(inherit) || !plain(url) || !plain(terms.toUtf8()) || file.path.isEmpty()
        || !plain(file.encData))
        return std::nullopt;
    QByteArray stored = header(terms, fileUrl);
    stored.reserve(stored.size() + path.size() + file.ivText.size() + inherit.size() + file.encData.size() + 128);
    stored += "\tsolidTerms:path \"" + path + "\" ;\n\tsolidTerms:iv \"" + file.ivText + "\" ;\n";
    if (!inherit.isEmpty())
        stored += "\tsolidTerms:inheritKeyFrom \"" + inherit + "\" ;\n";
    stored += "\tsolidTerms:encData \"";
    stored += file.encData;
    stored += "\" .\n\n";
    return stored;
}

std::optional<KeyFiles::EncryptedFile> read(const QByteArray &stored, const QString &fileUrl, const QString &terms)
{
    const QByteArray expected = header(terms, fileUrl);
    if (!stored.startsWith(expected))
        return std::nullopt;
    qsizetype at = expected.size();
    KeyFiles::EncryptedFile file;
    const std::optional<QByteArray> path = take(stored, at, "path", ';');
    const std::optional<QByteArray> iv = path ? take(stored, at, "iv", ';', true) : std::nullopt;
    if (!iv)
        return std::nullopt;
    std::optional<QByteArray> inherit = take(stored, at, "inheritKeyFrom", ';');
    std::optional<QByteArray> encData = take(stored, at, "encData", '.', true);
    if (!encData || (at != stored.size() && QByteArrayView(stored).sliced(at).trimmed().size() != 0))
        return std::nullopt;
    file.path = QString::fromUtf8(*path);
    file.ivText = *iv;
    file.inheritKeyFrom = inherit ? QString::fromUtf8(*inherit) : QString();
    file.encData = std::move(*encData);
    return file;
}

} // namespace EncryptedFileLayout
