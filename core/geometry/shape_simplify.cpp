#include "core/geometry/shape_simplify.hpp"

#include <algorithm>
#include <bit>

#include "core/geometry/geom_box.hpp"

namespace tavro {
namespace {

// Shorter sub-polylines are left as they are.
constexpr std::size_t kMinThinnedPoints = 4;
// End points closer than this (squared) make the distance to the first of them the measure.
constexpr double kDegenerateChordSquared = 2.220446049250313e-16;

double squared_distance_to_chord(const Point& p, const Point& a, const Point& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double chord = dx * dx + dy * dy;
  const double px = p.x - a.x, py = p.y - a.y;
  if (chord <= kDegenerateChordSquared) return px * px + py * py;
  const double cross = dx * py - dy * px;
  return cross * cross / chord;
}

// Splits deeper than four times the balanced depth plus this also split at the middle, so a shape
// whose farthest point is always next to an end (a zigzag) costs n log n, not n squared. Drawn lines,
// and even random walks, split about twice as deep as a balanced split.
constexpr unsigned kDepthFactor = 4;
constexpr unsigned kSlackDepth = 16;

struct Span {
  std::size_t first, last;
  unsigned depth;
};

void thin_polyline(std::vector<Point>& points, double tolerance_squared, std::vector<Span>& stack,
                   std::vector<bool>& keep) {
  const std::size_t count = points.size();
  const unsigned depth_limit = kDepthFactor * static_cast<unsigned>(std::bit_width(count)) + kSlackDepth;
  keep.assign(count, false);
  keep.front() = keep.back() = true;
  stack.clear();
  stack.push_back({0, count - 1, 0});
  while (!stack.empty()) {
    const auto [i, j, depth] = stack.back();
    stack.pop_back();
    if (j <= i + 1) continue;
    double largest = -1;
    std::size_t k = i;
    for (std::size_t m = i + 1; m < j; ++m) {
      const double d = squared_distance_to_chord(points[m], points[i], points[j]);
      if (d > largest) {
        largest = d;
        k = m;
      }
    }
    if (largest <= tolerance_squared) continue;
    keep[k] = true;
    const std::size_t middle = i + (j - i) / 2;
    if (depth < depth_limit || middle == k) {
      stack.push_back({i, k, depth + 1});
      stack.push_back({k, j, depth + 1});
      continue;
    }
    keep[middle] = true;
    const std::size_t low = std::min(k, middle), high = std::max(k, middle);
    stack.push_back({i, low, depth + 1});
    stack.push_back({low, high, depth + 1});
    stack.push_back({high, j, depth + 1});
  }
  std::size_t out = 0;
  for (std::size_t m = 0; m < count; ++m) {
    if (keep[m]) points[out++] = points[m];
  }
  points.resize(out);
}

}  // namespace

void simplify_shape(GeomShape& shape, double tolerance_squared) {
  std::vector<Span> stack;
  std::vector<bool> keep;
  bool thinned = false;
  for (auto& polyline : shape.sp) {
    if (polyline.size() < kMinThinnedPoints) continue;
    thin_polyline(polyline, tolerance_squared, stack, keep);
    thinned = true;
  }
  if (thinned) shape.bbox = polylines_box(shape.sp);
}

}  // namespace tavro
