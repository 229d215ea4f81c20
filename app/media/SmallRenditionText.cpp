// The text inside small rendition files: {"version":1,"image":"<base64>","metadata":{...}}, or
// plain base64 as earlier versions wrote it.
#include "media/MediaRenditions.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

// The JSON is joined by hand, which works because base64 needs no escaping; toJson has to return
// complete JSON, or decodeSmall loses the picture as well.
QString MediaRenditions::encodeSmall(const QByteArray &picture, const std::optional<PhotoMetadata> &metadata)
{
    QByteArray text = QByteArrayLiteral("{\"version\":1,\"image\":\"") + picture.toBase64() + '"';
    if (metadata)
        text += QByteArrayLiteral(",\"metadata\":") + metadata->toJson();
    text += '}';
    return QString::fromUtf8(text);
}

SmallRendition MediaRenditions::decodeSmall(const QString &text)
{
    const QString trimmed = text.trimmed();
    // "{" is not in the base64 alphabet, so the first character tells the two forms apart.
    if (!trimmed.startsWith(u'{'))
        return {QByteArray::fromBase64(trimmed.toLatin1()), std::nullopt};
    // Broken JSON gives an empty object here and so an empty picture without metadata, not an
    // error.
    const QJsonObject object = QJsonDocument::fromJson(trimmed.toUtf8()).object();
    SmallRendition rendition{QByteArray::fromBase64(object.value(QLatin1String("image")).toString().toLatin1()), std::nullopt};
    const QJsonValue metadata = object.value(QLatin1String("metadata"));
    if (metadata.isObject())
        rendition.metadata = PhotoMetadata::fromJson(metadata.toObject());
    return rendition;
}
