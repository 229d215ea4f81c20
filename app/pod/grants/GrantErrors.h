#pragma once

#include "pod/PodErrors.h"

QUELVIO_ERROR_CLASS(ResourceNotDecryptableException, PodError)
QUELVIO_ERROR_CLASS(SecurityKeyNotAvailableException, PodError)
