#include "core/model/primitive_walk.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

#include "core/model/matrix_math.hpp"

namespace tavro {
namespace {

class NameCollector : public Device {
 public:
  void text(const Text& text, const Matrix&, const Matrix&) override {
    if (!text.font_uri.empty()) fonts.push_back(text.font_uri);
  }
  void image(const Image& image, const Matrix&) override {
    if (!image.name.empty()) images.push_back(image.name);
  }
  std::vector<std::string> images, fonts;
};

// A box on the page: the clips' bounds and the room a text may take.
struct PageBox {
  double min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
  void add(const Point& p) {
    min_x = std::min(min_x, p.x), min_y = std::min(min_y, p.y);
    max_x = std::max(max_x, p.x), max_y = std::max(max_y, p.y);
  }
  bool meets(const PageBox& other) const {
    return min_x <= other.max_x && other.min_x <= max_x && min_y <= other.max_y && other.min_y <= max_y;
  }
  PageBox cut_by(const PageBox& other) const {
    return {std::max(min_x, other.min_x), std::max(min_y, other.min_y), std::min(max_x, other.max_x),
            std::min(max_y, other.max_y)};
  }
};

// Bounds of a clip outline on the page: its points, control points and arc radii, so never too small.
PageBox clip_box(const std::vector<PathCommand>& clip, const Matrix& m) {
  PageBox box;
  const auto add = [&](double x, double y) { box.add(apply(m, x, y)); };
  for (const PathCommand& command : clip) {
    std::visit(
        [&](const auto& c) {
          using C = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<C, QuadTo>) add(c.x1, c.y1);
          if constexpr (std::is_same_v<C, CubicTo>) add(c.x1, c.y1), add(c.x2, c.y2);
          if constexpr (std::is_same_v<C, ArcTo>) {
            const double r = std::max(std::abs(c.rx), std::abs(c.ry));
            add(c.x - r, c.y - r), add(c.x + r, c.y + r), add(c.x - r, c.y + r), add(c.x + r, c.y - r);
          }
          if constexpr (!std::is_same_v<C, ClosePath>) add(c.x, c.y);
        },
        command);
  }
  return box;
}

// Room a text may take on the page, generous on every side: two font-sizes above and below its
// baseline, and its advances (or a full em per character where it has none) along it either way,
// since right-to-left text runs back from its origin.
PageBox text_room(const Text& text, const Matrix& text_matrix, const Matrix& m) {
  double length = 0;
  for (const auto& advance : text.advances) length += std::abs(advance.value_or(100)) / 100;
  const double size = std::abs(text.font_size);
  length = std::max(length, static_cast<double>(text.text.size())) * size;
  const Matrix to_page = compose(m, text_matrix);
  PageBox room;
  for (const double along : {text.x - length - size, text.x + length + size}) {
    for (const double across : {text.y - 2 * size, text.y + 2 * size}) room.add(apply(to_page, along, across));
  }
  return room;
}

// The texts in painting order, but those that a clip cuts away whole: outside the bounds of the clips
// around them (a clip of no outline has none, and lets nothing through).
class TextCollector : public Device {
 public:
  void text(const Text& text, const Matrix& text_matrix, const Matrix& m) override {
    if (text.text.empty()) return;
    if (!clips_.empty() && !clips_.back().meets(text_room(text, text_matrix, m))) return;
    if (!out.empty()) out += ' ';
    out += text.text;
  }
  void begin_group(const GroupEntry& group, const Matrix& m) override {
    if (!group.clip) return;
    const PageBox box = clip_box(*group.clip, m);
    clips_.push_back(clips_.empty() ? box : clips_.back().cut_by(box));
  }
  void end_group(const GroupEntry& group) override {
    if (group.clip) clips_.pop_back();
  }
  std::string out;

 private:
  std::vector<PageBox> clips_;  // each the bounds of its clip cut by those around it
};

NameCollector names_of(const Page& page) {
  NameCollector collector;
  walk_visible(page, WalkOptions{.hidden_too = true}, collector);
  return collector;
}

}  // namespace

std::vector<std::string> image_names(const Page& page) { return names_of(page).images; }
std::vector<std::string> font_uris(const Page& page) { return names_of(page).fonts; }

std::string page_text(const Page& page, const WalkOptions& options) {
  TextCollector collector;
  walk_visible(page, options, collector);
  return std::move(collector.out);
}

}  // namespace tavro
