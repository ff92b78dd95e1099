// The PDF annotation loader: the file's objects, its page tree and each page's Annots read as
// editable records, without the page contents; the records must write back as JSON of as many.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/model/annotation_entry_json.hpp"
#include "core/support/json.hpp"
#include "pdf-reader/page_tree.hpp"
#include "pdf-reader/pdf_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavro::pdf_reader;
  auto file = PdfFile::load({data, size});
  if (!file) return 0;
  const auto root = file->trailer().get("/Root");
  const auto root_ref = root ? root->reference() : std::nullopt;
  if (!root_ref) return 0;
  const auto catalog = file->lookup(*root_ref);
  const auto pages = catalog ? catalog->get("/Pages") : std::nullopt;
  const auto pages_ref = pages ? pages->reference() : std::nullopt;
  if (!pages_ref) return 0;
  const auto sources = read_page_tree(*file, *pages_ref);
  if (!sources) return 0;
  for (const PdfPageSource& source : *sources) {
    const std::string written = tavro::annotation_entries_to_json(source.annotations).dump();
    const auto again = tavro::parse_json_strict(written);
    if (!again || !again->is_array() || again->size() != source.annotations.size()) {
      std::fprintf(stderr, "PDF annotations written back do not parse as %zu records\n", source.annotations.size());
      std::abort();
    }
  }
  return 0;
}
