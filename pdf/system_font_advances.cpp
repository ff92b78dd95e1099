/*
 * Measures text with the system's font for a family, keeping what it has matched and read.
 * advances takes the lock and asks font_for, which looks among the kept families first and
 * otherwise matches and reads the font with the lock released, then stores the answer through
 * remember. The list families_ holds the order of use and by_family_ points into it, so the two
 * must change together under the lock. A family with no usable font is kept too, as a null font,
 * and is not matched again while it stays.
 */
#include "pdf/system_font_advances.hpp"

#include "core/support/system_font_file.hpp"
#include "core/support/utf.hpp"
#include "core/svg/font_advances.hpp"

namespace tavro::pdf {

// Filled in by font_for before it is shared, and const from then on. Families that resolve to the
// same file hold the same Font.
struct SystemFontAdvances::Font {
  std::string file;
  std::vector<std::uint8_t> program;
  std::unique_ptr<svg::FontAdvances> advances;
};

SystemFontAdvances& SystemFontAdvances::shared() {
  static SystemFontAdvances instance;
  return instance;
}

SystemFontAdvances::SystemFontAdvances(std::size_t families_kept) : families_kept_(families_kept) {}
SystemFontAdvances::~SystemFontAdvances() = default;

// Null means the family is not kept; a pair with a null font means it is known to have none. The
// pointer leads into the list, so use it before the lock is released.
const SystemFontAdvances::Family* SystemFontAdvances::kept_family(std::string_view family) {
  const auto found = by_family_.find(family);
  if (found == by_family_.end()) return nullptr;
  // splice moves the node without copying it, so the iterators held in by_family_ stay valid.
  families_.splice(families_.begin(), families_, found->second);
  return &*found->second;
}

std::shared_ptr<const SystemFontAdvances::Font> SystemFontAdvances::kept_font_of_file(const std::string& file) const {
  for (const auto& [family, font] : families_)
    if (font && font->file == file) return font;
  return nullptr;
}

// Call with the lock held. The answer returned may differ from the font passed in.
std::shared_ptr<const SystemFontAdvances::Font> SystemFontAdvances::remember(std::string_view family,
                                                                              std::shared_ptr<const Font> font) {
  // Another export may have asked for the family while this one matched it: the first answer stays.
  if (const Family* kept = kept_family(family)) return kept->second;
  families_.emplace_front(std::string(family), std::move(font));
  by_family_.emplace(families_.front().first, families_.begin());
  while (families_.size() > families_kept_) {
    // The map entry goes first, because its key is read from the list node that pop_back destroys.
    by_family_.erase(families_.back().first);
    families_.pop_back();
  }
  return families_.front().second;
}

// guard must be locked on entry and is locked again on return. Other threads may change the
// families while it is released, so what was looked up before must be looked up again.
std::shared_ptr<const SystemFontAdvances::Font> SystemFontAdvances::font_for(std::unique_lock<std::mutex>& guard,
                                                                              std::string_view family) {
  if (const Family* kept = kept_family(family)) return kept->second;
  guard.unlock();
  const auto file = system_font_file(family);
  guard.lock();
  // The first face of a file is the only one read: a collection's other faces keep the standard widths.
  if (!file || file->index != 0) return remember(family, nullptr);
  // Another family may already have brought in this file, which saves reading it.
  if (auto kept = kept_font_of_file(file->path)) return remember(family, std::move(kept));
  guard.unlock();
  auto font = std::make_shared<Font>();
  font->file = file->path;
  font->program = read_font_file(font->file);
  font->advances = svg::FontAdvances::load(font->program);
  guard.lock();
  // Each file is kept once, even when two exports read it at the same time.
  if (auto kept = kept_font_of_file(file->path)) return remember(family, std::move(kept));
  return remember(family, std::move(font));
}

std::vector<std::optional<double>> SystemFontAdvances::advances(std::string_view family, std::string_view text) {
  std::unique_lock guard(lock_);
  const std::shared_ptr<const Font> font = font_for(guard, family);
  // face is null both when no font matched and when load gave nothing; each character then gets an
  // empty advance. The result has one entry per code point, not per byte: "ção" is 5 bytes and
  // gives 3.
  const svg::FontAdvances* face = font ? font->advances.get() : nullptr;
  std::vector<std::optional<double>> out;
  for (const char32_t c : utf8_to_code_points(text)) out.push_back(face ? face->advance(std::nullopt, c) : std::nullopt);
  return out;
}

}  // namespace tavro::pdf
