/*
 * Finds the image resource a page names, turns it into a PDF image object and draws it through a
 * placement matrix. embed_pdf_image first looks the resource's bytes up in the cache. Only on a
 * miss does it build the object, from a PNG's compressed rows when possible and otherwise from
 * decoded samples, with alpha split off as a mask. The cache keys are views into resource data, so
 * those bytes must stay alive as long as the cache is used.
 */
#include "pdf/image.hpp"

#include "core/dwfx/package_names.hpp"
#include "core/support/lower_case.hpp"
#include "pdf/image_decode.hpp"
#include "pdf/pdf_units.hpp"
#include "pdf/png_rows.hpp"

namespace tavro::pdf {
namespace {

// The decoded image as an image object: the last channel of grey-with-alpha and RGBA images becomes
// the soft mask.
ImageObject image_object(DecodedImage decoded) {
  // One or two channels give one colour channel, three or four give three.
  ImageObject image{decoded.width, decoded.height, decoded.channels >= 3 ? 3 : 1, decoded.bits, {}, {}};
  if (decoded.channels == 1 || decoded.channels == 3) {
    image.samples = std::move(decoded.samples);
    return image;
  }
  // For 16-bit RGBA a sample takes 2 bytes, a pixel 8 and its colour 6, so each pixel sends 6
  // bytes to the samples and 2 to the mask.
  const std::size_t sample_bytes = static_cast<std::size_t>(decoded.bits / 8);
  const std::size_t pixel_bytes = sample_bytes * static_cast<std::size_t>(decoded.channels);
  const std::size_t colour_bytes = pixel_bytes - sample_bytes;
  const std::size_t pixels = decoded.samples.size() / pixel_bytes;
  image.samples.resize(pixels * colour_bytes);
  image.mask.resize(pixels * sample_bytes);
  for (std::size_t p = 0; p < pixels; ++p) {
    const std::uint8_t* pixel = decoded.samples.data() + p * pixel_bytes;
    std::copy(pixel, pixel + colour_bytes, image.samples.data() + p * colour_bytes);
    std::copy(pixel + colour_bytes, pixel + pixel_bytes, image.mask.data() + p * sample_bytes);
  }
  return image;
}

// The image object of a resource: a PNG's compressed rows as they are where they can be, else its
// decoded samples.
Result<ImageObject, PdfExportError> image_object_of(const Resource& resource, std::string_view name) {
  const std::string mime = unicode_lower(resource.mime);
  const bool png = mime.find("png") != std::string::npos;
  if (png) {
    if (auto stored = png_as_stored_rows(resource.data.span())) return std::move(*stored);
  }
  // Starts as a failure only to have a value; each branch that does not return replaces it.
  Result<DecodedImage, std::string> decoded = fail(std::string());
  if (png) decoded = decode_png(resource.data.span());
  else if (mime.find("jpeg") != std::string::npos || mime.find("jpg") != std::string::npos)
    decoded = decode_jpeg(resource.data.span());
  else return fail(PdfExportError::image(resource.name, "MIME não suportado para PDF: " + mime));
  if (!decoded) return fail(PdfExportError::image(resource.name, std::move(decoded).error()));
  if (decoded->width == 0 || decoded->height == 0) {
    return fail(PdfExportError::image(std::string(name), "imagem com dimensões inválidas: " +
                                                             std::to_string(decoded->width) + "\u00d7" +
                                                             std::to_string(decoded->height)));
  }
  return image_object(std::move(decoded).value());
}

}  // namespace

const Resource* find_image_resource(const std::vector<Resource>& resources, std::string_view name) {
  // The lowered name keeps its leading slashes for the exact comparison, while key drops them:
  // "/Res/Logo.PNG" gives the key "res/logo.png" and the file name "logo.png".
  const std::string lowered = unicode_lower(name);
  std::string_view key = lowered;
  while (!key.empty() && key.front() == '/') key.remove_prefix(1);
  const std::string_view key_file = dwfx::file_name_of(key);
  for (const Resource& resource : resources) {
    if (resource.kind != ResourceKind::Image) continue;
    const std::string candidate = unicode_lower(resource.name);
    if (candidate == lowered || candidate.ends_with(key) || dwfx::file_name_of(candidate) == key_file) return &resource;
  }
  return nullptr;
}

Result<Unit, PdfExportError> embed_pdf_image(PageLayer& layer, const std::vector<Resource>& resources,
                                             std::string_view name, const Matrix& placement, double page_height,
                                             PdfImageCache& images) {
  const Resource* resource = find_image_resource(resources, name);
  if (!resource) return Unit{};
  // The view compares by content, so two resources with equal bytes share one entry.
  const std::string_view bytes(reinterpret_cast<const char*>(resource->data.data()), resource->data.size());
  auto cached = images.by_bytes.find(bytes);
  if (cached == images.by_bytes.end()) {
    auto image = image_object_of(*resource, name);
    // A failure adds nothing to the cache.
    if (!image) return fail(std::move(image).error());
    const std::uint32_t id = layer.resources().add_image(std::move(image).value());
    cached = images.by_bytes.emplace(bytes, id).first;
  }
  // 32-bit millimetres, as the placement is handed over, then points. PDF image space runs upward from
  // the image's bottom row, page space downward from the sheet's top.
  const auto points = [](double units) { return units_to_mm(units) * kPointsPerMillimetre; };
  const Matrix& m = placement;
  // The origin is where the image's bottom-left corner (0, 1) lands. With a = 200, d = 100, e =
  // 10, f = 20, no skew and a page height of 500, the bottom edge lies 120 below the top, so the
  // offset is (10, 380) before conversion to points.
  layer.draw_image(cached->second, {points(m.a), points(-m.b), points(-m.c), points(m.d), points(m.c + m.e),
                                    points(page_height - m.d - m.f)});
  return Unit{};
}

}  // namespace tavro::pdf
