// Arbitrary bytes as Turtle: reading may refuse them, but never crash, and whatever reads must
// write and read back to the same map, with and without a document URL.
#include "pod/errors/PodErrors.h"
#include "pod/resources/TurtleTripleMap.h"

#include <cstdint>
#include <cstdlib>

namespace {

const TurtlePrefixes prefixes{{QStringLiteral("acl"), QStringLiteral("http://www.w3.org/ns/auth/acl#")},
                              {QStringLiteral("xsd"), QStringLiteral("http://www.w3.org/2001/XMLSchema#")},
                              {QStringLiteral("ex"), QStringLiteral("http://e/")},
                              {QString(), QStringLiteral("https://pod.example/alice/doc.ttl#")}};

void roundTrip(const QString &text, const QString &base)
{
    TripleMap map;
    try {
        map = turtleToTripleMap(text, base);
    } catch (const TurtleParseException &) {
        return;
    }
    QString written;
    try {
        written = tripleMapToTurtle(map, prefixes);
    } catch (const TurtleWriteException &) {
        std::abort(); // the writer must take every map the reader gives
    }
    if (!(turtleToTripleMap(written) == map))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    roundTrip(text, QStringLiteral("https://pod.example/alice/quelvio/doc.ttl"));
    roundTrip(text, QString());
    return 0;
}
