// Both key screens check their fields with the same rules and the same messages.
#include "signin/SecurityKeyValidator.h"

#include <QtTest/QtTest>

// Runs the two checks over tables of input and expected message, where an empty message means the
// input is accepted. For each check, Qt Test calls the slot ending in _data first and then runs
// the plain slot once for each row it added.
class TestSecurityKeyValidator : public QObject {
    Q_OBJECT

private slots:
    void keyError_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "" << "Please enter a key";
        QTest::newRow("one character") << "k" << "";
        // Nothing is trimmed before the check, so three spaces are as good a key as a phrase.
        QTest::newRow("spaces are a key") << "   " << "";
        QTest::newRow("a phrase") << "correct horse battery" << "";
    }

    void keyError()
    {
        QFETCH(QString, key);
        QTEST(SecurityKeyValidator::keyError(key), "message");
    }

    void retypeError_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("retyped");
        QTest::addColumn<bool>("retypeAsked");
        QTest::addColumn<QString>("message");
        const QString mismatch = "Security keys do not match";
        QTest::newRow("same") << "correct horse" << "correct horse" << true << "";
        QTest::newRow("shorter") << "correct horse battery" << "correct horse" << true << mismatch;
        QTest::newRow("case differs") << "Correct" << "correct" << true << mismatch;
        QTest::newRow("retype left empty") << "correct" << "" << true << "Please enter a key";
        // keyError already answers an empty key with these words, so the retype check keeps quiet
        // rather than say them twice.
        QTest::newRow("both empty: the key field says it") << "" << "" << true << "";
        QTest::newRow("trailing space counts") << "key" << "key " << true << mismatch;
        QTest::newRow("update asks once") << "correct" << "" << false << "";
        // With retypeAsked false the second text has no say; with true, "other" against "correct"
        // would be a mismatch.
        QTest::newRow("update ignores a stale retype") << "correct" << "other" << false << "";
    }

    void retypeError()
    {
        QFETCH(QString, key);
        QFETCH(QString, retyped);
        QFETCH(bool, retypeAsked);
        QTEST(SecurityKeyValidator::retypeError(key, retyped, retypeAsked), "message");
    }
};

QTEST_GUILESS_MAIN(TestSecurityKeyValidator)
#include "tst_securitykeyvalidator.moc"
