// The words of the browser's commands: the question before deleting, and the tooltips whose
// wording follows the selection.
#include "browser/MediaToolbarTexts.h"

#include <QtTest/QtTest>

using MediaToolbarTexts::DeleteCounts;
using MediaToolbarTexts::Facts;
// Both structs travel through QVariant as test data columns, which requires them to be known as
// metatypes.
Q_DECLARE_METATYPE(MediaToolbarTexts::DeleteCounts)
Q_DECLARE_METATYPE(MediaToolbarTexts::Facts)

class TestMediaToolbarTexts : public QObject {
    Q_OBJECT
private slots:
    // The counts are the user's own items, the folders among those, the items shared by others,
    // and a name. Folders are already included in the first number, so {3, 2, 0} means three items
    // and not five. The name is quoted only when a single item is deleted; the "a" in the other
    // rows must not turn up in the text.
    void deleteQuestion_data()
    {
        QTest::addColumn<DeleteCounts>("counts");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("one file") << DeleteCounts{1, 0, 0, "Beach.jpg"} << "Delete this item?"
                                  << "\"Beach.jpg\" will be removed from your Pod. This cannot be undone.";
        QTest::newRow("one folder") << DeleteCounts{1, 1, 0, "Trip"} << "Delete this item?"
                                    << "\"Trip\" will be removed from your Pod. Everything inside it goes too. This cannot be undone.";
        QTest::newRow("three with two folders")
            << DeleteCounts{3, 2, 0, "a"} << "Delete 3 items?"
            << "3 items will be removed from your Pod. Everything inside the 2 selected folders goes too. This cannot be undone.";
        // The noun follows the number of folders and not the number of items: two items, but "1
        // selected folder".
        QTest::newRow("two with one folder")
            << DeleteCounts{2, 1, 0, "a"} << "Delete 2 items?"
            << "2 items will be removed from your Pod. Everything inside the 1 selected folder goes too. This cannot be undone.";
        // The title adds both kinds, 2 + 1 = 3, while the message splits them into two paragraphs,
        // because own items are destroyed and shared ones merely stop being shared.
        QTest::newRow("two own and one shared")
            << DeleteCounts{2, 0, 1, "a"} << "Delete 3 items?"
            << "2 of them will be removed from your Pod. This cannot be undone.\n\nOne was shared with you by someone else, and will no "
               "longer be shared with you instead. The owner keeps the original.";
        // The mirrored counts check the other number forms: "1 of them" for the own item and "2
        // were" where a lone shared item reads "One was".
        QTest::newRow("one own and two shared")
            << DeleteCounts{1, 0, 2, "a"} << "Delete 3 items?"
            << "1 of them will be removed from your Pod. This cannot be undone.\n\n2 were shared with you by someone else, and will no "
               "longer be shared with you instead. The owner keeps the original.";
        // With nothing of the user's own selected, the warning that this cannot be undone is left
        // out, since the owner can share the item again.
        QTest::newRow("one shared") << DeleteCounts{0, 0, 1, "Sunset.jpg"} << "Delete this item?"
                                    << "\"Sunset.jpg\" was shared with you. It will no longer be shared with you, and will be removed from "
                                       "your Library, your favourites and your albums. The owner keeps the original and can share it with "
                                       "you again.";
        // Number has to agree throughout the sentence: "They", "the originals" and "share them"
        // replace the singular forms.
        QTest::newRow("two shared") << DeleteCounts{0, 0, 2, "a"} << "Delete 2 items?"
                                    << "2 items were shared with you. They will no longer be shared with you, and will be removed from "
                                       "your Library, your favourites and your albums. The owner keeps the originals and can share them "
                                       "with you again.";
    }
    void deleteQuestion()
    {
        QFETCH(DeleteCounts, counts);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QCOMPARE(MediaToolbarTexts::deleteTitle(counts), title);
        QCOMPARE(MediaToolbarTexts::deleteMessage(counts), message);
    }

    // Facts holds the number of selected items, whether they all have a heart already, and the
    // text of the current sort order. Each control uses only part of it: the heart the first two,
    // the sort tooltip the last.
    void tooltipsFollowTheSelection_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<Facts>("facts");
        QTest::addColumn<QString>("description");
        QTest::newRow("heart, one") << "favourite" << Facts{1, false, {}}
                                    << "Put a heart on the selected item, so it appears in Favourites. Hearts are kept in your Pod, so "
                                       "they follow you from one device to the next.";
        // The second value reverses the action: when every selected item has a heart, the command
        // takes it away.
        QTest::newRow("heart, several, all hearted")
            << "favourite" << Facts{3, true, {}}
            << "Take the heart away from the selected items, so they no longer appear in Favourites. Hearts are kept in your Pod, so "
               "they follow you from one device to the next.";
        // One item needs its own row because the verb changes along with the noun: "it no longer
        // appears" against "they no longer appear".
        QTest::newRow("heart, one hearted")
            << "favourite" << Facts{1, true, {}}
            << "Take the heart away from the selected item, so it no longer appears in Favourites. Hearts are kept in your Pod, so "
               "they follow you from one device to the next.";
        QTest::newRow("download, several")
            << "download" << Facts{2, false, {}}
            << "Save the original of each selected photo and video onto this device, at full size. The tiles and the preview show "
               "smaller copies kept beside it, which is what keeps browsing quick. You are asked where to save each one in turn.";
        // The sort text is inserted unchanged after "Now: ", so its own colon stays and the
        // sentence reads "Now: Name: A to Z."
        QTest::newRow("sort") << "sort" << Facts{0, false, "Name: A to Z"}
                              << "Order folders and files by name or by the time they were last recorded as changing on the Pod. "
                                 "Folders always come first. Now: Name: A to Z.";
    }
    void tooltipsFollowTheSelection()
    {
        QFETCH(QString, control);
        QFETCH(Facts, facts);
        QFETCH(QString, description);
        // The heading must come from the label passed in, so a neutral word is used that none of
        // the descriptions contain.
        QCOMPARE(MediaToolbarTexts::tooltip(control, "Label", facts), "**Label**\n\n" + description);
    }
};

QTEST_GUILESS_MAIN(TestMediaToolbarTexts)
#include "tst_mediatoolbartexts.moc"
