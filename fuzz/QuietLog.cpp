// Shared by every fuzz target: diagnostic lines for millions of rejected inputs would drown the
// fuzzer's own output and slow it down.
#include <QtCore/QLoggingCategory>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("Quelvio.debug=false"));
    return 0;
}
