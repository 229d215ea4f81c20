#include "signin/SecurityKeyValidator.h"

QString SecurityKeyValidator::keyError(const QString &key)
{
    return key.isEmpty() ? QStringLiteral("Please enter a key") : QString();
}

QString SecurityKeyValidator::retypeError(const QString &key, const QString &retyped, bool retypeAsked)
{
    return retypeAsked && retyped != key ? QStringLiteral("Security keys do not match") : QString();
}
