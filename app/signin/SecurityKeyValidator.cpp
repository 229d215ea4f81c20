#include "signin/SecurityKeyValidator.h"

QString SecurityKeyValidator::keyError(const QString &key)
{
    return key.isEmpty() ? QStringLiteral("Please enter a key") : QString();
}

QString SecurityKeyValidator::retypeError(const QString &key, const QString &retyped, bool retypeAsked)
{
    if (!retypeAsked || retyped == key)
        return {};
    // Left empty, it is a required field like the key's own.
    return retyped.isEmpty() ? keyError(retyped) : QStringLiteral("Security keys do not match");
}
