#pragma once

#include "core/QuelvioError.h"

// A failure of media storage; its message is a complete sentence shown to the user unchanged.
QUELVIO_ERROR_CLASS(PodMediaException, QuelvioError)

// A document must be read or written and the security key is not unlocked.
class SecurityKeyNeeded : public PodMediaException {
public:
    explicit SecurityKeyNeeded(const QString &documentName)
        : PodMediaException(QStringLiteral("Your security key is needed to open %1.").arg(documentName))
    {
    }
    [[nodiscard]] QString className() const override { return QStringLiteral("SecurityKeyNeeded"); }
};

// The plaintext of a stored media file is not in the envelope format.
QUELVIO_ERROR_CLASS(MediaEnvelopeException, QuelvioError)
