#include "core/geometry/segment_count.hpp"

#include <algorithm>
#include <cmath>

namespace tavro {
namespace {

// Page units of curve length per output segment.
constexpr double kUnitsPerSegment = 10;

struct SegmentRange {
  int minimum, maximum;
};

// The bounds keep an arc or ellipse at 49 points and a Bezier segment at 16 at most.
SegmentRange range_of(CurveKind kind) {
  switch (kind) {
    case CurveKind::Arc: return {2, 48};
    case CurveKind::Ellipse: return {4, 48};
    case CurveKind::Quadratic:
    case CurveKind::Cubic: return {2, 16};
  }
  return {2, 16};
}

}  // namespace

int segment_count(CurveKind kind, double length) {
  const SegmentRange range = range_of(kind);
  if (!std::isfinite(length) || length == 0) return range.minimum;
  const double n = std::ceil(length / kUnitsPerSegment);
  return static_cast<int>(std::clamp(n, double(range.minimum), double(range.maximum)));
}

}  // namespace tavro
