#include "pdf-reader/read_pdf.hpp"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/model/page_source.hpp"
#include "pdf-reader/content_stream/content_interpreter.hpp"
#include "pdf-reader/image/image_xobject.hpp"
#include "pdf-reader/object_helpers.hpp"
#include "pdf-reader/optional_content.hpp"
#include "pdf-reader/page_content.hpp"
#include "pdf-reader/page_tree.hpp"
#include "pdf-reader/pdf_file.hpp"

namespace tavro {
namespace {

using namespace pdf_reader;

// Every sheet carries every layer; this bounds sheets times layers, so a file with a huge page tree and
// many groups cannot make the document outgrow memory. Sheets past it are left out.
constexpr std::size_t kMaxLayerSlots = 4'000'000;

Result<PdfObject, PdfReadError> read_catalog(const PdfFile& file) {
  auto root = file.trailer().get("/Root");
  auto ref = root ? root->reference() : std::nullopt;
  if (!ref) return fail(PdfReadError::malformed("trailer sem /Root"));
  auto catalog = file.lookup(*ref);
  if (!catalog) return fail(PdfReadError::malformed("catalog ilegível: " + catalog.error()));
  if (catalog->kind() != ObjectKind::Dictionary) {
    return fail(PdfReadError::malformed("catalog não é dicionário: " + wrong_kind_text("dictionary", *catalog)));
  }
  return std::move(catalog).value();
}

Result<ObjectRef, PdfReadError> pages_reference(const PdfObject& catalog) {
  auto pages = catalog.get("/Pages");
  if (!pages) return fail(PdfReadError::malformed("/Catalog sem /Pages: key /Pages not found"));
  auto ref = pages->reference();
  if (!ref) return fail(PdfReadError::malformed("/Catalog sem /Pages: " + wrong_kind_text("reference", *pages)));
  return *ref;
}

std::optional<std::string> producer(const PdfFile& file) {
  auto info = file.trailer().get("/Info");
  if (!info || !info->reference()) return std::nullopt;
  auto dict = lookup_dict(file, *info);
  if (!dict) return std::nullopt;
  auto value = dict->get("/Producer");
  auto bytes = value ? value->string_bytes() : std::nullopt;
  if (!bytes) return std::nullopt;
  return decode_pdf_text(*bytes);
}

std::string page_name(std::string_view title, std::size_t index, bool has_groups) {
  if (index == 0 && !has_groups) return std::string(title);
  return std::string(title) + " — Página " + std::to_string(index + 1);
}

// What the unread sheets of one document share: the file, its optional content and the caches its
// pages fill. qpdf serves one caller at a time, so one sheet is drawn at a time.
struct PdfPages {
  PdfPages(std::span<const std::uint8_t> data, std::shared_ptr<const std::vector<std::uint8_t>> owned, PdfFile loaded)
      : bytes(std::move(owned)), file(std::move(loaded)), images([data]() -> std::optional<PdfFile> {
          auto copy = PdfFile::load(data);
          if (!copy) return std::nullopt;
          return std::move(copy).value();
        }) {}

  std::shared_ptr<const std::vector<std::uint8_t>> bytes;  // what file reads, when the pages own it
  PdfFile file;
  OptionalContent content;
  std::vector<PdfPageSource> sources;
  WorkBudget budget;
  std::mutex mutex;
  ImageConversions images;  // one conversion per image object, shared by every page drawing it
  FontLoads fonts;          // likewise one load per font object
  std::unordered_map<std::string, SheetContent> drawn;  // by content_key: pages drawing the same thing share it
};

// What decides a page's drawing: its content streams, its resources and its box. Empty when that
// cannot be told from the objects' notation (a direct stream, or notation cut short).
std::string content_key(const PdfPageSource& source) {
  if (!source.contents || source.contents->kind() == ObjectKind::Stream) return {};
  std::string key = source.contents->notation();
  key += '|';
  if (source.resources) key += source.resources->notation();
  if (key.ends_with("…") || key.find("…|") != std::string::npos) return {};
  const PageBox& box = source.box;
  for (const double value : {box.x0, box.y0, box.width_pt, box.height_pt, static_cast<double>(box.rotation)}) {
    key += '|';
    key += std::to_string(value);
  }
  return key;
}

SheetContent draw_page(PdfPages& pages, const PdfPageSource& source) {
  const PageFrame frame = page_frame(source.box);
  const OptionalContent& content = pages.content;
  ContentInterpreter interpreter(pages.file, content.map, frame.height, initial_content_matrix(frame), pages.budget);
  interpreter.share_image_conversions(pages.images);
  interpreter.share_font_loads(pages.fonts);
  interpreter.share_layer_parents(content.parents);
  bool content_cut = false;
  interpreter.interpret_content(
      [&](const StreamPieces& pieces) { content_cut = read_page_content(pages.file, source.contents, pieces); },
      source.resources, 0);
  pages.file.forget_warnings();

  SheetContent drawn;
  // A page left partly unread says so, as a document over its budget does.
  drawn.truncated = content_cut || interpreter.budget_exhausted();
  Page& page = drawn.page;
  for (const OptionalContentGroup& group : content.groups) {
    Layer layer;
    layer.name = group.name;
    layer.visible = group.visible;
    page.layers.push_back(std::move(layer));
  }
  // Layer content stays in painting order among the page's primitives, tagged by layer key.
  for (const std::size_t layer : interpreter.used_layers()) {
    if (layer < page.layers.size()) page.layer_refs[layer_key(layer)] = content.groups[layer].name;
  }
  std::vector<Primitive>& primitives = interpreter.primitives();
  // The list was sized from an upper bound; a page that drew far fewer gives the spare room back.
  if (primitives.capacity() > 2 * primitives.size()) primitives.shrink_to_fit();
  page.primitives = std::move(primitives);
  page.resources = std::move(interpreter.page_resources());
  page.plot_scale = 1.0;
  page.paper_unit = PaperUnit::Pixel;
  return drawn;
}

SheetContent page_content(PdfPages& pages, std::size_t index) {
  const std::lock_guard lock(pages.mutex);
  const PdfPageSource& source = pages.sources[index];
  const std::string key = content_key(source);
  if (key.empty()) return draw_page(pages, source);
  if (const auto found = pages.drawn.find(key); found != pages.drawn.end()) return found->second;
  return pages.drawn.emplace(key, draw_page(pages, source)).first->second;
}

// The sheet of a page with its name and size; its content is drawn on first use.
Page unread_page(const std::shared_ptr<PdfPages>& pages, std::size_t index, std::string_view title) {
  const PageFrame frame = page_frame(pages->sources[index].box);
  Page page;
  page.name = page_name(title, index, !pages->content.groups.empty());
  page.width = frame.width;
  page.height = frame.height;
  page.plot_scale = 1.0;
  page.paper_unit = PaperUnit::Pixel;
  page.source = std::make_shared<const PageSource>(
      [pages, index]() -> Result<SheetContent, std::string> { return page_content(*pages, index); });
  return page;
}

// Gives a record whose id an earlier page already used the suffix "_p{page}", so that ids stay unique
// across the document; the first record keeps its id.
void add_annotations(std::vector<AnnotationEntry> entries, std::size_t page_index,
                     std::unordered_set<std::string>& ids, std::vector<AnnotationEntry>& out) {
  for (AnnotationEntry& entry : entries) {
    entry.page_index = page_index;
    if (!ids.insert(entry.id).second) {
      entry.id += "_p" + std::to_string(page_index);
      ids.insert(entry.id);
    }
    out.push_back(std::move(entry));
  }
}


Result<Document, PdfReadError> read_pdf_pages(std::span<const std::uint8_t> data,
                                              std::shared_ptr<const std::vector<std::uint8_t>> owned,
                                              std::string_view title, const WorkBudget& budget) {
  auto file = PdfFile::load(data);
  if (!file) {
    if (file.error().kind == LoadFailure::Kind::NeedsPassword) {
      return fail(PdfReadError::other("PDF protegido por palavra-passe"));
    }
    return fail(PdfReadError::parse(file.error().text));
  }
  auto pages = std::make_shared<PdfPages>(data, std::move(owned), std::move(file).value());
  pages->budget = budget;
  auto catalog = read_catalog(pages->file);
  if (!catalog) return fail(std::move(catalog).error());
  auto content = read_optional_content(pages->file, *catalog);
  if (!content) return fail(std::move(content).error());
  pages->content = std::move(content).value();
  auto pages_root = pages_reference(*catalog);
  if (!pages_root) return fail(std::move(pages_root).error());
  auto sources = read_page_tree(pages->file, *pages_root);
  if (!sources) return fail(std::move(sources).error());
  if (sources->empty()) return fail(PdfReadError::malformed("documento sem páginas"));

  Document document;
  document.source_format = SourceFormat::Pdf;
  document.metadata.title = std::string(title);
  document.metadata.source_product_vendor = producer(pages->file);

  const std::size_t max_pages = kMaxLayerSlots / std::max<std::size_t>(1, pages->content.groups.size());
  sources->resize(std::min(sources->size(), max_pages));
  pages->sources = std::move(sources).value();
  std::unordered_set<std::string> annotation_ids;
  for (std::size_t i = 0; i < pages->sources.size(); ++i) {
    document.pages.push_back(unread_page(pages, i, title));
    add_annotations(std::move(pages->sources[i].annotations), i, annotation_ids, document.annotations);
    if (pages->sources[i].annotations_cut) document.content_truncated = true;
  }
  pages->file.forget_warnings();
  return document;
}

}  // namespace

Result<Document, PdfReadError> read_pdf(std::span<const std::uint8_t> data, std::string_view title,
                                        const WorkBudget& budget) {
  auto document = read_pdf_pages(data, nullptr, title, budget);
  if (document) fill_pages(*document);
  return document;
}

Result<Document, PdfReadError> read_pdf_lazily(std::shared_ptr<const std::vector<std::uint8_t>> data,
                                               std::string_view title, const WorkBudget& budget) {
  const std::span<const std::uint8_t> bytes(*data);
  return read_pdf_pages(bytes, std::move(data), title, budget);
}

}  // namespace tavro
