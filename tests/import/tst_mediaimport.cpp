// Import into the real pod server: a mixed batch as the library then lists it, refusals, a
// cancel, and every write of an import under faults in this process.
#include "ImportTest.h"

using namespace ImportTest;

// Runs MediaImporter in this process against test accounts and judges the outcome by opening the
// storage anew, so that what a check reads comes from the pod and not from the importer's own
// state. ImportReport is held against the library: names, bytes, dates and small pictures. Fault
// tests add a rule to a FaultProxy before the import, and clear it before reading back. The rows
// of the cut-off upload test share one account, whose list of imported photos grows as they go;
// the other tests make an account of their own.
class TestMediaImport : public QObject {
    Q_OBJECT
    QTemporaryDir m_profiles;
    // One library that rows add to, with what they imported.
    GrantTestPods::User m_library;
    // The entries in m_imported point to files made here, and later rows read those files again to
    // compare bytes, so this object has to outlive a single row.
    LocalFiles m_files;
    // Photos later rows must still find whole: the first eight, then those a row with a living
    // importer reported as added. Rows that kill the process append nothing.
    QList<ImportEntry> m_imported;
private slots:
    // Paths and patterns below spell out quelvio/data, so the name has to be set before the first
    // test builds one.
    void initTestCase() { setAppDirName("quelvio"); }

    // A first import puts beach.jpg in the library, so the batch that follows meets a name already
    // taken as well as a name used twice within itself.
    void aMixedBatchIsListedWithNamesDatesAndThumbnails()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("import", securityKey);
        auto media = openStorage(user);
        LocalFiles files;
        MediaImporter first(media, media->rootPath());
        QCOMPARE(runTask(first.run({files.photo("beach.jpg", Qt::red)})).added.size(), 1);

        // Same name as the red photo but other bytes. With equal bytes the importer would report
        // the file as already there instead of giving it a new name.
        const ImportEntry green = files.photo("beach.jpg", QColor(0, 160, 0));
        const ImportEntry blue = files.photo("beach.jpg", QColor(0, 0, 200));
        // Order counts: green comes before blue, so green becomes "beach (2).jpg" and blue "beach
        // (3).jpg". The text file stands between them to show that a refusal neither stops the
        // batch nor uses up a number.
        const QList<ImportEntry> batch{green,
                                       files.text("notes.txt"),
                                       blue,
                                       files.photo("sea?side.png", QColor(200, 200, 0), "PNG"),
                                       files.copy("blue-second.mp4", "clip.mp4"),
                                       files.copy("camera-portrait.jpg", "portrait.jpg"),
                                       files.copy("sound-only.mp4", "sound.mp4")};
        MediaImporter importer(media, media->rootPath());
        QList<MediaImporter::Progress> progress;
        importer.onProgress([&progress](const MediaImporter::Progress &step) { progress.append(step); });
        const ImportReport report = runTask(importer.run(batch), 60s);

        QCOMPARE(report.failures, (QList<std::pair<QString, QString>>{{"notes.txt", "not a photo or video Quelvio supports"}}));
        // Pairs of the wanted and the given name, in batch order. The question mark is replaced by
        // an underscore, which counts as a renaming too.
        QCOMPARE(report.renamings, (QList<std::pair<QString, QString>>{
                                       {"beach.jpg", "beach (2).jpg"}, {"beach.jpg", "beach (3).jpg"}, {"sea?side.png", "sea_side.png"}}));
        QCOMPARE(report.added.size(), 6);
        // A refused file is finished as well: the count reaches 7 although six files were added.
        QCOMPARE(progress.last().finished, 7);
        QCOMPARE(progress.last().total, 7);

        const QMap<QString, MediaItem> library = listed(user);
        // Six files from the batch and the first beach.jpg make seven. QMap sorts its keys, and a
        // space comes before a full stop, so the numbered names precede "beach.jpg".
        QCOMPARE(library.keys(),
                 QStringList({"beach (2).jpg", "beach (3).jpg", "beach.jpg", "clip.mp4", "portrait.jpg", "sea_side.png", "sound.mp4"}));
        // The date a photo was taken, else when the file was last changed.
        QCOMPARE(library["portrait.jpg"].taken()->toString(Qt::ISODate).left(19), QString("2021-05-03T14:22:10"));
        for (const MediaItem &item : library) {
            if (item.name() != "portrait.jpg")
                QCOMPARE(item.taken(), std::optional<QDateTime>(changedAt));
        }
        // Two files wanted one name, so the bytes are what proves that the third went in under its
        // own number and was not swapped with the second.
        QCOMPARE(runTask(openStorage(user)->readBytes(library["beach (3).jpg"])), bytesOf(blue));

        // Lossy picture coding shifts colours a little, hence closeTo instead of an exact
        // comparison.
        QVERIFY(closeTo(smallPicture(user, library["beach (2).jpg"]).pixelColor(200, 150), QColor(0, 160, 0)));
        QCOMPARE(smallPicture(user, library["beach (3).jpg"], "large").size(), QSize(320, 240));
        QVERIFY(closeTo(smallPicture(user, library["clip.mp4"]).pixelColor(80, 60), QColor(0x33, 0x66, 0xcc)));
        // An MP4 without a picture is still added; it merely has no thumbnail, which shows here as
        // a null image.
        QVERIFY(smallPicture(user, library["sound.mp4"]).isNull());
    }

    // A video is dated by its container where it says when it was recorded, with its zone; else by
    // the file.
    void aVideoIsDatedByItsContainer()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("videodate", securityKey);
        LocalFiles files;
        MediaImporter importer(openStorage(user), openStorage(user)->rootPath());
        const ImportReport report = runTask(importer.run({files.copy("dated-zone.mov", "party.mov"), files.copy("blue-second.mp4", "clip.mp4")}), 60s);
        QCOMPARE(report.added.size(), 2);
        const QMap<QString, MediaItem> library = listed(user);
        // The whole string is compared, offset included, since the zone is part of what the
        // container says. The photo tests cut theirs to 19 characters, which is the date and time
        // without a zone.
        QCOMPARE(library["party.mov"].taken()->toString(Qt::ISODate), QString("2021-07-04T20:30:00+02:00"));
        QCOMPARE(library["clip.mp4"].taken(), std::optional<QDateTime>(changedAt));
    }

    // Files that are not what their names say are refused with the reason; a damaged file of the
    // right kind is kept, as it may be the only copy.
    void filesThatAreNotWhatTheirNameSaysAreRefused()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("importkinds", securityKey);
        LocalFiles files;
        MediaImporter importer(openStorage(user), openStorage(user)->rootPath());
        const ImportEntry cut = files.copy("truncated.jpg", "cut.jpg");
        // Names and contents are crossed on purpose: plain text called .jpg, a JPEG called .mp4.
        // The other three are an empty file, a JPEG cut short and one whose header claims a huge
        // size.
        const ImportReport report = runTask(importer.run({files.copy("empty.jpg", "empty.jpg"), files.text("letter.jpg"),
                                                          files.copy("orientation-1.jpg", "clip.mp4"), cut, files.copy("huge-header.jpg", "huge.jpg")}),
                                            60s);
        QCOMPARE(report.failures, (QList<std::pair<QString, QString>>{
                                      {"empty.jpg", "the file is empty"},
                                      {"letter.jpg", "the file is not a JPEG picture, as its name says"},
                                      {"clip.mp4", "the file is not an MP4 or QuickTime video, as its name says"}}));
        // Five files went in and three were refused. The two kept ones are in the library and also
        // in report.unreadable, so being unreadable is not a failure.
        QCOMPARE(listed(user).keys(), (QStringList{"cut.jpg", "huge.jpg"}));
        // Kept, and the report says that they have no picture and why.
        QCOMPARE(report.unreadable, (QList<std::pair<QString, QString>>{
                                        {"cut.jpg", "the picture is cut short; the end of the file is missing"},
                                        {"huge.jpg", "the picture claims 60000 × 60000 pixels, more than the 100 million Quelvio opens"}}));
        const QMap<QString, MediaItem> library = listed(user);
        // Damage is stored as it is: the bytes must equal the local file's, with nothing repaired
        // or cut away.
        QCOMPARE(runTask(openStorage(user)->readBytes(library["cut.jpg"])), bytesOf(cut));
        QVERIFY(smallPicture(user, library["cut.jpg"]).isNull());
    }

    // A phone's HEIC and a WebP go in as photos: stored as they are, with small and large pictures,
    // the HEIC dated by its EXIF.
    void heicAndWebPGoInLikeAnyPhoto()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("importformats", securityKey);
        LocalFiles files;
        // The ending is in capitals, as the display name must keep it, while the stored name
        // checked below has it in small letters.
        const ImportEntry heic = files.copy("camera-portrait.heic", "IMG_0001.HEIC");
        MediaImporter importer(openStorage(user), openStorage(user)->rootPath());
        const ImportReport report = runTask(importer.run({heic, files.copy("quadrants.webp", "web.webp")}), 60s);
        QVERIFY(report.failures.isEmpty());
        QVERIFY(report.unreadable.isEmpty());
        const QMap<QString, MediaItem> library = listed(user);
        QCOMPARE(library.keys(), (QStringList{"IMG_0001.HEIC", "web.webp"}));
        QVERIFY(library["IMG_0001.HEIC"].storedName().endsWith(".heic.enc.ttl"));
        QCOMPARE(library["IMG_0001.HEIC"].taken()->toString(Qt::ISODate).left(19), QString("2021-05-03T14:22:10"));
        QCOMPARE(library["web.webp"].taken(), std::optional<QDateTime>(changedAt));
        QCOMPARE(runTask(openStorage(user)->readBytes(library["IMG_0001.HEIC"])), bytesOf(heic));
        QCOMPARE(smallPicture(user, library["IMG_0001.HEIC"]).size(), QSize(400, 300));
        QCOMPARE(smallPicture(user, library["IMG_0001.HEIC"], "large").size(), QSize(400, 300));
        const QImage web = smallPicture(user, library["web.webp"]);
        QCOMPARE(web.size(), QSize(64, 48));
        // The picture is 64 × 48, so (8, 8) lies well inside its top left quarter; red there shows
        // the thumbnail is neither turned nor mirrored.
        QVERIFY(closeTo(web.pixelColor(8, 8), Qt::red));
    }

    // Pipes, devices and folders under a photo's name are refused unread, links followed: a pipe
    // waits for a writer for ever and a device never ends. The rest of the batch goes in.
    void whatIsNoRegularFileIsRefusedUnread()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("importspecial", securityKey);
        LocalFiles files;
        // The ordinary photo comes last, so it is reached once the four entries before it have
        // been refused without blocking.
        const QList<ImportEntry> batch{files.fifo("pipe.jpg"), files.link("zero.jpg", "/dev/zero"), files.link("random.mp4", "/dev/urandom"),
                                       files.link("folder.png", files.root()), files.photo("kept.jpg", Qt::red)};
        MediaImporter importer(openStorage(user), openStorage(user)->rootPath());
        const ImportReport report = runTask(importer.run(batch), 60s);
        const QString device = "it is not an ordinary file but a pipe, device or socket";
        // The links to devices get the same reason as the pipe, and the link to a folder gets the
        // folder's: the reason describes the target, not the link.
        QCOMPARE(report.failures, (QList<std::pair<QString, QString>>{
                                      {"pipe.jpg", device}, {"zero.jpg", device}, {"random.mp4", device}, {"folder.png", "it is a folder, not a file"}}));
        QCOMPARE(listed(user).keys(), QStringList{"kept.jpg"});
    }

    // Neither the importer nor quelvio-pod adds anything beside the keys or among the renditions;
    // both say why.
    void nothingGoesIntoFoldersQuelvioKeeps_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("message");
        QTest::newRow("keys") << "quelvio/encryption"
                              << "Photos and videos can only be added to quelvio/data or a folder inside it, not to \"quelvio/encryption\".";
        QTest::newRow("renditions") << "quelvio/data/.thumbnails"
                                    << "\"quelvio/data/.thumbnails\" is a folder Quelvio keeps for itself: photos and videos cannot be added to it.";
    }

    // The same folder is tried by both routes. The importer must give the message as the file's
    // failure in its report; the tool must print it to standard error, exit with a code other than
    // zero and leave standard output empty.
    void nothingGoesIntoFoldersQuelvioKeeps()
    {
        QFETCH(QString, folder);
        QFETCH(QString, message);
        const GrantTestPods::User user = GrantTestPods::createUser("importreserved", securityKey);
        LocalFiles files;
        MediaImporter importer(openStorage(user), folder);
        const ImportReport report = runTask(importer.run({files.photo("sea.jpg", Qt::blue)}), 60s);
        QCOMPARE(report.failures, (QList<std::pair<QString, QString>>{{"sea.jpg", message}}));
        QVERIFY(report.added.isEmpty());

        QProcess tool;
        // setProcessEnvironment replaces the child's whole environment, so the key is added to a
        // copy of this process's own; otherwise the tool would start without PATH and the rest.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QUELVIO_SECURITY_KEY", securityKey);
        tool.setProcessEnvironment(environment);
        tool.start(QUELVIO_POD_TOOL, {"--profile", QuelvioTest::writeToolProfile(user.account, m_profiles.path()), "import", files.photo("beach.jpg", Qt::red).localPath,
                                      "--to", folder});
        QVERIFY(tool.waitForFinished(60'000));
        QVERIFY(tool.exitCode() != 0);
        QVERIFY2(QString::fromUtf8(tool.readAllStandardError()).contains(message), qPrintable(message));
        QVERIFY(tool.readAllStandardOutput().isEmpty());
    }

    // A cancel stops after the file being stored: the rest leave nothing behind.
    void aCancelStopsAfterTheCurrentFile()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("import", securityKey);
        auto media = openStorage(user);
        LocalFiles files;
        MediaImporter importer(media, media->rootPath());
        // The callback runs while the import is under way. It cancels as soon as one file is
        // finished, so of three files one is added and two are counted as skipped, not as failed.
        importer.onProgress([&importer](const MediaImporter::Progress &step) {
            if (step.finished == 1)
                importer.cancel();
        });
        const ImportReport report = runTask(importer.run({files.photo("one.jpg", Qt::red), files.photo("two.jpg", Qt::green),
                                                          files.photo("three.jpg", Qt::blue)}));
        QCOMPARE(report.added.size(), 1);
        QCOMPARE(report.skipped, 2);
        QVERIFY(report.failures.isEmpty());
        QCOMPARE(listed(user).keys(), QStringList{"one.jpg"});
        auto fresh = openStorage(user);
        runTask(fresh->names().ensureLoaded());
        // The names table is keyed by stored path, which is also what report.added holds. One key
        // means that no name is left for the two skipped files.
        QCOMPARE(fresh->names().tables().names.keys(), QStringList{report.added.first()});
    }

    // Each write of a batch fails in each way; whatever happens, the library lists exactly the
    // files the report says were added, each with its name and whole.
    void aFailureMidwayLeavesNothingHalfWritten_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QStringList>("failed");
        // Patterns are regular expressions beginning at the pod root. The 32 hex digits directly
        // under the data folder match photo envelopes but not the names table or the renditions,
        // so a fault hits one kind of write.
        const QString envelope = "/quelvio/data/[0-9a-f]{32}\\.jpg\\.enc\\.ttl$";
        const QString keys = '/' + escaped(getIndKeyPath()) + '$';
        const QString names = "/quelvio/data/names\\.json\\.enc\\.ttl$";
        const QString renditions = "/quelvio/data/\\.thumbnails/";
        // Envelopes are stored in batch order, so the second matching PUT is that of two.jpg. The
        // third photo must still go in.
        QTest::newRow("envelope refused") << QByteArray("PUT") << envelope << Fault::respond(500).nth(2) << QStringList{"two.jpg"};
        // The server has stored the envelope although the importer counts the file as failed, so
        // this row also checks that the stored file no longer appears in the library.
        QTest::newRow("envelope applied, answer lost") << QByteArray("PUT") << envelope << Fault::applyThenDrop().nth(2).times(2)
                                                       << QStringList{"two.jpg"};
        QTest::newRow("envelope hangs") << QByteArray("PUT") << envelope << Fault::hang().nth(2) << QStringList{"two.jpg"};
        // A hundred refusals outlast repeated attempts. Without its key no photo may count as
        // added, so the whole batch fails.
        QTest::newRow("key file refused") << QByteArray("PUT") << keys << Fault::respond(500).times(100)
                                          << QStringList{"one.jpg", "two.jpg", "three.jpg"};
        QTest::newRow("names refused") << QByteArray("PUT") << names << Fault::respond(500).times(100)
                                       << QStringList{"one.jpg", "two.jpg", "three.jpg"};
        // The table did reach the server, and losing one answer must not fail a file.
        QTest::newRow("names applied, answer lost") << QByteArray("PUT") << names << Fault::applyThenDrop().nth(1) << QStringList{};
        // Renditions are an extra: the photos count as added even if none of their small pictures
        // could be stored.
        QTest::newRow("renditions refused") << QByteArray("PUT") << renditions << Fault::respond(500).times(100) << QStringList{};
    }

    void aFailureMidwayLeavesNothingHalfWritten()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, pattern);
        QFETCH(Fault, fault);
        QFETCH(QStringList, failed);
        const GrantTestPods::User user = GrantTestPods::createUser("importfault", securityKey);
        auto media = openStorage(user);
        // The row in which an envelope hangs ends by a timeout; the cap keeps that wait short
        // enough for the run's 60 seconds.
        media->session()->http().setTimeoutCap(3000);
        // Writes the names table once before the proxy exists, so this PUT is not counted by the
        // rule. The entry must survive the faults and is the extra one in the last check.
        runTask(media->names().set(media->rootPath() + "/placeholder", "placeholder"));
        LocalFiles files;
        const QList<ImportEntry> batch{files.photo("one.jpg", Qt::red), files.photo("two.jpg", Qt::green), files.photo("three.jpg", Qt::blue)};

        QuelvioTest::FaultProxy proxy;
        // The pod root's path ends in a slash and the pattern begins with one, so mid(1) drops the
        // second. Both parts of the expression are anchored to this account by the leading "^".
        const int rule = proxy.addPatternRule(method, '^' + escaped(QUrl(user.account.podRoot).path()) + pattern.mid(1), fault);
        MediaImporter importer(media, media->rootPath());
        const QuelvioTest::LoggedMessages log;
        const ImportReport report = runTask(importer.run(batch), 60s);
        // A rule that matched nothing would let the row pass without a fault.
        QVERIFY(proxy.hits(rule) > 0);
        // Reading back has to be undisturbed: a rule with refusals left would otherwise still be
        // in force during the checks.
        proxy.clear();
        // The names of the user's photos stay out of the log, whatever went wrong.
        for (const ImportEntry &entry : batch)
            QVERIFY2(log.seen().filter(entry.name).isEmpty(), qPrintable(log.seen().filter(entry.name).join('\n')));

        QCOMPARE(namesOf(report.failures), failed);
        QStringList added;
        for (const ImportEntry &entry : batch) {
            if (!failed.contains(entry.name))
                added.append(entry.name);
        }
        // QMap gives its keys sorted while the batch is in its own order: one, two, three becomes
        // one, three, two.
        added.sort();
        const QMap<QString, MediaItem> library = listed(user);
        QCOMPARE(library.keys(), added);
        auto fresh = openStorage(user);
        for (const ImportEntry &entry : batch) {
            if (library.contains(entry.name))
                QCOMPARE(runTask(fresh->readBytes(library[entry.name])), bytesOf(entry));
        }
        // The names of files not added went again.
        runTask(fresh->names().ensureLoaded());
        // One more for the placeholder. With two.jpg refused, for example, two photos were added
        // and three names must remain.
        QCOMPARE(fresh->names().tables().names.size(), added.size() + 1);
    }

    // The upload of the key file or of the names table is cut off and the server keeps part of
    // it, with the importer alive or killed right then: every photo imported before still opens
    // with its name, the batch's report tells the truth, and the next unlock leaves no copy behind.
    void earlierPhotosSurviveACutOffUpload_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<Fault::Cut>("cut");
        QTest::addColumn<bool>("killed");
        const QList<std::pair<const char *, QString>> steps{
            {"key file", '/' + escaped(getIndKeyPath()) + '$'},
            {"names", "/quelvio/data/names\\.json\\.enc\\.ttl$"},
        };
        // Two files, each with the importer alive or killed and each cut in two ways, make eight
        // rows.
        for (const auto &[step, pattern] : steps) {
            for (const bool killed : {false, true}) {
                const char *how = killed ? "killed" : "alive";
                QTest::addRow("%s, mid-statement, %s", step, how) << pattern << Fault::Cut::half << killed;
                // What is left after a complete statement is still well-formed Turtle, so its
                // syntax does not give the loss away, unlike a cut in mid-statement.
                QTest::addRow("%s, after a statement, %s", step, how) << pattern << Fault::Cut::statement << killed;
            }
        }
    }

    void earlierPhotosSurviveACutOffUpload()
    {
        QFETCH(QString, pattern);
        QFETCH(Fault::Cut, cut);
        QFETCH(bool, killed);
        // Whichever row runs first makes the account and its eight photos, so a single row can
        // also be run by itself. Later rows work on the library as the earlier ones left it.
        if (!m_library.session) {
            m_library = GrantTestPods::createUser("importcut", securityKey);
            MediaImporter importer(openStorage(m_library), getDataDirPath());
            QList<ImportEntry> earlier;
            for (int i = 0; i < 8; ++i)
                earlier.append(m_files.photo(QStringLiteral("earlier%1.jpg").arg(i), QColor::fromHsv(i * 40, 200, 200)));
            const ImportReport report = runTask(importer.run(earlier), 60s);
            QCOMPARE(report.added.size(), earlier.size());
            // Set once all eight are known to be added, since the checks below demand every photo
            // in this list.
            m_imported = earlier;
        }
        // Keeps new names apart from those imported before: with eight photos the batch is
        // new8a.jpg and new8b.jpg, and once both are added the next tag is 10. A row that adds
        // nothing to the list leaves the tag as it was.
        const QString tag = QString::number(m_imported.size());
        const QList<ImportEntry> batch{m_files.photo("new" + tag + "a.jpg", Qt::red), m_files.photo("new" + tag + "b.jpg", Qt::green)};

        QuelvioTest::FaultProxy proxy;
        const int rule = proxy.addPatternRule("PUT", '^' + escaped(QUrl(m_library.account.podRoot).path()) + pattern.mid(1),
                                              Fault::cutBody(cut, killed).nth(1));
        // Stays empty when the process is killed, as there is then no report to say what was
        // added.
        QStringList added;
        if (killed) {
            // The tool imports a folder and takes the names from it, so the batch is copied there
            // under the names the library should show. The folder lasts until the block ends,
            // after the child is gone.
            QTemporaryDir folder;
            for (const ImportEntry &entry : batch)
                QFile::copy(entry.localPath, folder.filePath(entry.name));
            QVERIFY(killImportAtHit(m_library, folder.path(), m_profiles.path(), proxy, rule));
        } else {
            MediaImporter importer(openStorage(m_library), getDataDirPath());
            const ImportReport report = runTask(importer.run(batch), 60s);
            QVERIFY(proxy.hits(rule) > 0);
            for (const ImportEntry &entry : batch) {
                if (!namesOf(report.failures).contains(entry.name))
                    added.append(entry.name);
            }
        }
        proxy.clear();

        const QMap<QString, MediaItem> library = listed(m_library);
        auto fresh = openStorage(m_library);
        // The heart of the test: the cut-off file also holds the keys or names of these photos, so
        // a damaged copy taken for the real one would show here as a missing name or as unreadable
        // bytes.
        for (const ImportEntry &entry : m_imported) {
            QVERIFY2(library.contains(entry.name), qPrintable(entry.name + " is gone"));
            QCOMPARE(runTask(fresh->readBytes(library[entry.name])), bytesOf(entry));
        }
        for (const ImportEntry &entry : batch) {
            // Reported as added means it must be there. After a kill either outcome is allowed,
            // but a photo that is listed must be whole.
            if (added.contains(entry.name) || (killed && library.contains(entry.name)))
                QCOMPARE(runTask(fresh->readBytes(library[entry.name])), bytesOf(entry));
            if (added.contains(entry.name))
                m_imported.append(entry);
        }
        QVERIFY2(!library.contains("unnamed"), "a stored photo lost its name");
        // Has to come after the openings above, as it is opening the storage that clears away what
        // an interrupted rewrite left.
        QCOMPARE(GrantTestPods::pendingRewrites(m_library), QStringList());
    }
};

// Starts a QCoreApplication, which is enough for the QImage and QColor work here, so the tests
// need no display.
QTEST_GUILESS_MAIN(TestMediaImport)
#include "tst_mediaimport.moc"
