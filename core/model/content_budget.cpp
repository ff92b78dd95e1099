/*
 * Estimates the memory that primitives hold and charges it against a limit per document and one
 * per sheet. A primitive's cost is its own size plus what its owned_bytes overload counts outside
 * it. Groups recurse through primitives_bytes back into primitive_bytes, so one charge for a group
 * covers its whole subtree. A refused charge closes the sheet until start_sheet, or every later
 * sheet too once the document limit is hit.
 */
#include "core/model/content_budget.hpp"

namespace tavro {
namespace {

// Capacity, not size, is counted here and below, since spare room is allocated memory too.
std::size_t stroke_bytes(const StrokeStyle& stroke) { return stroke.dash.capacity() * sizeof(double); }

std::size_t gradient_bytes(const NoPaint&) { return 0; }
std::size_t gradient_bytes(const SolidPaint&) { return 0; }
template <typename Gradient>
std::size_t gradient_bytes(const Boxed<Gradient>& gradient) {
  // The gradient is boxed, so its own size counts besides its stops; a solid colour lies inside
  // the paint and adds nothing.
  return sizeof(Gradient) + gradient->stops.capacity() * sizeof(GradientStop);
}

std::size_t paint_bytes(const Paint& paint) {
  return std::visit([](const auto& p) { return gradient_bytes(p); }, paint);
}

std::size_t layer_bytes(const LayerKey& layer) {
  return layer ? sizeof(std::string) + layer->capacity() : 0;
}

std::size_t commands_bytes(const std::vector<PathCommand>& commands) {
  return commands.capacity() * sizeof(PathCommand);
}

std::size_t owned_bytes(const Line& line) {
  return stroke_bytes(line.stroke) + layer_bytes(line.layer);
}
std::size_t owned_bytes(const Polyline& p) { return p.points.capacity() * sizeof(Point) + stroke_bytes(p.stroke); }
std::size_t owned_bytes(const Polygon& p) {
  return p.points.capacity() * sizeof(Point) + stroke_bytes(p.stroke) + paint_bytes(p.fill);
}
std::size_t owned_bytes(const Arc& arc) { return stroke_bytes(arc.stroke); }
std::size_t owned_bytes(const Ellipse& e) { return stroke_bytes(e.stroke) + paint_bytes(e.fill); }
std::size_t owned_bytes(const Path& path) {
  std::size_t bytes = commands_bytes(path.commands) + stroke_bytes(path.stroke) + paint_bytes(path.fill);
  if (path.fill_gradient) bytes += sizeof(Paint) + paint_bytes(*path.fill_gradient);
  return bytes + layer_bytes(path.layer);
}
// Text is held boxed.
std::size_t owned_bytes(const Text& text) {
  return sizeof(Text) + text.text.capacity() + text.font_family.capacity() + text.font_uri.capacity() +
         text.advances.capacity() * sizeof(std::optional<double>) +
         text.glyphs.capacity() * sizeof(std::optional<std::uint16_t>) + layer_bytes(text.layer);
}
std::size_t owned_bytes(const Image& image) {
  return image.name.capacity() + layer_bytes(image.layer);
}
std::size_t owned_bytes(const ClipGroup& group) {
  std::size_t bytes = primitives_bytes(group.children);
  if (group.clip) bytes += commands_bytes(*group.clip);
  return bytes;
}
std::size_t owned_bytes(const Group& group) { return primitives_bytes(group.children) + layer_bytes(group.layer); }

}  // namespace

void ContentBudget::start_sheet() {
  // used_, exhausted_ and truncated_ carry over, so after exhaustion a new sheet is full from its
  // start.
  sheet_used_ = 0;
  sheet_full_ = false;
}

bool ContentBudget::charge(std::uint64_t bytes) {
  if (sheet_full()) return false;
  // Comparing with what is left avoids overflow in used_ + bytes, and the subtraction cannot wrap
  // because used_ never passes the limit. With limit 100 and 90 used, a charge of 10 fits and 11
  // sets exhausted_.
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
  return sizeof(Primitive) + visit_unboxed([](const auto& p) { return owned_bytes(p); }, primitive);
}

std::size_t primitives_bytes(const std::vector<Primitive>& primitives) {
  // Only the unused slots: primitive_bytes counts the slot of each element. Capacity 8 with 5
  // elements gives 3 slots here and 5 in the loop.
  std::size_t bytes = (primitives.capacity() - primitives.size()) * sizeof(Primitive);
  for (const Primitive& primitive : primitives) bytes += primitive_bytes(primitive);
  return bytes;
}

}  // namespace tavro
