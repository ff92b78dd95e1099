#include "pdf/system_font_advances.hpp"

#include <fstream>
#include <iterator>

#include "core/support/system_font_file.hpp"
#include "core/support/utf.hpp"
#include "core/svg/font_advances.hpp"

namespace tavro::pdf {
namespace {

std::vector<std::uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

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

std::shared_ptr<const SystemFontAdvances::Font> SystemFontAdvances::font_of_file(const std::string& file) const {
  for (const auto& [family, font] : families_)
    if (font && font->file == file) return font;
  auto font = std::make_shared<Font>();
  font->file = file;
  font->program = file_bytes(file);
  font->advances = svg::FontAdvances::load(font->program);
  return font;
}

std::shared_ptr<const SystemFontAdvances::Font> SystemFontAdvances::font_for(std::string_view family) {
  if (const auto found = by_family_.find(family); found != by_family_.end()) {
    families_.splice(families_.begin(), families_, found->second);
    return found->second->second;
  }
  std::shared_ptr<const Font> font;
  // The first face of a file is the only one read: a collection's other faces keep the standard widths.
  if (const auto file = system_font_file(family); file && file->index == 0) font = font_of_file(file->path);
  families_.emplace_front(std::string(family), font);
  by_family_.emplace(families_.front().first, families_.begin());
  while (families_.size() > families_kept_) {
    by_family_.erase(families_.back().first);
    families_.pop_back();
  }
  return font;
}

std::vector<std::optional<double>> SystemFontAdvances::advances(std::string_view family, std::string_view text) {
  const std::lock_guard guard(lock_);
  const std::shared_ptr<const Font> font = font_for(family);
  const svg::FontAdvances* face = font ? font->advances.get() : nullptr;
  std::vector<std::optional<double>> out;
  for (const char32_t c : utf8_to_code_points(text)) out.push_back(face ? face->advance(std::nullopt, c) : std::nullopt);
  return out;
}

}  // namespace tavro::pdf
