// The logout confirmation names the user and the pod when the WebID says them, and the
// application otherwise; the failure names the application as it is.
#include "signin/LogoutWording.h"
#include "signin/WebIdParts.h"

#include <QtTest/QtTest>

// Checks WebIdParts::parse first and then the sentences, whose choice of wording depends on
// whether a WebID yields a user and a host. Slots ending in _data fill the table for the slot of
// the same name.
class TestLogoutWording : public QObject {
    Q_OBJECT

private slots:
    void webIdParts_data()
    {
        QTest::addColumn<QString>("webId");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<QString>("podHost");
        QTest::addColumn<QString>("userName");
        // The user is the first folder of the path and the host is what stands before it: "alice"
        // and "pods.example"; the rest of the path is ignored.
        QTest::newRow("profile card") << "https://pods.example/alice/profile/card#me" << true << "pods.example" << "alice";
        // The port stays part of the host, so two local servers can be told apart in the question.
        QTest::newRow("plain http with a port") << "http://localhost:3000/bob/profile/card#me" << true << "localhost:3000"
                                                << "bob";
        QTest::newRow("a folder and nothing after") << "https://pods.example/carol/" << true << "pods.example" << "carol";
        // The text is not decoded: "d%20e" must not turn into "d e".
        QTest::newRow("percent-encoded folder kept as written") << "https://pods.example/d%20e/card" << true
                                                                << "pods.example" << "d%20e";
        // "profile" is followed by no slash, so it is a document and not the folder of a user, and
        // nothing is guessed from the host name.
        QTest::newRow("WebID at the pod root") << "https://alice.pods.example/profile#me" << false << "" << "";
        QTest::newRow("no path") << "https://pods.example" << false << "" << "";
        QTest::newRow("another scheme") << "ftp://pods.example/alice/card" << false << "" << "";
        // The scheme is matched exactly as written, in lower case and, as the last row shows, from
        // the very first character.
        QTest::newRow("scheme in capitals") << "HTTPS://pods.example/alice/card" << false << "" << "";
        QTest::newRow("empty") << "" << false << "" << "";
        QTest::newRow("text before the scheme") << " https://pods.example/alice/card" << false << "" << "";
    }

    void webIdParts()
    {
        QFETCH(QString, webId);
        QFETCH(bool, parsed);
        const std::optional<WebIdParts> parts = WebIdParts::parse(webId);
        QCOMPARE(parts.has_value(), parsed);
        // Without a result there is nothing to compare, so the empty columns of the refused rows
        // are never read.
        if (parts) {
            QTEST(parts->podHost, "podHost");
            QTEST(parts->userName, "userName");
        }
    }

    void question_data()
    {
        QTest::addColumn<QString>("webId");
        QTest::addColumn<QString>("appName");
        QTest::addColumn<QString>("question");
        QTest::newRow("user on a pod") << "https://pods.example/alice/profile/card#me" << "Quelvio"
                                       << "Logout alice from pods.example?";
        QTest::newRow("local pod server") << "http://localhost:3000/bob/profile/card#me" << "Quelvio"
                                          << "Logout bob from localhost:3000?";
        QTest::newRow("nobody signed in") << "" << "Quelvio" << "Logout from the remote Solid Server for Quelvio?";
        // This WebID has no user folder, so the question falls back to the name of the application
        // and raises its first letter.
        QTest::newRow("name in lower case is capitalised") << "https://alice.pods.example/profile#me" << "quelvio"
                                                           << "Logout from the remote Solid Server for Quelvio?";
        QTest::newRow("only the first letter changes") << "" << "myPod app" << "Logout from the remote Solid Server for MyPod app?";
        // An empty name has no first letter to raise; the sentence simply ends in a space and the
        // question mark.
        QTest::newRow("no name") << "" << "" << "Logout from the remote Solid Server for ?";
    }

    void question()
    {
        QFETCH(QString, webId);
        QFETCH(QString, appName);
        QTEST(LogoutWording::question(webId, appName), "question");
    }

    void failureNamesTheApplicationAsItIs_data()
    {
        QTest::addColumn<QString>("appName");
        QTest::addColumn<QString>("message");
        QTest::newRow("Quelvio") << "Quelvio" << "Unable to logging out the Quelvio, please try again later";
        // Unlike the question, the failure leaves the first letter alone.
        QTest::newRow("lower case stays") << "quelvio" << "Unable to logging out the quelvio, please try again later";
    }

    void failureNamesTheApplicationAsItIs()
    {
        QFETCH(QString, appName);
        QTEST(LogoutWording::failure(appName), "message");
    }

    void qmlFormsUseThisApplicationsName()
    {
        // The overloads called on an object take no application name, so it has to be set here
        // first. The two results show both treatments of one name: "Quelvio" in the question,
        // "quelvio" in the failure.
        QCoreApplication::setApplicationName("quelvio");
        const LogoutWording wording;
        QCOMPARE(wording.question(QString()), QString("Logout from the remote Solid Server for Quelvio?"));
        QCOMPARE(wording.failure(), QString("Unable to logging out the quelvio, please try again later"));
    }
};

// Only texts are compared, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestLogoutWording)
#include "tst_logoutwording.moc"
