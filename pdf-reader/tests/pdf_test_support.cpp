/*
 * Gives the tests their common steps: building and loading PDFs, importing them, rewriting them
 * with qpdf, and checking the PNG images and fonts that come out. Most helpers turn a failure into
 * an exception so that tests can use the result directly; read_error_text returns the message
 * instead, and font_sanitizes an assertion result.
 */
#include "pdf_test_support.hpp"

#include <stdexcept>

#include <png.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "pdf-reader/read_pdf.hpp"
#include "tools/fixtures/peer_tool.hpp"
#include "tools/fixtures/scratch_dir.hpp"

namespace tavro::pdf_reader::testing {

// Looks the object up with generation 0. A missing object and a missing key both throw, so callers
// get a value or a failed test.
PdfObject LoadedPdf::value(int number, const char* key) const {
  auto object = file->lookup({static_cast<std::uint32_t>(number), 0});
  if (!object) throw std::runtime_error(object.error());
  auto found = object->get(key);
  if (!found) throw std::runtime_error(std::string("no ") + key);
  return *found;
}

LoadedPdf load_pdf(std::vector<std::uint8_t> bytes) {
  LoadedPdf loaded;
  // The bytes get their lasting place on the heap before the file is loaded from them, so moving
  // the LoadedPdf moves neither.
  loaded.bytes = std::make_unique<std::vector<std::uint8_t>>(std::move(bytes));
  auto file = PdfFile::load(*loaded.bytes);
  if (!file) throw std::runtime_error(file.error().text);
  loaded.file = std::make_unique<PdfFile>(std::move(file).value());
  return loaded;
}

// The bodies become objects 1, 2 and so on, and the trailer names object 1 as the root, so the
// catalog belongs first.
LoadedPdf load_objects(const std::vector<std::string>& bodies) {
  fixtures::PdfFileBuilder builder;
  for (const std::string& body : bodies) builder.add(body);
  builder.set_trailer("/Root 1 0 R");
  return load_pdf(builder.build());
}

// Gives "ok" when the import succeeds, so one comparison covers both outcomes.
std::string read_error_text(const std::vector<std::uint8_t>& bytes) {
  auto document = read_pdf(bytes, "Planta");
  return document ? "ok" : document.error().message();
}

Document read_document(const std::vector<std::uint8_t>& bytes, const std::string& title) {
  auto document = read_pdf(bytes, title);
  if (!document) throw std::runtime_error(document.error().message());
  return std::move(document).value();
}

// Returns one key per top-level primitive, in order. A clip group is represented by its first
// child, followed down through nested groups; its other children are not looked at.
std::vector<std::string> layer_keys(const std::vector<Primitive>& primitives) {
  std::vector<std::string> keys;
  for (const Primitive& primitive : primitives) {
    const Primitive* leaf = &primitive;
    while (const auto* clip = std::get_if<ClipGroup>(leaf)) {
      // An empty group has no first child to follow. It stays the leaf, matches none of the types
      // below and yields an empty string.
      if (clip->children.empty()) break;
      leaf = &clip->children.front();
    }
    LayerKey key;
    if (const auto* line = std::get_if<Line>(leaf)) key = line->layer;
    if (const auto* path = std::get_if<Path>(leaf)) key = path->layer;
    if (const auto* text = get_if_unboxed<Text>(leaf)) key = text->layer;
    if (const auto* image = std::get_if<Image>(leaf)) key = image->layer;
    keys.push_back(key ? *key : "");
  }
  return keys;
}

std::vector<std::uint8_t> rewrite_with_qpdf(const std::vector<std::uint8_t>& bytes, const QpdfRewrite& how) {
  QPDF qpdf;
  qpdf.setSuppressWarnings(true);
  qpdf.processMemoryFile("fixture", reinterpret_cast<const char*>(bytes.data()), bytes.size());
  QPDFWriter writer(qpdf);
  writer.setOutputMemory();
  // Fixes the file identifier, which would otherwise differ from one run to the next.
  writer.setStaticID(true);
  if (how.object_streams) writer.setObjectStreamMode(qpdf_o_generate);
  if (how.encrypt) {
    writer.setR6EncryptionParameters(how.user_password.c_str(), "proprietario", true, true, true, true, true,
                                     true, qpdf_r3p_full, true);
  }
  writer.write();
  auto buffer = writer.getBufferSharedPointer();
  return {buffer->getBuffer(), buffer->getBuffer() + buffer->getSize()};
}

PngPixels read_png(const std::vector<std::uint8_t>& png) {
  // The colour type is byte 25 of a PNG: 8 bytes of signature, 8 of chunk length and type, 4 each
  // for width and height, and 1 for the bit depth come before it.
  if (png.size() < 26) throw std::runtime_error("not a PNG");
  PngPixels out;
  out.colour_type = png[25];
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) throw std::runtime_error(image.message);
  // libpng converts to whatever format is asked for, so the request follows the stored type to
  // keep the channels as they are. Type 6 and palette images both come out as RGBA.
  switch (out.colour_type) {
    case 0: image.format = PNG_FORMAT_GRAY; break;
    case 2: image.format = PNG_FORMAT_RGB; break;
    case 4: image.format = PNG_FORMAT_GA; break;
    default: image.format = PNG_FORMAT_RGBA; break;
  }
  out.width = image.width;
  out.height = image.height;
  out.samples.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows without padding, which is the layout PNG_IMAGE_SIZE reserved room
  // for.
  if (!png_image_finish_read(&image, nullptr, out.samples.data(), 0, nullptr)) throw std::runtime_error(image.message);
  return out;
}

::testing::AssertionResult font_sanitizes(const std::vector<std::uint8_t>& program, const std::string& name) {
  // The tool works on files, so the program is written out first. The shell receives both paths as
  // arguments, not as part of the script, so they need no quoting of their own.
  const fixtures::ScratchDir dir;
  const auto font = dir.write("font", program);
  // Its reasons go to standard error.
  const auto run = fixtures::run_tool(
      {"sh", "-c", "exec ots-sanitize \"$0\" \"$1\" 2>&1", font.string(), (dir.path() / "sanitized").string()});
  if (run.status == 0) return ::testing::AssertionSuccess();
  if (run.status == -1 && !fixtures::tool_available("ots-sanitize")) {
    return ::testing::AssertionFailure() << "ots-sanitize is missing: run scripts/install-deps";
  }
  return ::testing::AssertionFailure() << "the sanitizer rejects " << name << ": " << run.output;
}

}  // namespace tavro::pdf_reader::testing
