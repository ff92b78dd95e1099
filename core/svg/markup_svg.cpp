/*
 * Draws page markups as plain SVG elements, each led by an XML comment and ended by a text label
 * in the markup's colour. The variant's type picks the write overload, and the user's text is
 * escaped on both ways out, as label and as comment.
 */
#include "core/svg/markup_svg.hpp"

#include "core/model/color_css.hpp"
#include "core/support/xml_escape.hpp"
#include "core/svg/svg_attributes.hpp"

namespace tavro::svg {
namespace {

void label(std::string& out, double x, double y, const std::string& color, const std::string& text) {
  out += "<text";
  number_attribute(out, "x", x);
  number_attribute(out, "y", y);
  out += " font-size=\"10\"";
  text_attribute(out, "fill", color);
  out += '>';
  append_xml_text(out, text);
  out += "</text>";
}

void write(std::string& out, const MeasurementMarkup& m) {
  const std::string color = color_to_css(m.color);
  out += "<!-- Medição: ";
  append_comment_text(out, m.text);
  out += " -->\n<line";
  number_attribute(out, "x1", m.x1);
  number_attribute(out, "y1", m.y1);
  number_attribute(out, "x2", m.x2);
  number_attribute(out, "y2", m.y2);
  text_attribute(out, "stroke", color);
  out += " stroke-width=\"1\" />\n";
  // A line from (10, 20) to (30, 60) has its label at (20, 40).
  label(out, (m.x1 + m.x2) / 2, (m.y1 + m.y2) / 2, color, m.text);
}

void write(std::string& out, const CommentMarkup& m) {
  const std::string color = color_to_css(m.color);
  out += "<!-- Comentário -->\n<circle";
  number_attribute(out, "cx", m.x);
  number_attribute(out, "cy", m.y);
  out += " r=\"3\"";
  text_attribute(out, "fill", color);
  out += " />\n";
  label(out, m.x + 5, m.y, color, m.text);
}

}  // namespace

// XML forbids two hyphens in a row inside a comment: "a---b" becomes "a-_-b". A single last hyphen
// stays, so the caller must write something else, such as a space, before the closing mark.
void append_comment_text(std::string& out, std::string_view text) {
  std::string escaped;
  append_xml_text(escaped, text);
  bool after_hyphen = false;
  for (char c : escaped) {
    if (c == '-' && after_hyphen) {
      out += '_';
      after_hyphen = false;
      continue;
    }
    after_hyphen = c == '-';
    out += c;
  }
}

void markup_to_svg(std::string& out, const PageMarkup& markup) {
  std::visit([&](const auto& m) { write(out, m); }, markup);
}

}  // namespace tavro::svg
