/*
 * Logs an escaped exception by rethrowing it to learn its type; QuelvioError is caught before its
 * base std::exception so that its class name is kept.
 */
#include "core/Detach.h"

namespace Detached {

void logFailure(const char *what, std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const QuelvioError &error) {
        QUELVIO_WARN << what << " failed: " << error.text();
    } catch (const std::exception &error) {
        QUELVIO_WARN << what << " failed unexpectedly: " << error.what();
    } catch (...) {
        QUELVIO_WARN << what << " failed with an unknown error";
    }
}

} // namespace Detached
