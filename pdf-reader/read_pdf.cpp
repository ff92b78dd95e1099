#include "pdf-reader/read_pdf.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>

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

Page make_page(const PdfFile& file, const PdfPageSource& source, std::size_t index, std::string_view title,
               const OptionalContent& content, ImageConversions& images, FontLoads& fonts,
               const WorkBudget& budget) {
  const PageFrame frame = page_frame(source.box);
  ContentInterpreter interpreter(file, content.map, frame.height, initial_content_matrix(frame), budget);
  interpreter.share_image_conversions(images);
  interpreter.share_font_loads(fonts);
  interpreter.share_layer_parents(content.parents);
  interpreter.interpret_content_stream(join_page_content(file, source.contents), source.resources, 0);

  Page page;
  page.name = page_name(title, index, !content.groups.empty());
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
  std::vector<Primitive>& drawn = interpreter.primitives();
  // The list was sized from an upper bound; a page that drew far fewer gives the spare room back.
  if (drawn.capacity() > 2 * drawn.size()) drawn.shrink_to_fit();
  page.primitives = std::move(drawn);
  page.resources = std::move(interpreter.page_resources());
  page.width = frame.width;
  page.height = frame.height;
  page.plot_scale = 1.0;
  page.paper_unit = PaperUnit::Pixel;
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

}  // namespace

Result<Document, PdfReadError> read_pdf(std::span<const std::uint8_t> data, std::string_view title,
                                        const WorkBudget& budget) {
  auto file = PdfFile::load(data);
  if (!file) {
    if (file.error().kind == LoadFailure::Kind::NeedsPassword) {
      return fail(PdfReadError::other("PDF protegido por palavra-passe"));
    }
    return fail(PdfReadError::parse(file.error().text));
  }
  auto catalog = read_catalog(*file);
  if (!catalog) return fail(std::move(catalog).error());
  auto content = read_optional_content(*file, *catalog);
  if (!content) return fail(std::move(content).error());
  auto pages_root = pages_reference(*catalog);
  if (!pages_root) return fail(std::move(pages_root).error());
  auto sources = read_page_tree(*file, *pages_root);
  if (!sources) return fail(std::move(sources).error());
  if (sources->empty()) return fail(PdfReadError::malformed("documento sem páginas"));

  Document document;
  document.source_format = SourceFormat::Pdf;
  document.metadata.title = std::string(title);
  document.metadata.source_product_vendor = producer(*file);

  const std::size_t max_pages = kMaxLayerSlots / std::max<std::size_t>(1, content->groups.size());
  const std::size_t page_count = std::min(sources->size(), max_pages);
  std::unordered_set<std::string> annotation_ids;
  ImageConversions images;  // one conversion per image object, shared by every page drawing it
  FontLoads fonts;          // likewise one load per font object
  for (std::size_t i = 0; i < page_count; ++i) {
    PdfPageSource& source = (*sources)[i];
    document.pages.push_back(make_page(*file, source, i, title, *content, images, fonts, budget));
    add_annotations(std::move(source.annotations), i, annotation_ids, document.annotations);
    file->forget_warnings();
  }
  return document;
}

}  // namespace tavro
