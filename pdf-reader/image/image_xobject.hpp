#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/model/shared_bytes.hpp"
#include "pdf-reader/image/png_encoder.hpp"
#include "pdf-reader/pdf_file.hpp"
#include "pdf-reader/pdf_object.hpp"

namespace tavro::pdf_reader {

using Rgb8 = std::array<std::uint8_t, 3>;

// The colour space of an image's samples as the converter reads them.
struct ImageColorSpace {
  enum class Kind { Gray, Tint, Rgb, Cmyk, Indexed };
  Kind kind = Kind::Rgb;
  std::size_t colorants = 1;  // Tint: bytes per pixel, the largest tint shows
  std::vector<Rgb8> palette;  // Indexed: one colour per index

  std::size_t samples_per_pixel() const;
};

// An image ready for the document model: JPEG passed through, or PNG made here.
struct ConvertedImage {
  SharedBytes data;
  std::string mime;
};

struct ImagePixels {
  PngColorType type = PngColorType::Gray;
  std::vector<std::uint8_t> bytes;
};

// An image XObject stream as a JPEG or PNG; nothing when its size, encoding, bit depth or samples
// are beyond the converter. A PNG whose pixels would pass max_pixel_bytes is made at a whole
// fraction of the image's size.
std::optional<ConvertedImage> convert_image_xobject(const PdfFile& file, const PdfObject& stream,
                                                    std::size_t max_pixel_bytes);

// Filter names of an image dictionary (Filter, else F), without their slash.
std::vector<std::string> image_filters(const PdfFile& file, const PdfObject& dict);
// The colour space of a (resolved) colour-space object; none gives RGB.
ImageColorSpace image_color_space(const PdfFile& file, const std::optional<PdfObject>& space);
// The colours of [/Indexed base hival lookup]; nothing when the array cannot give a palette.
std::optional<std::vector<Rgb8>> indexed_palette(const PdfFile& file, const PdfObject& array);
// One alpha byte per pixel from the image's soft mask, when it fits the image; shrunk by factor as the
// image is.
std::optional<std::vector<std::uint8_t>> read_soft_mask(const PdfFile& file, const PdfObject& dict, std::uint32_t width,
                                                        std::uint32_t height, std::uint32_t factor = 1);
// 8-bit samples as PNG pixels, with the alpha interleaved when given; nothing with too few samples.
std::optional<ImagePixels> image_pixels(std::span<const std::uint8_t> samples, std::uint32_t width,
                                        std::uint32_t height, const ImageColorSpace& space,
                                        const std::optional<std::vector<std::uint8_t>>& alpha);
// A 1-bit stencil as a black grey-and-alpha PNG, painted where a bit is 0 (1 under Decode [1 0]).
std::optional<std::vector<std::uint8_t>> decode_stencil_mask(std::span<const std::uint8_t> samples, std::uint32_t width,
                                                             std::uint32_t height, const PdfObject& dict);
// 8-bit CMYK as RGB, in 32-bit floats.
Rgb8 cmyk_to_rgb(std::uint8_t c, std::uint8_t m, std::uint8_t y, std::uint8_t k);

// Conversions of a document's image objects, made once and shared by every page that draws them.
class ImageConversions {
 public:
  // A copy of the document's file, read by one thread converting images ahead.
  using OpenCopy = std::function<std::optional<PdfFile>()>;

  ImageConversions() = default;
  explicit ImageConversions(OpenCopy open_copy) : open_copy_(std::move(open_copy)) {}

  // The conversion of the image object ref, made on first use; nothing when it failed.
  const std::optional<ConvertedImage>& get(const PdfFile& file, ObjectRef ref, const PdfObject& stream,
                                           std::size_t max_pixel_bytes);
  // Converts at once, on a few threads each reading its own copy of the file, those image objects of
  // images that are not converted yet, are decoded here (not JPEG) and are small enough for several
  // to be held at a time; get then finds them. Without copies to read, or with fewer than two such
  // images or too few pixels in all to be worth the copies, nothing is done here.
  void convert_ahead(const PdfFile& file, const std::vector<std::pair<ObjectRef, PdfObject>>& images,
                     std::size_t max_pixel_bytes);

 private:
  OpenCopy open_copy_;
  std::unordered_map<ObjectRef, std::optional<ConvertedImage>, ObjectRefHash> converted_;
};

}  // namespace tavro::pdf_reader
