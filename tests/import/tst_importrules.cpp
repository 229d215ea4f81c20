// The pure rules of an import: the names files arrive and are stored under, what their content must
// be, and the messages that close it.
#include "import/ContentCheck.h"
#include "import/ImportNames.h"
#include "import/ImportReport.h"

#include <QtTest/QtTest>

// Checks naming, content and message rules on literal values alone, so no server or stored file
// takes part and no slot depends on another. Qt Test runs a function with a _data partner once per
// row of that partner's table and fetches columns by name, so names and types must agree between
// the two. The tables follow a file inward: its name from a URL, its extension, its first bytes,
// its cleaned name and a free name. The closing-message tests instead fill one ImportReport step
// by step, so later checks in a slot rest on the fields set earlier in it.
class TestImportRules : public QObject {
    Q_OBJECT
private slots:
    // Only the file's own name is kept: a path of the local machine never reaches the library.
    void aDroppedFileIsNamedByItsLastSegment_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("name");
        QTest::newRow("unix") << QUrl::fromLocalFile("/home/ada/Pictures/beach.jpg") << "beach.jpg";
        QTest::newRow("windows drive") << QUrl("file:///C:/Users/ada/Pictures/beach.jpg") << "beach.jpg";
        // The name is taken in decoded form: %20 comes out as a space, so the stored name reads as
        // the user sees it on disk.
        QTest::newRow("escaped") << QUrl("file:///home/ada/My%20Pictures/sea%20side.png") << "sea side.png";
        // Only the slash separates segments here. A backslash is an ordinary character in a Unix
        // file name, so it survives this step; ImportNames::cleaned is what turns it into an
        // underscore.
        QTest::newRow("backslash in a name") << QUrl::fromLocalFile("/tmp/a\\b.jpg") << "a\\b.jpg";
    }

    void aDroppedFileIsNamedByItsLastSegment()
    {
        QFETCH(QUrl, url);
        QFETCH(QString, name);
        QCOMPARE(ImportNames::droppedName(url), name);
    }

    void supportedFilesGoByTheirExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("supported");
        // Case is ignored in the extension: JPEG, HEIC and MOV in capitals count like their small
        // forms.
        for (const char *name : {"a.jpg", "a.JPEG", "a.png", "a.gif", "a.tiff", "a.tif", "a.webp", "IMG.HEIC", "a.heif", "a.mp4", "a.MOV"})
            QTest::newRow(name) << QString(name) << true;
        // These pin down what an extension is: "jpg" has no dot, ".jpg" has nothing before it,
        // "a." has nothing after it, and in "a.jpg.zip" only the part after the last dot counts.
        for (const char *name : {"notes.txt", "jpg", ".jpg", "a.", "a.avif", "a.jpg.zip"})
            QTest::newRow(name) << QString(name) << false;
    }

    void supportedFilesGoByTheirExtension()
    {
        QFETCH(QString, name);
        QFETCH(bool, supported);
        QCOMPARE(ImportNames::isSupported(name), supported);
    }

    // Empty files and content of another kind than the name says are refused; damaged content of
    // the right kind is taken.
    void contentMustBeWhatTheNameSays_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QString>("refusal");
        const QByteArray jpeg = QByteArray::fromHex("FFD8FFE000104A4649460001");
        QTest::newRow("JPEG") << "a.jpg" << jpeg << "";
        // Three bytes are enough to recognise a JPEG, so a file cut off right after them is
        // damaged but still of the right kind.
        QTest::newRow("JPEG cut after its start") << "a.JPEG" << jpeg.left(3) << "";
        QTest::newRow("empty") << "a.jpg" << QByteArray() << "the file is empty";
        QTest::newRow("text named .jpg") << "a.jpg" << QByteArray("not a picture") << "the file is not a JPEG picture, as its name says";
        // The explicit length is needed because the bytes contain zeros: without it QByteArray
        // would stop at the first one and hold 8 bytes instead of 12.
        QTest::newRow("PNG named .jpg") << "a.jpg" << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\r", 12) << "the file is not a JPEG picture, as its name says";
        QTest::newRow("PNG") << "a.png" << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\r", 12) << "";
        QTest::newRow("GIF") << "a.gif" << QByteArray("GIF89a\x01\0\x01\0\x80\0", 12) << "";
        QTest::newRow("JPEG named .gif") << "a.gif" << jpeg << "the file is not a GIF picture, as its name says";
        QTest::newRow("TIFF, Intel order") << "a.tif" << QByteArray("II*\0\x08\0\0\0", 8) << "";
        QTest::newRow("TIFF, Motorola order") << "a.tiff" << QByteArray("MM\0*\0\0\0\x08", 8) << "";
        // The literal is split after \x20 because a hex escape takes in every hex digit that
        // follows, and the f of ftyp is one. Of the 16 bytes only the first 12 are passed: the box
        // size, its type and the brand.
        QTest::newRow("MP4") << "a.mp4" << QByteArray("\0\0\0\x20" "ftypisom\0\0\x02\0", 16).left(12) << "";
        // A QuickTime file need not start with an ftyp box; one that opens with a wide box is
        // taken as well.
        QTest::newRow("QuickTime") << "a.MOV" << QByteArray("\0\0\0\x08" "wide\0\0\0\0", 12) << "";
        QTest::newRow("JPEG named .mp4") << "a.mp4" << jpeg << "the file is not an MP4 or QuickTime video, as its name says";
        QTest::newRow("WebP") << "a.webp" << QByteArray("RIFF\x24\0\0\0WEBP", 12) << "";
        // WebP and WAVE share the RIFF start, so the four letters at offset 8 must decide; looking
        // at RIFF alone would let this sound through.
        QTest::newRow("RIFF of a sound named .webp") << "a.webp" << QByteArray("RIFF\x24\0\0\0WAVE", 12)
                                                     << "the file is not a WebP picture, as its name says";
        QTest::newRow("HEIC") << "IMG.HEIC" << QByteArray("\0\0\0\x18" "ftypheic", 12) << "";
        QTest::newRow("HEIF") << "a.heif" << QByteArray("\0\0\0\x1C" "ftypmif1", 12) << "";
        // HEIF and MP4 both open with an ftyp box, so only the brand after it tells them apart:
        // heic and mif1 are taken for a HEIF name, isom is not.
        QTest::newRow("MP4 named .heic") << "a.heic" << QByteArray("\0\0\0\x20" "ftypisom", 12)
                                         << "the file is not a HEIF picture, as its name says";
        // Content shorter than a box header must lead to a refusal, not to a read past its end.
        QTest::newRow("too short for a box") << "a.mov" << QByteArray("\0\0\0", 3) << "the file is not an MP4 or QuickTime video, as its name says";
    }

    void contentMustBeWhatTheNameSays()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, head);
        // The third argument is the size of the content, here the same as that of the head, so the
        // empty row passes 0. An absent refusal becomes an empty string, which lets accepted and
        // refused rows share one comparison. QTEST fetches the expected column itself, hence no
        // QFETCH for it.
        QTEST(ContentCheck::refusalOf(name, head, head.size()).value_or(QString()), "refusal");
    }

    void namesAreCleaned_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("plain") << "beach.jpg" << "beach.jpg";
        QTest::newRow("forbidden") << "a?b.jpg" << "a_b.jpg";
        // Each forbidden character gives its own underscore and runs are not merged: nine
        // characters in, nine underscores out.
        QTest::newRow("every forbidden") << "/\\:*?\"<>|.jpg" << "_________.jpg";
        QTest::newRow("control") << QString("a\tb\x7f.png") << "a_b_.png";
        QTest::newRow("spaces") << "  beach.jpg " << "beach.jpg";
        // A name starting with a dot gets "file" put before it, so it does not end up hidden.
        QTest::newRow("hidden") << ".hidden.png" << "file.hidden.png";
        // Trimming leaves nothing of this name, and the fallback "file" steps in so that a file
        // always has a name.
        QTest::newRow("empty") << "   " << "file";
    }

    void namesAreCleaned()
    {
        QFETCH(QString, name);
        QFETCH(QString, cleaned);
        QCOMPARE(ImportNames::cleaned(name), cleaned);
    }

    void namesAreMadeFree_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("free");
        QTest::newRow("free") << "beach.jpg" << QStringList{"other.jpg"} << "beach.jpg";
        // Numbering starts at 2 and moves on while the candidate is taken: beach.jpg and beach
        // (2).jpg are there, so the result is beach (3).jpg.
        QTest::newRow("third") << "beach.jpg" << QStringList{"beach.jpg", "beach (2).jpg"} << "beach (3).jpg";
        // Names differing only in case are different names, so Beach.jpg does not block beach.jpg.
        QTest::newRow("case counts") << "beach.jpg" << QStringList{"Beach.jpg"} << "beach.jpg";
        QTest::newRow("last dot") << "a.b.png" << QStringList{"a.b.png"} << "a.b (2).png";
        QTest::newRow("no extension") << "file" << QStringList{"file"} << "file (2)";
        // A leading dot does not begin an extension: the number goes after the whole name, where
        // splitting at the dot would give " (2).png".
        QTest::newRow("leading dot") << ".png" << QStringList{".png"} << ".png (2)";
    }

    void namesAreMadeFree()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, taken);
        QFETCH(QString, free);
        QCOMPARE(ImportNames::freeName(name, QSet<QString>(taken.begin(), taken.end())), free);
    }

    void theClosingMessageSaysWhatWasNotAddedOrRenamed()
    {
        ImportReport report;
        // A report with nothing in it yields no message at all, so callers must check the optional
        // before using it.
        QVERIFY(!ImportMessages::closing(report));
        report.renamings = {{"beach.jpg", "beach (3).jpg"}};
        report.added = {"quelvio/data/x.jpg.enc.ttl"};
        std::optional<ImportMessage> message = ImportMessages::closing(report);
        QCOMPARE(message->title, QString("One file was renamed"));
        QCOMPARE(message->text, QString("A file of the same name was already in this folder, or the name held a character no file name can "
                                        "(/ \\ : * ? \" < > |).\n\nbeach.jpg  →  beach (3).jpg"));
        report.renamings.append(std::pair<QString, QString>("a?b.jpg", "a_b.jpg"));
        QCOMPARE(ImportMessages::closing(report)->title, QString("Some files were renamed"));

        // Failures are reported instead of renamings.
        report.failures = {{"notes.txt", ImportMessages::unsupported}, {"clip.mp4", "The server returned status 500 while writing."}};
        // Both renamings are still in the report, yet the text lists the failures alone, in their
        // order, with a blank line between them.
        message = ImportMessages::closing(report);
        QCOMPARE(message->title, QString("Some files were not added"));
        QCOMPARE(message->text, QString("notes.txt: not a photo or video Quelvio supports\n\nclip.mp4: The server returned status 500 while writing."));
        // The failures stay the same; an empty list of added files is what changes the title from
        // "Some files were not added" to "Nothing could be added".
        report.added.clear();
        QCOMPARE(ImportMessages::closing(report)->title, QString("Nothing could be added"));
    }

    // Files the folder held already are counted when nothing else is reported; failures and
    // renamings keep their own texts.
    void theClosingMessageCountsFilesAlreadyThere()
    {
        ImportReport report;
        report.alreadyThere = {"one.jpg"};
        std::optional<ImportMessage> message = ImportMessages::closing(report);
        QCOMPARE(message->title, QString("One file was already there"));
        QCOMPARE(message->text, QString("This folder already holds this file, under the same name and with the very same contents, so it was not "
                                        "added again.\n\none.jpg"));
        // The second file changes more than the count in the title: the sentence turns to the
        // plural, and the names follow one per line in report order.
        report.alreadyThere.append("two.jpg");
        message = ImportMessages::closing(report);
        QCOMPARE(message->title, QString("2 files were already there"));
        QVERIFY(message->text.endsWith("so they were not added again.\n\none.jpg\ntwo.jpg"));
        // One renaming is enough to displace the message about the two files already there, which
        // remain in the report.
        report.renamings = {{"beach.jpg", "beach (2).jpg"}};
        QCOMPARE(ImportMessages::closing(report)->title, QString("One file was renamed"));
    }

    // A file stored without a picture is named with the reason, alone or after the failures.
    void theClosingMessageNamesFilesAddedWithoutAPicture()
    {
        ImportReport report;
        report.added = {"quelvio/data/x.jpg.enc.ttl"};
        report.renamings = {{"beach.jpg", "beach (3).jpg"}};
        // The renaming set above stays in place to show the order of precedence: a file without a
        // picture is reported before a renamed one.
        report.unreadable = {{"cut.jpg", "the picture is cut short; the end of the file is missing"}};
        std::optional<ImportMessage> message = ImportMessages::closing(report);
        QCOMPARE(message->title, QString("A file was added without a picture"));
        QCOMPARE(message->text, QString("Quelvio could not make a picture of this file, so it shows as a placeholder; open it to see what is "
                                        "known about it. The file is stored exactly as it was, so nothing of it is lost.\n\n"
                                        "cut.jpg: the picture is cut short; the end of the file is missing"));
        report.unreadable.append(std::pair<QString, QString>("huge.jpg", "the picture claims 60000 × 60000 pixels, more than the 100 million Quelvio opens"));
        QCOMPARE(ImportMessages::closing(report)->title, QString("Some files were added without a picture"));

        // Failures take over the title but, unlike with renamings, the files without a picture are
        // not dropped: they follow in a section of their own, since these files were stored and
        // the failed ones were not.
        report.failures = {{"letter.jpg", "the file is not a JPEG picture, as its name says"}};
        message = ImportMessages::closing(report);
        QCOMPARE(message->title, QString("Some files were not added"));
        QVERIFY(message->text.startsWith("letter.jpg: the file is not a JPEG picture, as its name says\n\nAdded without a picture. "
                                         "Quelvio could not make a picture of these files, so each shows"));
        QVERIFY(message->text.endsWith("\n\ncut.jpg: the picture is cut short; the end of the file is missing\n\n"
                                       "huge.jpg: the picture claims 60000 × 60000 pixels, more than the 100 million Quelvio opens"));
    }

    void refusalsNameWhatWasRefused()
    {
        QCOMPARE(ImportMessages::foldersRefused({"Trip"}).title, QString("A folder was not added"));
        const ImportMessage folders = ImportMessages::foldersRefused({"Trip", "Party"});
        QCOMPARE(folders.title, QString("Some folders were not added"));
        // Only the end of the text is compared, which fixes the list of folders, one per line in
        // the order given, and leaves the wording before it free.
        QVERIFY(folders.text.endsWith("with New folder first.\n\nTrip\nParty"));
        // The phrase is inserted after "Log in to" in both the title and the last sentence, so
        // callers must pass a verb phrase without a capital or a full stop.
        const ImportMessage demo = ImportMessages::demoRefused("add photos and videos");
        QCOMPARE(demo.title, QString("Log in to add photos and videos"));
        QVERIFY(demo.text.endsWith("not stored in a Pod.\n\nLog in to add photos and videos in your own Pod."));
        // The folder's name goes in percent-encoded and is shown decoded: %C3%A9 is the UTF-8 form
        // of é, so the user reads café.
        const ImportMessage unsafe = ImportMessages::unsafeFolder("caf%C3%A9");
        QCOMPARE(unsafe.title, QString("This folder cannot be written to"));
        QVERIFY(unsafe.text.startsWith("The folder \"café\" has a name"));
    }
};

QTEST_GUILESS_MAIN(TestImportRules)
#include "tst_importrules.moc"
