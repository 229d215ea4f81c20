/*
 * Declares two PodError subtypes, so callers can catch these failures separately.
 */
#pragma once

#include "pod/errors/PodErrors.h"

QUELVIO_ERROR_CLASS(ResourceNotDecryptableException, PodError)
QUELVIO_ERROR_CLASS(SecurityKeyNotAvailableException, PodError)
