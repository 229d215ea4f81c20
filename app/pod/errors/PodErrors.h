#pragma once

#include "core/QuelvioError.h"

// Failures of the pod data layer; each prints as its class name, ": " and its message.
QUELVIO_ERROR_CLASS(PodError, QuelvioError)
// No HTTP answer at all: the server is down, unreachable or too slow.
QUELVIO_ERROR_CLASS(PodUnreachableError, PodError)
QUELVIO_ERROR_CLASS(AccessForbiddenException, PodError)
QUELVIO_ERROR_CLASS(ResourceNotExistException, PodError)
QUELVIO_ERROR_CLASS(AccessFailedException, PodError)
QUELVIO_ERROR_CLASS(NotLoggedInException, PodError)
QUELVIO_ERROR_CLASS(SolidAuthDiscoveryException, PodError)
QUELVIO_ERROR_CLASS(SolidAuthTokenException, PodError)
QUELVIO_ERROR_CLASS(SecureStorageError, PodError)
QUELVIO_ERROR_CLASS(InvalidPathException, PodError)
QUELVIO_ERROR_CLASS(TurtleParseException, PodError)
QUELVIO_ERROR_CLASS(TurtleWriteException, PodError)
QUELVIO_ERROR_CLASS(SecurityKeyVerificationException, PodError)
// The request belonged to a session that ended (sign-out, user switch) before it finished.
QUELVIO_ERROR_CLASS(SessionEndedError, NotLoggedInException)
// A security key that cannot be one: empty, only white space, or not valid text.
QUELVIO_ERROR_CLASS(InvalidSecurityKeyError, PodError)
