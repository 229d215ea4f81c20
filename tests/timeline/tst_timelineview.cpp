// The timeline view in a real Qt Quick scene: only what is on screen has delegates, the scrubber
// jumps exactly and keeps within the content, the keyboard moves through it; photographed in
// both themes, wide and narrow.
#include "QuickItems.h"
#include "library/MediaItemModel.h"
#include "timeline/HeadingWidths.h"
#include "timeline/TimelineContent.h"
#include "timeline/TimelineView.h"

#include <QtCore/QDir>
#include <optional>
#include <QtCore/QSettings>
#include <QtGui/QAccessible>
#include <QtGui/QFontDatabase>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>
#include <QtTest/QtTest>

using QuelvioTest::findIn;
using QuelvioTest::shown;

// The QML modules are linked statically. Without these imports nothing refers to their plugin
// classes, and the engine could fail to find the modules at run time.
Q_IMPORT_QML_PLUGIN(Quelvio_UiPlugin)
Q_IMPORT_QML_PLUGIN(Quelvio_TimelinePlugin)

namespace {

// A fixed clock: days, headings and memories are worked out relative to it, so the tests give the
// same result on whatever day they run.
const QDateTime now = QDateTime::fromString("2026-12-15T12:00:00Z", Qt::ISODate);

// The number is padded to four digits, 7 giving IMG_0007.jpg. Callers pass a running number, so
// names and paths stay unique.
MediaItem photo(int number, const QDateTime &taken)
{
    const QString name = QStringLiteral("IMG_%1.jpg").arg(number, 4, 10, QLatin1Char('0'));
    return MediaItem({.name = name, .path = "demo/" + name, .url = "asset:assets/demo/" + name, .taken = taken});
}

// Sixteen months of small days with a large day now and then, a few photos three years back and
// a last month, twelve years back, larger than the window.
QList<MediaItem> library()
{
    QList<MediaItem> items;
    int number = 0;
    for (int day = 0; day < 480; ++day) {
        // Days count back from now. Day 0 has no photo, day 1 has 7 % 5 = 2, day 2 has 14 % 5 = 4,
        // and day 5 is the first of the large ones with 15. Multiples of five are otherwise empty,
        // which leaves gaps between the days. The whole library comes to 1281 items.
        const int count = day % 37 == 5 ? 15 : (day * 7) % 5;
        // Photos of a day are a minute apart going back from noon, so even fifteen of them stay on
        // the same date.
        for (int i = 0; i < count; ++i)
            items.append(photo(number++, now.addDays(-day).addSecs(-i * 60)));
    }
    for (int i = 0; i < 3; ++i)
        items.append(photo(number++, QDateTime::fromString("2023-06-10T10:00:00Z", Qt::ISODate).addSecs(i)));
    // All 150 fall within three minutes of one day. That one group is taller than the window, so
    // the last month's offset lies above the largest scroll offset and a jump to it is not cut
    // short.
    for (int i = 0; i < 150; ++i)
        items.append(photo(number++, QDateTime::fromString("2014-03-10T10:00:00Z", Qt::ISODate).addSecs(i)));
    return items;
}

} // namespace

// All tests share one window, one engine and one library, set up once in initTestCase, and run in
// the order declared. Scroll position, focus and window size carry over, so each test sets what it
// depends on first. Most compare the live scene, read through delegates(), with what the layout of
// m_view predicts, and use the QTRY macros where the scene needs event loop turns to catch up.
class TestTimelineView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void onlyVisibleLinesHaveDelegates_data();
    void onlyVisibleLinesHaveDelegates();
    void scrollingRebindsDelegates();
    void wideningAtTheEndStaysAtTheEnd();
    void jumpToTheLastMonthLandsOnItsOffset();
    void dragPastTheStripIsClamped_data();
    void dragPastTheStripIsClamped();
    void keysMoveThroughTheTimeline();
    void bandSelectsTheTilesItTouches();
    void rowStepsLandOnTheNearestTileOfTheNextRow();
    void headingsAreMeasuredInTheirOwnFont();
    void memoryCardsOpenTheirMemory();
    void screenshots_data();
    void screenshots();

private:
    // The QML objects are looked up through properties and object names on each call, so the test
    // holds only the window, the timeline and the view as pointers.
    [[nodiscard]] QQuickItem *flickable() const { return m_timeline->property("flickable").value<QQuickItem *>(); }
    [[nodiscard]] qreal contentY() const { return flickable()->property("contentY").toReal(); }
    void setContentY(qreal y) { flickable()->setProperty("contentY", y); }
    [[nodiscard]] qreal largestScroll() const { return m_timeline->property("largestScroll").toReal(); }
    [[nodiscard]] QQuickItem *scrubber() const { return findIn(m_timeline, "dateScrubber"); }
    // The delegates under the flickable whose names begin with the prefix, by name.
    [[nodiscard]] QHash<QString, QQuickItem *> delegates(const QString &prefix) const;
    // What the layout says meets the viewport: item indexes of its tiles and how many headings.
    [[nodiscard]] std::pair<QSet<QString>, int> expectedOnScreen() const;
    void save(const QString &name);

    // Order matters: members are destroyed in reverse, so the engine and its QML objects go before
    // the content and the model they point to.
    TimelineContent m_content;
    MediaItemModel m_items;
    QQmlApplicationEngine m_engine;
    QQuickWindow *m_window = nullptr;
    QQuickItem *m_timeline = nullptr;
    TimelineView *m_view = nullptr;
};

// Organization and application names have to be set before the first QSettings object, because a
// default-constructed one takes its storage from them; clear() then touches only this test's own
// settings. The theme has to be stored and the style chosen before the engine loads any QML.
void TestTimelineView::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("Quelvio");
    QCoreApplication::setApplicationName("QuelvioTimelineViewTest");
    QSettings().clear();
    QSettings().setValue("quelvio.themeMode", "light");
    QSettings().sync();
    QDir().mkpath(QUELVIO_SCREENSHOTS);
    QQuickStyle::setStyle("Material");
    QVERIFY(QFontDatabase::addApplicationFont(":/fonts/MaterialIcons-Regular.ttf") >= 0);

    // The clock is set before update() so that the content is worked out from the fixed time.
    m_content.setClock({[] { return now; }, QTimeZone("UTC")});
    const QList<MediaItem> items = library();
    m_content.update({}, items, items);
    // The model takes its items from m_content, not from the local list, so that a tile's index
    // and the indexes from firstIndexes() refer to the same order.
    m_items.setItems(m_content.items());
    m_content.announce();
    QCOMPARE(m_content.memories().size(), 3);

    m_engine.addImportPath("qrc:/qt/qml");
    // Initial properties have to be given before load(), since they are set while the root object
    // is being created.
    m_engine.setInitialProperties({{"content", QVariant::fromValue(&m_content)}, {"items", QVariant::fromValue(&m_items)}});
    m_engine.load(QUrl::fromLocalFile(QUELVIO_HARNESS_QML));
    QVERIFY(!m_engine.rootObjects().isEmpty());
    m_window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().constFirst());
    QVERIFY(m_window);
    // Mouse and key events sent later need an exposed window, and the wait for tile_0 below makes
    // sure that the first layout has reached the scene before any test starts.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_timeline = m_window->property("timeline").value<QQuickItem *>();
    m_view = qobject_cast<TimelineView *>(m_timeline->property("view").value<QObject *>());
    QVERIFY(m_view);
    QTRY_VERIFY(shown(findIn(m_timeline, "tile_0")));
}

// Looks only at direct children of the flickable's content item and does not check whether they
// are visible. Names are the keys, so the result can be compared as a set with expectedOnScreen().
QHash<QString, QQuickItem *> TestTimelineView::delegates(const QString &prefix) const
{
    QHash<QString, QQuickItem *> found;
    const QQuickItem *content = flickable()->property("contentItem").value<QQuickItem *>();
    for (QQuickItem *child : content->childItems()) {
        if (child->objectName().startsWith(prefix))
            found.insert(child->objectName(), child);
    }
    return found;
}

// Walks through all lines instead of using the view's own search, which makes it an independent
// check. A tile's number is the first index of its group plus the start of the placement plus its
// place in it: a group whose items begin at 20, continued from its item 7, starts with tile_27.
std::pair<QSet<QString>, int> TestTimelineView::expectedOnScreen() const
{
    const TimelineLayout &layout = m_view->layout();
    const qreal top = contentY();
    const qreal bottom = top + flickable()->height();
    QSet<QString> tiles;
    int headings = 0;
    for (const TimelineLine &line : layout.lines) {
        // A line that merely touches the top or bottom edge does not count as on screen.
        if (line.offset >= bottom || line.offset + line.height <= top)
            continue;
        for (const TimelinePlacement &placement : layout.placementsOf(line)) {
            headings += placement.showsHeading ? 1 : 0;
            for (qsizetype k = 0; k < placement.count; ++k)
                tiles.insert(QStringLiteral("tile_%1").arg(m_content.firstIndexes()[placement.group] + placement.start + k));
        }
    }
    return {tiles, headings};
}

void TestTimelineView::onlyVisibleLinesHaveDelegates_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("at"); // share of the largest scroll offset
    QTest::newRow("wide, top") << 1000 << 0.0;
    QTest::newRow("wide, a third down") << 1000 << 0.33;
    QTest::newRow("wide, the end") << 1000 << 1.0;
    QTest::newRow("narrow, half way") << 560 << 0.5;
}

void TestTimelineView::onlyVisibleLinesHaveDelegates()
{
    QFETCH(int, width);
    QFETCH(double, at);
    // The width has to be in place before scrolling, because the largest scroll offset depends on
    // how many tiles fit on a line.
    m_window->resize(width, 700);
    QTRY_COMPARE(m_window->width(), width);
    setContentY(largestScroll() * at);
    QTRY_COMPARE(QSet<QString>(delegates("tile_").keyBegin(), delegates("tile_").keyEnd()), expectedOnScreen().first);
    QVERIFY(!expectedOnScreen().first.isEmpty());
    // Guards against a view that creates everything: fewer than 128 of the 1281 items may have a
    // tile.
    QVERIFY(expectedOnScreen().first.size() < m_content.items().size() / 10);
    QVERIFY(contentY() <= largestScroll());
    // Headings are plain labels; count those that show a group's heading.
    int headings = 0;
    // Headings have no object name of their own to search for, so they are recognized by their
    // headingX property, which other children lack.
    const QQuickItem *content = flickable()->property("contentItem").value<QQuickItem *>();
    for (const QQuickItem *child : content->childItems())
        headings += child->property("headingX").isValid() ? 1 : 0;
    QCOMPARE(headings, expectedOnScreen().second);
    // Back to the wide window for the tests that follow.
    m_window->resize(1000, 700);
}

void TestTimelineView::scrollingRebindsDelegates()
{
    setContentY(600);
    QTRY_COMPARE(QSet<QString>(delegates("tile_").keyBegin(), delegates("tile_").keyEnd()), expectedOnScreen().first);
    // Delegates are compared by address: a reused one keeps its address while its object name
    // changes to that of the new tile.
    const QList<QQuickItem *> before = delegates("tile_").values();
    const QSet<QQuickItem *> known(before.begin(), before.end());
    setContentY(900);
    QTRY_COMPARE(QSet<QString>(delegates("tile_").keyBegin(), delegates("tile_").keyEnd()), expectedOnScreen().first);
    const QList<QQuickItem *> after = delegates("tile_").values();
    // Tiles that scrolled in took over the delegates of those that left; new ones only for the growth.
    const qsizetype created = std::count_if(after.begin(), after.end(), [&known](QQuickItem *item) { return !known.contains(item); });
    // With 40 tiles before and 42 after, exactly 2 may be new; with 38 after, none.
    QCOMPARE(created, std::max<qsizetype>(0, after.size() - before.size()));
}

// A wider window packs more per line: the content gets shorter and the view must not be left
// below its end.
void TestTimelineView::wideningAtTheEndStaysAtTheEnd()
{
    m_window->resize(560, 700);
    QTRY_COMPARE(m_view->layoutWidth(), 560.0 - 48);
    setContentY(largestScroll());
    // Kept from the narrow layout to prove that widening really shortened the content; otherwise
    // the check of the scroll position would show nothing.
    const qreal narrowEnd = largestScroll();
    m_window->resize(1000, 700);
    QTRY_COMPARE(m_view->layoutWidth(), 1000.0 - 48);
    QVERIFY(largestScroll() < narrowEnd);
    // Compared without waiting: once the view reports the new layout width, the scroll position
    // must already have been pulled back.
    QCOMPARE(contentY(), largestScroll());
    QTRY_COMPARE(QSet<QString>(delegates("tile_").keyBegin(), delegates("tile_").keyEnd()), expectedOnScreen().first);
}

void TestTimelineView::jumpToTheLastMonthLandsOnItsOffset()
{
    setContentY(0);
    scrubber()->forceActiveFocus();
    QVERIFY(scrubber()->hasActiveFocus());
    const int last = m_view->monthCount() - 1;
    QCOMPARE(m_view->monthLabel(last), QString("March 2014"));
    // Were the month closer to the end than one window height, the jump would stop at the largest
    // scroll offset and the exact comparison below could not hold.
    QVERIFY(m_view->monthOffset(last) < largestScroll());
    // The position is compared right after each key, so a jump has to take effect at once, without
    // an animation. End and Up go to the offsets of months, while Home goes to 0, above the first
    // month, where the memories are. From there the first month counts as current, so Down leads
    // to month 1.
    QTest::keyClick(m_window, Qt::Key_End);
    QCOMPARE(contentY(), m_view->monthOffset(last));
    QTest::keyClick(m_window, Qt::Key_Up);
    QCOMPARE(contentY(), m_view->monthOffset(last - 1));
    QTest::keyClick(m_window, Qt::Key_Home);
    QCOMPARE(contentY(), 0.0);
    QTest::keyClick(m_window, Qt::Key_Down);
    QCOMPARE(contentY(), m_view->monthOffset(1));
    QCOMPARE(findIn(m_window->contentItem(), "monthBubble")->isVisible(), true);
}

void TestTimelineView::dragPastTheStripIsClamped_data()
{
    QTest::addColumn<int>("endY"); // in the window; the strip spans 40 to 640
    QTest::addColumn<bool>("toEnd");
    QTest::newRow("below the strip") << 690 << true;
    QTest::newRow("above the strip") << 5 << false;
}

void TestTimelineView::dragPastTheStripIsClamped()
{
    QFETCH(int, endY);
    QFETCH(bool, toEnd);
    // Takes the focus off the scrubber, which the keyboard test before left focused with its
    // bubble showing; this test expects the bubble to be gone at the end.
    flickable()->forceActiveFocus();
    QQuickItem *strip = scrubber();
    const QPointF middle = strip->mapToScene(QPointF(strip->width() / 2, strip->height() / 2));
    const int x = int(middle.x());
    QTest::mousePress(m_window, Qt::LeftButton, {}, middle.toPoint());
    // A tap jumps to the same share of the content as of the strip.
    QCOMPARE(contentY(), std::min(largestScroll(), int(middle.y() - strip->mapToScene({0, 0}).y()) / strip->height() * m_view->contentHeight()));
    // Moves in eight steps like a real drag. Towards 690 each step is (690 - 340) / 8 = 43.75, so
    // the last ones are already below the strip while the button is still held.
    const int steps = 8;
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(m_window, QPoint(x, int(middle.y() + (endY - middle.y()) * i / steps)));
    QCOMPARE(contentY(), toEnd ? largestScroll() : 0.0);
    QQuickItem *bubble = findIn(m_window->contentItem(), "monthBubble");
    QVERIFY(shown(bubble));
    // The bubble stays within the strip as well: at the end its top is 28 above the lower edge,
    // 572 on a strip 600 high.
    QCOMPARE(bubble->y(), toEnd ? strip->height() - 28 : 0.0);
    QTest::mouseRelease(m_window, Qt::LeftButton, {}, QPoint(x, endY));
    // Releasing outside the strip must not move the content again.
    QCOMPARE(contentY(), toEnd ? largestScroll() : 0.0);
    QTRY_VERIFY(!shown(bubble));
}

void TestTimelineView::keysMoveThroughTheTimeline()
{
    QQuickItem *flick = flickable();
    flick->forceActiveFocus();
    setContentY(0);
    QTest::keyClick(m_window, Qt::Key_End);
    QCOMPARE(contentY(), largestScroll());
    QTest::keyClick(m_window, Qt::Key_Home);
    QCOMPARE(contentY(), 0.0);
    QTest::keyClick(m_window, Qt::Key_PageDown);
    QCOMPARE(contentY(), flick->height());
    QTest::keyClick(m_window, Qt::Key_Down);
    // Page Down left the content at exactly one viewport height, so this is the line at the top
    // before Down was pressed. Down goes to the start of the next line, and Up from there to the
    // start of this one.
    const int line = m_view->lineAt(flick->height());
    QCOMPARE(contentY(), m_view->lineOffset(line + 1));
    QTest::keyClick(m_window, Qt::Key_Up);
    QCOMPARE(contentY(), m_view->lineOffset(line));
    QTest::keyClick(m_window, Qt::Key_PageUp);
    // A page up from this line may reach above the content, hence the lower limit of 0.
    QCOMPARE(contentY(), std::max(0.0, m_view->lineOffset(line) - flick->height()));

    // Tab reaches the scrubber, which tells assistive technology what it is.
    QTest::keyClick(m_window, Qt::Key_Tab);
    QTRY_VERIFY(scrubber()->hasActiveFocus());
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(scrubber());
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), QString("Date scrubber"));
    QCOMPARE(accessible->role(), QAccessible::ScrollBar);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(flick);
    QCOMPARE(list->text(QAccessible::Name), QString("Timeline"));
}

// A drag that starts on a heading draws a band; it reports the tiles drawn under it, and with
// Ctrl asks to keep what was selected.
void TestTimelineView::bandSelectsTheTilesItTouches()
{
    // Starts at the beginning of a line, a third of the way down, so that there is content above
    // and below.
    setContentY(m_view->lineOffset(m_view->lineAt(largestScroll() / 3)));
    QTRY_VERIFY(!delegates("tile_").isEmpty());
    QQuickItem *heading = nullptr;
    for (QQuickItem *child : flickable()->property("contentItem").value<QQuickItem *>()->childItems()) {
        const QRectF area = QuelvioTest::sceneArea(child);
        // Picks the topmost visible heading between 60 and 300. The band reaches 260 further down,
        // so it still ends inside the 700 high window.
        if (child->inherits("QQuickLabel") && child->isVisible() && area.top() > 60 && area.bottom() < 300 && (!heading || area.top() < QuelvioTest::sceneArea(heading).top()))
            heading = child;
    }
    QVERIFY(heading);
    const QPoint from = QuelvioTest::sceneArea(heading).topLeft().toPoint() + QPoint(4, 6);
    const QPoint to = from + QPoint(300, 260);
    // The signal is declared in QML and has no C++ member pointer, so the spy needs its signature
    // as text.
    QSignalSpy band(m_timeline, SIGNAL(bandMoved(QVariant, bool)));
    QTest::mousePress(m_window, Qt::LeftButton, Qt::ControlModifier, from);
    // mouseEvent is used because QTest::mouseMove cannot pass a modifier, and Ctrl has to be held
    // during the whole drag.
    for (int i = 1; i <= 4; ++i)
        QTest::mouseEvent(QTest::MouseMove, m_window, Qt::NoButton, Qt::ControlModifier, from + (to - from) * i / 4);
    QTest::mouseRelease(m_window, Qt::LeftButton, Qt::ControlModifier, to);
    QVERIFY(!band.isEmpty());
    const QRectF drawn = QRectF(from, to).normalized();
    QList<int> under;
    // The expected tiles come from the scene itself: every visible tile whose area meets the final
    // rectangle. Both lists are sorted since the order of the report does not matter.
    for (QQuickItem *tile : delegates("tile_")) {
        if (tile->isVisible() && QuelvioTest::sceneArea(tile).intersects(drawn))
            under.append(tile->property("itemIndex").toInt());
    }
    std::sort(under.begin(), under.end());
    QVERIFY(under.size() > 2);
    QList<int> reported;
    // Only the last report counts, as earlier ones describe a smaller band.
    for (const QVariant &index : band.last().at(0).toList())
        reported.append(index.toInt());
    std::sort(reported.begin(), reported.end());
    QCOMPARE(reported, under);
    QVERIFY(band.last().at(1).toBool());
}

// One row down from a tile is the tile of the next row of tiles nearest below it; back up from
// there is a tile of the first row; the first and last rows go no further.
void TestTimelineView::rowStepsLandOnTheNearestTileOfTheNextRow()
{
    setContentY(m_view->lineOffset(m_view->lineAt(largestScroll() / 2)));
    QTRY_VERIFY(!delegates("tile_").isEmpty());
    // Rectangles are in the coordinates of the content item, the same as contentY, and the map is
    // keyed by item index so that results of indexBeside can be looked up directly.
    QMap<int, QRectF> shown;
    for (QQuickItem *tile : delegates("tile_")) {
        if (tile->isVisible())
            shown.insert(tile->property("itemIndex").toInt(), QRectF(tile->x(), tile->y(), tile->width(), tile->height()));
    }
    int checked = 0;
    for (auto tile = shown.cbegin(); tile != shown.cend(); ++tile) {
        // The row below, among the tiles drawn: the smallest top under this one.
        std::optional<qreal> nextTop;
        for (const QRectF &other : shown) {
            if (other.top() > tile->top() && (!nextTop || other.top() < *nextTop))
                nextTop = other.top();
        }
        // Skips tiles without a row below, and those whose next row is not entirely inside the
        // viewport.
        if (!nextTop || *nextTop > flickable()->property("contentY").toReal() + flickable()->height() - tile->height())
            continue;
        const int below = m_view->indexBeside(tile.key(), 1);
        QVERIFY(shown.contains(below));
        QCOMPARE(shown[below].top(), *nextTop);
        // No tile of the next row may have its left edge nearer than the chosen one; equal
        // distances are accepted.
        for (auto other = shown.cbegin(); other != shown.cend(); ++other) {
            if (other->top() == *nextTop)
                QVERIFY(std::abs(other->left() - tile->left()) >= std::abs(shown[below].left() - tile->left()));
        }
        // Only the row is compared on the way back. A tile at 436 above a row with tiles at 0 and
        // 140 leads to the one at 140, and up from there to whatever is nearest 140, which need
        // not be the tile at 436.
        QCOMPARE(shown[m_view->indexBeside(below, -1)].top(), tile->top());
        ++checked;
    }
    // Makes sure the loop did not skip nearly everything and pass without having compared
    // anything.
    QVERIFY(checked > 5);
    QCOMPARE(m_view->indexBeside(0, -1), 0);
    const int last = int(m_items.rowCount()) - 1;
    QCOMPARE(m_view->indexBeside(last, 1), last);
}

void TestTimelineView::headingsAreMeasuredInTheirOwnFont()
{
    setContentY(0);
    // Small tiles make many headings wider than a single photo, which is the case under test.
    m_timeline->setProperty("tileExtent", 40);
    QTRY_COMPARE(QSet<QString>(delegates("tile_").keyBegin(), delegates("tile_").keyEnd()), expectedOnScreen().first);
    // A one-photo day whose heading is wider than its tile is exactly as wide as its heading.
    const TimelineLayout &layout = m_view->layout();
    const QQuickItem *content = flickable()->property("contentItem").value<QQuickItem *>();
    int compared = 0;
    for (const TimelineLine &line : layout.lines) {
        if (line.offset >= flickable()->height())
            break;
        for (const TimelinePlacement &placement : layout.placementsOf(line)) {
            // What remains are single photos whose placement got its width from the heading and
            // not from the tile.
            if (placement.count != 1 || !placement.showsHeading || placement.width <= layout.tileSize)
                continue;
            for (QQuickItem *child : content->childItems()) {
                // Finds the label by position: the content starts 12 from the left, so a placement
                // at x = 0 has its heading at 12. A child without these properties reads as 0 and
                // cannot match.
                if (child->property("headingY").toReal() == line.offset && child->property("headingX").toReal() == 12 + placement.x) {
                    // The layout's width is the measured text plus 4. If it were measured in
                    // another font than the label draws with, the two would differ.
                    QCOMPARE(child->width(), child->property("implicitWidth").toReal() + 4);
                    ++compared;
                }
            }
        }
    }
    // Without a single matching heading the loops above would pass silently.
    QVERIFY(compared > 0);
    m_timeline->setProperty("tileExtent", 120);

    // Another font measures again.
    HeadingWidths widths;
    QFont font = m_view->headingFont();
    widths.setFont(font);
    const double small = widths.of("Wed, 15 December 2025");
    font.setPixelSize(font.pixelSize() * 2);
    widths.setFont(font);
    // Twice the pixel size should give about twice the width; 1.8 leaves room for rounding of
    // glyph widths. A width kept from the smaller font would fail here.
    QVERIFY(widths.of("Wed, 15 December 2025") > small * 1.8);
}

void TestTimelineView::memoryCardsOpenTheirMemory()
{
    setContentY(0);
    // Waits for the last of the three cards, so the row of cards is complete before the second one
    // is read and clicked.
    QTRY_VERIFY(shown(findIn(m_timeline, "memoryCard_2")));
    QQuickItem *card = findIn(m_timeline, "memoryCard_1");
    QCOMPARE(card->property("label").toString(), QString("2 years ago"));
    QCOMPARE(card->property("tooltip").toString(), QString("2 years ago: 3 items"));
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(card);
    QCOMPARE(accessible->role(), QAccessible::Button);
    QCOMPARE(accessible->text(QAccessible::Name), QString("2 years ago"));
    const QPointF centre = card->mapToScene(QPointF(card->width() / 2, card->height() / 2));
    QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
    // The harness window records which memory was opened; the value must be the index of the card,
    // counted from 0.
    QTRY_COMPARE(m_window->property("activatedMemory").toInt(), 1);
}

void TestTimelineView::screenshots_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("width");
    QTest::newRow("light-wide") << false << 1000;
    QTest::newRow("light-narrow") << false << 560;
    QTest::newRow("dark-wide") << true << 1000;
    QTest::newRow("dark-narrow") << true << 560;
}

void TestTimelineView::screenshots()
{
    QFETCH(bool, dark);
    QFETCH(int, width);
    // The theme can only be stepped through, so it is advanced until the window reports the wanted
    // brightness, at most three times so that a broken switch ends in the comparison below and not
    // in an endless loop.
    for (int i = 0; i < 3 && m_window->property("dark").toBool() != dark; ++i)
        QMetaObject::invokeMethod(m_window, "cycleTheme");
    QCOMPARE(m_window->property("dark").toBool(), dark);
    m_window->resize(width, 700);
    QTRY_COMPARE(m_window->width(), width);
    setContentY(0);
    QQuickItem *strip = scrubber();
    // The scrubber's right edge reaches the window's only after the new width has been laid out;
    // pointer positions taken earlier would miss it.
    QTRY_COMPARE(strip->mapToScene(QPointF(strip->width(), 0)).x(), qreal(width));
    flickable()->forceActiveFocus();
    const QPointF pointer = strip->mapToScene(QPointF(strip->width() / 2, strip->height() * 0.4));
    // Two moves, the first 10 pixels higher, so that the second is a real movement over the strip.
    // On a strip 600 high the pointer ends at 240, which is what pointerY must report.
    QTest::mouseMove(m_window, pointer.toPoint() - QPoint(0, 10));
    QTest::mouseMove(m_window, pointer.toPoint());
    QTRY_COMPARE(strip->property("pointerY").toReal(), strip->height() * 0.4);
    QVERIFY(shown(findIn(m_window->contentItem(), "monthBubble")));
    save(QStringLiteral("timeline-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
    // Moves the pointer off the strip, so that the next row does not start with the bubble of this
    // one.
    QTest::mouseMove(m_window, QPoint(5, 5));
}

void TestTimelineView::save(const QString &name)
{
    // Gives animations such as the bubble's appearance time to finish before the picture is taken.
    // A failed check here ends only this function, but still marks the test as failed.
    QTest::qWait(200);
    const QImage image = m_window->grabWindow();
    QVERIFY(!image.isNull());
    QVERIFY(image.save(QString(QUELVIO_SCREENSHOTS) + "/" + name + ".png"));
}

// Unlike the layout tests, these need a GUI application: they open a window, load fonts and send
// input.
QTEST_MAIN(TestTimelineView)
#include "tst_timelineview.moc"
