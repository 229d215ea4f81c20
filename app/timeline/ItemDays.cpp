/*
 * Reads the dates of a list in one pass, then turns them into calendar days in a second pass that
 * no longer touches the items. Both vectors stay parallel to the list, with undated as the marker
 * for a missing date.
 */
#include "timeline/ItemDays.h"

#include "timeline/LocalDays.h"

#include <algorithm>

ItemDays ItemDays::of(const QList<MediaItem> &items, const QTimeZone &zone)
{
    ItemDays result;
    result.msecs.reserve(size_t(items.size()));
    for (const MediaItem &item : items) {
        const std::optional<qint64> msecs = item.dateMsecs();
        result.msecs.push_back(msecs.value_or(undated));
        if (!msecs)
            continue;
        // The first date sets both ends of the range; comparing it with the initial 0 would
        // wrongly stretch the range to 1970.
        result.firstMsecs = result.anyDated ? std::min(result.firstMsecs, *msecs) : *msecs;
        result.lastMsecs = result.anyDated ? std::max(result.lastMsecs, *msecs) : *msecs;
        result.anyDated = true;
    }
    result.days.resize(result.msecs.size(), undated);
    if (!result.anyDated)
        return result;
    // The range has to be complete by now, because LocalDays reads the zone's offset changes only
    // between these two instants.
    const LocalDays local(zone, result.firstMsecs, result.lastMsecs);
    for (size_t i = 0; i < result.msecs.size(); ++i) {
        if (result.msecs[i] != undated)
            result.days[i] = local.julianDayOf(result.msecs[i]);
    }
    return result;
}
