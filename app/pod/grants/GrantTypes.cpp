/*
 * Turns call outcomes into text and builds the namespaces that lie below the vocabulary base.
 */
#include "pod/grants/GrantTypes.h"

#include "pod/keys/KeyFiles.h"

QString statusName(SolidFunctionCallStatus status)
{
    // Without a default label, a compiler can warn when a new enumerator has no case here.
    switch (status) {
    case SolidFunctionCallStatus::success:
        return QStringLiteral("success");
    case SolidFunctionCallStatus::fail:
        return QStringLiteral("fail");
    case SolidFunctionCallStatus::notInitialised:
        return QStringLiteral("notInitialised");
    case SolidFunctionCallStatus::noAclFound:
        return QStringLiteral("noAclFound");
    case SolidFunctionCallStatus::aclFound:
        return QStringLiteral("aclFound");
    case SolidFunctionCallStatus::fileNotExists:
        return QStringLiteral("fileNotExists");
    case SolidFunctionCallStatus::notLoggedIn:
        return QStringLiteral("notLoggedIn");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer; it reads
    // as a failure.
    return QStringLiteral("fail");
}

QString statusText(SolidFunctionCallStatus status)
{
    return QStringLiteral("SolidFunctionCallStatus.") + statusName(status);
}

namespace GrantVocabulary {

QString solidTerms()
{
    return KeyFiles::termsNamespace();
}

QString data()
{
    // Neighbouring literals are joined at compile time, so the base macro must expand to a string
    // literal. The closing "#" lets local names follow directly.
    return QStringLiteral(QUELVIO_VOCABULARY_BASE "/predicates/data#");
}

QString logId()
{
    return QStringLiteral(QUELVIO_VOCABULARY_BASE "/predicates/logid#");
}

QString resourceId()
{
    return QStringLiteral(QUELVIO_VOCABULARY_BASE "/predicates/resourceid#");
}

} // namespace GrantVocabulary
