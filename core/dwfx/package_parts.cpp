#include "core/dwfx/package_parts.hpp"

#include <span>

#include "core/dwfx/package_names.hpp"
#include "core/support/lower_case.hpp"
#include "core/support/utf.hpp"

namespace tavro::dwfx {
namespace {

// The part's bytes as UTF-8 text: XPS parts may also be UTF-16, marked by their byte-order mark.
std::optional<std::string> decoded_text(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return utf16le_to_utf8(bytes.subspan(2));
  if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return utf16be_to_utf8(bytes.subspan(2));
  std::string text(bytes.begin(), bytes.end());
  if (!is_valid_utf8(text)) return std::nullopt;
  return text;
}

}  // namespace

PackageParts::PackageParts(ZipArchive archive) : archive_(std::move(archive)) {
  lower_names_.reserve(archive_.size());
  for (std::size_t i = 0; i < archive_.size(); ++i) {
    lower_names_.push_back(unicode_lower(archive_.name(i)));
    by_lower_file_name_[std::string(file_name_of(lower_names_.back()))].push_back(i);
  }
}

std::optional<std::size_t> PackageParts::first_ending_with(std::string_view suffix) const {
  for (std::size_t i = 0; i < size(); ++i)
    if (name(i).ends_with(suffix)) return i;
  return std::nullopt;
}

const std::vector<std::size_t>& PackageParts::with_lower_file_name(std::string_view lower_file_name) const {
  static const std::vector<std::size_t> kNone;
  const auto it = by_lower_file_name_.find(std::string(lower_file_name));
  return it == by_lower_file_name_.end() ? kNone : it->second;
}

const std::optional<std::string>& PackageParts::text(std::size_t index) {
  const auto it = texts_.find(index);
  if (it != texts_.end()) return it->second;
  return texts_.emplace(index, read_text_once(index)).first->second;
}

std::optional<std::string> PackageParts::read_text_once(std::size_t index) {
  const auto bytes = archive_.read(index);
  if (!bytes) return std::nullopt;
  return decoded_text(*bytes);
}

std::optional<SharedBytes> PackageParts::bytes(std::size_t index) {
  const auto it = bytes_.find(index);
  if (it != bytes_.end()) return it->second;
  auto bytes = archive_.read(index);
  std::optional<SharedBytes> shared;
  if (bytes) shared = SharedBytes(std::move(bytes).value());
  return bytes_.emplace(index, std::move(shared)).first->second;
}

}  // namespace tavro::dwfx
