/*
 * Turns a family name, or a comma-separated list of them, into traits and CSS. Traits come from
 * words searched in the lower-cased text; the CSS keeps the list as written except for names that
 * need quotes, and ends in a generic family chosen from the traits. font_family_style joins both
 * steps and keeps the latest result of each thread, so asking for one family many times in a row
 * does the work once. "3of9" becomes "'3of9', sans-serif", and "Arial, serif" stays as it is.
 */
#include "core/support/generic_font_family.hpp"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>

#include "core/support/lower_case.hpp"
#include "core/support/white_space.hpp"
#include "core/support/xml_escape.hpp"

namespace tavro {
namespace {

bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view word) { return text.find(word) != std::string_view::npos; });
}

// The name with every "sans-serif" and "sans serif" taken out, so that what is left says serif only of
// a serif family.
std::string without_sans_serif(std::string name) {
  // The search resumes where the text was cut, since what followed has closed up to that place.
  for (const std::string_view sans : {"sans-serif", "sans serif", "sansserif"})
    for (auto at = name.find(sans); at != std::string::npos; at = name.find(sans, at)) name.erase(at, sans.size());
  return name;
}

// Expects lower-cased text and looks at the whole list. Monospace is tried first, so "courier,
// serif" is Monospace; a name with none of the words falls to SansSerif.
GenericFontFamily generic_of(const std::string& name) {
  if (contains_any(name, {"courier", "mono"})) return GenericFontFamily::Monospace;
  if (contains_any(without_sans_serif(name), {"times", "serif", "roman"})) return GenericFontFamily::Serif;
  return GenericFontFamily::SansSerif;
}

std::string_view keyword_of(GenericFontFamily generic) {
  switch (generic) {
    case GenericFontFamily::Serif:
      return "serif";
    case GenericFontFamily::Monospace:
      return "monospace";
    case GenericFontFamily::SansSerif:
      break;
  }
  return "sans-serif";
}

bool is_generic(std::string_view name) {
  const std::string lower = unicode_lower(name);
  return lower == "sans-serif" || lower == "serif" || lower == "monospace";
}

bool is_quote(char c) { return c == '\'' || c == '"'; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A character that may begin a CSS identifier after an optional "-": a letter, "_" or any non-ASCII one.
bool starts_identifier(char c) { return is_ascii_letter(c) || c == '_' || static_cast<unsigned char>(c) >= 0x80; }

bool is_identifier(std::string_view word) {
  if (word.starts_with('-')) word.remove_prefix(1);
  // After one optional '-' may come another '-' but no digit: "-x" and "--x" pass, "-" and "-3" do
  // not.
  if (word.empty() || !(starts_identifier(word[0]) || word[0] == '-')) return false;
  return std::all_of(word.begin(), word.end(),
                     [](char c) { return starts_identifier(c) || c == '-' || (c >= '0' && c <= '9'); });
}

// Whether the CSS grammar takes the name unquoted: words that are each an identifier.
bool takes_unquoted(std::string_view name) {
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t end = std::min(name.find_first_of(" \t\n\r\f", at), name.size());
    // "Times New Roman" passes word by word; "Code 39" fails at "39", and the whole name is then
    // quoted.
    if (end > at && !is_identifier(name.substr(at, end - at))) return false;
    at = end + 1;
  }
  return true;
}

void append_quoted(std::string& out, std::string_view name) {
  out += '\'';
  for (const char c : name) {
    // Unescaped, a quote would end the CSS string early and a backslash would change the meaning
    // of what follows.
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  out += '\'';
}

// The list with each name the grammar refuses unquoted in quotes, all else as it was written.
std::string quoted_where_needed(std::string_view list) {
  std::string out;
  out.reserve(list.size() + 2);
  std::size_t at = 0;
  while (at < list.size()) {
    // Leading white space is copied apart, so that an added quote stands right before the name.
    const std::size_t lead = std::min(list.find_first_not_of(" \t\n\r\f", at), list.size());
    out.append(list.substr(at, lead - at));
    std::size_t end = lead;
    if (end < list.size() && is_quote(list[end])) {
      // A quoted name is passed over whole, so a comma inside it does not split the list; without
      // a closing quote it takes all the rest.
      const std::size_t close = list.find(list[end], end + 1);
      end = close == std::string_view::npos ? list.size() : close + 1;
    }
    end = std::min(list.find(',', end), list.size());
    const std::string_view piece = list.substr(lead, end - lead);
    const std::string_view name = trim_white_space(piece);
    if (name.empty() || is_quote(name.front()) || takes_unquoted(name)) {
      out.append(piece);
    } else {
      append_quoted(out, name);
      // The piece begins at the name, so what remains is the white space after it.
      out.append(piece.substr(name.size()));
    }
    if (end < list.size()) out += ',';
    // Steps over the comma; after the last name this lies past the list's end and stops the loop.
    at = end + 1;
  }
  return out;
}

// The generic family to put after the list, or nothing when the list ends in one already.
std::string_view generic_fallback(std::string_view family, const FontFamilyTraits& traits) {
  // Only the last name counts: a generic one earlier in the list still leaves a fallback to add.
  const auto comma = family.rfind(',');
  const std::string_view final_name = trim_white_space(comma == std::string_view::npos ? family : family.substr(comma + 1));
  return is_generic(final_name) ? std::string_view() : keyword_of(traits.generic);
}

std::string css_font_family(std::string_view family, const FontFamilyTraits& traits) {
  const std::string_view fallback = generic_fallback(family, traits);
  // Without this a blank family would give CSS that starts with a comma.
  if (trim_white_space(family).empty()) return std::string(fallback);
  std::string css = quoted_where_needed(family);
  if (!fallback.empty()) css.append(", ").append(fallback);
  return css;
}

}  // namespace

FontFamilyTraits font_family_traits(std::string_view family) {
  const std::string name = unicode_lower(family);
  // The two flags do not depend on the generic family: "Arial Black" is SansSerif with the first
  // flag set.
  return {generic_of(name), contains_any(name, {"bold", "heavy", "black"}), contains_any(name, {"italic", "oblique"})};
}

std::string css_font_family(std::string_view family) { return css_font_family(family, font_family_traits(family)); }

// The reference holds until the same thread asks for a different family, which replaces the one
// entry kept; a caller that needs two families at once must copy the first.
const FontFamilyStyle& font_family_style(std::string_view family) {
  thread_local std::optional<std::pair<std::string, FontFamilyStyle>> last;
  if (!last || last->first != family) {
    const FontFamilyTraits traits = font_family_traits(family);
    std::string css = css_font_family(family, traits);
    std::string css_xml;
    // Has to come before css is moved from below.
    append_xml_text(css_xml, css);
    // The new strings are complete before emplace destroys the old entry, so family may even point
    // into it.
    last.emplace(std::string(family), FontFamilyStyle{std::move(css), std::move(css_xml), traits});
  }
  return last->second;
}

}  // namespace tavro
