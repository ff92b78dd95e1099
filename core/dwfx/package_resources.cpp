#include "core/dwfx/package_resources.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>

#include "core/dwfx/package_names.hpp"
#include "core/support/lower_case.hpp"

namespace tavro::dwfx {
namespace {

constexpr std::size_t kObfuscatedBytes = 32;

void sort_unique(std::vector<std::string>& names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
}

// Entries declared larger than max_bytes are not read.
std::optional<SharedBytes> non_empty_bytes(PackageParts& parts, std::size_t index, std::uint64_t max_bytes) {
  if (parts.declared_size(index).value_or(0) > max_bytes) return std::nullopt;
  auto bytes = parts.bytes(index);
  if (!bytes || bytes->empty()) return std::nullopt;
  return bytes;
}

// The candidates of resource_candidates, then the reference resolved as a relative URI: a page in
// Documents/1/Pages names its fonts as ../Resources/Fonts/x.odttf, which no plain candidate reaches.
std::vector<std::string> part_candidates(std::string_view reference, std::string_view folder) {
  std::vector<std::string> candidates = resource_candidates(reference, folder);
  candidates.push_back(resolve_part_reference(reference, folder));
  return candidates;
}

std::optional<SharedBytes> from_candidates(PackageParts& parts, std::string_view reference, std::string_view folder,
                                           std::uint64_t max_bytes) {
  for (const std::string& candidate : part_candidates(reference, folder)) {
    const auto index = parts.find(candidate);
    if (!index) continue;
    if (auto bytes = non_empty_bytes(parts, *index, max_bytes)) return bytes;
  }
  return std::nullopt;
}

// The program of the first candidate part that holds one. An obfuscated program is freed of the
// obfuscation once per part and key for all sheets, from bytes read for it alone: the package keeps
// no obfuscated copy beside it.
std::optional<SharedBytes> font_program(PackageParts& parts, FontPrograms& programs, std::string_view uri,
                                        std::string_view folder) {
  if (!unicode_lower(uri).ends_with(".odttf"))
    return from_candidates(parts, uri, folder, std::numeric_limits<std::uint64_t>::max());
  const std::string key(file_name_of(uri));
  for (const std::string& candidate : part_candidates(uri, folder)) {
    const auto index = parts.find(candidate);
    if (!index) continue;
    if (const auto known = programs.find({*index, key}); known != programs.end()) return known->second;
    auto font = parts.read_once(*index);
    if (!font || font->empty()) continue;
    deobfuscate_odttf(*font, key);
    return programs.try_emplace({*index, key}, SharedBytes(std::move(*font))).first->second;
  }
  return std::nullopt;
}

// The case-blind search for an image: a lower-cased name that ends with the reference on a folder
// boundary, then an equal file name, and only then any name that merely ends with the reference (so
// that Images/1.png is not served by Images/11.png while the real part exists).
std::optional<std::size_t> find_image_ignoring_case(const PackageParts& parts, std::string_view reference) {
  const auto first = reference.find_first_not_of('/');
  const std::string lower = unicode_lower(first == std::string_view::npos ? "" : reference.substr(first));
  const auto& same_file = parts.with_lower_file_name(file_name_of(lower));
  for (const std::size_t index : same_file)
    if (ends_on_folder_boundary(parts.lower_name(index), lower)) return index;
  if (!same_file.empty()) return same_file.front();
  for (std::size_t index = 0; index < parts.size(); ++index)
    if (parts.lower_name(index).ends_with(lower)) return index;
  return std::nullopt;
}

}  // namespace

std::string image_mime_for_name(std::string_view name) {
  const std::string lower = unicode_lower(name);
  const auto is = [&](std::string_view ending) { return lower.ends_with(ending); };
  if (lower.size() < 4) return "image/png";
  if (is(".png")) return "image/png";
  if (is(".jpg") || is(".jpeg")) return "image/jpeg";
  if (is(".gif")) return "image/gif";
  if (is(".bmp")) return "image/bmp";
  if (is(".tif") || is(".tiff")) return "image/tiff";
  if (is(".wdp") || is(".jxr") || is(".hdp")) return "image/vnd.ms-photo";
  return "image/png";
}

std::string font_mime_for_name(std::string_view name) {
  const std::string lower = unicode_lower(name);
  const auto is = [&](std::string_view ending) { return lower.ends_with(ending); };
  if (is(".odttf") || is(".ttf")) return "font/ttf";
  if (is(".otf")) return "font/otf";
  if (is(".woff2")) return "font/woff2";
  if (is(".woff")) return "font/woff";
  return "font/otf";
}

bool deobfuscate_odttf(std::span<std::uint8_t> data, std::string_view name) {
  std::string digits;
  for (const char c : name) {
    if (digits.size() == 32) break;
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) digits += c;
  }
  if (digits.size() < 32 || data.size() < kObfuscatedBytes) return false;
  const auto nibble = [](char c) -> std::uint8_t {
    if (c <= '9') return static_cast<std::uint8_t>(c - '0');
    return static_cast<std::uint8_t>((c | 0x20) - 'a' + 10);
  };
  std::uint8_t key[16];
  for (int i = 0; i < 16; ++i) key[i] = static_cast<std::uint8_t>((nibble(digits[2 * i]) << 4) | nibble(digits[2 * i + 1]));
  for (std::size_t i = 0; i < kObfuscatedBytes; ++i) data[i] ^= key[15 - (i % 16)];
  return true;
}

std::vector<Resource> load_images(PackageParts& parts, std::vector<std::string> names, std::string_view folder,
                                  ContentBudget& budget) {
  std::map<std::string, std::uint64_t> uses;
  for (const std::string& name : names) ++uses[name];
  sort_unique(names);
  std::vector<Resource> resources;
  for (std::string& name : names) {
    std::optional<SharedBytes> bytes = from_candidates(parts, name, folder, kMaxImageBytes);
    if (!bytes) {
      if (const auto index = find_image_ignoring_case(parts, name))
        bytes = non_empty_bytes(parts, *index, kMaxImageBytes);
    }
    // Every output carries the image once per use.
    if (!bytes || bytes->size() > kMaxImageBytes || !budget.charge(bytes->size() * uses[name])) continue;
    std::string mime = image_mime_for_name(name);
    resources.push_back({std::move(name), std::move(*bytes), std::move(mime), ResourceKind::Image});
  }
  return resources;
}

std::vector<Resource> load_fonts(PackageParts& parts, FontPrograms& programs, std::vector<std::string> uris,
                                 std::string_view folder, const std::vector<Resource>& skip, ContentBudget& budget) {
  sort_unique(uris);
  std::vector<Resource> resources;
  for (std::string& uri : uris) {
    const bool taken = std::any_of(skip.begin(), skip.end(), [&](const Resource& r) { return r.name == uri; });
    if (taken) continue;
    auto program = font_program(parts, programs, uri, folder);
    if (!program || !budget.charge(program->size())) continue;
    std::string mime = font_mime_for_name(uri);
    resources.push_back({std::move(uri), std::move(*program), std::move(mime), ResourceKind::Font});
  }
  return resources;
}

}  // namespace tavro::dwfx
