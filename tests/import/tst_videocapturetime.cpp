// When a video was recorded, read from its container: the committed clips, and damaged or hostile
// containers that must give nothing rather than read past their end.
#include "import/VideoCaptureTime.h"

#include <QtCore/QBuffer>
#include <QtCore/QtEndian>
#include <QtTest/QtTest>

namespace {

// The size counts its own four bytes and the four of the type as well as the payload, so the type
// has to be exactly four characters. Calls nest from the inside out: a 100-byte payload makes a
// box of 108 bytes, and a "moov" around that one makes 116.
QByteArray box(const QByteArray &type, const QByteArray &payload)
{
    QByteArray header(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(8 + payload.size()), header.data());
    return header + type + payload;
}

// A version 0 movie header whose creation time counts seconds from 1904.
QByteArray movieHeader(quint32 created)
{
    // All zeros leaves the version byte at 0, which puts a 32-bit creation time right after the
    // four bytes of version and flags.
    QByteArray payload(100, '\0');
    qToBigEndian<quint32>(created, payload.data() + 4);
    return box("mvhd", payload);
}

std::optional<QDateTime> readBytes(const QByteArray &bytes)
{
    QBuffer buffer;
    // QBuffer refuses new data once it is open, so the bytes go in first.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return VideoCaptureTime::read(buffer);
}

// 2082844800 seconds lie between 1904 and 1970, which leaves 1625423400 as Unix time. The value is
// above the signed 32-bit range, so it must stay unsigned.
const quint32 july2021 = 3708268200; // 2021-07-04T18:30:00Z

} // namespace

// Needed before the type can be a test data column, and it has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<QDateTime>)

class TestVideoCaptureTime : public QObject {
    Q_OBJECT
private slots:
    void theClipsSayWhenTheyWereRecorded_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<std::optional<QDateTime>>("recorded");
        QTest::newRow("movie header, UTC") << "dated-utc.mp4" << std::optional(QDateTime(QDate(2021, 7, 4), QTime(18, 30), Qt::UTC));
        QTest::newRow("QuickTime creation date with its zone, before the header")
            << "dated-zone.mov" << std::optional(QDateTime(QDate(2021, 7, 4), QTime(20, 30), Qt::OffsetFromUTC, 7200));
        QTest::newRow("©day with its zone") << "dated-day.mp4" << std::optional(QDateTime(QDate(2019, 12, 31), QTime(23, 59, 58), Qt::OffsetFromUTC, 3600));
        QTest::newRow("nothing said") << "blue-second.mp4" << std::optional<QDateTime>();
        QTest::newRow("not a video") << "orientation-1.jpg" << std::optional<QDateTime>();
        QTest::newRow("empty") << "empty.jpg" << std::optional<QDateTime>();
    }

    void theClipsSayWhenTheyWereRecorded()
    {
        QFETCH(QString, file);
        QFETCH(std::optional<QDateTime>, recorded);
        const std::optional<QDateTime> read = VideoCaptureTime::readFile(QUELVIO_MEDIA_FIXTURES "/" + file);
        // A failed QCOMPARE returns from the test, so the dereference below is reached only when
        // both hold a date.
        QCOMPARE(read.has_value(), recorded.has_value());
        if (recorded) {
            QCOMPARE(*read, *recorded);
            // QDateTime equality compares instants: 20:30 at +02:00 equals 18:30 UTC. Only this
            // line notices a lost zone.
            QCOMPARE(read->offsetFromUtc(), recorded->offsetFromUtc());
        }
    }

    void damagedContainersSayNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("dated");
        const QByteArray header = movieHeader(july2021);
        QTest::newRow("whole") << box("moov", header) << true;
        // 40 bytes are two box headers and 24 bytes of payload. The creation time is still in
        // there, but the box claims more than remains, so it must not be used.
        QTest::newRow("cut inside the header") << box("moov", header).left(40) << false;
        QByteArray longer = box("moov", header);
        qToBigEndian<quint32>(quint32(1) << 30, longer.data());
        QTest::newRow("size past the end") << longer << false;
        QByteArray tiny = box("moov", header);
        qToBigEndian<quint32>(4, tiny.data());
        QTest::newRow("size smaller than its header") << tiny << false;
        QByteArray large = box("moov", header);
        qToBigEndian<quint32>(1, large.data());
        // A size of 1 says that a 64-bit size follows the type. That needs 16 bytes, and only half
        // of the long size is left here.
        QTest::newRow("64-bit size cut off") << large.left(12) << false;
        QTest::newRow("header of the epoch") << box("moov", movieHeader(0)) << false;
        QTest::newRow("header too short") << box("moov", box("mvhd", QByteArray(8, '\0'))) << false;
        QByteArray deep = box("moov", header);
        // The innermost box is the same dated "moov" as in the first row, so only the depth can
        // make the reader give nothing.
        for (int level = 0; level < 64; ++level)
            deep = box("udta", deep);
        QTest::newRow("nested deeper than a video") << box("moov", deep) << false;
        QByteArray many;
        for (int i = 0; i < 10000; ++i)
            many += box("free", {});
        // Each box is well formed and 8 bytes long, 80,000 bytes in all. The reader is expected to
        // give up before it reaches the valid date behind them.
        QTest::newRow("many empty boxes before it") << many + box("moov", header) << false;
        // The literal is split because "\xa9" would otherwise take the "d" and "a" of "day" as hex
        // digits. The date is valid, so the type code 0x15 alone must rule it out; the next row
        // has the text code 1 and fails on the date instead.
        QTest::newRow("value of an unknown type")
            << box("moov", box("meta", QByteArray(4, '\0') + box("ilst", box("\xa9" "day", box("data", QByteArray::fromHex("0000001500000000") + "2020-01-01T00:00:00Z"))))) << false;
        QTest::newRow("date that is no date")
            << box("moov", box("meta", QByteArray(4, '\0') + box("ilst", box("\xa9" "day", box("data", QByteArray::fromHex("0000000100000000") + "2020-13-45T99:00:00Z"))))) << false;
    }

    void damagedContainersSayNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, dated);
        const std::optional<QDateTime> read = readBytes(bytes);
        QCOMPARE(read.has_value(), dated);
        if (dated)
            QCOMPARE(*read, QDateTime(QDate(2021, 7, 4), QTime(18, 30), Qt::UTC));
    }

    void datesAreReadWithTheirZones_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("iso");
        QTest::newRow("offset without colon") << "2021-07-04T20:30:00+0200" << "2021-07-04T20:30:00+02:00";
        QTest::newRow("offset with colon") << "2021-07-04T20:30:00-05:30" << "2021-07-04T20:30:00-05:30";
        QTest::newRow("UTC with fractions") << "2021-07-04T18:30:00.000000Z" << "2021-07-04T18:30:00Z";
        QTest::newRow("no zone") << "2021-07-04 20:30:00" << "2021-07-04T20:30:00";
        QTest::newRow("year only") << "2021" << "";
        QTest::newRow("offset out of range") << "2021-07-04T20:30:00+2500" << "";
        QTest::newRow("trailing words") << "2021-07-04T20:30:00Z at home" << "";
    }

    void datesAreReadWithTheirZones()
    {
        QFETCH(QString, text);
        const std::optional<QDateTime> parsed = VideoCaptureTime::parseDate(text);
        // A null QString equals an empty one, so rows with an empty "iso" expect no date.
        QTEST(parsed ? parsed->toString(Qt::ISODate) : QString(), "iso");
    }
};

QTEST_GUILESS_MAIN(TestVideoCaptureTime)
#include "tst_videocapturetime.moc"
