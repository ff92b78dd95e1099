/*
 * Decodes PNG data through libpng and JPEG data through TurboJPEG into tightly packed samples.
 * Both decoders read the header first, let sized() check and allocate the buffer, and only then
 * decode pixels into it. libpng reports failure by a jump: png_fail stores the message in PngInput
 * and returns control to decode_png, which frees the libpng structures. TurboJPEG reports through
 * return codes, so decode_jpeg must destroy its handle on every way out.
 */
#include "pdf/image_decode.hpp"

#include <csetjmp>
#include <cstring>
#include <memory>

#include <png.h>
#include <turbojpeg.h>

namespace tavro::pdf {
namespace {

constexpr const char* kPngOpen = "Erro ao abrir o PNG: ";
constexpr const char* kPngPixels = "Erro ao converter o PNG: ";
constexpr const char* kJpegOpen = "Erro ao abrir o JPEG: ";
constexpr const char* kJpegPixels = "Erro ao converter o JPEG: ";

// The buffer size of the image, or nothing when it overflows or passes the cap.
bool sized(DecodedImage& image) {
  const std::uint64_t bytes =
      std::uint64_t{image.width} * image.height * static_cast<std::uint64_t>(image.channels) * (image.bits / 8);
  // Dividing the product back must give the height again, or the multiplication wrapped. For 100
  // by 50 RGB at 8 bits, 15000 / 100 / 3 / 1 is 50. A zero width is left out to avoid dividing by
  // zero.
  if (image.width != 0 && bytes / image.width / image.channels / (image.bits / 8) != image.height) return false;
  if (bytes > kMaxDecodedImageBytes) return false;
  image.samples.assign(static_cast<std::size_t>(bytes), 0);
  return true;
}

// The state shared with the libpng callbacks, which reach it through the I/O and error pointers.
struct PngInput {
  std::span<const std::uint8_t> bytes;
  std::size_t offset = 0;
  // The prefix of a failure message; it changes once the header has been read.
  const char* step = kPngOpen;
  std::string error;
  DecodedImage image;
  // Pointers into image.samples, which must not be resized while libpng writes through them. Kept
  // here so that a jump does not skip the vector's destructor.
  std::vector<png_bytep> rows;
};

void png_read_bytes(png_structp png, png_bytep out, png_size_t length) {
  auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
  // The subtraction cannot wrap, because offset grows only by lengths that passed this test.
  // png_error does not return, so the copy below is never reached with too few bytes.
  if (input->bytes.size() - input->offset < length) png_error(png, "dados truncados");
  std::memcpy(out, input->bytes.data() + input->offset, length);
  input->offset += length;
}

void png_fail(png_structp png, png_const_charp message) {
  static_cast<PngInput*>(png_get_error_ptr(png))->error = message;
  // libpng forbids an error handler to return, so the message is copied first and control then
  // jumps to the setjmp in decode_png.
  png_longjmp(png, 1);
}

void png_ignore_warning(png_structp, png_const_charp) {}

}  // namespace

Result<DecodedImage, std::string> decode_png(std::span<const std::uint8_t> bytes) {
  // Everything the decoding changes lives behind one pointer set before setjmp, so a longjmp from
  // libpng leaves nothing indeterminate.
  const auto input = std::make_unique<PngInput>();
  input->bytes = bytes;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, input.get(), png_fail, png_ignore_warning);
  if (!png) return fail(std::string(kPngOpen) + "memória insuficiente");
  png_infop info = png_create_info_struct(png);
  // Zero on the first pass; a later png_error comes back here with a nonzero value, and this is
  // where the structures are freed for every failure after it.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return fail(input->step + input->error);
  }
  // Tested only now, because png_error needs the jump target set above.
  if (!info) png_error(png, "memória insuficiente");
  png_set_read_fn(png, input.get(), png_read_bytes);
  png_read_info(png, info);
  png_set_expand(png);  // palettes to RGB, low bit depths to 8, transparency chunks to alpha
  // Makes the getters below describe the expanded rows instead of the stored ones: a palette image
  // then reports three or four channels.
  png_read_update_info(png, info);
  DecodedImage& image = input->image;
  image.width = png_get_image_width(png, info);
  image.height = png_get_image_height(png, info);
  image.channels = png_get_channels(png, info);
  image.bits = png_get_bit_depth(png, info) == 16 ? 16 : 8;
  input->step = kPngPixels;
  if (!sized(image)) png_error(png, "imagem grande demais");
  const std::size_t row_bytes = std::size_t{image.width} * image.channels * (image.bits / 8);
  // libpng writes whole rows through the pointers set below, so its row length must match the one
  // the buffer was sized for.
  if (png_get_rowbytes(png, info) != row_bytes) png_error(png, "formato de píxeis inesperado");
  input->rows.resize(image.height);
  for (std::uint32_t y = 0; y < image.height; ++y) input->rows[y] = image.samples.data() + y * row_bytes;
  // Takes all row pointers at once, as the passes of an interlaced PNG each revisit the whole
  // image.
  png_read_image(png, input->rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  // image is a reference into input, so without the move the samples would be copied.
  return std::move(image);
}

Result<DecodedImage, std::string> decode_jpeg(std::span<const std::uint8_t> bytes) {
  tjhandle handle = tjInitDecompress();
  if (!handle) return fail(std::string(kJpegOpen) + tjGetErrorStr2(nullptr));
  int width = 0, height = 0, subsampling = 0, colour_space = 0;
  const auto size = static_cast<unsigned long>(bytes.size());
  if (tjDecompressHeader3(handle, bytes.data(), size, &width, &height, &subsampling, &colour_space) != 0 ||
      width <= 0 || height <= 0) {
    // The message is taken before the handle that holds it is destroyed.
    std::string message = std::string(kJpegOpen) + tjGetErrorStr2(handle);
    tjDestroy(handle);
    return fail(std::move(message));
  }
  DecodedImage image;
  image.width = static_cast<std::uint32_t>(width);
  image.height = static_cast<std::uint32_t>(height);
  const bool grey = colour_space == TJCS_GRAY;
  const bool cmyk = colour_space == TJCS_CMYK || colour_space == TJCS_YCCK;
  image.channels = grey ? 1 : 3;
  std::vector<std::uint8_t> cmyk_samples;
  // CMYK needs a second buffer of four bytes a pixel beside the three-byte output, and each is
  // held to the cap by itself.
  if (!sized(image) || (cmyk && std::uint64_t(image.samples.size()) / 3 * 4 > kMaxDecodedImageBytes)) {
    tjDestroy(handle);
    return fail(std::string(kJpegPixels) + "imagem grande demais");
  }
  if (cmyk) cmyk_samples.resize(image.samples.size() / 3 * 4);
  std::uint8_t* target = cmyk ? cmyk_samples.data() : image.samples.data();
  const int format = grey ? TJPF_GRAY : cmyk ? TJPF_CMYK : TJPF_RGB;
  // Only a fatal error rejects the image; after a warning the samples decoded so far are kept. The
  // pitch of 0 asks for rows without padding.
  if (tjDecompress2(handle, bytes.data(), size, target, width, 0, height, format, 0) != 0 &&
      tjGetErrorCode(handle) == TJERR_FATAL) {
    std::string message = std::string(kJpegPixels) + tjGetErrorStr2(handle);
    tjDestroy(handle);
    return fail(std::move(message));
  }
  tjDestroy(handle);
  // Runs only for CMYK input, since the buffer is empty otherwise.
  for (std::size_t p = 0; p < cmyk_samples.size() / 4; ++p) {
    const unsigned c = cmyk_samples[4 * p], m = cmyk_samples[4 * p + 1], y = cmyk_samples[4 * p + 2],
                   k = cmyk_samples[4 * p + 3];
    image.samples[3 * p] = static_cast<std::uint8_t>((255 - c) * (255 - k) / 255);
    image.samples[3 * p + 1] = static_cast<std::uint8_t>((255 - m) * (255 - k) / 255);
    image.samples[3 * p + 2] = static_cast<std::uint8_t>((255 - y) * (255 - k) / 255);
  }
  return image;
}

}  // namespace tavro::pdf
