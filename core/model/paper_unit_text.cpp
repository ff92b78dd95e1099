/*
 * Looks a unit word up in a fixed table of abbreviations, singulars and plurals, leaving the
 * caller to decide what an unknown word means.
 */
#include "core/model/paper_unit_text.hpp"

#include <string>
#include <utility>

#include "core/support/lower_case.hpp"
#include "core/support/white_space.hpp"

namespace tavro {

std::optional<PaperUnit> paper_unit_from_text(std::string_view text) {
  // Names must be lower case: the key is lower-cased before the comparison, so a capital here
  // would never match.
  static constexpr std::pair<std::string_view, PaperUnit> kUnits[] = {
      {"mm", PaperUnit::Millimeter}, {"millimeter", PaperUnit::Millimeter}, {"millimeters", PaperUnit::Millimeter},
      {"cm", PaperUnit::Centimeter}, {"centimeter", PaperUnit::Centimeter}, {"centimeters", PaperUnit::Centimeter},
      {"m", PaperUnit::Meter},       {"meter", PaperUnit::Meter},           {"meters", PaperUnit::Meter},
      {"in", PaperUnit::Inch},       {"inch", PaperUnit::Inch},             {"inches", PaperUnit::Inch},
      {"ft", PaperUnit::Foot},       {"foot", PaperUnit::Foot},             {"feet", PaperUnit::Foot},
      {"pt", PaperUnit::Point},      {"point", PaperUnit::Point},           {"points", PaperUnit::Point},
      {"px", PaperUnit::Pixel},      {"pixel", PaperUnit::Pixel},           {"pixels", PaperUnit::Pixel},
  };
  const std::string key = ascii_lower(trim_white_space(text));
  for (const auto& [name, unit] : kUnits) {
    // Whole words are compared, so "m" cannot catch "mm" and the table's order is free.
    if (key == name) return unit;
  }
  // Empty text ends here too, as does a number with its unit, such as "10 mm".
  return std::nullopt;
}

}  // namespace tavro
