/*
 * Keeps the session record and the tokens either as separate secure-storage entries or in two
 * members, depending on m_persistent. The reading and writing methods look at that flag on each
 * call, so it has to be set before a login writes its record. clear() ignores the flag and empties
 * both places.
 */
#include "pod/flows/SolidAuthSessionStore.h"

#include "core/CoroutineCopy.h"
#include "pod/transport/SecureStorage.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

QCoro::Task<std::optional<QString>> SolidAuthSessionStore::value(const char *key)
{
    QCoro::Task<std::optional<QString>> reading = SecureStorage::read(QString::fromLatin1(key));
    co_return co_await reading;
}

QCoro::Task<> SolidAuthSessionStore::setValue(const char *key, QString value)
{
    QCoro::Task<> writing = SecureStorage::write(QString::fromLatin1(key), value);
    co_await writing;
}

QCoro::Task<std::optional<SolidAuthSessionStore::Record>> SolidAuthSessionStore::read()
{
    if (m_persistent) {
        Record record;
        QCoro::Task<std::optional<QString>> issuer = value(issuerKey);
        record.issuer = (co_await issuer).value_or(QString());
        QCoro::Task<std::optional<QString>> scopes = value(scopesKey);
        // Missing or unreadable scopes give an empty list and do not invalidate the record;
        // initForIssuer() adds the "webid" scope later.
        const QJsonArray scopeList = QJsonDocument::fromJson((co_await scopes).value_or(QString()).toUtf8()).array();
        for (const QJsonValue &scope : scopeList)
            record.scopes.append(scope.toString());
        QCoro::Task<std::optional<QString>> privatePem = value(privateKeyKey);
        record.privatePem = (co_await privatePem).value_or(QString()).toUtf8();
        QCoro::Task<std::optional<QString>> publicPem = value(publicKeyKey);
        record.publicPem = (co_await publicPem).value_or(QString()).toUtf8();
        // The entries are stored one by one, so some may be absent. A session without its issuer
        // or either half of the key cannot be resumed and counts as none.
        if (record.issuer.isEmpty() || record.privatePem.isEmpty() || record.publicPem.isEmpty())
            co_return std::nullopt;
        co_return record;
    }
    co_return copyOf(m_record);
}

QCoro::Task<> SolidAuthSessionStore::write(Record record)
{
    if (!m_persistent) {
        m_record = record;
        co_return;
    }
    QCoro::Task<> issuer = setValue(issuerKey, record.issuer);
    co_await issuer;
    // Secure storage takes text, so the list is kept as a compact JSON array such as
    // ["openid","webid"].
    const QByteArray scopes = QJsonDocument(QJsonArray::fromStringList(record.scopes)).toJson(QJsonDocument::Compact);
    QCoro::Task<> scopeList = setValue(scopesKey, QString::fromUtf8(scopes));
    co_await scopeList;
    QCoro::Task<> privatePem = setValue(privateKeyKey, QString::fromUtf8(record.privatePem));
    co_await privatePem;
    QCoro::Task<> publicPem = setValue(publicKeyKey, QString::fromUtf8(record.publicPem));
    co_await publicPem;
}

QCoro::Task<std::optional<OidcTokens>> SolidAuthSessionStore::readTokens()
{
    if (m_persistent) {
        QCoro::Task<std::optional<QString>> reading = value(tokensKey);
        const std::optional<QString> stored = co_await reading;
        // An absent entry stays distinct from stored tokens: it yields none and nothing is parsed.
        co_return stored ? std::optional(OidcTokens::fromJson(stored->toUtf8())) : std::nullopt;
    }
    co_return copyOf(m_tokens);
}

QCoro::Task<> SolidAuthSessionStore::writeTokens(OidcTokens tokens)
{
    if (!m_persistent) {
        m_tokens = tokens;
        co_return;
    }
    QCoro::Task<> writing = setValue(tokensKey, QString::fromUtf8(tokens.toJson()));
    co_await writing;
}

QCoro::Task<> SolidAuthSessionStore::clear()
{
    // Memory goes first, so it is empty even if a removal throws.
    m_record.reset();
    m_tokens.reset();
    // Stored entries are removed even while persistence is off, because they may date from when it
    // was on. The issuer goes first: without it read() finds no record, even if a later removal
    // fails.
    for (const char *key : {issuerKey, scopesKey, privateKeyKey, publicKeyKey, tokensKey}) {
        QCoro::Task<> removing = SecureStorage::remove(QString::fromLatin1(key));
        co_await removing;
    }
}
