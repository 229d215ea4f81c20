// Each section says what its page does; the frame and the browser ask it instead of comparing
// indexes, so a wrong flag here is a wrong screen.
#include "browser/LibrarySection.h"
#include "browser/LibrarySectionCatalog.h"

#include <QtCore/QVariantMap>
#include <QtTest/QtTest>

using LibrarySection::Capabilities;

class TestLibrarySection : public QObject {
    Q_OBJECT
private slots:
    // The flags are written out per section rather than derived, so a change to the section table
    // has to be repeated here on purpose.
    void capabilities_data()
    {
        QTest::addColumn<LibrarySection::Section>("section");
        QTest::addColumn<QString>("textForm");
        QTest::addColumn<Capabilities>("capabilities");
        using namespace LibrarySection;
        QTest::newRow("library") << Library << "LibrarySection.library"
                                 << Capabilities(Browsed | FolderPath | Paging | Timeline);
        QTest::newRow("favourites") << Favourites << "LibrarySection.favourites" << Capabilities(Browsed | Paging);
        QTest::newRow("albums") << Albums << "LibrarySection.albums" << Capabilities(Browsed | AlbumList);
        // People and Maps have no flags at all, so the frame must not treat them as browsed pages.
        QTest::newRow("people") << People << "LibrarySection.people" << Capabilities();
        QTest::newRow("videos") << Videos << "LibrarySection.videos" << Capabilities(Browsed | Paging);
        QTest::newRow("maps") << Maps << "LibrarySection.maps" << Capabilities();
    }

    void capabilities()
    {
        QFETCH(LibrarySection::Section, section);
        QFETCH(Capabilities, capabilities);
        QTEST(LibrarySection::textForm(section), "textForm");
        QCOMPARE(LibrarySection::info(section).capabilities, capabilities);
        // has() is checked flag by flag, including the flags a section lacks, so an answer that is
        // wrongly true fails as well.
        for (const auto capability : {LibrarySection::Browsed, LibrarySection::FolderPath, LibrarySection::Paging,
                                      LibrarySection::Timeline, LibrarySection::AlbumList})
            QCOMPARE(LibrarySection::has(section, capability), capabilities.testFlag(capability));

        // QML reads the same flags from the navigation entry.
        const QVariantMap entry = LibrarySectionCatalog().entries().at(section).toMap();
        // A missing key reads as false, so a misspelt one passes for sections without the flag and
        // fails only in rows that set it. The section doubles as the list index, which ties the
        // order of the entries to the enumerators.
        QCOMPARE(entry.value("browsed").toBool(), capabilities.testFlag(LibrarySection::Browsed));
        QCOMPARE(entry.value("folderPath").toBool(), capabilities.testFlag(LibrarySection::FolderPath));
        QCOMPARE(entry.value("albumList").toBool(), capabilities.testFlag(LibrarySection::AlbumList));
        QCOMPARE(entry.value("label").toString(), QString::fromLatin1(LibrarySection::info(section).label));
        // The tooltip opens with the label in bold Markdown and a blank line, as in "**Library**"
        // followed by the explanation.
        QVERIFY(entry.value("tooltip").toString().startsWith("**" + entry.value("label").toString() + "**\n\n"));
    }

    // Valid indexes run from 0 to 5. Anything outside, on either side, falls back to Library
    // instead of being clamped to the nearest section, so 6 does not become Maps.
    void fromStoredIndex_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<LibrarySection::Section>("section");
        QTest::newRow("first") << 0 << LibrarySection::Library;
        QTest::newRow("albums") << 2 << LibrarySection::Albums;
        QTest::newRow("last") << 5 << LibrarySection::Maps;
        QTest::newRow("one past the last") << 6 << LibrarySection::Library;
        QTest::newRow("negative") << -1 << LibrarySection::Library;
        QTest::newRow("far off") << 1000 << LibrarySection::Library;
    }

    void fromStoredIndex()
    {
        QFETCH(int, index);
        QTEST(LibrarySection::fromStoredIndex(index), "section");
    }

    // QML names the sections by these enumerators; each must be the index the frame stores.
    void enumeratorsAreTheStoredIndexes()
    {
        const QMetaEnum sections = QMetaEnum::fromType<LibrarySection::Section>();
        // This also guards the loop below: with a seventh section the test stops here, before
        // names[6] would be read past the end of the array.
        QCOMPARE(sections.keyCount(), LibrarySection::count);
        const char *names[] = {"Library", "Favourites", "Albums", "People", "Videos", "Maps"};
        // keyToValue() returns -1 for an unknown name, so a renamed enumerator fails just like a
        // reordered one.
        for (int index = 0; index < LibrarySection::count; ++index)
            QCOMPARE(sections.keyToValue(names[index]), index);
    }
};

QTEST_GUILESS_MAIN(TestLibrarySection)
#include "tst_librarysection.moc"
