/*
 * Writes a media file's name and bytes into one text and reads them back. encode() puts a JSON
 * header line before the Base64, and decode() tells the two stored forms apart by the first
 * character that is not white space: a brace, which Base64 never uses, starts a header. Text that
 * fits neither form ends in a MediaEnvelopeException.
 */
#include "storage/MediaEnvelope.h"

#include "storage/StorageErrors.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace MediaEnvelope {
namespace {

// JSON escapes a line feed in the name, so the header stays on one line and decode() can take the
// first line feed as its end.
QByteArray jsonString(const QString &text)
{
    // The array's compact form is ["…"]: the string with JSON's escaping, between the brackets.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QByteArray fromBase64(QByteArrayView text)
{
    QByteArrayView trimmed = text.trimmed();
    QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(trimmed.toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw MediaEnvelopeException(QStringLiteral("The media is not valid base64."));
    return std::move(decoded.decoded);
}

} // namespace

QByteArray encode(const QString &name, const QByteArray &bytes)
{
    QByteArray text = R"({"format":"quelvio-media","version":1,"name":)" + jsonString(name) + "}\n";
    // Base64 turns every 3 bytes, or a shorter last group, into 4 characters: 5 bytes give (5 + 2)
    // / 3 * 4 = 8.
    text.reserve(text.size() + (bytes.size() + 2) / 3 * 4);
    text += bytes.toBase64();
    return text;
}

Contents decode(QByteArrayView text)
{
    qsizetype start = 0;
    while (start < text.size() && QChar::isSpace(uchar(text[start])))
        ++start;
    text = text.sliced(start);
    if (!text.startsWith('{'))
        return {fromBase64(text), std::nullopt};
    const qsizetype lineEnd = text.indexOf('\n');
    if (lineEnd < 0)
        throw MediaEnvelopeException(QStringLiteral("The media header has no content."));
    QJsonParseError error;
    const QJsonDocument header = QJsonDocument::fromJson(text.first(lineEnd).toByteArray(), &error);
    if (error.error != QJsonParseError::NoError)
        throw MediaEnvelopeException(QStringLiteral("The media header is not valid JSON."));
    if (!header.isObject() || header.object().value(QStringLiteral("format")) != QStringLiteral("quelvio-media"))
        throw MediaEnvelopeException(QStringLiteral("The media header is not Quelvio's."));
    const QJsonValue name = header.object().value(QStringLiteral("name"));
    Contents contents{fromBase64(text.sliced(lineEnd + 1)), std::nullopt};
    // A missing or blank name is no error: the bytes still come back.
    if (name.isString() && !name.toString().trimmed().isEmpty())
        contents.name = name.toString();
    return contents;
}

} // namespace MediaEnvelope
