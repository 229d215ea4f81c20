#include "import/ContentCheck.h"

#include "library/MediaKind.h"

#include <QtCore/QFile>

namespace ContentCheck {
namespace {

struct Kind {
    QStringList extensions;
    QString name;
    bool (*matches)(const QByteArray &head);
};

const QList<Kind> &kinds()
{
    static const QList<Kind> list{
        {{"jpg", "jpeg"}, "a JPEG picture", [](const QByteArray &head) { return head.startsWith("\xFF\xD8\xFF"); }},
        {{"png"}, "a PNG picture", [](const QByteArray &head) { return head.startsWith("\x89PNG\r\n\x1A\n"); }},
        {{"gif"}, "a GIF picture", [](const QByteArray &head) { return head.startsWith("GIF87a") || head.startsWith("GIF89a"); }},
        {{"tif", "tiff"}, "a TIFF picture",
         [](const QByteArray &head) { return head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)); }},
        // The first box of a QuickTime or MP4 file: its type follows its size.
        {{"mp4", "mov"}, "an MP4 or QuickTime video",
         [](const QByteArray &head) {
             static const QList<QByteArray> firstBoxes{"ftyp", "moov", "mdat", "wide", "free", "skip", "pnot", "uuid"};
             return head.size() >= 8 && firstBoxes.contains(head.mid(4, 4));
         }},
    };
    return list;
}

} // namespace

std::optional<QString> refusalOf(const QString &name, const QByteArray &head, qint64 size)
{
    if (size == 0)
        return QStringLiteral("the file is empty");
    const QString extension = MediaKinds::extensionOf(name);
    for (const Kind &kind : kinds()) {
        if (kind.extensions.contains(extension))
            return kind.matches(head) ? std::nullopt : std::optional(QStringLiteral("the file is not %1, as its name says").arg(kind.name));
    }
    return std::nullopt;
}

std::optional<QString> refusal(const QString &name, const QString &localPath)
{
    QFile file(localPath);
    // A file that cannot be read is reported by the import's own read.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return refusalOf(name, file.read(headSize), file.size());
}

} // namespace ContentCheck
