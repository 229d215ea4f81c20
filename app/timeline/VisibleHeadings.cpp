/*
 * Serves each heading row from its slot: the place is read as stored, while the text is asked of
 * the source by key at every read, so new texts need only a refresh().
 */
#include "timeline/VisibleHeadings.h"

QVariant VisibleHeadings::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const SlotEntry &slot = slotAt(index);
    switch (role) {
    case TextRole:
        return m_text ? m_text(slot.key) : QString();
    case HeadingXRole:
        return slot.x;
    case HeadingYRole:
        return slot.y;
    case HeadingWidthRole:
        return slot.width;
    default:
        return {};
    }
}

QHash<int, QByteArray> VisibleHeadings::roleNames() const
{
    return {{TextRole, "heading"}, {HeadingXRole, "headingX"}, {HeadingYRole, "headingY"}, {HeadingWidthRole, "headingWidth"}};
}
