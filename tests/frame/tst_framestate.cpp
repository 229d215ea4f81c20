/*
 * Checks that the frame remembers the chosen section between runs and never ends up on one that
 * does not exist. Each test starts from empty settings, may store an index, and then restores or
 * selects through a new FrameState. Both the section shown and the index written back are
 * compared.
 */
#include "frame/FrameState.h"

#include <QtCore/QSettings>
#include <QtTest/QtTest>

class TestFrameState : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName("QuelvioTest");
        QCoreApplication::setApplicationName("tst_framestate");
    }

    void init() { QSettings().clear(); }

    void rememberedSection_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<LibrarySection::Section>("section");
        QTest::newRow("nothing stored") << QVariant() << LibrarySection::Library;
        QTest::newRow("albums") << QVariant(2) << LibrarySection::Albums;
        QTest::newRow("maps") << QVariant(5) << LibrarySection::Maps;
        QTest::newRow("one past the last") << QVariant(6) << LibrarySection::Library;
        QTest::newRow("negative") << QVariant(-1) << LibrarySection::Library;
        QTest::newRow("not a number") << QVariant("albums") << LibrarySection::Library;
    }

    void rememberedSection()
    {
        QFETCH(QVariant, stored);
        // An invalid value marks the first-run case: the key stays absent instead of being written
        // empty.
        if (stored.isValid())
            QSettings().setValue(FrameState::sectionKey, stored);
        FrameState frame;
        QCoro::waitFor(frame.restore());
        QTEST(frame.section(), "section");

        // Selecting stores the index straight away; Videos is 4, counting from zero.
        frame.select(LibrarySection::Videos);
        QCOMPARE(QSettings().value(FrameState::sectionKey).toInt(), 4);
    }

    // QML hands the frame whatever index it holds; one outside the sections shows the library.
    void selectingAnUnknownIndexShowsTheLibrary()
    {
        FrameState frame;
        // Starting from Albums shows that the fallback really switches to Library and stores 0,
        // rather than leaving the default untouched.
        frame.select(LibrarySection::Albums);
        frame.select(LibrarySection::Section(6));
        QCOMPARE(frame.section(), LibrarySection::Library);
        QCOMPARE(QSettings().value(FrameState::sectionKey).toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TestFrameState)
#include "tst_framestate.moc"
