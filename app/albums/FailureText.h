#pragma once

#include "core/QuelvioError.h"

#include <QtCore/QString>
#include <exception>

// What a model keeps in its error field: the sentence users see, for failures that carry one.
inline QString failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const QuelvioError &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("An unknown failure occurred.");
    }
}
