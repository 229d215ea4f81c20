/*
 * Checks how details of a photo get from EXIF tags to typed values, to JSON and to the texts shown
 * to the user. The parsers for dates, coordinates and shutter speeds are called directly; the tag
 * tests write tags into a small JPEG made in memory, read them back and compare the JSON form, so
 * that one string covers both what is present and what is absent. Most tests are table-driven: the
 * function ending in _data fills the rows, and its namesake runs once for each. Missing, damaged
 * or implausible input must give an absent value and not a wrong one.
 */
#include "ExifEditing.h"
#include "media/ExifReader.h"
#include "media/PhotoMetadata.h"

#include <QtCore/QBuffer>
#include <QtCore/QJsonDocument>
#include <QtGui/QImage>
#include <QtTest/QtTest>
#include <cmath>

using Tags = QList<ExifEditing::Tag>;
// Qt Test stores column values by metatype, so the list type must be known to the metatype system
// before exifTags_data() can use it as a column.
Q_DECLARE_METATYPE(Tags)

namespace {

// A 16 × 16 grey JPEG without EXIF, the neutral carrier for the tag tests: whatever is read from
// it later was put there by the row. The format is named because a buffer has no file suffix to
// derive it from.
QByteArray plainJpeg()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "jpeg");
    return bytes;
}

} // namespace

class TestPhotoMetadata : public QObject {
    Q_OBJECT
private slots:
    void exifDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        // An invalid QDateTime stands for "no date" in the expected column; invalid ones compare
        // equal, so exifDates() can turn an absent result into the same value.
        const QDateTime none;
        QTest::newRow("colons") << "2019:07:14 18:05:33" << QDateTime(QDate(2019, 7, 14), QTime(18, 5, 33));
        QTest::newRow("dashes, T, no seconds") << "2019-07-14T18:05" << QDateTime(QDate(2019, 7, 14), QTime(18, 5));
        // The offset is dropped, not applied: the result stays 18:05:33 and does not become
        // 16:05:33. The spaces around the text do no harm.
        QTest::newRow("trailing text ignored") << " 2019:07:14 18:05:33+02:00 " << QDateTime(QDate(2019, 7, 14), QTime(18, 5, 33));
        QTest::newRow("zeros") << "0000:00:00 00:00:00" << none;
        // This row and the next pin the lower bound: 1826 is the first year accepted.
        QTest::newRow("1825") << "1825:06:01 12:00:00" << none;
        QTest::newRow("1826") << "1826:06:01 12:00:00" << QDateTime(QDate(1826, 6, 1), QTime(12, 0));
        QTest::newRow("month 13") << "2019:13:01 12:00:00" << none;
        QTest::newRow("31 April does not become 1 May") << "2019:04:31 12:00:00" << none;
        QTest::newRow("29 February of a common year") << "2019:02:29 12:00:00" << none;
        QTest::newRow("hour 25") << "2019:04:01 25:00:00" << none;
        QTest::newRow("empty") << "   " << none;
        QTest::newRow("not a date") << "yesterday" << none;
    }

    void exifDates()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const std::optional<QDateTime> parsed = parseExifDateTime(text);
        QCOMPARE(parsed.value_or(QDateTime()), expected);
        // Comparing two QDateTime values compares moments, which can agree across different time
        // specs, so the local spec is checked separately.
        if (parsed)
            QCOMPARE(parsed->timeSpec(), Qt::LocalTime);
    }

    void coordinates_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<double>("degrees");
        QTest::addColumn<double>("minutes");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("limit");
        QTest::addColumn<double>("expected"); // NaN: none
        // NaN marks "no result" in the expected column; the row "not a number" also uses it as an
        // input.
        const double none = std::nan("");
        // 51 + 30 / 60 + 36 / 3600 = 51.51; a reference of N leaves the sign positive.
        QTest::newRow("north") << "N" << 51.0 << 30.0 << 36.0 << 90.0 << 51.51;
        // The reference is trimmed and its case ignored, so " s " negates the sum just as S would,
        // giving about -33.86882.
        QTest::newRow("lower-case s negates") << " s " << 33.0 << 52.0 << 7.76 << 90.0 << -(33.0 + 52.0 / 60 + 7.76 / 3600);
        QTest::newRow("west") << "W" << 0.0 << 7.0 << 39.0 << 180.0 << -(7.0 / 60 + 39.0 / 3600);
        QTest::newRow("91 degrees") << "N" << 91.0 << 0.0 << 0.0 << 90.0 << none;
        // The limit itself is still valid; only a value beyond it, like the 91 degrees above,
        // gives none.
        QTest::newRow("exactly the limit") << "E" << 180.0 << 0.0 << 0.0 << 180.0 << 180.0;
        // Three zeros count as a position that was not recorded, so they give none and not 0.0.
        QTest::newRow("zero is missing") << "N" << 0.0 << 0.0 << 0.0 << 90.0 << none;
        QTest::newRow("not a number") << "N" << none << 0.0 << 0.0 << 90.0 << none;
        QTest::newRow("infinite") << "N" << 10.0 << std::numeric_limits<double>::infinity() << 0.0 << 90.0 << none;
        // The sign comes from the reference letter and not from the numbers: |-10| + |-30| / 60 =
        // 10.5, and an empty reference leaves that positive.
        QTest::newRow("negative parts count as positive") << "" << -10.0 << -30.0 << 0.0 << 90.0 << 10.5;
    }

    void coordinates()
    {
        QFETCH(QString, reference);
        QFETCH(double, degrees);
        QFETCH(double, minutes);
        QFETCH(double, seconds);
        QFETCH(double, limit);
        QFETCH(double, expected);
        const std::optional<double> result = dmsToDegrees(reference, degrees, minutes, seconds, limit);
        // NaN is not equal even to itself, so whether a result is expected is asked with isnan(),
        // and the values are compared only when there is one. A tolerance of 1e-9 degrees is about
        // a tenth of a millimetre on the ground.
        QCOMPARE(result.has_value(), !std::isnan(expected));
        if (result)
            QVERIFY(std::abs(*result - expected) < 1e-9);
    }

    void displayTexts_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("camera");
        QTest::addColumn<QString>("exposure");
        QTest::addColumn<QString>("coordinates");
        // An empty string in these columns means that the text is absent. Here the model already
        // starts with the make, so the make is not put in front again.
        QTest::newRow("model repeats the make") << QByteArray("{\"cameraMake\":\"Acme\",\"cameraModel\":\"Acme X100\"}") << "Acme X100" << "" << "";
        // Only the whole make counts as a repetition: "ACME D7" does not begin with "ACME
        // CORPORATION", so both are shown although the first word is the same.
        QTest::newRow("model without the whole make")
            << QByteArray("{\"cameraMake\":\"ACME CORPORATION\",\"cameraModel\":\"ACME D7\"}") << "ACME CORPORATION ACME D7" << "" << "";
        QTest::newRow("make and model") << QByteArray("{\"cameraMake\":\" Acme \",\"cameraModel\":\"Z5\"}") << "Acme Z5" << "" << "";
        // A make of blanks counts as none, and no leading space is left before the model.
        QTest::newRow("model only") << QByteArray("{\"cameraMake\":\"  \",\"cameraModel\":\"Z5\"}") << "Z5" << "" << "";
        // 1 / 0.016666 is 60.002, which is shown as 1/60. Whole numbers lose their decimals: 35.0
        // becomes 35.
        QTest::newRow("full exposure")
            << QByteArray("{\"exposureSeconds\":0.016666,\"aperture\":2.8,\"focalLength\":35.0,\"iso\":400}") << ""
            << "1/60 s  \u00B7  f/2.8  \u00B7  35 mm  \u00B7  ISO 400" << "";
        QTest::newRow("long exposure") << QByteArray("{\"exposureSeconds\":30,\"aperture\":4.0}") << "" << "30 s  \u00B7  f/4" << "";
        // The sign turns into the letter: -33.8688 becomes 33.8688 S, and the positive longitude
        // is E.
        QTest::newRow("position") << QByteArray("{\"latitude\":-33.8688,\"longitude\":151.2093}") << "" << ""
                                  << "33.8688\u00B0 S, 151.2093\u00B0 E";
        QTest::newRow("latitude alone") << QByteArray("{\"latitude\":48.1}") << "" << "" << "";
    }

    void displayTexts()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, camera);
        QFETCH(QString, exposure);
        QFETCH(QString, coordinates);
        // Goes through fromJson(), so the rows test the reading of the keys along with the
        // formatting.
        const PhotoMetadata metadata = PhotoMetadata::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(metadata.camera().value_or(QString()), camera);
        QCOMPARE(metadata.exposure().value_or(QString()), exposure);
        QCOMPARE(metadata.coordinates().value_or(QString()), coordinates);
    }

    void shutterSpeeds_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        // 1 / 0.004 = 250, so speeds below a second appear as a fraction.
        QTest::newRow("1/250") << 0.004 << "1/250 s";
        QTest::newRow("1/60") << 1.0 / 60 << "1/60 s";
        QTest::newRow("2.5") << 2.5 << "2.5 s";
        // One decimal is kept and a zero dropped: 2.02 rounds to 2.0 and is shown as 2, whereas
        // 2.5 above stays.
        QTest::newRow("2.02") << 2.02 << "2 s";
        QTest::newRow("30") << 30.0 << "30 s";
        // Zero would mean dividing by zero, and a negative time has no meaning; both give an empty
        // text.
        QTest::newRow("zero") << 0.0 << "";
        QTest::newRow("negative") << -1.0 << "";
    }

    void shutterSpeeds()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(formatShutterSpeed(seconds), text);
    }

    void emptiness()
    {
        QVERIFY(PhotoMetadata().isEmpty());
        PhotoMetadata altitudeOnly;
        altitudeOnly.altitude = 12;
        // An altitude counts for nothing without a position, and a position needs both halves: the
        // object stops being empty only when the longitude joins the latitude.
        QVERIFY(altitudeOnly.isEmpty());
        altitudeOnly.latitude = 1;
        QVERIFY(altitudeOnly.isEmpty());
        altitudeOnly.longitude = 2;
        QVERIFY(!altitudeOnly.isEmpty());
        // A size alone is enough to make the metadata non-empty.
        QVERIFY(!PhotoMetadata().copyWithSize(4, 3).isEmpty());
    }

    void jsonForm()
    {
        // The fields are set in another order than they are written, because toJson() has a fixed
        // order of its own and the comparison is byte for byte. Fields without a value are left
        // out, quotes are escaped, and the time carries milliseconds but no zone.
        PhotoMetadata metadata;
        metadata.altitude = -12.5;
        metadata.width = 4032;
        metadata.iso = 100;
        metadata.taken = QDateTime(QDate(2021, 5, 3), QTime(14, 22, 10));
        metadata.cameraMake = QStringLiteral("Acme \"Pro\"");
        metadata.height = 3024;
        metadata.exposureSeconds = 0.5;
        QCOMPARE(metadata.toJson(),
                 QByteArray("{\"width\":4032,\"height\":3024,\"taken\":\"2021-05-03T14:22:10.000\",\"cameraMake\":\"Acme \\\"Pro\\\"\","
                            "\"exposureSeconds\":0.5,\"iso\":100,\"altitude\":-12.5}"));
        QCOMPARE(PhotoMetadata::fromJson(QJsonDocument::fromJson(metadata.toJson()).object()), metadata);
        QCOMPARE(PhotoMetadata().toJson(), QByteArray("{}"));
    }

    void jsonIsReadLeniently()
    {
        // One bad field costs only itself. Numbers for whole-number fields are cut towards zero,
        // so -3.9 becomes -3 and not -4; a number given as text, a text given as a number and an
        // unreadable date give none; unknown keys are passed over.
        const PhotoMetadata metadata = PhotoMetadata::fromJson(QJsonDocument::fromJson(
            "{\"width\":4032.0,\"height\":-3.9,\"iso\":\"400\",\"taken\":\"not a date\",\"lens\":7,\"aperture\":2,\"extra\":true,"
            "\"cameraModel\":\"X\"}").object());
        QCOMPARE(metadata.width, std::optional<int>(4032));
        QCOMPARE(metadata.height, std::optional<int>(-3));
        QVERIFY(!metadata.iso);
        QVERIFY(!metadata.taken);
        QVERIFY(!metadata.lens);
        QCOMPARE(metadata.aperture, std::optional<double>(2.0));
        QCOMPARE(metadata.cameraModel, std::optional<QString>("X"));
        // A time without a zone is read as local time, the counterpart of how toJson() writes it.
        const PhotoMetadata zoned = PhotoMetadata::fromJson(QJsonDocument::fromJson("{\"taken\":\"2021-05-03T14:22:10.000\"}").object());
        QCOMPARE(zoned.taken, std::optional<QDateTime>(QDateTime(QDate(2021, 5, 3), QTime(14, 22, 10))));
    }

    // Every row is a real JPEG carrying the tags; the expected column is the JSON form of what is read.
    void exifTags_data()
    {
        QTest::addColumn<Tags>("tags");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("no EXIF") << Tags{} << QByteArray("{}");
        // A text that is blank after trimming, like this lens, is left out altogether and not kept
        // as an empty string.
        QTest::newRow("texts trimmed, NULs removed")
            << Tags{{"Exif.Image.Make", "Ascii", "  Acme  "}, {"Exif.Image.Model", "Ascii", "X100"}, {"Exif.Photo.LensModel", "Ascii", "   "}}
            << QByteArray("{\"cameraMake\":\"Acme\",\"cameraModel\":\"X100\"}");
        // The time of capture wins over the file's date, even though the latter is listed first
        // and is the later of the two.
        QTest::newRow("original date first")
            << Tags{{"Exif.Image.DateTime", "Ascii", "2020:01:01 00:00:00"}, {"Exif.Photo.DateTimeOriginal", "Ascii", "2019:07:14 18:05:33"}}
            << QByteArray("{\"taken\":\"2019-07-14T18:05:33.000\"}");
        QTest::newRow("file date as fall-back") << Tags{{"Exif.Image.DateTime", "Ascii", "2020:01:01 08:00:00"}}
                                                << QByteArray("{\"taken\":\"2020-01-01T08:00:00.000\"}");
        // The digits show that the division is done in double; in float, 1/3 would come out as
        // 0.33333334. A focal length of 0 counts as not recorded.
        QTest::newRow("exposure in double")
            << Tags{{"Exif.Photo.ExposureTime", "Rational", "1/3"}, {"Exif.Photo.FNumber", "Rational", "7/5"}, {"Exif.Photo.FocalLength", "Rational", "0/1"}}
            << QByteArray("{\"exposureSeconds\":0.3333333333333333,\"aperture\":1.4}");
        // These would be infinity and NaN, which JSON cannot express, so the values are dropped
        // while reading.
        QTest::newRow("division by zero gives none") << Tags{{"Exif.Photo.ExposureTime", "Rational", "1/0"}, {"Exif.Photo.FNumber", "Rational", "0/0"}}
                                                     << QByteArray("{}");
        QTest::newRow("sensitivity before the ISO speed")
            << Tags{{"Exif.Photo.ISOSpeed", "Long", "800"}, {"Exif.Photo.ISOSpeedRatings", "Short", "200"}} << QByteArray("{\"iso\":200}");
        QTest::newRow("ISO speed when alone") << Tags{{"Exif.Photo.ISOSpeed", "Long", "6400"}} << QByteArray("{\"iso\":6400}");
        // 33 + 30 / 60 = 33.5 and 70 + 15 / 60 = 70.25, both negated by S and W. The altitude 25 /
        // 2 = 12.5 is negated too, because a reference of 1 means below sea level.
        QTest::newRow("position")
            << Tags{{"Exif.GPSInfo.GPSLatitudeRef", "Ascii", "S"},      {"Exif.GPSInfo.GPSLatitude", "Rational", "33/1 30/1 0/1"},
                    {"Exif.GPSInfo.GPSLongitudeRef", "Ascii", "W"},     {"Exif.GPSInfo.GPSLongitude", "Rational", "70/1 15/1 0/1"},
                    {"Exif.GPSInfo.GPSAltitude", "Rational", "25/2"}, {"Exif.GPSInfo.GPSAltitudeRef", "Byte", "1"}}
            << QByteArray("{\"latitude\":-33.5,\"longitude\":-70.25,\"altitude\":-12.5}");
        // Each half fails for its own reason: 91 exceeds the limit of 90, and the longitude has
        // two numbers where degrees, minutes and seconds are needed.
        QTest::newRow("latitude out of range, longitude of two values")
            << Tags{{"Exif.GPSInfo.GPSLatitudeRef", "Ascii", "N"}, {"Exif.GPSInfo.GPSLatitude", "Rational", "91/1 0/1 0/1"},
                    {"Exif.GPSInfo.GPSLongitude", "Rational", "10/1 0/1"}}
            << QByteArray("{}");
        // One unusable part spoils the coordinate; it is not read as a plain 12 degrees.
        QTest::newRow("a minute over zero") << Tags{{"Exif.GPSInfo.GPSLatitude", "Rational", "12/1 1/0 0/1"}} << QByteArray("{}");
        QTest::newRow("altitude 0 is absent") << Tags{{"Exif.GPSInfo.GPSAltitude", "Rational", "0/1"}} << QByteArray("{}");
        QTest::newRow("rollover date is refused") << Tags{{"Exif.Photo.DateTimeOriginal", "Ascii", "2019:04:31 10:00:00"}} << QByteArray("{}");
    }

    void exifTags()
    {
        QFETCH(Tags, tags);
        QFETCH(QByteArray, expected);
        // Comparing the JSON form also catches values that should not have been read, since any
        // extra field would show up in it.
        QCOMPARE(readExifMetadata(ExifEditing::withTags(plainJpeg(), tags)).toJson(), expected);
    }

    void unreadableBytesGiveEmptyMetadata()
    {
        QCOMPARE(readExif(QByteArray()).metadata, PhotoMetadata());
        // The length is given because the literal contains NULs, at which the constructor would
        // otherwise stop after four bytes. The literal is split before Exif because E is a hex
        // digit and would be drawn into the escape. The segment claims 16 bytes from its length
        // field on, but only 12 are there; the orientation then falls back to 1, upright.
        QCOMPARE(readExif(QByteArray("\xFF\xD8\xFF\xE1\x00\x10" "Exif\x00\x00II*\x00", 16)).orientation, 1);
        QCOMPARE(readExif(QByteArray(1000, 'x')).metadata, PhotoMetadata());
    }

    void orientationTag()
    {
        QCOMPARE(readExif(ExifEditing::withTags(plainJpeg(), {{"Exif.Image.Orientation", "Short", "6"}})).orientation, 6);
        // EXIF defines orientations 1 to 8, so 9 is treated like a missing tag and gives 1.
        QCOMPARE(readExif(ExifEditing::withTags(plainJpeg(), {{"Exif.Image.Orientation", "Short", "9"}})).orientation, 1);
    }
};

// QImage works without a GUI application, so the test needs no display.
QTEST_GUILESS_MAIN(TestPhotoMetadata)
#include "tst_photometadata.moc"
