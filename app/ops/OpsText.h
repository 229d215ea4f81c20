#pragma once

#include "core/QuelvioError.h"

#include <QtCore/QString>
#include <exception>

// Small pieces of text the operations and their screens share.
namespace OpsText {

inline QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

// The reason a failure gives, without its class name.
inline QString textOf(const std::exception &failure)
{
    if (const auto *error = dynamic_cast<const QuelvioError *>(&failure))
        return error->message();
    return QString::fromUtf8(failure.what());
}

// The folder a pod path is in; empty at the top.
inline QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

} // namespace OpsText
