#pragma once

// Builds one sheet of a DWFx package from its fixed page and the parts beside it.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/dwfx/package_page_matching.hpp"
#include "core/dwfx/package_pages.hpp"
#include "core/dwfx/package_parts.hpp"
#include "core/dwfx/package_resources.hpp"
#include "core/dwfx/package_sidecar.hpp"
#include "core/dwfx/xaml_parser.hpp"
#include "core/model/document.hpp"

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

  // The sheet of the fixed page part at index, position its 1-based place in the page order;
  // absent when the page cannot be read or is not XML. Once the budget refuses an element the sheet
  // keeps what it has.
  std::optional<Page> build(std::size_t index, std::size_t position);
  // Why the first sheet that could not be read failed.
  const std::optional<CoreError>& first_failure() const { return first_failure_; }

 private:
  // Per folder, because every page of a folder shares its sidecar and its dictionary parts.
  const SidecarData* sidecar_for(const std::string& folder);
  const ExternalDictionaries& dictionaries_for(const std::string& folder);

  PackageParts& parts_;
  const PackageTables& tables_;
  const PageRefIndex& refs_;
  ContentBudget& budget_;
  std::map<std::string, std::optional<SidecarData>> sidecars_;
  std::map<std::string, ExternalDictionaries> dictionaries_;
  std::optional<CoreError> first_failure_;
  FontPrograms fonts_;
};

}  // namespace tavro::dwfx
