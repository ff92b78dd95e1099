#include "core/dwf/unread_sheets.hpp"

#include <utility>
#include <vector>

#include "core/dwf/package_entries.hpp"
#include "core/dwf/package_properties.hpp"
#include "core/dwf/w2d.hpp"
#include "core/model/page_source.hpp"

namespace tavro::dwf {
namespace {

// The content of the W2D entry href, decoded on first use with budget, what was left of the document's
// when the sheet was measured, so that it stops where a decoding at open would have.
std::shared_ptr<const PageSource> entry_content(std::shared_ptr<PackageEntries> package, std::string href,
                                                ContentBudget budget) {
  return std::make_shared<const PageSource>(
      [package = std::move(package), href = std::move(href), budget]() mutable -> Result<SheetContent, std::string> {
        budget.start_sheet();
        const std::lock_guard lock(package->mutex);
        auto page = decode_w2d(w2d_entry(package->archive, href), href, budget);
        if (!page) return fail(page.error().message());
        return SheetContent{std::move(page).value(), budget.truncated()};
      });
}

}  // namespace

W2dPieces w2d_entry(ZipArchive& archive, const std::string& href) {
  return {declared_entry_size(archive, href),
          [&archive, href](const ZipChunkSink& sink) { return stream_entry_bytes(archive, href, sink); }};
}

Result<Page, CoreError> w2d_sheet(const W2dPieces& stream, const std::string& href,
                                  const std::string& name, ContentBudget& budget,
                                  const std::shared_ptr<PackageEntries>& later) {
  if (!later) return decode_w2d(stream, name, budget);
  const ContentBudget rest = budget.rest();
  auto sheet = measure_w2d(stream, name, budget);
  if (sheet) sheet->source = entry_content(later, href, rest);
  return sheet;
}

void add_section_to_content(const ManifestSection& section, Page& sheet) {
  if (!sheet.source) return;
  sheet.source = std::make_shared<const PageSource>(
      [entry = sheet.source, properties = section.properties,
       images = sheet.resources]() -> Result<SheetContent, std::string> {
        const auto& content = entry->content();
        if (!content) return fail(content.error());
        SheetContent read = *content;
        if (!properties.empty()) apply_section_properties(properties, read.page);
        read.page.resources = images;
        return read;
      });
}

}  // namespace tavro::dwf
