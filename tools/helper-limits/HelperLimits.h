#pragma once

// What the decoding helpers (quelvio-frame, quelvio-heif) do first: the kernel bounds their
// memory and time and keeps no core of a crash, so a decoder that runs away on a hostile file
// ends only its own process.

#include <cstdio>
#include <sys/resource.h>

namespace HelperLimits {

inline void limit(int resource, rlim_t value)
{
    const rlimit bound{value, value};
    setrlimit(resource, &bound);
}

inline void apply(rlim_t cpuSeconds)
{
#if !defined(__has_feature) || !__has_feature(address_sanitizer)
    // AddressSanitizer reserves far more address space than it uses.
    limit(RLIMIT_AS, rlim_t(4) << 30);
#endif
    limit(RLIMIT_CPU, cpuSeconds);
    limit(RLIMIT_CORE, 0);
}

// Says why there is no result, for the log of the caller; exit status 1.
inline int refuse(const char *reason)
{
    std::fprintf(stderr, "%s\n", reason);
    return 1;
}

} // namespace HelperLimits
