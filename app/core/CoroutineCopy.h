#pragma once

#include <type_traits>

// QCoro 0.8's Task<T>::return_value(U &&) moves from any non-const lvalue it is handed, so
// `co_return m_member;` would empty the member. Return a copy of anything that must survive.
template <typename T> [[nodiscard]] std::decay_t<T> copyOf(const T &value)
{
    return value;
}
