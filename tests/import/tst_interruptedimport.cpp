// Imports cut short and imports side by side: quelvio-pod children killed between two writes, what
// the next start or import clears away, and two imports of the same files at once.
#include "ImportTest.h"

using namespace ImportTest;

class TestInterruptedImport : public QObject {
    Q_OBJECT
    QTemporaryDir m_profiles;
private slots:
    void initTestCase() { setAppDirName("quelvio"); }

    // quelvio-pod is killed while one request of its import hangs, before or after the server took
    // it in. The files go in name order, their keys and names first, then one envelope after the
    // other: the library lists exactly the files whose envelope was stored, each named and
    // readable, and no name is filed before the names table's own write.
    void theProcessDiesBetweenWrites_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<bool>("named");
        struct Step {
            const char *name;
            QString pattern;
            QStringList keptBefore;
            QStringList keptAfter;
            bool namedBefore;
        };
        const QList<Step> steps{
            {"key file", '/' + escaped(getIndKeyPath()) + '$', {}, {}, false},
            {"names", "/quelvio/data/names\\.json\\.enc\\.ttl$", {}, {}, false},
            {"second envelope", "/quelvio/data/[0-9a-f]{32}\\.jpg\\.enc\\.ttl$", {"one.jpg"}, {"one.jpg", "three.jpg"}, true},
            {"renditions", "/quelvio/data/\\.thumbnails/[0-9a-f]{32}\\.small", {"one.jpg"}, {"one.jpg"}, true},
        };
        for (const Step &step : steps) {
            const bool second = QLatin1StringView(step.name) == QLatin1StringView("second envelope");
            const bool names = QLatin1StringView(step.name) == QLatin1StringView("names");
            QTest::addRow("%s: before it is stored", step.name)
                << step.pattern << (second ? Fault::hang().nth(2) : Fault::hang()) << step.keptBefore << step.namedBefore;
            QTest::addRow("%s: after it is stored", step.name)
                << step.pattern << (second ? Fault::applyThenHang().nth(2) : Fault::applyThenHang()) << step.keptAfter << (step.namedBefore || names);
        }
    }

    void theProcessDiesBetweenWrites()
    {
        QFETCH(QString, pattern);
        QFETCH(Fault, fault);
        QFETCH(QStringList, kept);
        QFETCH(bool, named);
        const GrantTestPods::User user = GrantTestPods::createUser("importkilled", securityKey);
        LocalFiles files;
        for (const auto &[name, colour] : {std::pair{"one.jpg", Qt::red}, {"two.jpg", Qt::green}, {"three.jpg", Qt::blue}})
            QFile::rename(files.photo(name, colour).localPath, files.root() + u'/' + name);

        QuelvioTest::FaultProxy proxy;
        const int rule = proxy.addPatternRule("PUT", '^' + escaped(QUrl(user.account.podRoot).path()) + pattern.mid(1), fault);
        QVERIFY(killImportAtHit(user, files.root(), m_profiles.path(), proxy, rule));
        proxy.clear();

        const QMap<QString, MediaItem> library = listed(user);
        QCOMPARE(library.keys(), kept);
        auto fresh = openStorage(user);
        for (const MediaItem &item : library)
            QCOMPARE(runTask(fresh->readBytes(item)), bytesOf({item.name(), files.root() + u'/' + item.name()}));
        if (!named) {
            runTask(fresh->names().ensureLoaded());
            QCOMPARE(fresh->names().tables().names, (QMap<QString, QString>()));
        }

        // The next start leaves a name and a key for exactly the files that are there.
        runTask(ImportDebris::sweepLibrary(fresh, 0));
        const Filed filed = filedIn(openStorage(user));
        QCOMPARE(filed.names, pathsOf(library));
        QCOMPARE(filed.keys, pathsOf(library));
        QCOMPARE(listed(user).keys(), kept);
    }

    // Importing the same files again after quelvio-pod was killed stores each photo once: what
    // the killed run stored whole is recognised by name and bytes and left as it is; a file of
    // the same name with other bytes is still added beside it.
    void importingAgainAfterAKillStoresEachPhotoOnce()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("importagain", securityKey);
        LocalFiles files;
        QList<ImportEntry> batch;
        for (const auto &[name, colour] : {std::pair{"one.jpg", Qt::red}, {"three.jpg", Qt::blue}, {"two.jpg", Qt::green}}) {
            QFile::rename(files.photo(name, colour).localPath, files.root() + u'/' + name);
            batch.append({name, files.root() + u'/' + name});
        }
        {
            QuelvioTest::FaultProxy proxy;
            const int rule = proxy.addPatternRule("PUT", '^' + escaped(QUrl(user.account.podRoot).path()) + "quelvio/data/[0-9a-f]{32}\\.jpg\\.enc\\.ttl$",
                                                  Fault::applyThenHang().nth(2));
            QVERIFY(killImportAtHit(user, files.root(), m_profiles.path(), proxy, rule));
        }
        QCOMPARE(listed(user).keys(), QStringList({"one.jpg", "three.jpg"}));

        const ImportEntry otherOne = files.photo("one.jpg", Qt::yellow);
        auto media = openStorage(user);
        MediaImporter importer(media, media->rootPath());
        const ImportReport report = runTask(importer.run(batch + QList<ImportEntry>{otherOne}), 60s);
        QCOMPARE(report.alreadyThere, QStringList({"one.jpg", "three.jpg"}));
        QCOMPARE(report.renamings, (QList<std::pair<QString, QString>>{{"one.jpg", "one (2).jpg"}}));
        QVERIFY(report.failures.isEmpty());
        QCOMPARE(report.added.size(), 2);

        const QMap<QString, MediaItem> library = listed(user);
        QCOMPARE(library.keys(), QStringList({"one (2).jpg", "one.jpg", "three.jpg", "two.jpg"}));
        auto fresh = openStorage(user);
        QCOMPARE(runTask(fresh->readBytes(library["one.jpg"])), bytesOf(batch[0]));
        QCOMPARE(runTask(fresh->readBytes(library["one (2).jpg"])), bytesOf(otherOne));
        QCOMPARE(runTask(fresh->readBytes(library["two.jpg"])), bytesOf(batch[2]));
    }

    // Another installation imports files of the same names while this import is at work: it
    // lists the folder after this one did and writes its names first. This import gives its files
    // the next free names and removes each that holds the very bytes of the file under the name it
    // wanted; a removal refused keeps the copy under its own name, one whose answer is lost counts
    // as done. Never two items of one name, never a photo lost, no name or key without its file.
    void twoImportsAtOnceNameNoTwoItemsAlike_data()
    {
        QTest::addColumn<bool>("otherOneDiffers");
        QTest::addColumn<Fault>("removal");
        QTest::addColumn<QStringList>("library");
        QTest::addColumn<QStringList>("alreadyThere");
        QTest::addColumn<QStringList>("renamedTo");
        const QStringList once{"one.jpg", "three.jpg", "two.jpg"};
        QTest::newRow("same files") << false << Fault() << once << once << QStringList();
        QTest::newRow("one of other bytes") << true << Fault() << QStringList{"one (2).jpg", "one.jpg", "three.jpg", "two.jpg"}
                                            << QStringList{"three.jpg", "two.jpg"} << QStringList{"one (2).jpg"};
        const QStringList twice{"one (2).jpg", "one.jpg", "three (2).jpg", "three.jpg", "two (2).jpg", "two.jpg"};
        QTest::newRow("removal refused") << false << Fault::respond(403) << twice << QStringList() << QStringList{"one (2).jpg", "three (2).jpg", "two (2).jpg"};
        QTest::newRow("removal's answer lost") << false << Fault::applyThenDrop() << once << once << QStringList();
    }

    void twoImportsAtOnceNameNoTwoItemsAlike()
    {
        QFETCH(bool, otherOneDiffers);
        QFETCH(Fault, removal);
        QFETCH(QStringList, library);
        QFETCH(QStringList, alreadyThere);
        QFETCH(QStringList, renamedTo);
        const GrantTestPods::User user = GrantTestPods::createUser("importatonce", securityKey);
        LocalFiles files;
        const QList<ImportEntry> batch{files.photo("one.jpg", Qt::red), files.photo("three.jpg", Qt::blue), files.photo("two.jpg", Qt::green)};
        QList<ImportEntry> others = batch;
        if (otherOneDiffers)
            others[0] = files.photo("one.jpg", Qt::yellow);
        QuelvioTest::FaultProxy proxy;
        proxy.addPatternRule("DELETE", '^' + escaped(QUrl(user.account.podRoot).path()) + "quelvio/data/[0-9a-f]{32}\\.jpg\\.enc\\.ttl$", removal);

        auto media = openStorage(user);
        auto otherMedia = openStorage(user);
        MediaImporter importer(media, media->rootPath());
        MediaImporter other(otherMedia, otherMedia->rootPath());
        std::optional<ImportReport> otherReport;
        // The other import runs whole once this one has listed the folder, before it names a file.
        importer.onProgress([&](const MediaImporter::Progress &progress) {
            if (progress.prepared == 1 && !otherReport)
                otherReport = runTask(other.run(others), 60s);
        });
        const ImportReport report = runTask(importer.run(batch), 60s);
        QVERIFY(otherReport);
        QCOMPARE(otherReport->added.size(), 3);
        QVERIFY(report.failures.isEmpty());
        QStringList there = report.alreadyThere;
        there.sort();
        QCOMPARE(there, alreadyThere);
        QStringList renamed;
        for (const auto &[name, given] : report.renamings)
            renamed.append(given);
        renamed.sort();
        QCOMPARE(renamed, renamedTo);

        QCOMPARE(displayNames(user), library);
        const QMap<QString, MediaItem> items = listed(user);
        auto fresh = openStorage(user);
        for (qsizetype index = 0; index < batch.size(); ++index) {
            QCOMPARE(runTask(fresh->readBytes(items[batch[index].name])), bytesOf(others[index]));
            const QString second = batch[index].name.chopped(4) + " (2).jpg";
            if (items.contains(second))
                QCOMPARE(runTask(fresh->readBytes(items[second])), bytesOf(batch[index]));
        }
        const Filed filed = filedIn(openStorage(user));
        QCOMPARE(filed.names, pathsOf(items));
        QCOMPARE(filed.keys, pathsOf(items));
    }

    // Two quelvio-pod imports of the same files started at once: however their requests
    // interleave, no two items share a name, every photo is there, and every name and key has its file.
    void twoToolImportsAtOnceNameNoTwoItemsAlike()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("importtwice", securityKey);
        LocalFiles files;
        QList<QByteArray> photos;
        for (const auto &[name, colour] : {std::pair{"one.jpg", Qt::red}, {"two.jpg", Qt::green}, {"three.jpg", Qt::blue}}) {
            QFile::rename(files.photo(name, colour).localPath, files.root() + u'/' + name);
            photos.append(bytesOf({name, files.root() + u'/' + name}));
        }
        QProcess first;
        QProcess second;
        startImport(first, user, files.root(), m_profiles.path());
        startImport(second, user, files.root(), m_profiles.path());
        QVERIFY(first.waitForFinished(90'000));
        QVERIFY(second.waitForFinished(90'000));
        QVERIFY2(first.exitCode() == 0, first.readAllStandardError().constData());
        QVERIFY2(second.exitCode() == 0, second.readAllStandardError().constData());

        const QStringList names = displayNames(user);
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
        const QMap<QString, MediaItem> items = listed(user);
        auto fresh = openStorage(user);
        QSet<QByteArray> stored;
        for (const MediaItem &item : items) {
            const QByteArray bytes = runTask(fresh->readBytes(item));
            QVERIFY2(photos.contains(bytes), qPrintable(item.name()));
            stored.insert(bytes);
        }
        QCOMPARE(stored.size(), photos.size());
        const Filed filed = filedIn(openStorage(user));
        QCOMPARE(filed.names, pathsOf(items));
        QCOMPARE(filed.keys, pathsOf(items));
    }

    // quelvio-pod is killed in the middle of the second envelope's upload, the server keeping
    // what arrived: the next start, or the next import into the folder, removes that envelope and
    // the names and keys of the files never stored, but only once they are older than the
    // threshold; before that nothing of it is touched.
    void debrisOfAKilledImportGoesOnceOldEnough_data()
    {
        QTest::addColumn<bool>("byImport");
        QTest::addColumn<bool>("old");
        QTest::newRow("next start, old") << false << true;
        QTest::newRow("next start, young") << false << false;
        QTest::newRow("next import, old") << true << true;
        QTest::newRow("next import, young") << true << false;
    }

    void debrisOfAKilledImportGoesOnceOldEnough()
    {
        QFETCH(bool, byImport);
        QFETCH(bool, old);
        const GrantTestPods::User user = GrantTestPods::createUser("importdebris", securityKey);
        LocalFiles files;
        for (const auto &[name, colour] : {std::pair{"one.jpg", Qt::red}, {"two.jpg", Qt::green}, {"three.jpg", Qt::blue}})
            QFile::rename(files.photo(name, colour).localPath, files.root() + u'/' + name);
        {
            QuelvioTest::FaultProxy proxy;
            const int rule = proxy.addPatternRule("PUT", '^' + escaped(QUrl(user.account.podRoot).path()) + "quelvio/data/[0-9a-f]{32}\\.jpg\\.enc\\.ttl$",
                                                  Fault::cutBody(Fault::Cut::half, true).nth(2));
            QVERIFY(killImportAtHit(user, files.root(), m_profiles.path(), proxy, rule));
        }
        const Filed left = filedIn(openStorage(user));
        QCOMPARE(left.names.size(), 3);
        QCOMPARE(left.keys, left.names);
        const QStringList before = listed(user).keys();
        QVERIFY2(before.contains("one.jpg"), qPrintable(before.join(", ")));

        auto fresh = openStorage(user);
        const qint64 minAge = old ? 0 : ImportDebris::defaultMinAgeSecs;
        const ImportEntry four = files.photo("four.jpg", Qt::yellow);
        if (byImport) {
            MediaImporter importer(fresh, fresh->rootPath());
            importer.setDebrisMinAge(minAge);
            QCOMPARE(runTask(importer.run({four}), 60s).added.size(), 1);
        } else {
            runTask(ImportDebris::sweepLibrary(fresh, minAge));
        }

        const QMap<QString, MediaItem> library = listed(user);
        const Filed filed = filedIn(openStorage(user));
        if (!old) {
            QCOMPARE(filed.names.size(), byImport ? 4 : 3);
            QCOMPARE(filed.keys, filed.names);
            QCOMPARE(library.keys().size(), before.size() + (byImport ? 1 : 0));
            return;
        }
        QCOMPARE(library.keys(), byImport ? QStringList({"four.jpg", "one.jpg"}) : QStringList{"one.jpg"});
        QCOMPARE(filed.names, pathsOf(library));
        QCOMPARE(filed.keys, pathsOf(library));
        QCOMPARE(runTask(openStorage(user)->readBytes(library["one.jpg"])), bytesOf({"one.jpg", files.root() + "/one.jpg"}));
    }

    // A stored file whose size is not one this build writes, and whose key this installation
    // cannot find, may well be whole: it stays, and so does its name.
    void aFileWithoutAKeyFoundIsNeverTakenForDebris()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("importdebris", securityKey);
        LocalFiles files;
        auto media = openStorage(user);
        MediaImporter importer(media, media->rootPath());
        QCOMPARE(runTask(importer.run({files.photo("kept.jpg", Qt::red)}), 60s).added.size(), 1);
        const MediaItem item = listed(user).value("kept.jpg");
        // Another writer's layout: the same file with one more line feed at its end.
        const QByteArray stored = runTask(PodResources::getResource(media->session(), item.url())) + '\n';
        runTask(PodResources::putResource(media->session(), item.url(), [stored] {
            auto buffer = std::make_unique<QBuffer>();
            buffer->setData(stored);
            return std::unique_ptr<QIODevice>(std::move(buffer));
        }, stored.size(), ResourceContentType::turtleText));
        runTask(KeyManager::of(media->session()).removeIndividualKey(item.path()));

        const ImportDebris::Swept swept = runTask(ImportDebris::sweepLibrary(openStorage(user), 0));
        QVERIFY2(swept.envelopes.isEmpty(), qPrintable(swept.envelopes.join(", ")));
        QVERIFY(listed(user).contains("kept.jpg"));
        QCOMPARE(runTask(PodResources::getResource(media->session(), item.url())), stored);
    }
};

QTEST_GUILESS_MAIN(TestInterruptedImport)
#include "tst_interruptedimport.moc"
