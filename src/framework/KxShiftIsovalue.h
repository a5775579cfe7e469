// Moves an isovalue off data values that equal it exactly, before a contour is extracted.
#pragma once

#include <cstddef>
#include <functional>

#include "gridlux/KiDataSet.h"

// Returns the isovalue to use for values[begin] ... values[end - 1]: unchanged when the range is
// empty or when none or all of its values equal the isovalue; otherwise shifted by a small part of
// the distance to the nearest different value, upwards, or downwards when the isovalue is the set's
// maximum. When no usable different value exists (all others infinite or not a number), the
// isovalue moves by one representable step in the shift direction.
double shiftIsovalue(double isovalue, const KiScalardSetI& values, std::size_t begin,
                     std::size_t end);

// The same for values held in an array, values[0, count), of a set whose maximum is maximum.
// With parallel the scans run on the module's task arena; the result is the serial one (counts
// and minima do not depend on the order).
double shiftIsovalue(double isovalue, const double* values, std::size_t count, double maximum,
                     bool parallel);

// The first round of the nudge, for a caller that already knows that some but not all values
// equal the isovalue, nearest (the smallest |value - isovalue| below DBL_MAX over the values that
// differ from it; DBL_MAX: none) and the direction (downwards when the isovalue is the set's
// maximum): the shifted isovalue as shiftIsovalue gives it, or NaN when rounding swallows this
// round's steps and only shiftIsovalue's further scans can tell.
double shiftIsovalueFirstRound(double isovalue, double nearest, bool downwards);

// The nudge from its first round on, for a caller that knows nearest and the direction as for
// shiftIsovalueFirstRound: when rounding swallows a round's steps, the next round starts from
// base + nearest with nearestBeyond(base, below), the smallest |value - base| above below over the
// values (DBL_MAX: none), as shiftIsovalue scans it. The result is shiftIsovalue's.
double shiftIsovalueRounds(double isovalue, double nearest, bool downwards,
                           const std::function<double(double base, double below)>& nearestBeyond);
