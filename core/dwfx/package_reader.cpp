#include "core/dwfx/package_reader.hpp"

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "core/dwfx/package_metadata.hpp"
#include "core/dwfx/package_page_matching.hpp"
#include "core/dwfx/package_pages.hpp"
#include "core/dwfx/package_parts.hpp"
#include "core/dwfx/package_sheet.hpp"

namespace tavro::dwfx {
namespace {

constexpr unsigned char kZipLocalSignature[4] = {0x50, 0x4B, 0x03, 0x04};

// What the unread sheets of one package share: the open archive and the tables read at open. The
// archive reads one entry at a time, so one sheet is built at a time.
struct PackagePages {
  PackagePages(std::shared_ptr<std::istream> stream, ZipArchive archive, const ReadLimits& limits)
      : input(std::move(stream)), parts(std::move(archive)), budget(limits.content_budget()) {}

  std::shared_ptr<std::istream> input;  // what the archive reads
  PackageParts parts;
  PackageTables tables;
  std::optional<PageRefIndex> ref_index;
  ContentBudget budget;
  std::optional<SheetBuilder> builder;
  std::optional<CoreError> first_unreadable;  // why the first sheet whose content could not be read failed
  std::mutex mutex;
};

Result<SheetContent, std::string> sheet_content(PackagePages& pages, std::size_t part) {
  const std::lock_guard lock(pages.mutex);
  auto content = pages.builder->content(part);
  if (!content) {
    if (!pages.first_unreadable) pages.first_unreadable = content.error();
    return fail(content.error().message());
  }
  return std::move(content).value();
}

// Removes the sheets whose content could not be read, as a package read at open lists only the sheets
// it could read.
void drop_unreadable_sheets(Document& document) {
  std::erase_if(document.pages, [](const Page& page) { return page.content_error.has_value(); });
}

}  // namespace

Result<Document, CoreError> read_dwfx(std::shared_ptr<std::istream> input, const ReadLimits& limits,
                                      ContentReading reading) {
  char head[4] = {};
  if (!input->read(head, 4) || std::memcmp(head, kZipLocalSignature, 4) != 0)
    return fail(CoreError::invalid_format("Ficheiro não é um DWFx válido (não é um pacote ZIP/OPC)"));
  input->clear();
  if (!input->seekg(0)) return fail(CoreError::io(std::strerror(errno)));
  auto archive = ZipArchive::open_stream(*input, limits.zip);
  if (!archive) return fail(std::move(archive).error());
  const auto pages = std::make_shared<PackagePages>(input, std::move(archive).value(), limits);
  PackageParts& parts = pages->parts;
  PackageTables& tables = pages->tables;

  Document document;
  document.source_format = SourceFormat::Dwfx;
  document.metadata = read_package_properties(parts);
  tables.page_refs = read_page_refs(parts);
  if (tables.page_refs.empty()) tables.page_refs = read_sequence_page_refs(parts);
  tables.descriptor_titles = read_descriptor_titles(parts);
  const std::vector<std::size_t> order = order_pages(parts, tables.page_refs);
  tables.manifest_titles = read_manifest_titles(parts);

  pages->ref_index.emplace(tables.page_refs);
  pages->builder.emplace(parts, tables, *pages->ref_index, pages->budget);
  const bool at_open = reading == ContentReading::AtOpen;
  document.pages.reserve(order.size());
  for (std::size_t n = 0; n < order.size() && !(at_open && pages->budget.exhausted()); ++n) {
    auto page = pages->builder->heading(order[n], n + 1, reading);
    if (!page) continue;
    page->source = std::make_shared<const PageSource>(
        [pages, part = order[n]]() -> Result<SheetContent, std::string> { return sheet_content(*pages, part); });
    document.pages.push_back(std::move(*page));
    // Read now, the page just read for its size is read once.
    if (at_open) fill_page(document, document.pages.size() - 1);
  }
  pages->builder->forget_parsed_page();
  if (at_open) {
    drop_unreadable_sheets(document);
    // A sheet left out for its size is never left out silently.
    if (pages->budget.truncated()) document.content_truncated = true;
    if (document.pages.empty()) {
      if (pages->budget.exhausted()) {
        return fail(CoreError::invalid_format("limite de conteúdo atingido antes de uma página completa"));
      }
      if (pages->first_unreadable) return fail(*pages->first_unreadable);
    }
  }
  if (document.pages.empty()) {
    if (pages->builder->first_failure()) return fail(*pages->builder->first_failure());
    return fail(CoreError::invalid_format("Nenhuma página encontrada no ficheiro DWFx"));
  }
  document.signatures = read_package_signatures(parts);
  document.annotations = read_package_annotations(parts);
  return document;
}

Result<Document, CoreError> read_dwfx(std::istream& input, const ReadLimits& limits) {
  // Every sheet is read before this returns, so the stream need not outlive the call.
  return read_dwfx(std::shared_ptr<std::istream>(&input, [](std::istream*) {}), limits, ContentReading::AtOpen);
}

}  // namespace tavro::dwfx
