/*
 * Supplies a clock that stands still and a generated photo list, each built on first use and
 * shared by later callers. With constant seed, start and clock, runs can be compared on the same
 * input.
 */
#pragma once

#include "library/MediaItem.h"
#include "timeline/TimelineClock.h"

#include <QtCore/QRandomGenerator>

// The library the timeline benchmarks run on: 100,000 photos over twenty-five years, one in
// twenty undated, seen from Berlin on 15 June 2026.
namespace SyntheticLibrary {

inline constexpr int itemCount = 100'000;

inline const TimelineClock &clock()
{
    static const TimelineClock fixed{[] { return QDateTime(QDate(2026, 6, 15), QTime(12, 0), QTimeZone("Europe/Berlin")); },
                                     QTimeZone("Europe/Berlin")};
    return fixed;
}

inline const QList<MediaItem> &items()
{
    static const QList<MediaItem> built = [] {
        // The draws come from one sequence, so adding or reordering a draw changes the items after
        // it. Names can repeat.
        QRandomGenerator random(7);
        const QDateTime start(QDate(2001, 6, 1), QTime(0, 0), Qt::UTC);
        QList<MediaItem> list;
        list.reserve(itemCount);
        for (int i = 0; i < itemCount; ++i) {
            const QString name = QStringLiteral("IMG_%1.jpg").arg(random.bounded(1'000'000));
            std::optional<QDateTime> taken;
            // Indexes 0, 20, 40 and so on stay undated, 5,000 in all. The largest offset reaches
            // 13 June 2026, just before the fixed clock, so no photo lies in the future.
            if (i % 20 != 0)
                taken = start.addSecs(qint64(random.bounded(790'000'000)));
            list.append(MediaItem({.name = name, .path = "quelvio/data/" + name, .url = "http://localhost:3000/" + name, .taken = taken}));
        }
        return list;
    }();
    return built;
}

} // namespace SyntheticLibrary
