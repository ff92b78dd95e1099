/*
 * Builds documents out of the sheets of others, either by appending pages to an existing document
 * or by merging several into a new one. Both paths keep sheets apart by putting a bracketed prefix
 * before the name: an append does so on a clash, a merge of several sources on every page. A merge
 * counts all sheets before it copies any, and that total later bounds the annotation indices as
 * well.
 */
#include "app/edit/sheet_edits.hpp"

#include <algorithm>

#include "app/edit/sheet_limits.hpp"
#include "core/support/file_name.hpp"
#include "core/model/core_error.hpp"

namespace tavro::app {

std::string appended_sheet_prefix(std::string_view path) {
  return std::string(file_stem_of(path).value_or("Extra"));
}

void append_sheets(Document& target, std::vector<Page> pages, std::string_view prefix) {
  for (Page& page : pages) {
    // The search covers pages appended earlier in this same call, so of two incoming pages with
    // one new name the second gets the prefix.
    const bool taken = std::any_of(target.pages.begin(), target.pages.end(),
                                   [&](const Page& existing) { return existing.name == page.name; });
    if (taken) page.name = "[" + std::string(prefix) + "] " + page.name;
    target.pages.push_back(std::move(page));
  }
}

std::string merge_failure_text(const std::string& detail) {
  return "Erro ao fazer merge: " + CoreError::invalid_format(detail).message();
}

Result<Document, std::string> merge_sources(const std::vector<std::shared_ptr<const Document>>& sources) {
  if (sources.empty()) return fail(merge_failure_text("Nenhum documento para merge"));
  // Counted up front so that an oversized merge fails before any page is copied.
  std::size_t page_count = 0;
  for (const auto& source : sources) page_count += source->pages.size();
  if (page_count > kMaxSheets) {
    return fail(merge_failure_text("O merge teria mais de " + std::to_string(kMaxSheets) + " páginas"));
  }
  Document merged;
  // A single source keeps its sheet names unchanged.
  const bool prefix_names = sources.size() > 1;
  std::size_t page_offset = 0;
  for (std::size_t k = 0; k < sources.size(); ++k) {
    const Document& source = *sources[k];
    for (const auto& property : source.metadata.properties) merged.metadata.properties.push_back(property);
    for (const Page& page : source.pages) {
      Page& copy = merged.pages.emplace_back(page);
      if (prefix_names) copy.name = "[" + std::to_string(k + 1) + "] " + page.name;
    }
    // The index is relative to its own source. With sources of 3 and 2 sheets, the second has
    // offset 3 and a limit of 5 - 3 = 2: index 1 becomes 4, index 2 is dropped.
    for (const AnnotationEntry& annotation : source.annotations) {
      // Compared before shifting, so a huge index cannot wrap round onto an existing sheet.
      if (annotation.page_index >= page_count - page_offset) continue;
      merged.annotations.emplace_back(annotation).page_index += page_offset;
    }
    // Advanced only after the annotations, which need the position of their own source's first
    // sheet.
    page_offset += source.pages.size();
  }
  merged.metadata.title = "Merge \u2014 " + std::to_string(sources.size()) + " documentos, " +
                          std::to_string(page_count) + " páginas";
  merged.metadata.author = sources.front()->metadata.author;
  merged.metadata.description = "Documento resultante de merge";
  merged.metadata.source_product_vendor = "Pemra";
  merged.source_format = sources.front()->source_format;
  return merged;
}

}  // namespace tavro::app
