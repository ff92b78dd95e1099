/*
 * Reads one text element strictly, so that whatever it accepts can be drawn as outlines without
 * loss and everything else is turned down whole. A single position moves forward through the
 * markup: the start tag's attributes first, then either a row of spans or plain characters, then
 * the closing tag. Entities are resolved only after the raw text has been cut out. A failure at
 * any depth comes back as an empty result, on which the caller in text_outlines.cpp keeps the
 * element as text.
 */
#include "pdf/raster/svg_text_element.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "core/support/utf.hpp"

namespace tavro::pdf {
namespace {

// The text with the entities XML and the page SVG write resolved; nothing for one it does not know.
std::optional<std::string> xml_unescaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t amp = text.find('&', i);
    // Without a further '&' the count is huge and substr cuts it to the rest of the text. For
    // "a&amp;b", amp is 1 and semicolon 5, so the next round starts at 6, on the "b".
    out.append(text.substr(i, amp - i));
    if (amp == std::string_view::npos) break;
    const std::size_t semicolon = text.find(';', amp);
    if (semicolon == std::string_view::npos) return std::nullopt;
    const std::string_view name = text.substr(amp + 1, semicolon - amp - 1);
    if (name == "amp") out += '&';
    else if (name == "lt") out += '<';
    else if (name == "gt") out += '>';
    else if (name == "quot") out += '"';
    else if (name == "apos") out += '\'';
    else if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const std::string_view digits = name.substr(hex ? 2 : 1);
      std::uint32_t code = 0;
      const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
      // The end check refuses trailing characters, as in "&#12a;", and from_chars itself reports
      // an error for missing digits, as in "&#x;", or a value too large for 32 bits.
      if (error != std::errc() || end != digits.data() + digits.size() || code > 0x10FFFF) return std::nullopt;
      append_utf8(out, code);
    } else {
      return std::nullopt;
    }
    i = semicolon + 1;
  }
  return out;
}

// A finite number, as the page SVG writes them.
std::optional<double> number(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also reads "inf" and "nan", hence the finite check; a unit, as in "12px", stops it
  // before the end and is refused.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Reads the attributes of a start tag from svg[at] to its '>', calling take(name, value) for each;
// at is left past the '>'. False when the tag is not well formed or take refuses an attribute.
template <typename Take>
bool read_attributes(std::string_view svg, std::size_t& at, Take take) {
  while (at < svg.size()) {
    while (at < svg.size() && svg[at] == ' ') ++at;
    if (at < svg.size() && svg[at] == '>') {
      ++at;
      return true;
    }
    // The name is everything up to the next =", so stray characters become part of it and take has
    // to refuse names it does not know. Searching from there to the closing quote also lets a
    // value contain '>'.
    const std::size_t equals = svg.find("=\"", at);
    if (equals == std::string_view::npos) return false;
    const std::size_t close = svg.find('"', equals + 2);
    if (close == std::string_view::npos) return false;
    if (!take(svg.substr(at, equals - at), svg.substr(equals + 2, close - equals - 2))) return false;
    at = close + 1;
  }
  return false;
}

bool read_text_attribute(SvgTextElement& text, std::optional<double>& x, std::string_view name,
                         std::string_view value) {
  if (name == "xml:space") {
    text.preserve_space = value == "preserve";
    return true;
  }
  if (name == "fill") {
    text.fill = value;
    return true;
  }
  if (name == "font-weight") {
    text.bold = value == "bold";
    return true;
  }
  if (name == "font-style") {
    text.italic = value == "italic";
    return true;
  }
  if (name == "font-family") {
    auto family = xml_unescaped(value);
    if (family) text.font_family = std::move(*family);
    return family.has_value();
  }
  // The attributes left are all numeric. A name not listed is refused even when its value is a
  // number, since ignoring it could change how the text looks.
  const auto parsed = number(value);
  if (!parsed) return false;
  if (name == "x") x = parsed;
  else if (name == "y") text.y = *parsed;
  else if (name == "font-size") text.font_size = *parsed;
  else return false;
  return true;
}

bool read_span(std::string_view svg, std::size_t& at, SvgTextElement& text) {
  constexpr std::string_view kOpen = "<tspan", kClose = "</tspan>";
  at += kOpen.size();
  SvgTextRun run;
  const bool tag = read_attributes(svg, at, [&](std::string_view name, std::string_view value) {
    // Set before the name is checked, which does no harm: a refusal drops the run. A span without
    // attributes keeps x empty and goes on from the run before.
    run.x = number(value);
    return name == "x" && run.x;
  });
  const std::size_t close = tag ? svg.find(kClose, at) : std::string_view::npos;
  if (close == std::string_view::npos) return false;
  auto characters = xml_unescaped(svg.substr(at, close - at));
  if (!characters || characters->find('<') != std::string::npos) return false;
  run.characters = std::move(*characters);
  text.runs.push_back(std::move(run));
  at = close + kClose.size();
  return true;
}

}  // namespace

std::optional<SvgTextElement> read_text_element(std::string_view svg, std::size_t at, std::size_t& end) {
  constexpr std::string_view kOpen = "<text", kClose = "</text>";
  at += kOpen.size();
  SvgTextElement text;
  std::optional<double> x;
  if (!read_attributes(svg, at, [&](std::string_view name, std::string_view value) {
        return read_text_attribute(text, x, name, value);
      }))
    return std::nullopt;
  if (svg.substr(at).starts_with("<tspan")) {
    text.spans = true;
    // Spans must follow one another directly; characters or spaces between them end the loop and
    // fail the closing tag check below.
    while (svg.substr(at).starts_with("<tspan"))
      if (!read_span(svg, at, text)) return std::nullopt;
  } else {
    const std::size_t close = svg.find('<', at);
    if (close == std::string_view::npos) return std::nullopt;
    auto characters = xml_unescaped(svg.substr(at, close - at));
    if (!characters) return std::nullopt;
    text.runs.push_back({std::move(*characters), x});
    at = close;
  }
  if (!svg.substr(at).starts_with(kClose)) return std::nullopt;
  // Written only on success: the caller sets its own end beforehand and relies on it when the
  // element is refused.
  end = at + kClose.size();
  return text;
}

}  // namespace tavro::pdf
