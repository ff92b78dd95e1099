#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "core/model/annotation_entry.hpp"
#include "core/support/result.hpp"
#include "pdf-reader/object_helpers.hpp"
#include "pdf-reader/page_frame.hpp"
#include "pdf-reader/pdf_file.hpp"
#include "pdf-reader/pdf_read_error.hpp"

namespace tavro::pdf_reader {

// What a page-tree node hands down to its kids.
struct InheritedPageAttributes {
  std::optional<Rect> media_box;
  std::optional<Rect> crop_box;
  std::optional<PdfObject> resources;
  std::optional<double> rotate;  // degrees, clockwise
};

// One page leaf, ready to become a sheet.
struct PdfPageSource {
  std::optional<PdfObject> contents;  // the leaf's Contents entry; read by read_page_content
  std::vector<AnnotationEntry> annotations;
  bool annotations_cut = false;  // the document's limit of records was reached on this page
  PageBox box;
  std::optional<PdfObject> resources;
};

// Walks the tree from the catalog's Pages reference, depth first, kids in order. Only the root can
// fail; a broken or looping subtree below it loses its own pages.
Result<std::vector<PdfPageSource>, PdfReadError> read_page_tree(const PdfFile& file, ObjectRef root);

// Every annotation record goes to the front-end when the document opens; past this many a crafted
// file would stall the opening (100,000 records are a 48 MB answer), so further ones are left out.
inline constexpr std::size_t kMaxAnnotationRecords = 10'000;

// The page for one leaf dictionary and its merged attributes, or nothing when it has no usable box;
// at most max_records annotation records are kept.
std::optional<PdfPageSource> read_page_leaf(const PdfFile& file, const PdfObject& leaf,
                                            const InheritedPageAttributes& attributes,
                                            std::size_t max_records = kMaxAnnotationRecords);

}  // namespace tavro::pdf_reader
