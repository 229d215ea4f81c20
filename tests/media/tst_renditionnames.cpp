/*
 * Checks the mapping between a media item's path and its rendition's file name in both directions,
 * and the JSON text that carries a small rendition. An item named by a 32-digit key passes that
 * key on to its rendition, and the way back gives nothing; another item under the root gives the
 * URL-safe base64 of its path below the root, which can be decoded again. The tables hold one case
 * a row, and an empty expected value stands for no result. The tests share two constants and no
 * changing state.
 */
#include "media/MediaRenditions.h"
#include "media/RenditionNames.h"

#include <QtCore/QJsonDocument>
#include <QtTest/QtTest>

namespace {

const QString root = "quelvio/data";
// Thirty-two lower-case hexadecimal digits, the form taken as a key; the upper-case row below
// shows that case matters.
const QString key = "0123456789abcdef0123456789abcdef";

} // namespace

class TestRenditionNames : public QObject {
    Q_OBJECT
private slots:
    void renditionPaths_data()
    {
        QTest::addColumn<QString>("itemPath");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("expected"); // empty: none
        QTest::newRow("key-named") << root + "/" + key + ".jpg.enc.ttl" << ".small.enc.ttl"
                                   << root + "/.thumbnails/" + key + ".small.enc.ttl";
        // The folders a/b/c are missing from the result: the key alone names the rendition, so
        // moving the item to another folder leaves the rendition's path the same.
        QTest::newRow("key-named at any depth") << root + "/a/b/c/" + key + ".enc.ttl" << ".large.enc.ttl"
                                                << root + "/.thumbnails/" + key + ".large.enc.ttl";
        QTest::newRow("path-named below the root") << root + "/trip/beach.jpg" << ".small.enc.ttl"
                                                   << root + "/.thumbnails/dHJpcC9iZWFjaC5qcGc.small.enc.ttl";
        // The bytes 3F 3F 3E encode to Pz8-, where the standard alphabet would end in a plus sign.
        // The backslash keeps the compiler from reading a trigraph and adds no character to the
        // path.
        QTest::newRow("path-named, URL-safe alphabet") << root + "/?\?>>.jpg" << ".small.enc.ttl"
                                                       << root + "/.thumbnails/Pz8-Pi5qcGc.small.enc.ttl";
        QTest::newRow("upper-case digits are not a key") << root + "/" + key.toUpper() + ".jpg.enc.ttl" << ".small.enc.ttl"
                                                         << root + "/.thumbnails/" + QString::fromLatin1((key.toUpper() + ".jpg.enc.ttl").toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) + ".small.enc.ttl";
        QTest::newRow("key-named outside the root") << "elsewhere/" + key + ".jpg.enc.ttl" << ".small.enc.ttl" << "";
        // The path starts with the root's text but not with the root and a slash, so a bare prefix
        // test would wrongly accept it.
        QTest::newRow("path-named outside the root") << "quelvio/dataX/a.jpg" << ".small.enc.ttl" << "";
        QTest::newRow("the root itself") << root + "/" << ".small.enc.ttl" << "";
    }

    void renditionPaths()
    {
        QFETCH(QString, itemPath);
        QFETCH(QString, suffix);
        QFETCH(QString, expected);
        QCOMPARE(RenditionNames::renditionPath(root, itemPath, suffix).value_or(QString()), expected);
    }

    // 150 bytes encode to exactly 200 characters; 151 to 202.
    void stemLengthLimit()
    {
        // The 146 letters and the four characters of .jpg make the 150 bytes; the root is not
        // encoded and does not count.
        const QString fits = root + "/" + QString(146, 'a') + ".jpg";
        const QString tooLong = root + "/" + QString(147, 'a') + ".jpg";
        const std::optional<QString> fitting = RenditionNames::renditionPath(root, fits, RenditionNames::smallSuffix);
        QVERIFY(fitting);
        QCOMPARE(RenditionNames::stemOfName(fitting->mid(fitting->lastIndexOf('/') + 1)).size(), 200);
        // Unpadded base64 never has 201 characters, so 200 accepted and 202 refused pin the limit
        // exactly.
        QVERIFY(!RenditionNames::renditionPath(root, tooLong, RenditionNames::smallSuffix));
    }

    void reverseMapping_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("expected"); // empty: none
        QTest::newRow("small") << "dHJpcC9iZWFjaC5qcGc.small.enc.ttl" << root + "/trip/beach.jpg";
        QTest::newRow("large") << "dHJpcC9iZWFjaC5qcGc.large.enc.ttl" << root + "/trip/beach.jpg";
        QTest::newRow("earlier video thumbnail") << "Y2xpcC5tcDQ.jpg.enc.ttl" << root + "/clip.mp4";
        QTest::newRow("URL-safe alphabet") << "Pz8-Pi5qcGc.small.enc.ttl" << root + "/?\?>>.jpg";
        QTest::newRow("non-ASCII") << QString::fromLatin1(QString("Été/ß.jpg").toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) + ".small.enc.ttl"
                                   << root + "/Été/ß.jpg";
        // The key's digits all belong to the base64 alphabet, so the stem must not be taken for an
        // encoded path.
        QTest::newRow("key-named") << key + ".small.enc.ttl" << "";
        QTest::newRow("no dot") << "dHJpcA" << "";
        QTest::newRow("dot first") << ".small.enc.ttl" << "";
        QTest::newRow("foreign suffix") << "dHJpcA.txt" << "";
        // Qt's decoder skips foreign characters unless told to stop at them; that would read this
        // stem as ab and name an item i.
        QTest::newRow("not base64") << "a*b.small.enc.ttl" << "";
        // The stem is valid base64, so this row fails at the later step, where the decoded bytes
        // must be UTF-8.
        QTest::newRow("not UTF-8") << QString::fromLatin1(QByteArray("\xff\xfe\x80").toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) + ".small.enc.ttl" << "";
    }

    void reverseMapping()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, expected);
        QCOMPARE(RenditionNames::itemPathOf(root, fileName).value_or(QString()), expected);
    }

    void namesRoundTrip()
    {
        for (const QString &path : {root + "/a.jpg", root + "/deep/er/x y (1).png", root + "/日本/写真.jpg"}) {
            // The dereference needs a result, which holds because the three paths lie under the
            // root and are far shorter than the limit.
            const QString rendition = *RenditionNames::renditionPath(root, path, RenditionNames::largeSuffix);
            QCOMPARE(RenditionNames::itemPathOf(root, rendition.mid(rendition.lastIndexOf('/') + 1)), std::optional<QString>(path));
        }
    }

    void smallTextByteForByte()
    {
        PhotoMetadata metadata;
        metadata.width = 3;
        metadata.cameraModel = "Café";
        // The members stand in a fixed order that QJsonObject, which sorts its keys, would not
        // give: version comes first, and width before cameraModel. Metadata fields that are not
        // set are left out. The picture uses the standard base64 alphabet, slash included, unlike
        // the file names.
        QCOMPARE(MediaRenditions::encodeSmall("\xFF\xD8jpeg", metadata),
                 QString::fromUtf8("{\"version\":1,\"image\":\"/9hqcGVn\",\"metadata\":{\"width\":3,\"cameraModel\":\"Café\"}}"));
        QCOMPARE(MediaRenditions::encodeSmall("\xFF\xD8jpeg", std::nullopt), QString("{\"version\":1,\"image\":\"/9hqcGVn\"}"));

        const SmallRendition decoded = MediaRenditions::decodeSmall(MediaRenditions::encodeSmall("\xFF\xD8jpeg", metadata));
        QCOMPARE(decoded.picture, QByteArray("\xFF\xD8jpeg"));
        QCOMPARE(decoded.metadata, std::optional<PhotoMetadata>(metadata));
    }

    void smallTextReadersAcceptEveryForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<bool>("hasMetadata");
        QTest::newRow("plain base64 of earlier versions") << " /9hqcGVn\n" << QByteArray("\xFF\xD8jpeg") << false;
        QTest::newRow("no metadata member") << " {\"version\":1,\"image\":\"/9hqcGVn\"} " << QByteArray("\xFF\xD8jpeg") << false;
        // Metadata of the wrong type is dropped without losing the picture, while the empty object
        // in the next row counts as metadata that is present.
        QTest::newRow("metadata not an object") << "{\"version\":1,\"image\":\"/9hqcGVn\",\"metadata\":[1]}" << QByteArray("\xFF\xD8jpeg") << false;
        QTest::newRow("empty metadata") << "{\"version\":1,\"image\":\"/9hqcGVn\",\"metadata\":{}}" << QByteArray("\xFF\xD8jpeg") << true;
    }

    void smallTextReadersAcceptEveryForm()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, picture);
        QFETCH(bool, hasMetadata);
        const SmallRendition decoded = MediaRenditions::decodeSmall(text);
        QCOMPARE(decoded.picture, picture);
        QCOMPARE(decoded.metadata.has_value(), hasMetadata);
    }
};

QTEST_GUILESS_MAIN(TestRenditionNames)
#include "tst_renditionnames.moc"
