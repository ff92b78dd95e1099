#include "pdf-reader/page_tree.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "pdf-reader/annotation_import.hpp"

namespace tavro::pdf_reader {
namespace {

// Far beyond any drawing set; stops a tree whose kids fan out into an endless page count.
constexpr std::size_t kMaxPages = 100'000;
// Kids may share a subtree, so a small file can describe an exponential walk; this bounds its work.
constexpr std::size_t kMaxNodeVisits = 1'000'000;

// Walks with a stack of its own, so that a tree of any depth costs heap, not the thread's stack.
class PageTreeWalk {
 public:
  explicit PageTreeWalk(const PdfFile& file) : file_(file) {}

  Result<Unit, PdfReadError> walk(ObjectRef root) {
    auto entered = enter(root, {});
    if (!entered) return fail(std::move(entered).error());
    while (!path_.empty() && pages_.size() < kMaxPages && visits_ < kMaxNodeVisits) {
      Node& node = path_.back();
      if (node.next_kid == node.kids.size()) {
        on_path_.erase(node.ref);
        path_.pop_back();
        continue;
      }
      auto kid = node.kids[node.next_kid++].reference();
      // A kid that leads back up the path is dropped like any broken subtree, and so is a broken kid.
      if (!kid || on_path_.contains(*kid)) continue;
      const InheritedPageAttributes attributes = node.attributes;
      (void)enter(*kid, attributes);
    }
    return Unit{};
  }

  std::vector<PdfPageSource> take_pages() { return std::move(pages_); }

 private:
  // An intermediate node whose kids are being walked.
  struct Node {
    ObjectRef ref;
    InheritedPageAttributes attributes;
    std::vector<PdfObject> kids;
    std::size_t next_kid = 0;
  };

  // Reads one node: a leaf becomes a page, an intermediate node goes on the path.
  Result<Unit, PdfReadError> enter(ObjectRef ref, const InheritedPageAttributes& inherited) {
    ++visits_;
    auto node = file_.lookup(ref);
    if (!node) return fail(PdfReadError::parse(node.error()));
    if (node->kind() != ObjectKind::Dictionary) {
      return fail(PdfReadError::malformed("page node " + ref.text() + ": " +
                                          wrong_kind_text("dictionary", *node)));
    }
    InheritedPageAttributes attributes = merged(*node, inherited);
    auto type = node->get("/Type");
    if (!type || type->name() != "/Pages") {
      if (auto page = read_page_leaf(file_, *node, attributes, kMaxAnnotationRecords - annotation_records_)) {
        annotation_records_ += page->annotations.size();
        pages_.push_back(std::move(*page));
      }
      return Unit{};
    }
    auto kids = kids_of(ref, *node);
    if (!kids) return fail(std::move(kids).error());
    on_path_.insert(ref);
    path_.push_back({ref, std::move(attributes), std::move(kids).value()});
    return Unit{};
  }

  InheritedPageAttributes merged(const PdfObject& node, const InheritedPageAttributes& inherited) const {
    InheritedPageAttributes attributes = inherited;
    if (auto box = node.get("/MediaBox")) {
      if (auto rect = read_rect(file_, *box)) attributes.media_box = rect;
    }
    if (auto box = node.get("/CropBox")) {
      if (auto rect = read_rect(file_, *box)) attributes.crop_box = rect;
    }
    if (auto resources = lookup_dict(file_, node, "/Resources")) attributes.resources = std::move(resources);
    if (auto rotate = node.get("/Rotate")) {
      if (auto degrees = rotate->number()) attributes.rotate = degrees;
    }
    return attributes;
  }

  Result<std::vector<PdfObject>, PdfReadError> kids_of(ObjectRef ref, const PdfObject& node) const {
    const std::string prefix = "/Pages " + ref.text() + " sem /Kids válido: ";
    auto kids = node.get("/Kids");
    if (!kids) return fail(PdfReadError::malformed(prefix + "key /Kids not found"));
    auto array = file_.resolve(*kids);
    if (!array) return fail(PdfReadError::malformed(prefix + array.error()));
    if (array->kind() != ObjectKind::Array) {
      return fail(PdfReadError::malformed(prefix + wrong_kind_text("array", *array)));
    }
    return array->elements();
  }

  const PdfFile& file_;
  std::vector<PdfPageSource> pages_;
  std::vector<Node> path_;  // from the root down to the node being walked
  std::unordered_set<ObjectRef, ObjectRefHash> on_path_;
  std::size_t visits_ = 0;
  std::size_t annotation_records_ = 0;  // kept so far, at most kMaxAnnotationRecords
};

}  // namespace

Result<std::vector<PdfPageSource>, PdfReadError> read_page_tree(const PdfFile& file, ObjectRef root) {
  PageTreeWalk walk(file);
  auto done = walk.walk(root);
  if (!done) return fail(std::move(done).error());
  return walk.take_pages();
}

std::optional<PdfPageSource> read_page_leaf(const PdfFile& file, const PdfObject& leaf,
                                            const InheritedPageAttributes& attributes, std::size_t max_records) {
  const std::optional<Rect>& box = attributes.crop_box ? attributes.crop_box : attributes.media_box;
  if (!box) return std::nullopt;
  const auto [x0, y0, x1, y1] = *box;
  const double dx = x1 - x0, dy = y1 - y0;
  if (dx == 0 || dy == 0 || !std::isfinite(dx) || !std::isfinite(dy)) return std::nullopt;

  PdfPageSource page;
  page.box = {std::min(x0, x1), std::min(y0, y1), std::abs(dx), std::abs(dy),
              normalized_rotation(attributes.rotate.value_or(0))};
  page.contents = leaf.get("/Contents");
  page.annotations = read_pdf_annotations(file, leaf, page_frame(page.box), max_records);
  if (page.annotations.size() > max_records) {
    page.annotations.resize(max_records);
    page.annotations_cut = true;
  }
  page.resources = attributes.resources;
  return page;
}

}  // namespace tavro::pdf_reader
