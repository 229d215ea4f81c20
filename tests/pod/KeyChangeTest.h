#pragma once

// What the tests of a change of the security key share: the two keys, the requests of a change,
// the faults each of them meets, and how another run of the application opens the pod afterwards.

#include "FaultInjection.h"
#include "GrantTestPods.h"
#include "PodTestServer.h"
#include "pod/flows/AuthDataManager.h"
#include "pod/keys/KeyChangeJournal.h"
#include "pod/keys/KeyManager.h"
#include "pod/resources/PodPaths.h"

#include <QtTest/QtTest>

Q_DECLARE_METATYPE(QuelvioTest::Fault)

namespace KeyChangeTest {

inline const QString formerKey = QStringLiteral("the former key");
inline const QString newKey = QStringLiteral("the new key");

// The user's pod as another run of the application sees it: nothing cached, nothing stored.
inline PodSessionPtr freshSession(const GrantTestPods::User &user)
{
    const PodSessionPtr session = AuthDataManager::openSession(user.session->engine());
    KeyManager::of(session).setStoredKeyUse(KeyManager::StoredKeyUse::none);
    // Nobody else changes these pods: what a change left behind is settled at once.
    KeyManager::of(session).setSettleAfter(0);
    return session;
}

// The requests of a key change (and of the migration), named, in the order they are sent.
inline QList<std::tuple<const char *, QByteArray, QString>> keyChangeSteps()
{
    return {
        {"journal", "PUT", KeyChangeJournal::path()},
        {"key file", "PUT", getEncKeyPath()},
        {"individual keys", "PUT", getIndKeyPath()},
        {"journal removal", "DELETE", KeyChangeJournal::path()},
    };
}

// Each request of a change meeting each fault it can meet: the rows of a data function with the
// columns method, file and fault.
inline void addFaultRows()
{
    using QuelvioTest::Fault;
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("file");
    QTest::addColumn<Fault>("fault");
    const QList<std::pair<const char *, Fault>> faults{
        {"refused", Fault::respond(500)},
        {"applied, answer lost", Fault::applyThenDrop()},
        {"applied, no answer", Fault::applyThenHang()},
        {"never arrives", Fault::reset().times(3)},
    };
    for (const auto &[step, method, file] : keyChangeSteps()) {
        for (const auto &[what, fault] : faults)
            QTest::addRow("%s: %s", step, what) << method << file << fault;
        // Only an upload can be cut off on the way.
        if (method != "PUT")
            continue;
        QTest::addRow("%s: cut off mid-statement", step) << method << file << Fault::cutBody(Fault::Cut::half);
        QTest::addRow("%s: cut off after a statement", step) << method << file << Fault::cutBody(Fault::Cut::statement);
    }
}

// The key that opens the pod now, or none.
inline std::optional<QString> unlockingKey(const PodSessionPtr &session)
{
    for (const QString &key : {newKey, formerKey}) {
        try {
            QuelvioTest::runTask(KeyManager::of(session).setSecurityKey(key));
            return key;
        } catch (const SecurityKeyVerificationException &) {
        }
    }
    return std::nullopt;
}

} // namespace KeyChangeTest
