/*
 * Finds a video's recording time by walking the box tree of its container. `readFile` opens the
 * file and hands it to `read`, where a `Reader` descends from offset 0 and gathers up to three
 * candidate dates in a `Found`; `read` then picks one by rank. Text values go through `parseDate`,
 * while the movie header's number is converted directly. A box whose size does not fit ends its
 * own level, yet the dates found so far stand and the levels above go on.
 */
#include "import/VideoCaptureTime.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <QtCore/QtEndian>

namespace VideoCaptureTime {
namespace {

constexpr int maxDepth = 6;
constexpr int maxBoxesPerLevel = 4096;
// The keys and the values read whole; real ones are a few hundred bytes.
constexpr qint64 maxSmallBox = 64 * 1024;
// From 1904 to 1970 there are 24107 days (66 years with 17 leap days) of 86400 seconds.
constexpr qint64 secondsFrom1904To1970 = 2082844800;

// Both offsets count from the start of the file. `end` is one past the box's last byte, so it is
// also where the next sibling starts.
struct Box {
    QByteArray type;
    qint64 payload = 0;
    qint64 end = 0;
};

// The boxes may come in any order, so the candidates stay apart until the walk is over. The first
// valid `quickTime` and `day` are kept, while a later mvhd replaces `movieHeader`.
struct Found {
    std::optional<QDateTime> quickTime;
    std::optional<QDateTime> day;
    std::optional<QDateTime> movieHeader;
};

class Reader {
public:
    explicit Reader(QIODevice &file) : m_file(file) {}

    // count bytes at the offset, or nothing when the file has fewer.
    [[nodiscard]] QByteArray bytes(qint64 at, qint64 count)
    {
        if (at < 0 || count < 0 || count > maxSmallBox || !m_file.seek(at))
            return {};
        QByteArray read = m_file.read(count);
        return read.size() == count ? read : QByteArray();
    }

    // The box starting at the offset, which must end by `end`; none when its header is not whole
    // or its size does not fit.
    [[nodiscard]] std::optional<Box> box(qint64 at, qint64 end)
    {
        const QByteArray header = bytes(at, 8);
        if (header.isEmpty() || end - at < 8)
            return std::nullopt;
        // Size 1 announces a 64-bit size after the type, and size 0 lets the box run to the end of
        // its enclosing range.
        qint64 size = qFromBigEndian<quint32>(header.constData());
        qint64 headerSize = 8;
        if (size == 1) {
            const QByteArray large = bytes(at + 8, 8);
            if (large.isEmpty())
                return std::nullopt;
            const quint64 value = qFromBigEndian<quint64>(large.constData());
            // Compared unsigned, before the cast: a value above the signed range would turn
            // negative.
            if (value > quint64(end - at))
                return std::nullopt;
            size = qint64(value);
            headerSize = 16;
        } else if (size == 0) {
            size = end - at;
        }
        // A size below its header is refused, so every accepted box moves a sibling loop on by at
        // least 8 bytes.
        if (size < headerSize || size > end - at)
            return std::nullopt;
        // A box at 100 with size 24 and the short header gives payload 108 and end 124.
        return Box{header.mid(4, 4), at + headerSize, at + size};
    }

    // The box's payload when it is small enough to read whole.
    [[nodiscard]] QByteArray payload(const Box &box)
    {
        return box.end - box.payload <= maxSmallBox ? bytes(box.payload, box.end - box.payload) : QByteArray();
    }

    void walk(qint64 from, qint64 to, int depth, Found &found)
    {
        if (depth > maxDepth)
            return;
        qint64 at = from;
        for (int count = 0; at < to && count < maxBoxesPerLevel; ++count) {
            const std::optional<Box> child = box(at, to);
            if (!child)
                return;
            // The ©day literal is split because the hex escape would otherwise take in the letters
            // d and a.
            if (child->type == "moov" || child->type == "udta")
                walk(child->payload, child->end, depth + 1, found);
            else if (child->type == "mvhd")
                found.movieHeader = movieHeaderTime(payload(*child));
            else if (child->type == "meta")
                readMeta(*child, depth + 1, found);
            else if (child->type == "\xa9" "day" && !found.day)
                found.day = quickTimeText(payload(*child));
            at = child->end;
        }
    }

private:
    static std::optional<QDateTime> movieHeaderTime(const QByteArray &payload)
    {
        if (payload.size() < 16)
            return std::nullopt;
        // The time follows 4 bytes of version and flags: 8 bytes wide in version 1, else 4. The 16
        // bytes required above cover both.
        const quint64 created = payload.at(0) == 1 ? qFromBigEndian<quint64>(payload.constData() + 4)
                                                   : qFromBigEndian<quint32>(payload.constData() + 4);
        // Dates up to the start of 1970, and with them an unset 0, count as missing; the upper
        // bound keeps the conversion to signed seconds within range.
        if (created <= quint64(secondsFrom1904To1970) || created > quint64(secondsFrom1904To1970) + (quint64(1) << 40))
            return std::nullopt;
        return QDateTime::fromSecsSinceEpoch(qint64(created) - secondsFrom1904To1970, Qt::UTC);
    }

    // QuickTime's own user data text: its length, a language code, the text.
    static std::optional<QDateTime> quickTimeText(const QByteArray &payload)
    {
        if (payload.size() < 4)
            return std::nullopt;
        const int length = qFromBigEndian<quint16>(payload.constData());
        if (length > payload.size() - 4)
            return std::nullopt;
        return parseDate(QString::fromUtf8(payload.mid(4, length)));
    }

    // A "data" box's UTF-8 value (type 1) inside an item of a metadata list.
    std::optional<QDateTime> itemDate(const Box &item)
    {
        const std::optional<Box> data = box(item.payload, item.end);
        if (!data || data->type != "data")
            return std::nullopt;
        const QByteArray value = payload(*data);
        if (value.size() < 8 || qFromBigEndian<quint32>(value.constData()) != 1)
            return std::nullopt;
        return parseDate(QString::fromUtf8(value.mid(8)));
    }

    // The key names of a QuickTime "keys" box, in order: items name them by their 1-based index.
    QStringList keyNames(const Box &keys)
    {
        const QByteArray payload = this->payload(keys);
        QStringList names;
        // Skips version, flags and the entry count; the loop goes by the bytes present instead.
        qint64 at = 8;
        while (at + 8 <= payload.size() && names.size() < maxBoxesPerLevel) {
            const qint64 size = qFromBigEndian<quint32>(payload.constData() + at);
            if (size < 8 || size > payload.size() - at)
                break;
            names.append(QString::fromUtf8(payload.mid(at + 8, size - 8)));
            at += size;
        }
        return names;
    }

    // ISO "meta" boxes carry a version and flags before their children, QuickTime's do not.
    void readMeta(const Box &meta, int depth, Found &found)
    {
        if (depth > maxDepth)
            return;
        // Without the version field, the payload's bytes 4 to 7 are the first child's type,
        // expected to be hdlr; with it, they are that child's size.
        const qint64 children = bytes(meta.payload + 4, 4) == "hdlr" ? meta.payload : meta.payload + 4;
        QStringList keys;
        std::optional<Box> list;
        qint64 at = children;
        for (int count = 0; at < meta.end && count < maxBoxesPerLevel; ++count) {
            const std::optional<Box> child = box(at, meta.end);
            if (!child)
                break;
            if (child->type == "keys")
                keys = keyNames(*child);
            else if (child->type == "ilst")
                list = child;
            at = child->end;
        }
        // The list is read only now because its items need the key names, and keys may come after
        // ilst.
        if (!list)
            return;
        at = list->payload;
        for (int count = 0; at < list->end && count < maxBoxesPerLevel; ++count) {
            const std::optional<Box> item = box(at, list->end);
            if (!item)
                return;
            at = item->end;
            // With keys, an item's four type bytes are a number: 00 00 00 02 means `keys.at(1)`.
            // The bytes of ©day, read this way, exceed any possible key count.
            const quint32 index = qFromBigEndian<quint32>(item->type.constData());
            const bool creationDate = index >= 1 && index <= quint32(keys.size())
                                      && keys.at(index - 1) == QLatin1StringView("com.apple.quicktime.creationdate");
            if (creationDate && !found.quickTime)
                found.quickTime = itemDate(*item);
            else if (item->type == "\xa9" "day" && !found.day)
                found.day = itemDate(*item);
        }
    }

    QIODevice &m_file;
};

} // namespace

std::optional<QDateTime> parseDate(QStringView text)
{
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})[T ](\\d{2}):(\\d{2}):(\\d{2})(?:\\.\\d+)?(Z|[+-]\\d{2}:?\\d{2})?$"));
    const QRegularExpressionMatch match = form.match(text.trimmed().toString());
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&match](int group) { return match.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QStringView zone = match.capturedView(7);
    if (zone.isEmpty())
        return QDateTime(date, time);
    if (zone == u"Z")
        return QDateTime(date, time, Qt::UTC);
    // Taking the last two characters works with and without the colon: "-03:30" gives 3 and 30,
    // hence an offset of -12600 seconds.
    const int hours = zone.mid(1, 2).toInt();
    const int minutes = zone.right(2).toInt();
    if (hours > 14 || minutes > 59)
        return std::nullopt;
    const int sign = zone.front() == u'-' ? -1 : 1;
    return QDateTime(date, time, Qt::OffsetFromUTC, sign * (hours * 3600 + minutes * 60));
}

std::optional<QDateTime> read(QIODevice &file)
{
    // Boxes are reached by seeking, which a sequential device cannot do.
    if (!file.isOpen() || file.isSequential())
        return std::nullopt;
    Reader reader(file);
    Found found;
    reader.walk(0, file.size(), 0, found);
    if (found.quickTime)
        return found.quickTime;
    if (found.day)
        return found.day;
    return found.movieHeader;
}

std::optional<QDateTime> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return read(file);
}

} // namespace VideoCaptureTime
