#include "core/dwfx/package_reader.hpp"

#include <cerrno>
#include <cstring>

#include "core/dwfx/package_metadata.hpp"
#include "core/dwfx/package_page_matching.hpp"
#include "core/dwfx/package_pages.hpp"
#include "core/dwfx/package_parts.hpp"
#include "core/dwfx/package_sheet.hpp"

namespace tavro::dwfx {
namespace {

constexpr unsigned char kZipLocalSignature[4] = {0x50, 0x4B, 0x03, 0x04};

}  // namespace

Result<Document, CoreError> read_dwfx(std::istream& input, const ReadLimits& limits) {
  char head[4] = {};
  if (!input.read(head, 4) || std::memcmp(head, kZipLocalSignature, 4) != 0)
    return fail(CoreError::invalid_format("Ficheiro não é um DWFx válido (não é um pacote ZIP/OPC)"));
  input.clear();
  if (!input.seekg(0)) return fail(CoreError::io(std::strerror(errno)));
  auto archive = ZipArchive::open_stream(input, limits.zip);
  if (!archive) return fail(std::move(archive).error());
  PackageParts parts(std::move(archive).value());

  Document document;
  document.source_format = SourceFormat::Dwfx;
  document.metadata = read_package_properties(parts);
  PackageTables tables;
  tables.page_refs = read_page_refs(parts);
  if (tables.page_refs.empty()) tables.page_refs = read_sequence_page_refs(parts);
  tables.descriptor_titles = read_descriptor_titles(parts);
  const std::vector<std::size_t> order = order_pages(parts, tables.page_refs);
  tables.manifest_titles = read_manifest_titles(parts);

  const PageRefIndex ref_index(tables.page_refs);
  ContentBudget budget = limits.content_budget();
  SheetBuilder builder(parts, tables, ref_index, budget);
  for (std::size_t n = 0; n < order.size() && !budget.exhausted(); ++n) {
    if (auto page = builder.build(order[n], n + 1)) document.pages.push_back(std::move(*page));
  }
  if (document.pages.empty()) {
    if (budget.exhausted()) {
      return fail(CoreError::invalid_format("limite de conteúdo atingido antes de uma página completa"));
    }
    if (builder.first_failure()) return fail(*builder.first_failure());
    return fail(CoreError::invalid_format("Nenhuma página encontrada no ficheiro DWFx"));
  }
  document.content_truncated = budget.truncated();
  document.signatures = read_package_signatures(parts);
  document.annotations = read_package_annotations(parts);
  return document;
}

}  // namespace tavro::dwfx
