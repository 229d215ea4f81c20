// Arbitrary bytes as a container listing: refused or read, never a crash, and every entry a
// direct member whose path stays canonical.
#include "pod/resources/ContainerListing.h"
#include "pod/errors/PodErrors.h"
#include "pod/resources/PodPaths.h"

#include <cstdint>
#include <cstdlib>

namespace {

const QString container = QStringLiteral("http://localhost:3000/alice/quelvio/data/");

void check(const ContainerEntry &entry, bool isDir)
{
    // The name must be a single path segment, and the URL must continue the container's own
    // address with it. Aborting is what makes libFuzzer record the input.
    if (entry.name.isEmpty() || entry.name.contains(QLatin1Char('/')) || !entry.url.startsWith(container + entry.name))
        std::abort();
    try {
        const QString path = canonicalPodPath(QStringLiteral("quelvio/data/") + entry.name);
        if (!extractResourcePathFromUrl(entry.url, !isDir).startsWith(path))
            std::abort();
    } catch (const InvalidPathException &) {
        // A name that cannot form a canonical path should have been refused by the parser, so here
        // the exception is a finding.
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString body = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    ContainerListing listing;
    try {
        listing = parseContainerListing(body, container);
    } catch (const TurtleParseException &) {
        // Refusal is a valid outcome, but only through this exception; another type escapes and
        // stops the fuzzer.
        return 0;
    }
    for (const ContainerEntry &entry : listing.files)
        check(entry, false);
    for (const ContainerEntry &entry : listing.subDirs)
        check(entry, true);
    return 0;
}
