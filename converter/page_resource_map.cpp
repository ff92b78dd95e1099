/*
 * Plans which image and font parts each sheet needs and what they are called, before anything is
 * written. build_package_resource_maps goes through the sheets in order and calls
 * build_page_resource_map for those that cannot share the map before them. Image parts carry the
 * sheet's number in their names, while font names are claimed from one FontPartNames for the whole
 * package, so that sheets can share fonts. Fallback fonts come last for each sheet, as they depend
 * on which fonts it turned out to carry.
 */
#include "converter/page_resource_map.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "converter/unicode_names.hpp"
#include "core/support/lower_case.hpp"
#include "core/dwfx/package_names.hpp"
#include "core/model/page_walk.hpp"
#include "core/model/primitive_walk.hpp"

namespace tavro::converter {
namespace {

// Long names would make long part names; the stem keeps this many characters.
constexpr std::size_t kMaxStemCharacters = 60;
// Without a leading slash, as the archive's names are; the markup and the content types put one in
// front.
constexpr std::string_view kImageFolder = "Documents/1/Resources/Images/";
constexpr std::string_view kFontFolder = "Documents/1/Resources/Fonts/";

// The names sorted, without repeats.
std::vector<std::string> sorted_names(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// The families of the page's texts, hidden ones too, whose font the map does not hold.
class FamiliesWithoutFont : public Device {
 public:
  FamiliesWithoutFont(const PageResourceMap& map, std::vector<std::string>& families) : map_(map), families_(families) {}
  void text(const Text& text, const Matrix&, const Matrix&) override {
    // Reads map_.fonts, which must be filled before the walk. A family is noted once per text;
    // repeats are dropped later.
    if (!map_.fonts.contains(text.font_uri)) families_.push_back(text.font_family);
  }

 private:
  const PageResourceMap& map_;
  std::vector<std::string>& families_;
};

void add_fallback_fonts(const Page& page, PageResourceMap& map, FontPartNames& font_names,
                        const FallbackFonts& fallback_fonts) {
  std::vector<std::string> families;
  FamiliesWithoutFont collector(map, families);
  walk_visible(page, WalkOptions{.hidden_too = true}, collector);
  // Sorted, so that the fonts claim their names in the same order for the same sheet.
  for (const std::string& family : sorted_names(std::move(families))) {
    std::optional<FallbackFont> font = fallback_fonts(family);
    if (!font) continue;
    std::string part = font_names.claim(font->file_name, font->program);
    // Two families drawn in one face get the same part from claim; only the first adds it to the
    // list, while both are mapped to it below.
    if (map.fallback_programs.try_emplace(part, font->program).second) map.font_parts.push_back(part);
    map.fallback_fonts.emplace(family, std::move(part));
  }
}

}  // namespace

const Resource* find_resource(const Page& page, ResourceKind kind, const std::string& name) {
  for (const Resource& resource : page.resources) {
    if (resource.kind == kind && resource.name == name) return &resource;
  }
  return nullptr;
}

// The MIME type outweighs the name: "image/jpeg" with the name "a.png" gives "jpg". With no known
// word in it, "photo.JPEG" gives "jpeg".
std::string image_part_extension(const std::string& mime, const std::string& name) {
  const std::string lower_mime = unicode_lower(mime);
  const auto has = [&](std::string_view word) { return lower_mime.find(word) != std::string::npos; };
  if (has("png")) return "png";
  if (has("jpeg") || has("jpg")) return "jpg";
  if (has("gif")) return "gif";
  if (has("bmp")) return "bmp";
  const std::string lower_name = unicode_lower(name);
  for (const std::string_view extension : {"png", "jpg", "jpeg", "gif", "bmp", "tif", "tiff"}) {
    if (lower_name.ends_with("." + std::string(extension))) return std::string(extension);
  }
  return "png";
}

std::string cleaned_image_stem(const std::string& name) {
  std::string_view stem = dwfx::file_name_of(name);
  // Only the last ending goes: "plan.v2.png" keeps "plan.v2" for cleaning.
  if (const auto dot = stem.rfind('.'); dot != std::string_view::npos) stem = stem.substr(0, dot);
  std::string cleaned = replace_non_alphanumeric(stem, "-", kMaxStemCharacters);
  return cleaned.empty() ? "img" : cleaned;
}

// Tries the plain name, then "_2", "_3" and so on, until a name is free or already holds equal
// data. With one font at "a.ttf", a different "a.ttf" becomes "a_2.ttf", and asking for either
// again returns its first name. The earliest caller gets the plain name, so results depend on the
// order of calls.
std::string FontPartNames::claim(std::string_view file_name, const SharedBytes& data) {
  const auto dot = file_name.rfind('.');
  const std::string_view stem = dot == std::string_view::npos ? file_name : file_name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? "" : file_name.substr(dot);
  for (std::size_t n = 1;; ++n) {
    std::string part = std::string(kFontFolder);
    if (n == 1) part += file_name;
    else part.append(stem).append("_").append(std::to_string(n)).append(extension);
    const auto [it, added] = parts_.try_emplace(part, data);
    if (added || it->second == data) return part;
  }
}

PageResourceMap build_page_resource_map(const Page& page, std::size_t page_number, FontPartNames& font_names,
                                        const FallbackFonts& fallback_fonts) {
  PageResourceMap map;
  const std::vector<std::string> images = sorted_names(image_names(page));
  // The index counts skipped images too: if "a.png" has no data and "b.png" has, sheet 3 gets key
  // "R1" and a part starting "page3_1_b". It also keeps apart names that are the same once
  // cleaned.
  for (std::size_t i = 0; i < images.size(); ++i) {
    const Resource* resource = find_resource(page, ResourceKind::Image, images[i]);
    if (!resource || resource->data.empty()) continue;
    std::string part = std::string(kImageFolder) + "page" + std::to_string(page_number) + "_" +
                       std::to_string(i) + "_" + cleaned_image_stem(images[i]) + "." +
                       image_part_extension(resource->mime, images[i]);
    map.image_parts.push_back(part);
    map.images.emplace(images[i], ImagePart{"R" + std::to_string(i), std::move(part)});
  }
  for (const std::string& uri : sorted_names(font_uris(page))) {
    const Resource* resource = find_resource(page, ResourceKind::Font, uri);
    if (!resource || resource->data.empty()) continue;
    std::string part = font_names.claim(dwfx::file_name_of(uri), resource->data);
    map.font_parts.push_back(part);
    map.fonts.emplace(uri, std::move(part));
  }
  add_fallback_fonts(page, map, font_names, fallback_fonts);
  return map;
}

PackageResourceMaps build_package_resource_maps(const std::vector<Page>& pages, const FallbackFonts& fallback_fonts) {
  PackageResourceMaps maps;
  maps.of_page.reserve(pages.size());
  FontPartNames font_names;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const Page& page = pages[i];
    // The last distinct map is that of the sheet before, shared or not. Page size is not compared,
    // as the map does not depend on it. Three sheets of which the first two are alike and without
    // images give two maps and the indexes 0, 0, 1; an equal sheet further back is not looked for.
    if (i > 0 && maps.distinct.back().images.empty()) {
      const Page& before = pages[i - 1];
      if (page.primitives.shares_with(before.primitives) && page.layers == before.layers &&
          page.layer_refs == before.layer_refs && page.resources == before.resources) {
        maps.of_page.push_back(maps.of_page.back());
        continue;
      }
    }
    maps.distinct.push_back(build_page_resource_map(page, i + 1, font_names, fallback_fonts));
    maps.of_page.push_back(maps.distinct.size() - 1);
  }
  return maps;
}

}  // namespace tavro::converter
