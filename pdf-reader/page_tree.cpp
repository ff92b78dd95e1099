#include "pdf-reader/page_tree.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "pdf-reader/annotation_import.hpp"

namespace tavro::pdf_reader {
namespace {

// Real page trees are a few levels deep; a deeper chain is damage or an attack on the stack.
constexpr std::size_t kMaxTreeDepth = 256;
// Far beyond any drawing set; stops a tree whose kids fan out into an endless page count.
constexpr std::size_t kMaxPages = 100'000;
// Kids may share a subtree, so a small file can describe an exponential walk; this bounds its work.
constexpr std::size_t kMaxNodeVisits = 1'000'000;

class PageTreeWalk {
 public:
  explicit PageTreeWalk(const PdfFile& file) : file_(file) {}

  Result<Unit, PdfReadError> walk(ObjectRef ref, const InheritedPageAttributes& inherited, std::size_t depth) {
    ++visits_;
    auto node = file_.lookup(ref);
    if (!node) return fail(PdfReadError::parse(node.error()));
    if (node->kind() != ObjectKind::Dictionary) {
      return fail(PdfReadError::malformed("page node " + ref.text() + ": " +
                                          wrong_kind_text("dictionary", *node)));
    }
    const InheritedPageAttributes attributes = merged(*node, inherited);
    auto type = node->get("/Type");
    const bool intermediate = type && type->name() == "/Pages";
    if (!intermediate) {
      if (pages_.size() < kMaxPages) {
        if (auto page = read_page_leaf(file_, *node, attributes)) pages_.push_back(std::move(*page));
      }
      return Unit{};
    }

    auto kids = kids_of(ref, *node);
    if (!kids) return fail(std::move(kids).error());
    on_path_.insert(ref);
    for (const PdfObject& kid : *kids) {
      auto kid_ref = kid.reference();
      if (!kid_ref) continue;
      // A kid that leads back up the path, or too far down, is dropped like any broken subtree.
      if (on_path_.contains(*kid_ref) || depth + 1 >= kMaxTreeDepth) continue;
      if (pages_.size() >= kMaxPages || visits_ >= kMaxNodeVisits) break;
      (void)walk(*kid_ref, attributes, depth + 1);
    }
    on_path_.erase(ref);
    return Unit{};
  }

  std::vector<PdfPageSource> take_pages() { return std::move(pages_); }

 private:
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
  std::unordered_set<ObjectRef, ObjectRefHash> on_path_;
  std::size_t visits_ = 0;
};

}  // namespace

Result<std::vector<PdfPageSource>, PdfReadError> read_page_tree(const PdfFile& file, ObjectRef root) {
  PageTreeWalk walk(file);
  auto done = walk.walk(root, {}, 0);
  if (!done) return fail(std::move(done).error());
  return walk.take_pages();
}

std::optional<PdfPageSource> read_page_leaf(const PdfFile& file, const PdfObject& leaf,
                                            const InheritedPageAttributes& attributes) {
  const std::optional<Rect>& box = attributes.crop_box ? attributes.crop_box : attributes.media_box;
  if (!box) return std::nullopt;
  const auto [x0, y0, x1, y1] = *box;
  const double dx = x1 - x0, dy = y1 - y0;
  if (dx == 0 || dy == 0 || !std::isfinite(dx) || !std::isfinite(dy)) return std::nullopt;

  PdfPageSource page;
  page.box = {std::min(x0, x1), std::min(y0, y1), std::abs(dx), std::abs(dy),
              normalized_rotation(attributes.rotate.value_or(0))};
  page.contents = leaf.get("/Contents");
  page.annotations = read_pdf_annotations(file, leaf, page_frame(page.box));
  page.resources = attributes.resources;
  return page;
}

}  // namespace tavro::pdf_reader
