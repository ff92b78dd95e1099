#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::pdf {

// The advances the page SVG's renderers give a text that states none: those of the system's face for
// its family (system_font_file), as librsvg (through pango) and Chromium pick it. Each font file is read once, however many families it stands for, and
// the families last used are kept (least recently used dropped, read again when next asked for).
// Thread-safe: one lock guards the families and the fonts' faces; fonts are matched and read without
// it, so a font that loads holds up no other export.
class SystemFontAdvances {
 public:
  // The one every export of the process shares, so that no export reads the fonts again.
  static SystemFontAdvances& shared();

  explicit SystemFontAdvances(std::size_t families_kept = 64);
  ~SystemFontAdvances();
  SystemFontAdvances(const SystemFontAdvances&) = delete;
  SystemFontAdvances& operator=(const SystemFontAdvances&) = delete;

  // The advance of each character of the text in hundredths of the font size; nothing for a character
  // the font lacks, and for every one when no font matches.
  std::vector<std::optional<double>> advances(std::string_view family, std::string_view text);

 private:
  struct Font;
  using Family = std::pair<std::string, std::shared_ptr<const Font>>;  // no font where none matched
  // The font of the family, matched and read with guard released when it is not kept.
  std::shared_ptr<const Font> font_for(std::unique_lock<std::mutex>& guard, std::string_view family);
  // The family when it is kept, made the most recently used.
  const Family* kept_family(std::string_view family);
  std::shared_ptr<const Font> kept_font_of_file(const std::string& file) const;
  std::shared_ptr<const Font> remember(std::string_view family, std::shared_ptr<const Font> font);

  std::mutex lock_;
  std::size_t families_kept_;
  std::list<Family> families_;  // most recently used first
  std::map<std::string, std::list<Family>::iterator, std::less<>> by_family_;
};

}  // namespace tavro::pdf
