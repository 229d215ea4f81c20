/*
 * Converts a sign-in record to compact JSON and back, and keeps it in SecureStorage. Reading,
 * writing and removing share one storage key, so they all act on the same single entry.
 */
#include "pod/flows/LoginRecord.h"

#include "pod/transport/SecureStorage.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

QByteArray LoginRecord::toJson() const
{
    // These names are the stored format: fromJson looks up the same three, so renaming one here
    // alone loses that field on the next read.
    return QJsonDocument(QJsonObject{{QStringLiteral("web_id"), webId},
                                     {QStringLiteral("oidc_client_id"), oidcClientId},
                                     {QStringLiteral("redirect_uri"), redirectUri}})
        .toJson(QJsonDocument::Compact);
}

std::optional<LoginRecord> LoginRecord::fromJson(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // Text that does not parse gives a null document, so broken JSON and a JSON array both end
    // here.
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // A missing or non-string member becomes an empty string, so a returned record may still have
    // empty fields.
    return LoginRecord{object.value(QStringLiteral("web_id")).toString(), object.value(QStringLiteral("oidc_client_id")).toString(),
                       object.value(QStringLiteral("redirect_uri")).toString()};
}

QCoro::Task<std::optional<LoginRecord>> LoginRecord::read()
{
    QCoro::Task<std::optional<QString>> reading = SecureStorage::read(QString::fromLatin1(storageKey));
    const std::optional<QString> stored = co_await reading;
    co_return stored ? fromJson(stored->toUtf8()) : std::nullopt;
}

QCoro::Task<> LoginRecord::write() const
{
    QCoro::Task<> writing = SecureStorage::write(QString::fromLatin1(storageKey), QString::fromUtf8(toJson()));
    co_await writing;
}

QCoro::Task<> LoginRecord::remove()
{
    QCoro::Task<> removing = SecureStorage::remove(QString::fromLatin1(storageKey));
    co_await removing;
}
