/*
 * Checks that ModelSet creates its models only when they are read, and that signing out empties
 * them. The sign-in state is one shared object, so cleanup() signs out after each test, and init()
 * clears the settings before it.
 */
#include "albums/Albums.h"
#include "albums/Favourites.h"
#include "albums/SharedWithMe.h"
#include "core/SignInState.h"
#include "library/MediaIndex.h"
#include "shell/ModelSet.h"

#include <QtCore/QSettings>
#include <QtTest/QtTest>

class TestModelSet : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Set before any model exists, since QSettings() finds its store through these names.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName("QuelvioTest");
        QCoreApplication::setApplicationName("tst_modelset");
    }

    void init() { QSettings().clear(); }
    void cleanup() { SignInState::instance().setSignedIn(false); }

    void modelsAreRegisteredInOrderAndCreatedOnFirstRead()
    {
        ModelSet models;
        QCOMPARE(models.registered(), QStringList({"ViewPrefs", "Favourites", "Albums", "SharedWithMe", "AlbumSharing",
                                                   "MediaIndex", "People"}));
        QVERIFY(models.created().isEmpty());
        (void)models.mediaIndex();
        // Reading the media index also creates SharedWithMe, which comes first in the list.
        QCOMPARE(models.created(), QStringList({"SharedWithMe", "MediaIndex"}));
        QCOMPARE(models.mediaIndex(), models.mediaIndex());
    }

    // The next person at this machine must never see what the last one's pod gave.
    void signingOutDropsWhatTheModelsHold()
    {
        ModelSet models;
        models.loadFrameModels();
        QCoro::waitFor(models.mediaIndex()->refresh(true));
        // Without these checks, models that never held anything would pass the ones after signing
        // out.
        QVERIFY(!models.mediaIndex()->items().isEmpty());
        QVERIFY(!models.favourites()->paths().isEmpty());
        QVERIFY(!models.albums()->names().isEmpty());
        // Signing in first makes the next line a real change from true to false.
        SignInState::instance().setSignedIn(true);
        SignInState::instance().setSignedIn(false);
        QVERIFY(models.mediaIndex()->items().isEmpty());
        QVERIFY(models.mediaIndex()->stale());
        QVERIFY(models.favourites()->paths().isEmpty());
        QVERIFY(models.albums()->names().isEmpty());
        QVERIFY(models.sharedWithMe()->sharedItems().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestModelSet)
#include "tst_modelset.moc"
