/*
 * Builds a page's drawing operators as text appended to content_, and notes each font, opacity
 * state and image it names in a list of those used. A layer without shared resources cannot number
 * an opacity state, so it leaves a mark at the current byte position instead, as it does for items
 * to be drawn later. Joining such a part copies its text up to each mark, settles the mark there
 * and goes on, which keeps the drawing order.
 */
#include "pdf/builder/page_layer.hpp"

#include <algorithm>
#include <iterator>

#include "pdf/builder/pdf_number.hpp"
#include "pdf/builder/pdf_value.hpp"

namespace tavro::pdf {
namespace {

template <typename T>
void remember(std::vector<T>& used, T item) {
  // A linear search that keeps the order of first use and lists an item once.
  if (std::find(used.begin(), used.end(), item) == used.end()) used.push_back(item);
}

}  // namespace

void PageLayer::op(std::string_view op) {
  content_ += op;
  content_ += '\n';
}

void PageLayer::op(std::initializer_list<double> operands, std::string_view op) {
  // The line is made in a buffer and goes into the content at once.
  char buffer[256];
  char* at = buffer;
  const auto make_room = [&](std::size_t bytes) {
    // What is gathered so far moves to the content when the next piece might not fit, so any
    // number of operands can be written.
    if (at + bytes > std::end(buffer)) {
      content_.append(buffer, at);
      at = buffer;
    }
  };
  for (double operand : operands) {
    make_room(kMaxPdfNumberChars + 1);
    at = write_pdf_number(at, operand);
    *at++ = ' ';
  }
  make_room(op.size() + 1);
  // An operator longer than the buffer goes straight to the content; make_room has just emptied
  // the buffer, so the operands still come before it.
  if (op.size() + 1 > sizeof buffer) {
    content_ += op;
  } else {
    at = std::copy(op.begin(), op.end(), at);
  }
  *at++ = '\n';
  content_.append(buffer, at);
}

void PageLayer::set_font(FontId font, double size) {
  remember(fonts_used_, font);
  content_ += '/';
  content_ += font_resource_name(font);
  content_ += ' ';
  append_pdf_number(content_, size);
  content_ += " Tf\n";
}

void PageLayer::set_alphas(float fill_alpha, float stroke_alpha) {
  if (!resources_) {
    marks_.push_back({.at = content_.size(), .fill_alpha = fill_alpha, .stroke_alpha = stroke_alpha, .alphas = true});
    return;
  }
  const std::uint32_t state = resources_->alpha_state(fill_alpha, stroke_alpha);
  remember(alpha_states_used_, state);
  content_ += '/';
  content_ += alpha_state_resource_name(state);
  content_ += " gs\n";
}

void PageLayer::mark(std::size_t item) { marks_.push_back({.at = content_.size(), .item = item}); }

// Marks lie in ascending order because content only grows, so each substring starts where the last
// one ended. For an item to land in its place, draw must append to this layer. If this layer has
// no resources either, the opacities become marks again, at their new position.
void PageLayer::join(PageLayer&& part, const std::function<void(std::size_t item)>& draw) {
  const std::string_view content = part.content_;
  std::size_t at = 0;
  for (const Mark& mark : part.marks_) {
    content_.append(content.substr(at, mark.at - at));
    at = mark.at;
    if (mark.alphas) set_alphas(mark.fill_alpha, mark.stroke_alpha);
    else draw(mark.item);
  }
  content_.append(content.substr(at));
  // Emptied last, since content is a view of the part's own text.
  part = PageLayer();
}

void PageLayer::show_text(std::string_view bytes) {
  append_hex_string(content_, bytes);
  content_ += " Tj\n";
}

void PageLayer::show_text(std::span<const TextPiece> pieces) {
  content_ += '[';
  for (const TextPiece& piece : pieces) {
    if (!piece.bytes.empty()) append_hex_string(content_, piece.bytes);
    // TJ subtracts its numbers from the position, so a positive value moves back; a piece may also
    // be a move without text.
    if (piece.move_back != 0) {
      content_ += ' ';
      append_pdf_number(content_, piece.move_back);
      content_ += ' ';
    }
  }
  content_ += "] TJ\n";
}

void PageLayer::draw_image(std::uint32_t image, const std::array<double, 6>& placement) {
  remember(images_used_, image);
  // The matrix multiplies the current one, so q and Q confine it to this image.
  op("q");
  const auto& [a, b, c, d, e, f] = placement;
  op({a, b, c, d, e, f}, "cm");
  content_ += '/';
  content_ += image_resource_name(image);
  content_ += " Do\n";
  op("Q");
}

}  // namespace tavro::pdf
