// The registration form accepts exactly what the account API can take and says why it refuses the
// rest, field by field; an invalid form never starts a registration.
#include "signin/AccountForm.h"

#include <QtTest/QtTest>

class TestAccountForm : public QObject {
    Q_OBJECT

private slots:
    void fieldMessages_data();
    void fieldMessages();
    void invalidFormSendsNothing_data();
    void invalidFormSendsNothing();
};

// The password column matters to the repeat rows, where the value is compared with it. Other rows
// leave it empty.
void TestAccountForm::fieldMessages_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");

    // An empty message means that the field is accepted.
    const QString fine;
    QTest::newRow("email empty") << "account_email" << "" << "" << "Please enter an email address.";
    // Spaces alone count as empty, so the message asks for an address instead of calling this one
    // invalid.
    QTest::newRow("email blank") << "account_email" << "   " << "" << "Please enter an email address.";
    QTest::newRow("email without @") << "account_email" << "alice.example.org" << ""
                                     << "Please enter a valid email address.";
    QTest::newRow("email fine") << "account_email" << "alice@example.org" << "" << fine;
    QTest::newRow("password empty") << "new_password" << "" << "" << "Please enter a password.";
    // Together with the next row this marks the limit: seven characters are refused and eight
    // accepted.
    QTest::newRow("password of 7") << "new_password" << "abcdefg" << "" << "Password must be at least 8 characters.";
    QTest::newRow("password of 8") << "new_password" << "abcdefgh" << "" << fine;
    // Four emoji are eight UTF-16 units but four characters.
    QTest::newRow("password of 4 emoji") << "new_password" << QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80")
                                         << "" << "Password must be at least 8 characters.";
    // Only the last letter's case differs, so the comparison must be case-sensitive.
    QTest::newRow("repeat differs") << "new_password_repeat" << "abcdefgh" << "abcdefgH" << "Passwords do not match.";
    // An empty repeat has no message of its own and counts as a mismatch.
    QTest::newRow("repeat empty") << "new_password_repeat" << "" << "abcdefgh" << "Passwords do not match.";
    QTest::newRow("repeat matches") << "new_password_repeat" << "abcdefgh" << "abcdefgh" << fine;
    QTest::newRow("pod name empty") << "pod_name" << "" << "" << "Please enter a Pod name.";
    const QString podNameRule = "Pod name may only contain letters, digits, hyphens, underscores, tildes, and dots.";
    QTest::newRow("pod name with a space") << "pod_name" << "my pod" << "" << podNameRule;
    QTest::newRow("pod name with a slash") << "pod_name" << "a/b" << "" << podNameRule;
    // The name is "café" in UTF-8. Its last letter is refused, so "letters" in the rule means the
    // unaccented ones.
    QTest::newRow("pod name with an accent") << "pod_name" << QString::fromUtf8("caf\xC3\xA9") << "" << podNameRule;
    // Holds upper and lower case, a digit and each of the four signs: dot, underscore, tilde and
    // hyphen.
    QTest::newRow("pod name with every allowed sign") << "pod_name" << "Alice.B_c~d-9" << "" << fine;
}

void TestAccountForm::fieldMessages()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QCOMPARE(accountFieldError(key, value, password), message);
}

// Each row has one bad field and three good ones, so the refusal must come from that field alone.
void TestAccountForm::invalidFormSendsNothing_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<QString>("podName");
    QTest::newRow("bad email") << "alice" << "abcdefgh" << "abcdefgh" << "alice";
    // Both entries are the same seven characters, which leaves the length as the only reason to
    // refuse.
    QTest::newRow("short password") << "a@b.c" << "abcdefg" << "abcdefg" << "alice";
    QTest::newRow("repeat differs") << "a@b.c" << "abcdefgh" << "abcdefgx" << "alice";
    QTest::newRow("pod name with a space") << "a@b.c" << "abcdefgh" << "abcdefgh" << "my pod";
}

void TestAccountForm::invalidFormSendsNothing()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, repeat);
    QFETCH(QString, podName);
    CreateAccountController controller;
    // Nothing listens here: a request that went out would end in a finished() signal.
    controller.setServer("http://127.0.0.1:9/");
    // Attached before submit(), so that no signal from the call is missed.
    QSignalSpy finished(&controller, &CreateAccountController::finished);
    // submit() reports the refusal by returning false, and the controller must not be left busy,
    // as no registration is under way.
    QVERIFY(!controller.submit(email, password, repeat, podName));
    QVERIFY(!controller.busy());
    // A request would fail only later, through the event loop, so the test waits 300 ms. wait()
    // returns false when no signal arrives in that time.
    QVERIFY(!finished.wait(300));
}

QTEST_GUILESS_MAIN(TestAccountForm)
#include "tst_accountform.moc"
