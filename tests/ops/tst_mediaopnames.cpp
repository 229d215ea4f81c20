// The names the media operations choose: free names, names of copies, names of saved files.
#include "ops/MediaOpNames.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

// The expected names are written out in full, so a change to the numbering or to the replaced
// characters shows up as a failing row.
class TestMediaOpNames : public QObject {
    Q_OBJECT
private slots:
    void freeAndCopyNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("free");
        QTest::addColumn<QString>("copy");
        // A copy takes its suffix even when nothing is taken; a free name then stays as it is.
        QTest::newRow("nothing taken") << "a.jpg" << QStringList{} << "a.jpg" << "a_copy.jpg";
        QTest::newRow("third free") << "a.jpg" << QStringList{"a.jpg", "a (2).jpg"} << "a (3).jpg" << "a_copy.jpg";
        // The two schemes count differently: free names go on with (2), copies go from _copy to
        // _copy_1.
        QTest::newRow("copy taken") << "Beach.jpg" << QStringList{"Beach.jpg", "Beach_copy.jpg"} << "Beach (2).jpg" << "Beach_copy_1.jpg";
        QTest::newRow("two copies taken") << "Beach.jpg" << QStringList{"Beach_copy.jpg", "Beach_copy_1.jpg"} << "Beach.jpg" << "Beach_copy_2.jpg";
        // A dot in first place starts no extension, so the number goes at the end and not before
        // .hidden.
        QTest::newRow("only dot first") << ".hidden" << QStringList{".hidden"} << ".hidden (2)" << ".hidden_copy";
        QTest::newRow("no extension") << "Trip" << QStringList{"Trip"} << "Trip (2)" << "Trip_copy";
        QTest::newRow("last dot counts") << "a.b.png" << QStringList{"a.b.png"} << "a.b (2).png" << "a.b_copy.png";
    }
    void freeAndCopyNames()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, taken);
        QFETCH(QString, free);
        QFETCH(QString, copy);
        const QSet<QString> set(taken.cbegin(), taken.cend());
        QCOMPARE(MediaOpNames::freeName(name, set), free);
        QCOMPARE(MediaOpNames::duplicateName(name, set), copy);
    }

    // Names written by anyone (the names table, a sharer's envelope) become safe local names that
    // keep the item's own kind.
    void localFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Beach.jpg" << "0123456789abcdef0123456789abcdef.jpg.enc.ttl" << "Beach.jpg";
        QTest::newRow("forbidden characters") << "a/b\\c:d*e?.jpg" << "" << "a_b_c_d_e_.jpg";
        // The slashes become underscores, file is put before the leading dot, and .jpg is added
        // from the stored name.
        QTest::newRow("path climbing") << "../../.bashrc" << "x.jpg.enc.ttl" << "file.._.._.bashrc.jpg";
        // The direction mark is removed, not replaced. The visible .exe does not match the stored
        // kind, so .jpg is added after it.
        QTest::newRow("direction override") << QString::fromUtf16(u"photo\u202Egpj.exe") << "k.jpg.enc.ttl" << "photogpj.exe.jpg";
        QTest::newRow("control characters") << QString::fromUtf16(u"a\u0001b\u0007.png") << "" << "a_b_.png";
        QTest::newRow("reserved name") << "CON.jpg" << "k.jpg.enc.ttl" << "_CON.jpg";
        // Windows reserves these names whatever extension follows, so the part before the first
        // dot decides.
        QTest::newRow("reserved with two extensions") << "nul.tar.jpg" << "k.jpg.enc.ttl" << "_nul.tar.jpg";
        QTest::newRow("trailing dots and spaces") << "holiday. . " << "k.png.enc.ttl" << "holiday.png";
        QTest::newRow("empty") << "" << "k.heic.enc.ttl" << "file.heic";
        QTest::newRow("dot first") << ".jpg" << "k.jpg.enc.ttl" << "file.jpg";
        // The endings are compared without regard to case, or a second .jpg would be added.
        QTest::newRow("extension case kept") << "IMG_1.JPG" << "k.jpg.enc.ttl" << "IMG_1.JPG";
        // 116 letters and .jpg make 120 characters: the stem is shortened, never the extension.
        QTest::newRow("too long") << QString(300, u'x') + ".jpg" << "k.jpg.enc.ttl" << QString(116, u'x') + ".jpg";
    }
    void localFileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, storedName);
        QFETCH(QString, expected);
        QCOMPARE(MediaOpNames::localFileName(name, storedName), expected);
    }

    void aLocalFileIsNeverChosenTwice()
    {
        QTemporaryDir dir;
        // The temporary QFile creates an empty file and closes it at the end of the statement;
        // existing is enough to make the name taken.
        QFile(dir.filePath("a.jpg")).open(QIODevice::WriteOnly);
        QFile(dir.filePath("a (2).jpg")).open(QIODevice::WriteOnly);
        QCOMPARE(MediaOpNames::freeLocalPath(dir.path(), "a.jpg"), dir.filePath("a (3).jpg"));
        QCOMPARE(MediaOpNames::freeLocalPath(dir.path(), "b.jpg"), dir.filePath("b.jpg"));
    }
};

QTEST_GUILESS_MAIN(TestMediaOpNames)
#include "tst_mediaopnames.moc"
