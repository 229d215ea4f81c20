#pragma once

#include <QtCore/QList>
#include <algorithm>

// Page arithmetic of the paged views; pages count from 0 and an empty view still has one page.
namespace Paging {

[[nodiscard]] inline int pageCount(qsizetype items, int pageSize)
{
    return items == 0 ? 1 : int((items + pageSize - 1) / pageSize);
}

[[nodiscard]] inline int clampPage(int page, int count)
{
    return std::clamp(page, 0, count - 1);
}

template <typename T> [[nodiscard]] QList<T> pageOf(const QList<T> &items, int page, int size)
{
    const qsizetype start = qsizetype(page) * size;
    if (start >= items.size())
        return {};
    return items.mid(start, std::min<qsizetype>(size, items.size() - start));
}

} // namespace Paging
