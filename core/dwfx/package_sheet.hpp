#pragma once

// Builds one sheet of a DWFx package from its fixed page and the parts beside it.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/dwfx/package_page_content.hpp"
#include "core/dwfx/package_page_matching.hpp"
#include "core/dwfx/package_pages.hpp"
#include "core/dwfx/package_parts.hpp"
#include "core/dwfx/package_resources.hpp"
#include "core/dwfx/package_sidecar.hpp"
#include "core/dwfx/xaml_parser.hpp"
#include "core/model/document.hpp"
#include "core/model/page_source.hpp"

namespace tavro::dwfx {

// What the sheets of one package share: read once, before the first sheet.
struct PackageTables {
  std::vector<PageContentRef> page_refs;
  std::map<std::string, std::string> descriptor_titles;
  std::map<std::string, std::string> manifest_titles;
};

class SheetBuilder {
 public:
  // Every sheet's primitives and resources are charged to budget.
  SheetBuilder(PackageParts& parts, const PackageTables& tables, const PageRefIndex& refs, ContentBudget& budget)
      : parts_(parts), tables_(tables), refs_(refs), budget_(budget) {}

  // The name and size of the sheet of the fixed page part at index, position its 1-based place in the
  // page order; absent when the size has to be read from the page and the page cannot be read or is
  // not XML. OnFirstUse, the size comes from the page's root start tag when its first bytes give it;
  // a page read whole for its size is kept for a call of content that follows.
  std::optional<Page> heading(std::size_t index, std::size_t position, ContentReading reading);
  // The sheet's content: primitives, layers, resources and the sidecar's scale; the error when the page
  // cannot be read or is not XML, or the document's budget was spent before it. Once the budget
  // refuses an element the sheet keeps what it has, and is marked truncated.
  Result<SheetContent, CoreError> content(std::size_t index);
  // Why the first sheet that could not be read failed.
  const std::optional<CoreError>& first_failure() const { return first_failure_; }
  // Drops the page kept by heading.
  void forget_parsed_page() {
    parsed_.reset();
    parsed_index_.reset();
  }

 private:
  // Per folder, because every page of a folder shares its sidecar and its dictionary parts.
  const SidecarData* sidecar_for(const std::string& folder);
  const ExternalDictionaries& dictionaries_for(const std::string& folder);
  // The page's content read from its text, in pieces when it can be cut.
  Result<Unit, CoreError> read_page(std::size_t index, const ExternalDictionaries& dictionaries, Page& page);

  PackageParts& parts_;
  const PackageTables& tables_;
  const PageRefIndex& refs_;
  ContentBudget& budget_;
  std::map<std::string, std::optional<SidecarData>> sidecars_;
  std::map<std::string, ExternalDictionaries> dictionaries_;
  std::optional<CoreError> first_failure_;
  // The page heading last parsed, kept for its content when that is read next.
  std::optional<std::size_t> parsed_index_;
  std::shared_ptr<pugi::xml_document> parsed_;
  FontPrograms fonts_;
};

}  // namespace tavro::dwfx
