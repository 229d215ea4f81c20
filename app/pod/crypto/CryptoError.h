#pragma once

#include "pod/PodErrors.h"

QUELVIO_ERROR_CLASS(CryptoError, PodError)
