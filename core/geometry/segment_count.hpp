#pragma once

namespace tavro {

// Curve kinds with their own range of segment counts.
enum class CurveKind { Arc, Ellipse, Quadratic, Cubic };

// One segment per 10 page units of the (already scaled) length estimate, clamped to the kind's
// range; a length of 0, infinite or not a number gives the range's minimum.
int segment_count(CurveKind kind, double length);

}  // namespace tavro
