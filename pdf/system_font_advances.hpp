#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::svg {
class FontAdvances;
}

namespace tavro::pdf {

// The advances the page SVG's renderers give a text that states none: those of the system's font that
// fontconfig matches to the text's family list at regular weight and upright style, as librsvg (through
// pango) and Chromium pick it. Each font file is read once, however many families it stands for.
class SystemFontAdvances {
 public:
  SystemFontAdvances();
  ~SystemFontAdvances();
  SystemFontAdvances(const SystemFontAdvances&) = delete;
  SystemFontAdvances& operator=(const SystemFontAdvances&) = delete;

  // The advance of each character of the text in hundredths of the font size; nothing for a character
  // the font lacks, and for every one when no font matches.
  std::vector<std::optional<double>> advances(std::string_view family, std::string_view text);

 private:
  struct Font;
  const svg::FontAdvances* font_for(std::string_view family);
  std::map<std::string, const svg::FontAdvances*, std::less<>> by_family_;  // nothing where none matched
  std::map<std::string, std::unique_ptr<Font>> by_file_;
};

}  // namespace tavro::pdf
