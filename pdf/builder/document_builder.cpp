#include "pdf/builder/document_builder.hpp"

#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "core/support/tbb_hand_off.hpp"
#include "pdf/builder/flate.hpp"
#include "pdf/builder/pdf_date.hpp"
#include "pdf/builder/pdf_file_writer.hpp"

namespace tavro::pdf {
namespace {

// Every page's layer is an optional content group, a feature of PDF 1.5; embedded OpenType fonts
// came with 1.6.
constexpr std::string_view kPdfVersion = "1.5";
constexpr std::string_view kOpenTypePdfVersion = "1.6";
// The name of each page's layer among that page's properties.
constexpr std::string_view kLayerResourceName = "OC0";
constexpr std::string_view kLayerBegin = "/OC /OC0 BDC\n";
constexpr std::string_view kLayerEnd = "EMC\n";
// Content is compressed in pieces of about this size, in parallel; a page of many pieces lists them
// as an array of content streams, which readers join.
constexpr std::size_t kContentPieceBytes = 4 << 20;
// Unless this much can be compressed beside the largest piece or program, all is compressed on the
// calling thread: in a process that has not used the thread pool yet, starting it costs more than it
// saves.
constexpr std::size_t kSerialCompressionBytes = 256 << 10;

// body(i) for every i below count, on the thread pool when parallel.
template <class Body>
void for_each_index(std::size_t count, bool parallel, const Body& body) {
  if (!parallel) {
    for (std::size_t i = 0; i < count; ++i) body(i);
    return;
  }
  HandOff hand_off;
  tbb::parallel_for(std::size_t{0}, count, hand_off(body));
  hand_off.taken();
}

// The content cut after line ends into pieces of about kContentPieceBytes; one piece at least.
std::vector<std::string_view> content_pieces(std::string_view content) {
  std::vector<std::string_view> pieces;
  while (content.size() > kContentPieceBytes) {
    const std::size_t end = content.find('\n', kContentPieceBytes);
    if (end == std::string_view::npos) break;
    pieces.push_back(content.substr(0, end + 1));
    content.remove_prefix(end + 1);
  }
  pieces.push_back(content);
  return pieces;
}

// Each page's content pieces compressed, the layer's marked-content bracket around the whole. A page of
// one piece takes the bracket in place, so that its content is not copied again to be compressed.
std::optional<std::vector<std::vector<std::string>>> compress_contents(std::vector<std::string>& contents,
                                                                       bool parallel) {
  struct Piece {
    std::size_t page;
    std::string_view text;
    bool first, last;  // whether the bracket's beginning, its end, go with it
  };
  std::vector<Piece> pieces;
  std::vector<std::vector<std::string>> compressed(contents.size());
  for (std::size_t page = 0; page < contents.size(); ++page) {
    const auto page_pieces = content_pieces(contents[page]);
    if (page_pieces.size() == 1) {
      std::string& content = contents[page];
      content.insert(0, kLayerBegin);
      content += kLayerEnd;
      compressed[page].resize(1);
      pieces.push_back({page, content, false, false});
      continue;
    }
    compressed[page].resize(page_pieces.size());
    for (std::size_t i = 0; i < page_pieces.size(); ++i)
      pieces.push_back({page, page_pieces[i], i == 0, i + 1 == page_pieces.size()});
  }
  std::vector<std::optional<std::string>> results(pieces.size());
  for_each_index(pieces.size(), parallel, [&](std::size_t i) {
    const Piece& piece = pieces[i];
    results[i] = flate_compress({piece.first ? kLayerBegin : "", piece.text, piece.last ? kLayerEnd : ""});
  });
  std::size_t next = 0;
  for (std::vector<std::string>& page : compressed) {
    for (std::string& piece : page) {
      if (!results[next]) return std::nullopt;
      piece = std::move(*results[next++]);
    }
  }
  return compressed;
}

// Each embedded font's program as the file holds it, by font index; nothing for a standard font.
std::vector<std::optional<EmbeddedFont::FileProgram>> font_programs(DocumentResources& resources) {
  std::vector<std::optional<EmbeddedFont::FileProgram>> programs(resources.font_count());
  for (std::uint32_t i = 0; i < programs.size(); ++i)
    if (const EmbeddedFont* font = resources.embedded({i})) programs[i] = font->file_program();
  return programs;
}

// The programs compressed, by font index; nothing for a standard font.
std::vector<std::optional<std::string>> compress_font_programs(
    const std::vector<std::optional<EmbeddedFont::FileProgram>>& programs, bool parallel) {
  std::vector<std::optional<std::string>> compressed(programs.size());
  for_each_index(programs.size(), parallel, [&](std::size_t i) {
    if (programs[i]) compressed[i] = flate_compress({programs[i]->bytes});
  });
  return compressed;
}

// The bytes of page content and font programs that saving compresses beside its largest piece or
// program, which one thread compresses alone.
std::size_t bytes_beside_largest(const std::vector<std::string>& contents,
                                 const std::vector<std::optional<EmbeddedFont::FileProgram>>& programs) {
  std::size_t total = 0, largest = 0;
  const auto add = [&](std::size_t bytes) {
    total += bytes;
    largest = std::max(largest, bytes);
  };
  for (const std::string& content : contents)
    for (std::string_view piece : content_pieces(content)) add(piece.size());
  for (const auto& program : programs)
    if (program) add(program->bytes.size());
  return total - largest;
}

PdfDict image_dict(const ImageObject& image, bool colour) {
  return PdfDict()
      .set("Type", name("XObject"))
      .set("Subtype", name("Image"))
      .set("Width", image.width)
      .set("Height", image.height)
      .set("ColorSpace", name(colour && image.channels == 3 ? "DeviceRGB" : "DeviceGray"))
      .set("BitsPerComponent", image.bits)
      .set("Interpolate", colour)
      .set("Filter", name("FlateDecode"));
}

// The image and its soft mask, each Flate-compressed; false when zlib runs out of memory.
bool write_image(PdfFileWriter& file, PdfRef ref, const ImageObject& image) {
  const auto samples = [](const std::vector<std::uint8_t>& bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  };
  PdfDict dict = image_dict(image, true);
  if (!image.mask.empty()) {
    const PdfRef mask_ref = file.reserve();
    const auto mask = flate_compress({samples(image.mask)});
    if (!mask) return false;
    file.write_stream(mask_ref, image_dict(image, false), *mask);
    dict.set("SMask", mask_ref);
  }
  if (image.deflated) {
    if (image.png_rows)
      dict.set("DecodeParms", PdfDict()
                                  .set("Predictor", 15)
                                  .set("Colors", image.channels)
                                  .set("BitsPerComponent", image.bits)
                                  .set("Columns", image.width));
    file.write_stream(ref, std::move(dict), samples(image.samples));
    return true;
  }
  const auto compressed = flate_compress({samples(image.samples)});
  if (!compressed) return false;
  file.write_stream(ref, std::move(dict), *compressed);
  return true;
}

// The codes' widths from the first code to the last; codes no text showed in between are 0 wide.
// Readers take a font whose widths other than 0 are all one for a fixed-pitch one and draw it in a
// monospace face, so such widths reach one unused code further, of another width.
void add_widths(PdfDict& font, const std::map<std::uint8_t, double>& widths) {
  unsigned first = widths.begin()->first, last = widths.rbegin()->first;
  std::vector<double> array;
  for (unsigned code = first; code <= last; ++code) {
    const auto found = widths.find(static_cast<std::uint8_t>(code));
    array.push_back(found == widths.end() ? 0.0 : found->second);
  }
  std::set<double> pitches;
  for (const double width : array) {
    if (width != 0) pitches.insert(width);
  }
  const double other = (pitches.empty() ? 0 : *pitches.begin()) + 1;
  if (pitches.size() <= 1 && last < 255) {
    ++last;
    array.push_back(other);
  } else if (pitches.size() <= 1 && first > 0) {
    --first;
    array.insert(array.begin(), other);
  }
  PdfArray items;
  for (const double width : array) items.items.emplace_back(width);
  font.set("FirstChar", first).set("LastChar", last).set("Widths", std::move(items));
}

}  // namespace

PdfDocumentBuilder::PdfDocumentBuilder(std::string title, float width_mm, float height_mm,
                                       std::string layer_name)
    : title_(std::move(title)), file_(kPdfVersion) {
  add_page(width_mm, height_mm, std::move(layer_name));
}

std::size_t PdfDocumentBuilder::add_page(float width_mm, float height_mm, std::string layer_name) {
  pages_.push_back({width_mm, height_mm, std::move(layer_name), PageLayer(resources_), std::nullopt, std::nullopt, {}});
  return pages_.size() - 1;
}

PdfRef PdfDocumentBuilder::page_ref(std::size_t page) {
  std::optional<PdfRef>& ref = pages_.at(page).ref;
  if (!ref) ref = file_.reserve();
  return *ref;
}

PdfRef PdfDocumentBuilder::add(const PdfValue& value) {
  const PdfRef ref = file_.reserve();
  file_.write(ref, value);
  return ref;
}

PdfRef PdfDocumentBuilder::add_stream(PdfDict dict, std::string_view data) {
  const PdfRef ref = file_.reserve();
  file_.write_stream(ref, std::move(dict), data);
  return ref;
}

bool PdfDocumentBuilder::write_images() {
  for (std::size_t i = image_refs_.size(); i < resources_.images().size(); ++i) {
    image_refs_.push_back(file_.reserve());
    if (!write_image(file_, image_refs_.back(), resources_.images()[i])) return false;
    resources_.release_image(i);
  }
  return true;
}

Result<std::vector<std::uint8_t>, std::string> PdfDocumentBuilder::save(
    std::chrono::system_clock::time_point now) {
  PdfFileWriter& file = file_;
  if (resources_.uses_open_type()) file.set_version(kOpenTypePdfVersion);
  const PdfRef catalog = file.reserve();
  const PdfRef page_tree = file.reserve();
  const PdfRef info = file.reserve();

  std::vector<PdfRef> font_refs;
  for (std::size_t i = 0; i < resources_.font_count(); ++i) font_refs.push_back(file.reserve());
  std::vector<PdfRef> state_refs;
  for (std::size_t i = 0; i < resources_.alpha_states().size(); ++i) state_refs.push_back(file.reserve());
  // Images not yet in the file are written after the pages.
  std::vector<PdfRef>& image_refs = image_refs_;
  const std::size_t written_images = image_refs.size();
  for (std::size_t i = written_images; i < resources_.images().size(); ++i) image_refs.push_back(file.reserve());

  // Only pages of their own content are compressed, in page order.
  std::vector<std::string> contents;
  for (Page& page : pages_)
    if (!page.drawn_page) contents.push_back(page.layer.take_content());
  // The pages' content and the fonts' programs are compressed together, in parallel when there is enough
  // to share out.
  std::optional<std::vector<std::vector<std::string>>> compressed;
  std::vector<std::optional<EmbeddedFont::FileProgram>> programs = font_programs(resources_);
  std::vector<std::optional<std::string>> compressed_programs;
  const bool parallel = bytes_beside_largest(contents, programs) >= kSerialCompressionBytes;
  const auto compress_pages = [&] { compressed = compress_contents(contents, parallel); };
  const auto compress_fonts = [&] { compressed_programs = compress_font_programs(programs, parallel); };
  if (parallel) {
    tbb::parallel_invoke(compress_pages, compress_fonts);
  } else {
    compress_pages();
    compress_fonts();
  }
  contents = {};
  if (!compressed) return fail(std::string("memória insuficiente para comprimir as páginas"));

  PdfArray kids, layers;
  kids.items.reserve(pages_.size());
  layers.items.reserve(pages_.size());
  std::vector<PdfArray> content_refs_of(pages_.size());  // of the pages of their own content
  std::size_t next_content = 0;
  for (std::size_t index = 0; index < pages_.size(); ++index) {
    Page& page = pages_[index];
    const PdfRef page_object = page_ref(index);
    const PdfRef layer_ref = file.reserve();
    std::vector<std::string>* own_content = page.drawn_page ? nullptr : &(*compressed)[next_content++];
    if (own_content) {
      for (std::size_t i = 0; i < own_content->size(); ++i) content_refs_of[index].items.emplace_back(file.reserve());
    }
    const PdfArray& content_refs = content_refs_of[page.drawn_page.value_or(index)];
    const PageLayer& drawn = pages_[page.drawn_page.value_or(index)].layer;
    kids.items.emplace_back(page_object);
    layers.items.emplace_back(layer_ref);

    PdfDict resources;
    if (!drawn.fonts_used().empty()) {
      PdfDict fonts;
      for (FontId font : drawn.fonts_used()) fonts.set(font_resource_name(font), font_refs[font.index]);
      resources.set("Font", std::move(fonts));
    }
    if (!drawn.alpha_states_used().empty()) {
      PdfDict states;
      for (std::uint32_t state : drawn.alpha_states_used())
        states.set(alpha_state_resource_name(state), state_refs[state]);
      resources.set("ExtGState", std::move(states));
    }
    if (!drawn.images_used().empty()) {
      PdfDict images;
      for (std::uint32_t image : drawn.images_used()) images.set(image_resource_name(image), image_refs[image]);
      resources.set("XObject", std::move(images));
    }
    resources.set("Properties", PdfDict().set(kLayerResourceName, layer_ref));

    const double width_pt = page.width_mm * kPointsPerMillimetre;
    const double height_pt = page.height_mm * kPointsPerMillimetre;
    PdfDict page_dict;
    page_dict.set("Type", name("Page"))
        .set("Parent", page_tree)
        .set("MediaBox", array({0, 0, width_pt, height_pt}))
        .set("Resources", std::move(resources))
        .set("Contents", content_refs.items.size() == 1 ? content_refs.items[0] : PdfValue(content_refs));
    if (!page.annots.empty()) {
      PdfArray annots;
      for (const PdfRef& annot : page.annots) annots.items.emplace_back(annot);
      page_dict.set("Annots", std::move(annots));
      page.annots = {};
    }
    file.write(page_object, page_dict);
    for (std::size_t i = 0; own_content && i < own_content->size(); ++i) {
      std::string& piece = (*own_content)[i];
      file.write_stream(std::get<PdfRef>(content_refs.items[i].value), PdfDict().set("Filter", name("FlateDecode")),
                        piece);
      piece = {};
    }
    file.write(layer_ref, PdfDict().set("Type", name("OCG")).set("Name", text_string(page.layer_name)));
  }
  // The page records are done with before the page tree and the layer lists are made.
  const std::size_t page_total = pages_.size();
  pages_.clear();
  content_refs_of = {};

  for (std::uint32_t i = 0; i < font_refs.size(); ++i) {
    if (const EmbeddedFont* embedded = resources_.embedded({i})) {
      embedded->write(file, font_refs[i], *programs[i], compressed_programs[i]);
      programs[i] = {};
      compressed_programs[i] = {};
      continue;
    }
    PdfDict font = PdfDict()
                       .set("Type", name("Font"))
                       .set("Subtype", name("Type1"))
                       .set("BaseFont", name(resources_.builtin_name({i})))
                       .set("Encoding", name("WinAnsiEncoding"));
    if (const auto* widths = resources_.fitted_widths({i}); widths && !widths->empty()) add_widths(font, *widths);
    file.write(font_refs[i], std::move(font));
  }
  for (std::size_t i = 0; i < state_refs.size(); ++i) {
    const auto [fill_alpha, stroke_alpha] = resources_.alpha_states()[i];
    file.write(state_refs[i], PdfDict()
                                  .set("Type", name("ExtGState"))
                                  .set("ca", double{fill_alpha})
                                  .set("CA", double{stroke_alpha}));
  }

  // Each image leaves memory as it goes into the file, so the samples are never held twice over.
  for (std::size_t i = written_images; i < image_refs.size(); ++i) {
    if (!write_image(file, image_refs[i], resources_.images()[i]))
      return fail(std::string("memória insuficiente para comprimir as imagens"));
    resources_.release_image(i);
  }

  file.write(page_tree, PdfDict().set("Type", name("Pages")).set("Kids", std::move(kids)).set("Count", page_total));
  PdfDict layer_config;
  layer_config.set("Order", layers).set("ON", layers);
  file.write(catalog, PdfDict()
                          .set("Type", name("Catalog"))
                          .set("Pages", page_tree)
                          .set("OCProperties",
                               PdfDict().set("OCGs", std::move(layers)).set("D", std::move(layer_config))));
  const PdfString date{pdf_date(now)};
  const PdfString empty{};
  file.write(info, PdfDict()
                       .set("Title", text_string(title_))
                       .set("Author", empty)
                       .set("Creator", empty)
                       .set("Producer", empty)
                       .set("Subject", empty)
                       .set("Identifier", empty)
                       .set("Keywords", empty)
                       .set("CreationDate", date)
                       .set("ModDate", date));
  return file.finish(catalog, info);
}

}  // namespace tavro::pdf
