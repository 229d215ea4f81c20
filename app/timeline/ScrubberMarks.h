#pragma once

#include "timeline/TimelineLayout.h"

#include <QtCore/QList>

// What the date scrubber draws along its strip: year labels where a new year starts and there is
// room, whole inside the strip; month dots elsewhere where there is room and no label.
struct ScrubberMark {
    bool isYear = false;
    double y = 0; // top of the label or the dot along the strip
    int year = 0;
};

namespace ScrubberMarks {

inline constexpr double yearSpacing = 18;
// The height of a year label, which the scrubber gives its labels.
inline constexpr double yearHeight = 14;
inline constexpr double dotSpacing = 6;
inline constexpr double dotSize = 4;
// The space kept between a dot and a label.
inline constexpr double dotClearance = 2;
inline constexpr double dotDrop = 6;

// False when everything fits in the strip's height (or there is nothing to show).
[[nodiscard]] bool shown(const QList<TimelineMonth> &months, double contentHeight, double stripHeight);
[[nodiscard]] QList<ScrubberMark> of(const QList<TimelineMonth> &months, double contentHeight, double stripHeight);

} // namespace ScrubberMarks
