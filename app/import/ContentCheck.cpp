#include "import/ContentCheck.h"

#include "library/MediaKind.h"

#include <QtCore/QFile>
#include <filesystem>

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
        {{"webp"}, "a WebP picture", [](const QByteArray &head) { return head.startsWith("RIFF") && head.mid(8, 4) == "WEBP"; }},
        // A HEIF file opens with its file-type box, whose first brand names the kind.
        {{"heic", "heif"}, "a HEIF picture",
         [](const QByteArray &head) {
             static const QList<QByteArray> brands{"heic", "heix", "heim", "heis", "hevc", "hevx", "hevm", "hevs", "mif1", "msf1", "mif2"};
             return head.size() >= 12 && head.mid(4, 4) == "ftyp" && brands.contains(head.mid(8, 4));
         }},
        // The first box of a QuickTime or MP4 file: its type follows its size.
        {{"mp4", "mov"}, "an MP4 or QuickTime video",
         [](const QByteArray &head) {
             static const QList<QByteArray> firstBoxes{"ftyp", "moov", "mdat", "wide", "free", "skip", "pnot", "uuid"};
             return head.size() >= 8 && firstBoxes.contains(head.mid(4, 4));
         }},
    };
    return list;
}

// Why the path, links followed, is no regular file.
std::optional<QString> typeRefusal(const QString &localPath)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(QFile::encodeName(localPath).toStdString(), error);
    switch (status.type()) {
    case std::filesystem::file_type::regular:
    // A path that cannot be looked at is reported by the import's own read.
    case std::filesystem::file_type::not_found:
    case std::filesystem::file_type::none:
        return std::nullopt;
    case std::filesystem::file_type::directory:
        return QStringLiteral("it is a folder, not a file");
    default:
        return QStringLiteral("it is not an ordinary file but a pipe, device or socket");
    }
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
    // A pipe would block the open and a device never ends: only regular files are opened.
    if (std::optional<QString> refused = typeRefusal(localPath))
        return refused;
    QFile file(localPath);
    // A file that cannot be read is reported by the import's own read.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return refusalOf(name, file.read(headSize), file.size());
}

} // namespace ContentCheck
