// The server field completes an address only when exactly one known server can be meant.
#include "signin/ServerCompletion.h"

#include <QtTest/QtTest>

// Checks that a typed beginning is completed to a whole address only when it fits one known
// server, and that the answer is otherwise an empty string. Letter case is ignored when matching,
// but the completion has the spelling of the known list.
class TestServerCompletion : public QObject {
    Q_OBJECT

private slots:
    void complete_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("completion");
        QTest::newRow("nothing typed") << "" << "";
        QTest::newRow("one match") << "https://solidc" << "https://solidcommunity.net/";
        QTest::newRow("case aside") << "HTTPS://SOLIDC" << "https://solidcommunity.net/";
        // Both solidweb.org and solidweb.me begin this way, so neither is chosen.
        QTest::newRow("two matches") << "https://solidweb" << "";
        QTest::newRow("every server matches") << "h" << "";
        QTest::newRow("nothing matches") << "https://elsewhere" << "";
        QTest::newRow("already whole") << "http://localhost:3000/" << "";
        // Unlike the row above, the text differs from the known spelling, so there is still
        // something to complete.
        QTest::newRow("whole but in capitals") << "HTTP://LOCALHOST:3000/" << "http://localhost:3000/";
        QTest::newRow("longer than any") << "https://solidcommunity.net/alice" << "";
        QTest::newRow("without the scheme") << "solidcommunity" << "";
    }

    void complete()
    {
        const QStringList known{"http://localhost:3000/", "https://solidcommunity.net/", "https://solidweb.org/",
                                "https://solidweb.me/"};
        QFETCH(QString, typed);
        QTEST(ServerCompletion::complete(typed, known), "completion");
    }

    void noKnownServers()
    {
        // An empty list leaves nothing to match, which gives the same empty answer as no match.
        QCOMPARE(ServerCompletion::complete("https://", {}), QString());
    }
};

QTEST_GUILESS_MAIN(TestServerCompletion)
#include "tst_servercompletion.moc"
