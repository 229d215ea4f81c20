/*
 * Defines the single category object behind both logging macros.
 */
#include "core/Log.h"

// Without a severity argument, debug lines stay enabled unless filter rules disable them.
Q_LOGGING_CATEGORY(lcQuelvio, "Quelvio")
