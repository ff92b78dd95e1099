/*
 * Assembles a DWFx package from a document, either into memory or straight into a file. Both entry
 * points set up an archive over their own output and hand it to the same routine, which first
 * works out the resource parts of all sheets, then adds the package's fixed parts, the pages with
 * their resources and the annotations, and finally ends the archive. Errors travel back as text,
 * and the first one stops the work.
 */
#include "converter/write_dwfx.hpp"

#include "converter/annotations_json.hpp"
#include "converter/fixed_page.hpp"
#include "converter/package_texts.hpp"
#include "core/support/lower_case.hpp"
#include "core/dwfx/package_names.hpp"
#include "core/dwfx/package_resources.hpp"
#include "core/support/replace_file.hpp"

namespace tavro::converter {

// Runs each step in turn; the first failure ends the package.
#define TAVRO_TRY(step)                            \
  do {                                             \
    auto done = (step);                            \
    if (!done) return fail(std::move(done).error()); \
  } while (false)

namespace {

// XPS obfuscation is its own inverse: the reader's restoring step obfuscates.
void obfuscate_for_part(std::vector<std::uint8_t>& data, std::string_view part) {
  if (unicode_lower(part).ends_with(".odttf")) dwfx::deobfuscate_odttf(data, dwfx::file_name_of(part));
}

}  // namespace

Result<Unit, std::string> copy_page_resources(PackageArchive& archive, const Page& page,
                                              const PageResourceMap& resources) {
  for (const auto& [name, image] : resources.images) {
    const Resource* resource = find_resource(page, ResourceKind::Image, name);
    // An image the sheet does not hold is passed over, not reported as an error.
    if (!resource) continue;
    TAVRO_TRY(archive.add(image.part, resource->data.span()));
  }
  for (const auto& [uri, part] : resources.fonts) {
    // Sheets can share a font part; asking first also spares the copy below.
    if (archive.contains(part)) continue;
    const Resource* resource = find_resource(page, ResourceKind::Font, uri);
    if (!resource) continue;
    std::vector<std::uint8_t> data = resource->data.vector();
    obfuscate_for_part(data, part);
    TAVRO_TRY(archive.add(part, data));
  }
  for (const auto& [part, program] : resources.fallback_programs) {
    // The macro's do-while makes it a single statement, which lets it stand under an if without
    // braces.
    if (!archive.contains(part)) TAVRO_TRY(archive.add(part, program.span()));
  }
  return Unit{};
}

namespace {

// Every part of the package into archive, which it ends.
Result<Unit, std::string> write_package(PackageArchive& archive, const Document& document,
                                        const FallbackFonts& fallback_fonts) {
  // Built before any part is written, since the content types already need the distinct resources
  // of all sheets.
  const PackageResourceMaps maps =
      build_package_resource_maps(document.pages, package_fallback_fonts(fallback_fonts));
  // Decides both the content type entry and the part itself, so that the two agree.
  const bool has_annotations = !document.annotations.empty();

  TAVRO_TRY(archive.add("[Content_Types].xml", content_types_xml(maps.distinct, has_annotations)));
  TAVRO_TRY(archive.add("_rels/.rels", root_relationships_xml()));
  TAVRO_TRY(archive.add("FixedDocumentSequence.fdseq", fixed_document_sequence_xml()));
  TAVRO_TRY(archive.add("_rels/FixedDocumentSequence.fdseq.rels", sequence_relationships_xml()));
  TAVRO_TRY(write_fixed_document(archive, document.pages));
  TAVRO_TRY(write_fixed_document_rels(archive, document.pages.size()));
  TAVRO_TRY(write_dwfx_manifest(archive, document.pages));
  FixedPageWriter fixed_pages(archive);
  // Pages are numbered from 1 but indexed from 0: the first sheet is written as page 1 from
  // pages[0] and maps.of(0).
  for (std::size_t n = 1; n <= document.pages.size(); ++n) {
    TAVRO_TRY(fixed_pages.write(document.pages[n - 1], maps.of(n - 1), n));
    TAVRO_TRY(copy_page_resources(archive, document.pages[n - 1], maps.of(n - 1)));
  }
  if (has_annotations) TAVRO_TRY(write_annotations_json(archive, document.annotations));
  return archive.finish();
}

}  // namespace

Result<std::vector<std::uint8_t>, std::string> dwfx_package_bytes(const Document& document,
                                                                  const FallbackFonts& fallback_fonts) {
  // Declared before the archive that writes to it, so it is destroyed after it.
  ZipBytesOutput output;
  PackageArchive archive(output);
  TAVRO_TRY(write_package(archive, document, fallback_fonts));
  // The archive has been finished by now, so the bytes are a whole package.
  return std::move(output.bytes());
}

Result<Unit, std::string> write_dwfx(const Document& document, const std::filesystem::path& path) {
  // Each part goes into the temporary file as it is made; the failure to write it is the system's.
  return replace_file_streamed(path, "", [&](std::FILE* file) -> Result<Unit, std::string> {
    // The error returned from here goes back to replace_file_streamed, which decides whether the
    // file at path is replaced.
    ZipFileOutput output(file);
    PackageArchive archive(output);
    return write_package(archive, document, system_fallback_font);
  });
}

#undef TAVRO_TRY

}  // namespace tavro::converter
