/*
 * Turns a DWF file into a Document, choosing the reader by the first four bytes: the zip signature
 * leads to the package path, "(DWF" to the legacy one, and other files are refused. In a package
 * the manifest's sections name the sheets, and the W2D entries are scanned directly only when the
 * sections gave none. One ContentBudget runs through the whole package read, so what an early
 * sheet uses is no longer there for later ones. Both paths end in the same two steps, which rename
 * sheets that bear a default name and resize legacy ones.
 */
#include "core/dwf/package.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "core/dwf/legacy_document.hpp"
#include "core/dwf/manifest.hpp"
#include "core/dwf/package_entries.hpp"
#include "core/dwf/package_properties.hpp"
#include "core/dwf/pdf_dims.hpp"
#include "core/dwf/raster_layout.hpp"
#include "core/dwf/unread_sheets.hpp"
#include "core/dwf/w2d.hpp"
#include "core/model/content_budget.hpp"
#include "core/support/lower_case.hpp"
#include "core/support/utf.hpp"
#include "core/support/white_space.hpp"
#include "core/zip/zip_archive.hpp"

namespace tavro::dwf {
namespace {

// Bytes read to recognise the kind of file.
constexpr std::size_t kSniffBytes = 16;
// The buffer the file is read through.
constexpr std::size_t kReadBuffer = 8192;
constexpr std::string_view kZipSignature = "PK\x03\x04";
constexpr std::string_view kLegacySignature = "(DWF";
constexpr const char* kManifestNames[] = {"manifest.xml", "Manifest.xml", "META-INF/manifest.xml"};
constexpr std::string_view kNoManifest = "<Manifest/>";
constexpr double kMillimetresPerPoint = 25.4 / 72;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

CoreError io_error(int code) { return CoreError::io(std::strerror(code)); }

// Reads up to count bytes (to the end of the file by default), repeating reads the system reports
// as interrupted.
Result<std::vector<std::uint8_t>, CoreError> read_up_to(
    std::FILE* file, std::size_t count = std::numeric_limits<std::size_t>::max()) {
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[kReadBuffer];
  while (bytes.size() < count) {
    // A stale errno would be taken below for this read's failure, so it is cleared before each
    // call.
    errno = 0;
    const std::size_t got = std::fread(chunk, 1, std::min(sizeof chunk, count - bytes.size()), file);
    bytes.insert(bytes.end(), chunk, chunk + got);
    // A short read settles nothing; only a read that returns no bytes leads to the end-of-file and
    // error tests.
    if (got > 0) continue;
    if (std::feof(file)) break;
    if (errno == EINTR) {
      // The stream's error flag stays set until it is cleared, so the retry starts from a clean
      // state.
      std::clearerr(file);
      continue;
    }
    // EIO serves when the read failed without setting errno.
    return fail(io_error(errno != 0 ? errno : EIO));
  }
  return bytes;
}

// One matching trait is enough. The comparisons are case-sensitive, so an href ending in ".W2D"
// needs a fitting role or mime, whereas the direct scan of the entries accepts it by name.
bool is_graphics(const ManifestResource& resource) {
  return resource.role == "2d streaming graphics" || resource.mime.find("w2d") != std::string::npos ||
         resource.href.ends_with(".w2d");
}

bool is_image(const ManifestResource& resource) {
  return resource.role == "thumbnail" || resource.mime.starts_with("image/");
}

// Tries the fixed names first; the lookup also matches path endings, so "manifest.xml" finds
// "x/manifest.xml" too. Failing those, the first readable .xml entry at the root that mentions
// Manifest or Section is taken. The last resort is an empty manifest, which lets the package go on
// to the direct scan.
std::string manifest_text(ZipArchive& archive) {
  for (const char* name : kManifestNames) {
    if (auto text = read_entry_text(archive, name)) return std::move(text).value();
  }
  for (std::size_t i = 0; i < archive.size(); ++i) {
    const std::string& name = archive.name(i);
    if (!name.ends_with(".xml") || name.find('/') != std::string::npos) continue;
    auto text = read_entry_text(archive, name);
    if (text && (text->find("Manifest") != std::string::npos || text->find("Section") != std::string::npos)) {
      return std::move(text).value();
    }
  }
  return std::string(kNoManifest);
}

// A section without a type counts as a sheet section. One of another type is passed over whole,
// its images included.
bool is_sheet_section(const ManifestSection& section) {
  return section.type.empty() || section.type == "com.autodesk.dwf.ePlot" ||
         section.type == "com.autodesk.dwf.eModel";
}

// The sheets of the package's W2D entries. An entry is decoded once, however many sections name it:
// the later sheets share that decoding's primitives. Each sheet is still charged to the budget like
// the first, since every command on the document works through all of its sheets.
class W2dSheets {
 public:
  W2dSheets(ZipArchive& archive, ContentBudget& budget, std::shared_ptr<PackageEntries> later)
      : archive_(archive), budget_(budget), later_(std::move(later)) {}

  // The sheet of the entry href, named name; a sheet without content when the entry is unreadable,
  // nothing once the budget is spent.
  std::optional<Page> take(const std::string& href, const std::string& name) {
    if (budget_.exhausted()) return std::nullopt;
    budget_.start_sheet();
    const auto kept = decoded_.find(href);
    if (kept == decoded_.end()) {
      // Taken after start_sheet and just before decoding, so the difference is this entry's cost
      // alone: if used goes from 100 to 400, each later sheet of the entry is charged 300.
      const std::uint64_t before = budget_.used();
      Page sheet = decode(href, name);
      // An unreadable entry is kept as a blank sheet too, so the next section naming it does not
      // try to decode it again.
      decoded_.emplace(href, Decoded{sheet, budget_.used() - before});
      return sheet;
    }
    if (!budget_.charge(kept->second.bytes)) return std::nullopt;
    Page sheet = kept->second.sheet;
    // The kept sheet bears the name of the section that first took the entry, so the copy needs
    // its own.
    sheet.name = name;
    return sheet;
  }

 private:
  struct Decoded {
    Page sheet;
    std::uint64_t bytes;
  };

  Page decode(const std::string& href, const std::string& name) {
    if (auto page = w2d_sheet(w2d_entry(archive_, href), href, name, budget_, later_)) return std::move(page).value();
    Page sheet;
    sheet.name = name;
    return sheet;
  }

  ZipArchive& archive_;
  ContentBudget& budget_;
  std::shared_ptr<PackageEntries> later_;
  std::map<std::string, Decoded> decoded_;
};

// The section's images that fit the per-image cap and the budget.
std::vector<Resource> section_images(ZipArchive& archive, const ManifestSection& section, ContentBudget& budget) {
  std::vector<Resource> images;
  for (const auto& resource : section.resources) {
    if (!is_image(resource)) continue;
    auto bytes = read_entry_bytes(archive, resource.href);
    // The tests run left to right, so an unreadable or oversized image is not charged. A refused
    // image is skipped and the next one is still tried.
    if (!bytes || bytes->size() > kMaxImageBytes || !budget.charge(bytes->size())) continue;
    images.push_back(Resource{resource.href, SharedBytes(std::move(bytes).value()), resource.mime,
                              ResourceKind::Image});
  }
  return images;
}

// The sheets the manifest's sections name. A section's images go to the last sheet it made; the
// images of a section that made no sheet are dropped rather than given to another section's sheet.
void sheets_from_sections(const std::shared_ptr<PackageEntries>& package, const DwfManifest& manifest,
                          ContentBudget& budget, ContentReading reading, std::vector<Page>& sheets) {
  ZipArchive& archive = package->archive;
  // Passing no package makes w2d_sheet decode each entry now; passing it makes the sheets measured
  // only.
  W2dSheets w2d(archive, budget, reading == ContentReading::OnFirstUse ? package : nullptr);
  for (const auto& section : manifest.sections) {
    if (!is_sheet_section(section)) continue;
    // The vector holds the sheets of all sections, so this index marks where the current section's
    // begin.
    const std::size_t first = sheets.size();
    bool spent = false;
    for (const auto& resource : section.resources) {
      if (!is_graphics(resource)) continue;
      auto sheet = w2d.take(resource.href, section.title.value_or(resource.href));
      spent = !sheet;
      if (spent) break;
      if (!section.properties.empty()) apply_section_properties(section.properties, *sheet);
      sheets.push_back(std::move(*sheet));
    }
    // Images are charged after the section's sheets, so drawings come first in the budget. They
    // must be in place before add_section_to_content, which copies the resources into the sheet's
    // deferred content.
    if (!spent && sheets.size() > first) sheets.back().resources = section_images(archive, section, budget);
    // Runs even when the budget is spent, because the sheets this section made before that are
    // kept.
    for (std::size_t i = first; i < sheets.size(); ++i) add_section_to_content(section, sheets[i]);
    if (spent) return;
  }
}

// Every W2D entry of the package, for packages whose manifest gives no sheet.
void sheets_from_entries(const std::shared_ptr<PackageEntries>& package, ContentBudget& budget,
                         ContentReading reading, std::vector<Page>& sheets) {
  ZipArchive& archive = package->archive;
  const auto later = reading == ContentReading::OnFirstUse ? package : nullptr;
  for (std::size_t i = 0; i < archive.size() && !budget.exhausted(); ++i) {
    const std::string name = archive.name(i);
    if (!ascii_lower(name).ends_with(".w2d")) continue;
    budget.start_sheet();
    // Unlike a sheet named by a section, an unreadable entry gives no page here, so a package with
    // nothing readable ends up without pages and is refused.
    if (auto page = w2d_sheet(w2d_entry(archive, name), name, name, budget, later)) sheets.push_back(std::move(page).value());
  }
}

Result<Document, CoreError> read_package(const std::filesystem::path& path, const ReadLimits& limits,
                                         ContentReading reading) {
  auto archive = ZipArchive::open_file(path, limits.zip);
  if (!archive) return fail(std::move(archive).error());
  // Shared, because sheets that decode on first use still need the archive after this function has
  // returned.
  const auto package = std::make_shared<PackageEntries>(std::move(archive).value());
  const DwfManifest manifest = parse_dwf_manifest(manifest_text(package->archive));
  Document document;
  document.metadata = read_dwf_properties(manifest.properties);
  ContentBudget budget = limits.content_budget();
  sheets_from_sections(package, manifest, budget, reading, document.pages);
  // Blank sheets of unreadable entries count as pages here, so the scan runs only when the
  // sections produced no sheet at all.
  if (document.pages.empty()) sheets_from_entries(package, budget, reading, document.pages);
  if (document.pages.empty()) {
    return fail(CoreError::invalid_format(
        "Ficheiro DWF sem páginas legíveis: nem o manifest nem o scan directo encontraram streams W2D válidos. "
        "O ficheiro pode estar corrompido ou usar um formato proprietário não suportado."));
  }
  document.source_format = SourceFormat::Dwf;
  // Asked last, once both ways of finding sheets have made their charges.
  document.content_truncated = budget.truncated();
  return document;
}

// Reads from the file's current position to its end, so the caller must have rewound it after
// sniffing.
Result<Document, CoreError> read_legacy_file(std::FILE* file, const ReadLimits& limits) {
  auto data = read_up_to(file);
  if (!data) return fail(std::move(data).error());
  return read_legacy_dwf(*data, limits);
}

// Sheets still bearing a default name take the file's stem.
void name_sheets_after_file(const std::filesystem::path& path, std::vector<Page>& sheets) {
  const std::string stem = path.stem().string();
  if (!is_valid_utf8(stem)) return;
  const std::string_view name = trim_white_space(stem);
  if (name.empty()) return;
  for (auto& sheet : sheets) {
    if (sheet.name.empty() || sheet.name == "Page 1" || sheet.name == "Página 1") sheet.name = std::string(name);
  }
}

// Goes by the "dwf.format" property, not by the signature, so the answer depends on what the
// reader put in the metadata.
bool has_legacy_content(const DocumentMetadata& metadata) {
  for (const auto& [key, value] : metadata.properties) {
    if (key == "dwf.format" && value.find("Whip!") != std::string::npos) return true;
  }
  return false;
}

// Legacy sheets take the page size of the PDF of the same name beside the file.
void fit_to_companion_pdf(const std::filesystem::path& path, Document& document) {
  if (!has_legacy_content(document.metadata)) return;
  std::filesystem::path pdf = path;
  pdf.replace_extension("pdf");
  std::error_code error;
  // The overload with an error code yields false on a failed lookup instead of throwing, which
  // keeps the PDF optional.
  if (!std::filesystem::exists(pdf, error)) return;
  const auto size = companion_pdf_page_size(pdf);
  if (!size) return;
  // A point is 1/72 inch, so a PDF page of 595 by 842 points becomes about 209.9 by 297 mm.
  const double width = size->first * kMillimetresPerPoint, height = size->second * kMillimetresPerPoint;
  for (auto& sheet : document.pages) layout_page_images(sheet, width, height);
}

}  // namespace

Result<Document, CoreError> read_dwf(const std::filesystem::path& path, const ReadLimits& limits,
                                     ContentReading reading) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return fail(io_error(errno));
  auto head = read_up_to(file.get(), kSniffBytes);
  if (!head) return fail(std::move(head).error());
  // Guards the four-byte view taken below, which would otherwise reach past the bytes read.
  if (head->size() < 4) return fail(CoreError::invalid_format("Ficheiro demasiado pequeno para ser DWF"));
  // The legacy reader goes on with this same handle and needs the signature bytes again; the
  // package reader opens the file anew by its path.
  if (std::fseek(file.get(), 0, SEEK_SET) != 0) return fail(io_error(errno));
  const std::string_view magic(reinterpret_cast<const char*>(head->data()), 4);
  const bool package = magic == kZipSignature;
  if (!package && magic != kLegacySignature) {
    return fail(CoreError::invalid_format(
        "Ficheiro não é um DWF válido (não é ZIP nem formato DWF antigo Whip!)"));
  }
  auto read = package ? read_package(path, limits, reading) : read_legacy_file(file.get(), limits);
  if (!read) return read;
  name_sheets_after_file(path, read->pages);
  fit_to_companion_pdf(path, *read);
  return read;
}

}  // namespace tavro::dwf
