#include "core/model/content_budget.hpp"

#include <type_traits>

namespace tavro {
namespace {

std::size_t stroke_bytes(const StrokeStyle& stroke) { return stroke.dash.capacity() * sizeof(double); }

std::size_t paint_bytes(const Paint& paint) {
  return std::visit(
      [](const auto& p) -> std::size_t {
        using T = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<T, LinearGradient> || std::is_same_v<T, RadialGradient>) {
          return p.stops.capacity() * sizeof(GradientStop);
        } else {
          return 0;
        }
      },
      paint);
}

std::size_t commands_bytes(const std::vector<PathCommand>& commands) {
  return commands.capacity() * sizeof(PathCommand);
}

std::size_t owned_bytes(const Line& line) {
  return stroke_bytes(line.stroke) + (line.layer ? line.layer->capacity() : 0);
}
std::size_t owned_bytes(const Polyline& p) { return p.points.capacity() * sizeof(Point) + stroke_bytes(p.stroke); }
std::size_t owned_bytes(const Polygon& p) {
  return p.points.capacity() * sizeof(Point) + stroke_bytes(p.stroke) + paint_bytes(p.fill);
}
std::size_t owned_bytes(const Arc& arc) { return stroke_bytes(arc.stroke); }
std::size_t owned_bytes(const Ellipse& e) { return stroke_bytes(e.stroke) + paint_bytes(e.fill); }
std::size_t owned_bytes(const Path& path) {
  std::size_t bytes = commands_bytes(path.commands) + stroke_bytes(path.stroke) + paint_bytes(path.fill);
  if (path.layer) bytes += path.layer->capacity();
  if (path.fill_gradient) bytes += paint_bytes(*path.fill_gradient);
  return bytes;
}
std::size_t owned_bytes(const Text& text) {
  std::size_t bytes = text.text.capacity() + text.font_family.capacity() + text.font_uri.capacity() +
                      text.advances.capacity() * sizeof(std::optional<double>);
  if (text.layer) bytes += text.layer->capacity();
  return bytes;
}
std::size_t owned_bytes(const Image& image) {
  return image.name.capacity() + (image.layer ? image.layer->capacity() : 0);
}
std::size_t owned_bytes(const ClipGroup& group) {
  std::size_t bytes = primitives_bytes(group.children);
  if (group.clip) bytes += commands_bytes(*group.clip);
  return bytes;
}
std::size_t owned_bytes(const Group& group) { return primitives_bytes(group.children); }

}  // namespace

void ContentBudget::start_sheet() {
  sheet_used_ = 0;
  sheet_full_ = false;
}

bool ContentBudget::charge(std::uint64_t bytes) {
  if (sheet_full()) return false;
  if (bytes > document_limit_ - used_) exhausted_ = true;
  if (bytes > sheet_limit_ - sheet_used_) sheet_full_ = true;
  if (sheet_full()) {
    truncated_ = true;
    return false;
  }
  used_ += bytes;
  sheet_used_ += bytes;
  return true;
}

bool ContentBudget::charge(const Primitive& primitive) { return charge(primitive_bytes(primitive)); }

std::size_t primitive_bytes(const Primitive& primitive) {
  return sizeof(Primitive) + std::visit([](const auto& p) { return owned_bytes(p); }, primitive.base());
}

std::size_t primitives_bytes(const std::vector<Primitive>& primitives) {
  std::size_t bytes = (primitives.capacity() - primitives.size()) * sizeof(Primitive);
  for (const Primitive& primitive : primitives) bytes += primitive_bytes(primitive);
  return bytes;
}

}  // namespace tavro
