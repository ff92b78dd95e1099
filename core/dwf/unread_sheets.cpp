/*
 * Lets sheets be measured at open and decoded later from the archive they share. A measured sheet
 * carries a PageSource that decodes its entry, and a second source can wrap that one to add what
 * the manifest section says. Archive access goes through the package's mutex, which is let go
 * while a decoder works on a piece.
 */
#include "core/dwf/unread_sheets.hpp"

#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "core/dwf/package_entries.hpp"
#include "core/dwf/package_properties.hpp"
#include "core/dwf/w2d.hpp"
#include "core/model/page_source.hpp"

namespace tavro::dwf {
namespace {

// Takes the lock back on leaving the scope in which it was released, however that scope is left.
class Released {
 public:
  // The lock must be held on entry, since unlocking one that is not owned throws.
  explicit Released(std::unique_lock<std::mutex>& lock) : lock_(lock) { lock_.unlock(); }
  ~Released() { lock_.lock(); }
  Released(const Released&) = delete;
  Released& operator=(const Released&) = delete;

 private:
  std::unique_lock<std::mutex>& lock_;
};

// The content of the W2D entry href, decoded on first use with budget, what was left of the document's
// when the sheet was measured, so that it stops where a decoding at open would have.
std::shared_ptr<const PageSource> entry_content(std::shared_ptr<PackageEntries> package, std::string href,
                                                ContentBudget budget) {
  return std::make_shared<const PageSource>(
      [package = std::move(package), href = std::move(href), budget]() mutable -> Result<SheetContent, std::string> {
        budget.start_sheet();
        auto page = decode_w2d(w2d_entry(*package, href), href, budget);
        if (!page) return fail(page.error().message());
        return SheetContent{std::move(page).value(), budget.truncated()};
      });
}

}  // namespace

// The entry is looked up now, but a failed lookup is reported only when the pieces are read; until
// then its expected size is 0. The archive is held by reference and must outlive the result.
W2dPieces w2d_entry(ZipArchive& archive, const std::string& href) {
  auto index = entry_index(archive, href);
  const std::uint64_t expected_bytes = index ? archive.declared_size(*index).value_or(0) : 0;
  return {expected_bytes, [&archive, index = std::move(index)](const ZipChunkSink& sink) -> Result<Unit, CoreError> {
            if (!index) return fail(index.error());
            return stream_entry_bytes(archive, *index, sink);
          }};
}

W2dPieces w2d_entry(PackageEntries& package, const std::string& href) {
  // Covers the lookup only; reading takes the lock again when it starts.
  const std::lock_guard lock(package.mutex);
  W2dPieces entry = w2d_entry(package.archive, href);
  return {entry.expected_bytes, [&package, read = std::move(entry.read)](const ZipChunkSink& sink) {
            std::unique_lock lock(package.mutex);
            return read([&](std::span<const std::uint8_t> piece) {
              // Others can take the mutex while sink handles the piece; it is held again before
              // the archive goes on, even when sink throws.
              const Released released(lock);
              sink(piece);
            });
          }};
}

Result<Page, CoreError> w2d_sheet(const W2dPieces& stream, const std::string& href,
                                  const std::string& name, ContentBudget& budget,
                                  const std::shared_ptr<PackageEntries>& later) {
  if (!later) return decode_w2d(stream, name, budget);
  // Taken before measuring, which charges the same budget, so the later decoding starts with what
  // this one had.
  const ContentBudget rest = budget.rest();
  auto sheet = measure_w2d(stream, name, budget);
  if (sheet) sheet->source = entry_content(later, href, rest);
  return sheet;
}

void add_section_to_content(const ManifestSection& section, Page& sheet) {
  // A sheet without a source already holds its content, to which the caller applies properties and
  // images directly.
  if (!sheet.source) return;
  sheet.source = std::make_shared<const PageSource>(
      [entry = sheet.source, properties = section.properties,
       images = sheet.resources]() -> Result<SheetContent, std::string> {
        const auto& content = entry->content();
        if (!content) return fail(content.error());
        // Works on a copy, because several sheets may share the entry's source while differing in
        // properties and images.
        SheetContent read = *content;
        if (!properties.empty()) apply_section_properties(properties, read.page);
        read.page.resources = images;
        return read;
      });
}

}  // namespace tavro::dwf
