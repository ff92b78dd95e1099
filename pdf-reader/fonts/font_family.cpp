/*
 * Turns PDF base font names into CSS family lists and plain identifiers. The family mapping first
 * drops the subset tag and lower-cases the name, then tries known families by substring, and only
 * for an unknown name consults the descriptor's flags.
 */
#include "pdf-reader/fonts/font_family.hpp"

#include <utility>

#include "core/support/lower_case.hpp"
#include "core/support/utf.hpp"
#include "core/support/white_space.hpp"

namespace tavro::pdf_reader {
namespace {

bool is_ascii_alnum(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

constexpr std::pair<std::string_view, std::string_view> kKnownFamilies[] = {
    {"arial", "Arial"},   {"helvetica", "Helvetica"}, {"times", "Times New Roman"}, {"courier", "Courier New"},
    {"calibri", "Calibri"}, {"verdana", "Verdana"},   {"tahoma", "Tahoma"},
};

constexpr std::uint32_t kFixedPitchFlag = 1u << 0;
constexpr std::uint32_t kSerifFlag = 1u << 1;

}  // namespace

std::string strip_subset_prefix(std::string_view name) {
  // Seven characters are enough: a bare "ABCDEF+" gives an empty name, which map_font_family turns
  // into sans-serif.
  if (name.size() < 7 || name[6] != '+') return std::string(name);
  for (std::size_t i = 0; i < 6; ++i) {
    if (name[i] < 'A' || name[i] > 'Z') return std::string(name);
  }
  return std::string(name.substr(7));
}

std::string sanitize_font_name(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    // Stepping by code point gives one dash for a character of several bytes, so "Été" becomes
    // "-t-".
    const char32_t c = next_code_point(name, i);
    out.push_back(is_ascii_alnum(c) ? static_cast<char>(c) : '-');
  }
  return out;
}

std::string map_font_family(std::string_view base_font, std::uint32_t descriptor_flags) {
  const std::string name = strip_subset_prefix(base_font);
  const std::string lower = ascii_lower(name);
  const auto has = [&](std::string_view part) { return lower.find(part) != std::string::npos; };
  const bool serif = has("times") || has("georgia") || (has("serif") && !has("sans"));
  const bool mono = has("courier") || has("mono") || has("consol");
  const std::string_view generic = mono ? "monospace" : serif ? "serif" : "sans-serif";
  // The first matching entry wins and the flags play no part: "TimesNewRomanPS-BoldMT" contains
  // "times" and gives "Times New Roman, serif".
  for (const auto& [part, family] : kKnownFamilies) {
    if (has(part)) return std::string(family) + ", " + std::string(generic);
  }
  if (name.empty() || has("segoe")) {
    return std::string(has("segoe") ? "Segoe UI" : "sans-serif") + ", " + std::string(generic);
  }
  // A name that tells nothing of its family leaves it to the descriptor's flags.
  const std::string_view by_name_or_flags = serif                                       ? "serif"
                                            : mono || (descriptor_flags & kFixedPitchFlag) ? "monospace"
                                            : (descriptor_flags & kSerifFlag)              ? "serif"
                                                                                           : "sans-serif";
  // The style suffix after the first hyphen or comma is cut, so "Garamond-Bold" with only the
  // serif flag set gives "'Garamond', serif". With neither separator the whole name is kept.
  const std::string piece(trim_white_space(std::string_view(name).substr(0, name.find_first_of("-,"))));
  return "'" + piece + "', " + std::string(by_name_or_flags);
}

}  // namespace tavro::pdf_reader
