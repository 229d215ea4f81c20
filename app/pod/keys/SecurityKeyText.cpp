/*
 * Checks that a security key is text which survives the conversion to UTF-8 unchanged, and throws
 * instead of repairing it.
 */
#include "pod/keys/SecurityKeyText.h"

#include "pod/errors/PodErrors.h"

#include <QtCore/QStringDecoder>

namespace SecurityKeyText {

void require(const QString &key, bool forNewKey)
{
    if (!QStringView(key).isValidUtf16())
        throw InvalidSecurityKeyError(QStringLiteral("The security key is not valid text."));
    if (forNewKey && key.trimmed().isEmpty())
        throw InvalidSecurityKeyError(QStringLiteral("The security key is empty."));
}

QString fromUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Storing the result in a QString runs the conversion; hasError tells nothing before that.
    // Being stateless, the decoder also reports a sequence cut off at the end.
    QString key = decoder.decode(bytes);
    if (decoder.hasError())
        throw InvalidSecurityKeyError(QStringLiteral("The security key is not valid UTF-8 text."));
    return key;
}

} // namespace SecurityKeyText
