/*
 * Declares the exception type thrown when a cryptographic step fails.
 */
#pragma once

#include "pod/errors/PodErrors.h"

QUELVIO_ERROR_CLASS(CryptoError, PodError)
