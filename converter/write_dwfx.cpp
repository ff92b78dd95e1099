#include "converter/write_dwfx.hpp"

#include <algorithm>

#include "converter/annotations_json.hpp"
#include "converter/fixed_page.hpp"
#include "converter/package_texts.hpp"
#include "converter/primitive_xaml.hpp"
#include "core/support/lower_case.hpp"
#include "core/dwfx/package_names.hpp"
#include "core/dwfx/package_resources.hpp"
#include "core/model/page_walk.hpp"
#include "core/support/replace_file.hpp"

namespace tavro::converter {

// Runs each step in turn; the first failure ends the package.
#define TAVRO_TRY(step)                            \
  do {                                             \
    auto done = (step);                            \
    if (!done) return fail(std::move(done).error()); \
  } while (false)

namespace {

// A font URI a Glyphs element names, with the family of the text that named it.
struct NamedFont {
  std::string uri;
  std::string family;
};

// The fonts the page's Glyphs name, hidden layers included.
class WrittenFontUris : public Device {
 public:
  WrittenFontUris(const PageResourceMap& resources, std::vector<NamedFont>& fonts)
      : resources_(resources), fonts_(fonts) {}
  void text(const Text& text, const Matrix&, const Matrix&) override {
    fonts_.push_back({glyphs_font_uri(text, resources_), text.font_family});
  }

 private:
  const PageResourceMap& resources_;
  std::vector<NamedFont>& fonts_;
};

// A plain part name: segments that are neither empty nor dot names.
bool is_plain_part_name(std::string_view name) {
  if (name.empty()) return false;
  for (std::size_t at = 0; at <= name.size();) {
    const std::size_t end = std::min(name.find('/', at), name.size());
    const std::string_view segment = name.substr(at, end - at);
    if (segment.empty() || segment == "." || segment == "..") return false;
    at = end + 1;
  }
  return true;
}

// The fonts the pages name but do not carry, as part names with the family of the first text naming
// each: each gets the system's fallback font of that family.
std::vector<NamedFont> missing_font_parts(const Document& document, const std::vector<PageResourceMap>& maps) {
  std::vector<NamedFont> named;
  for (std::size_t i = 0; i < document.pages.size(); ++i) {
    WrittenFontUris collector(maps[i], named);
    walk_visible(document.pages[i], WalkOptions{.hidden_too = true}, collector);
  }
  std::vector<std::string> carried;
  for (const PageResourceMap& map : maps) carried.insert(carried.end(), map.font_parts.begin(), map.font_parts.end());
  std::vector<NamedFont> missing;
  for (NamedFont& font : named) {
    std::string part = font.uri.substr(1);
    if (!is_plain_part_name(part) || std::find(carried.begin(), carried.end(), part) != carried.end()) continue;
    if (std::none_of(missing.begin(), missing.end(), [&](const NamedFont& m) { return m.uri == part; }))
      missing.push_back({std::move(part), std::move(font.family)});
  }
  return missing;
}

// XPS obfuscation is its own inverse: the reader's restoring step obfuscates.
void obfuscate_for_part(std::vector<std::uint8_t>& data, std::string_view part) {
  if (unicode_lower(part).ends_with(".odttf")) dwfx::deobfuscate_odttf(data, dwfx::file_name_of(part));
}

}  // namespace

Result<Unit, std::string> copy_page_resources(PackageArchive& archive, const Page& page,
                                              const PageResourceMap& resources) {
  for (const auto& [name, image] : resources.images) {
    const Resource* resource = find_resource(page, ResourceKind::Image, name);
    if (!resource) continue;
    TAVRO_TRY(archive.add(image.part, resource->data.span()));
  }
  for (const auto& [uri, part] : resources.fonts) {
    if (archive.contains(part)) continue;
    const Resource* resource = find_resource(page, ResourceKind::Font, uri);
    if (!resource) continue;
    std::vector<std::uint8_t> data = resource->data.vector();
    obfuscate_for_part(data, part);
    TAVRO_TRY(archive.add(part, data));
  }
  return Unit{};
}

Result<std::vector<std::uint8_t>, std::string> dwfx_package_bytes(const Document& document,
                                                                  const FallbackFonts& fallback_fonts) {
  std::vector<PageResourceMap> maps;
  maps.reserve(document.pages.size());
  FontPartNames font_names;
  for (std::size_t n = 1; n <= document.pages.size(); ++n) {
    maps.push_back(build_page_resource_map(document.pages[n - 1], n, font_names));
  }
  const bool has_annotations = !document.annotations.empty();
  // Parts left without a font are left out.
  std::vector<std::pair<std::string, const SharedBytes*>> fallback_parts;
  PageResourceMap fallback_map;
  for (NamedFont& font : missing_font_parts(document, maps)) {
    const auto& bytes = fallback_fonts.for_family(font.family);
    if (!bytes) continue;
    fallback_map.font_parts.push_back(font.uri);
    fallback_parts.emplace_back(std::move(font.uri), &*bytes);
  }
  maps.push_back(fallback_map);

  PackageArchive archive;
  TAVRO_TRY(archive.add("[Content_Types].xml", content_types_xml(maps, has_annotations)));
  TAVRO_TRY(archive.add("_rels/.rels", root_relationships_xml()));
  TAVRO_TRY(archive.add("FixedDocumentSequence.fdseq", fixed_document_sequence_xml()));
  TAVRO_TRY(archive.add("_rels/FixedDocumentSequence.fdseq.rels", sequence_relationships_xml()));
  TAVRO_TRY(write_fixed_document(archive, document.pages));
  TAVRO_TRY(write_fixed_document_rels(archive, document.pages.size()));
  TAVRO_TRY(write_dwfx_manifest(archive, document.pages));
  for (std::size_t n = 1; n <= document.pages.size(); ++n) {
    TAVRO_TRY(write_fixed_page(archive, document.pages[n - 1], maps[n - 1], n));
    TAVRO_TRY(copy_page_resources(archive, document.pages[n - 1], maps[n - 1]));
  }
  for (const auto& [part, font] : fallback_parts) {
    std::vector<std::uint8_t> data = font->vector();
    obfuscate_for_part(data, part);
    TAVRO_TRY(archive.add(part, data));
  }
  if (has_annotations) TAVRO_TRY(write_annotations_json(archive, document.annotations));
  return archive.finish();
}

Result<Unit, std::string> write_dwfx(const Document& document, const std::filesystem::path& path) {
  auto bytes = dwfx_package_bytes(document);
  if (!bytes) return fail(std::move(bytes).error());
  return replace_file(path, *bytes);
}

#undef TAVRO_TRY

}  // namespace tavro::converter
