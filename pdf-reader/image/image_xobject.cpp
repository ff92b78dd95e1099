/*
 * Turns image XObjects into JPEG or PNG bytes. convert_image_xobject checks the size, then picks
 * one of three paths from the filters and the mask flag: JPEG data kept as it is, a one-bit
 * stencil, or coloured samples. For the last two, the bytes a pixel takes and the caller's budget
 * set a reduction factor, and samples and soft mask are shrunk by the same factor so that they
 * still line up. Nothing is kept between calls, and an image that cannot be converted comes out as
 * an empty optional.
 */
#include "pdf-reader/image/image_xobject.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/support/utf.hpp"
#include "pdf-reader/image/plain_flate.hpp"
#include "pdf-reader/image/sample_reduction.hpp"

namespace tavro::pdf_reader {
namespace {

// Longest image side converted; bounds every buffer made for one image.
constexpr long long kMaxImageSide = 30'000;
// A JPEG is kept as it is stored; one larger than this is skipped.
constexpr std::size_t kMaxJpegBytes = std::size_t{1} << 30;
// Room in a JPEG beyond one byte per sample: headers, tables and metadata.
constexpr std::size_t kJpegOverhead = std::size_t{1} << 20;
// Colour spaces nest (an indexed space over another); a chain deeper than this is damage.
constexpr int kMaxSpaceNesting = 4;
// DeviceN spaces hold at most this many colorants.
constexpr std::size_t kMaxColorants = 32;

// An absent entry and one that fails to resolve both come out as nothing, so callers need a single
// check.
std::optional<PdfObject> resolved(const PdfFile& file, std::optional<PdfObject> object) {
  if (!object) return std::nullopt;
  auto target = file.resolve(*object);
  if (!target) return std::nullopt;
  return std::move(target).value();
}

// Reads an integer, or a real cut toward zero: 2.9 gives 2 and -2.9 gives -2.
std::optional<long long> whole_number(const PdfFile& file, const std::optional<PdfObject>& value) {
  auto object = resolved(file, value);
  if (!object) return std::nullopt;
  if (auto integer = object->integer()) return *integer;
  if (object->kind() != ObjectKind::Real) return std::nullopt;
  const double real = object->number().value_or(0);
  // A NaN would pass through clamp unchanged, and converting it to an integer is undefined.
  if (std::isnan(real)) return 0;
  constexpr double kLimit = 9.0e18;  // inside long long
  return static_cast<long long>(std::trunc(std::clamp(real, -kLimit, kLimit)));
}

// A number under its full key, else under its short key.
std::optional<long long> dict_number(const PdfFile& file, const PdfObject& dict, const char* full, const char* brief) {
  // The short key is also tried when the full key holds something that is not a number, unlike in
  // dict_entry, where a present full key settles the matter.
  if (auto value = whole_number(file, dict.get(full))) return value;
  return whole_number(file, dict.get(brief));
}

// The value under its full key, or under its short key when the full one is absent.
std::optional<PdfObject> dict_entry(const PdfFile& file, const PdfObject& dict, const char* full, const char* brief) {
  auto value = dict.get(full);
  return resolved(file, value ? value : dict.get(brief));
}

// The first of the two keys that holds a boolean decides; without one the image is not a stencil.
bool is_stencil(const PdfFile& file, const PdfObject& dict) {
  for (const char* key : {"/ImageMask", "/IM"}) {
    auto value = resolved(file, dict.get(key));
    if (auto flag = value ? value->boolean() : std::nullopt) return *flag;
  }
  return false;
}

bool has_filter(const std::vector<std::string>& filters, std::initializer_list<std::string_view> names) {
  return std::any_of(filters.begin(), filters.end(), [&](const std::string& filter) {
    return std::find(names.begin(), names.end(), filter) != names.end();
  });
}

std::string filter_name(const PdfObject& object) {
  auto name = object.name();
  // The name carries its leading slash, which is dropped: "/DCTDecode" becomes "DCTDecode", the
  // form has_filter compares with. An object that is no name gives an empty string.
  return name ? sanitize_utf8(name->substr(1)) : std::string();
}

// The strongest colorant sets the darkness: tints 200 and 40 give 255 - 200 = 55, and no ink at
// all gives white. The span must not be empty, since the largest element is dereferenced.
std::uint8_t tint_grey(std::span<const std::uint8_t> tints) {
  return static_cast<std::uint8_t>(255 - *std::max_element(tints.begin(), tints.end()));
}

ImageColorSpace space_of(ImageColorSpace::Kind kind, std::size_t colorants = 1) {
  ImageColorSpace space;
  space.kind = kind;
  space.colorants = colorants;
  return space;
}

// Declared ahead because palette_of and color_space_of call each other.
std::optional<std::vector<Rgb8>> palette_of(const PdfFile& file, const PdfObject& array, int nesting);

// Reduces a PDF colour space to one of the few kinds the converter handles. Whatever is absent,
// malformed or unknown falls back to RGB, so a caller always gets a usable space.
ImageColorSpace color_space_of(const PdfFile& file, const std::optional<PdfObject>& space, int nesting) {
  using Kind = ImageColorSpace::Kind;
  if (!space) return space_of(Kind::Rgb);
  if (auto name = space->name()) {
    if (*name == "/DeviceGray" || *name == "/CalGray" || *name == "/G") return space_of(Kind::Gray);
    if (*name == "/DeviceCMYK" || *name == "/CMYK") return space_of(Kind::Cmyk);
    return space_of(Kind::Rgb);
  }
  if (space->kind() != ObjectKind::Array || space->array_size() == 0) return space_of(Kind::Rgb);
  const auto family = space->element(0).name();
  if (!family) return space_of(Kind::Rgb);
  if (*family == "/Indexed" || *family == "/I") {
    // The depth grows by one with each indexed space and the recursion stops at the limit, so an
    // indexed space that names itself as its base still ends, with RGB at the innermost level.
    auto palette = nesting < kMaxSpaceNesting ? palette_of(file, *space, nesting + 1) : std::nullopt;
    if (!palette) return space_of(Kind::Rgb);
    ImageColorSpace indexed = space_of(Kind::Indexed);
    indexed.palette = std::move(*palette);
    return indexed;
  }
  if (*family == "/ICCBased" && space->array_size() >= 2) {
    auto profile = resolved(file, space->element(1));
    if (profile && profile->kind() == ObjectKind::Stream) {
      const auto n = whole_number(file, profile->get("/N"));
      // A profile is not interpreted; only its component count matters. Three, a missing /N or any
      // other count ends as RGB below.
      if (n == 1) return space_of(Kind::Gray);
      if (n == 4) return space_of(Kind::Cmyk);
    }
    return space_of(Kind::Rgb);
  }
  if (*family == "/Separation") return space_of(Kind::Tint);
  if (*family == "/DeviceN") {
    auto names = space->array_size() >= 2 ? resolved(file, space->element(1)) : std::nullopt;
    const std::size_t count = names && names->kind() == ObjectKind::Array ? names->array_size() : 1;
    // The lower bound matters as much as the upper: an empty name array would otherwise give zero
    // samples per pixel, by which image_pixels divides.
    return space_of(Kind::Tint, std::clamp<std::size_t>(count, 1, kMaxColorants));
  }
  if (*family == "/CalGray") return space_of(Kind::Gray);
  return space_of(Kind::Rgb);
}

// Expands an indexed space's lookup table into RGB colours, converting each entry from the base
// space. The array holds the family, the base, the highest index and the table, in that order, so
// fewer than four elements give nothing.
std::optional<std::vector<Rgb8>> palette_of(const PdfFile& file, const PdfObject& array, int nesting) {
  using Kind = ImageColorSpace::Kind;
  if (array.array_size() < 4) return std::nullopt;
  const ImageColorSpace base = color_space_of(file, resolved(file, array.element(1)), nesting);
  const std::size_t components = base.kind == Kind::Gray   ? 1
                                 : base.kind == Kind::Tint ? base.colorants
                                 : base.kind == Kind::Cmyk ? 4
                                                           : 3;
  // Samples are single bytes, so indices past 255 are never used.
  const long long hival = std::clamp<long long>(whole_number(file, array.element(2)).value_or(255), 0, 255);
  // The stored number is the highest index, not a count: 15 means 16 entries.
  const std::size_t entries = static_cast<std::size_t>(hival) + 1;

  auto lookup_object = resolved(file, array.element(3));
  if (!lookup_object) return std::nullopt;
  std::vector<std::uint8_t> lookup;
  if (auto bytes = lookup_object->string_bytes()) {
    lookup.assign(bytes->begin(), bytes->end());
  } else if (lookup_object->kind() == ObjectKind::Stream) {
    // Only the bytes the entries can use are decoded: 16 entries over CMYK need 64.
    auto data = file.decoded_prefix(*lookup_object, entries * components);
    if (!data) return std::nullopt;
    lookup = std::move(data).value();
  } else {
    return std::nullopt;
  }

  // Entries the table is too short for stay black. With an RGB base and 10 bytes, entries 0 to 2
  // are filled and entry 3, which needs bytes 9 to 11, is not.
  std::vector<Rgb8> palette(entries, Rgb8{0, 0, 0});
  for (std::size_t i = 0; i < entries; ++i) {
    const std::size_t at = components * i;
    if (at + components > lookup.size()) continue;
    const std::uint8_t* v = lookup.data() + at;
    switch (base.kind) {
      case Kind::Gray:
        palette[i] = {v[0], v[0], v[0]};
        break;
      case Kind::Tint: {
        // The strongest colorant alone decides the entry's grey, as it does for pixels in
        // image_pixels.
        const std::uint8_t grey = tint_grey({v, components});
        palette[i] = {grey, grey, grey};
        break;
      }
      case Kind::Cmyk:
        palette[i] = cmyk_to_rgb(v[0], v[1], v[2], v[3]);
        break;
      default:
        palette[i] = {v[0], v[1], v[2]};
        break;
    }
  }
  return palette;
}

// Rows are padded to whole bytes, so 10 pixels take 2 bytes.
std::size_t stencil_row_bytes(std::uint32_t width) { return (std::size_t{width} + 7) / 8; }

// The bit of a stencil's samples that paints: 0, or 1 under a Decode array starting with 1.
std::uint8_t stencil_painted_bit(const PdfObject& dict) {
  bool inverted = false;
  if (auto decode = dict.get("/Decode"); decode && decode->kind() == ObjectKind::Array && decode->array_size() > 0) {
    const PdfObject first = decode->element(0);
    // Only the first element is looked at: [1 0] makes 1 the painting bit, while [0 1] or no array
    // leaves it 0.
    if (auto integer = first.integer()) {
      inverted = *integer == 1;
    } else if (first.kind() == ObjectKind::Real) {
      inverted = std::trunc(first.number().value_or(0)) == 1;
    }
  }
  return inverted ? 1 : 0;
}

// The first max_bytes decoded bytes of a large stream handed to pieces.
Result<Unit, StreamFailure> decode_into(const PdfFile& file, const PdfObject& stream, std::size_t max_bytes,
                                        const StreamPieces& pieces) {
  // A result from the plain Flate path is final, even a failure; the general decoder runs only
  // when that path returns nothing.
  if (auto inflated = inflate_plain_flate_into(file, stream, max_bytes, pieces)) return std::move(*inflated);
  return file.decode_prefix_into(stream, max_bytes, pieces);
}

// The decoded samples of an image of channels bytes a pixel, shrunk by factor as they are decoded.
std::optional<std::vector<std::uint8_t>> reduced_samples(const PdfFile& file, const PdfObject& stream,
                                                         std::uint32_t width, std::uint32_t height,
                                                         std::size_t channels, std::uint32_t factor, bool average) {
  const std::size_t bytes = std::size_t{width} * height * channels;
  // Nothing to shrink, so the samples are decoded straight into one buffer and returned.
  if (factor == 1) {
    if (auto inflated = inflate_plain_flate(file, stream, bytes)) return inflated;
    auto samples = file.decoded_prefix(stream, bytes);
    if (!samples) return std::nullopt;
    return std::move(samples).value();
  }
  // The full-size samples are never held together: each decoded piece goes into the reduction as
  // it arrives, and only the shrunk image is stored.
  SampleReduction reduction(width, height, channels, factor, average);
  auto decoded = decode_into(file, stream, bytes, [&](std::span<const std::uint8_t> piece) {
    reduction.take(piece);
    return true;
  });
  if (!decoded) return std::nullopt;
  return std::move(reduction).samples();
}

// A stencil too large to expand whole, shrunk by factor as it is decoded: each pixel's alpha is the
// share of its block that is painted.
std::optional<std::vector<std::uint8_t>> reduced_stencil(const PdfFile& file, const PdfObject& stream,
                                                         std::uint32_t width, std::uint32_t height,
                                                         std::uint32_t factor) {
  const std::uint8_t painted_bit = stencil_painted_bit(stream);
  const std::size_t row = stencil_row_bytes(width);
  SampleReduction coverage(width, height, 1, factor, /*average=*/true);
  // Pieces may end in the middle of a row, so bits gathers one packed row at a time and painted
  // holds that row as one byte per pixel, the form the reduction takes.
  std::vector<std::uint8_t> bits, painted(width);
  bits.reserve(row);
  const auto take = [&](std::span<const std::uint8_t> piece) {
    while (!piece.empty()) {
      // Takes no more than the current row still lacks. With 2-byte rows, a 5-byte piece completes
      // two rows and leaves one byte in bits for the next piece.
      const std::size_t n = std::min(piece.size(), row - bits.size());
      bits.insert(bits.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n));
      piece = piece.subspan(n);
      if (bits.size() < row) return true;
      // The leftmost pixel is the highest bit: pixel 10 is bit 5 of byte 1. Painted pixels become
      // 255, so a block's average is its coverage.
      for (std::size_t x = 0; x < width; ++x) painted[x] = ((bits[x / 8] >> (7 - x % 8)) & 1) == painted_bit ? 255 : 0;
      coverage.take(painted);
      bits.clear();
    }
    return true;
  };
  if (!decode_into(file, stream, row * height, take)) return std::nullopt;
  const std::uint32_t w = coverage.width(), h = coverage.height();
  const std::vector<std::uint8_t> alpha = std::move(coverage).samples();
  // A stream that ended early yields too few alpha values for the PNG's size, and the stencil is
  // given up.
  if (alpha.size() < std::size_t{w} * h) return std::nullopt;
  // Each pixel is a grey and alpha pair; the grey stays 0, so only the alpha carries the shape.
  std::vector<std::uint8_t> pairs(alpha.size() * 2, 0);
  for (std::size_t i = 0; i < alpha.size(); ++i) pairs[i * 2 + 1] = alpha[i];
  return encode_png(w, h, static_cast<std::uint8_t>(PngColorType::GrayAlpha), pairs);
}

std::optional<ConvertedImage> pass_jpeg(const PdfFile& file, const PdfObject& stream,
                                        const std::vector<std::string>& filters, std::size_t max_bytes) {
  // The caller has already found one of these names in the list, so the search cannot fail. The
  // position equals the number of filters to undo: for ASCII85Decode followed by DCTDecode it is
  // 1.
  const auto dct =
      std::find_if(filters.begin(), filters.end(), [](const std::string& f) { return f == "DCTDecode" || f == "DCT"; });
  // The filters before the JPEG encoding are undone; the JPEG itself is kept.
  const auto before = static_cast<std::size_t>(dct - filters.begin());
  auto data =
      before > 0 ? file.partly_decoded_stream(stream, before, max_bytes) : file.stored_stream(stream, max_bytes);
  // Passing the size limit ends the attempt, but any other failure to undo the earlier filters
  // falls back to the stored bytes.
  if (!data && data.error().kind == StreamFailure::Kind::TooLarge) return std::nullopt;
  if (!data) data = file.stored_stream(stream, max_bytes);
  if (!data || data->empty()) return std::nullopt;
  return ConvertedImage{SharedBytes(std::move(data).value()), "image/jpeg"};
}

std::optional<ConvertedImage> as_png(std::optional<std::vector<std::uint8_t>> png) {
  // Lets a failed encoding or decoding pass straight through as no image.
  if (!png) return std::nullopt;
  return ConvertedImage{SharedBytes(std::move(*png)), "image/png"};
}

}  // namespace

// Gray and Indexed both take one byte a pixel, through the default case.
std::size_t ImageColorSpace::samples_per_pixel() const {
  switch (kind) {
    case Kind::Tint:
      return colorants;
    case Kind::Rgb:
      return 3;
    case Kind::Cmyk:
      return 4;
    default:
      return 1;
  }
}

// Each ink removes its own channel and black darkens all three: magenta alone, (0, 255, 0, 0),
// gives (255, 0, 255), and k at 255 gives black whatever the rest. The cast drops the fraction.
Rgb8 cmyk_to_rgb(std::uint8_t c, std::uint8_t m, std::uint8_t y, std::uint8_t k) {
  const float black = 1.0f - static_cast<float>(k) / 255.0f;
  auto channel = [&](std::uint8_t v) {
    const float value = ((1.0f - static_cast<float>(v) / 255.0f) * black) * 255.0f;
    return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f));
  };
  return {channel(c), channel(m), channel(y)};
}

// Accepts a single name or an array, and keeps the array's order, on which pass_jpeg relies to
// count the filters before the JPEG.
std::vector<std::string> image_filters(const PdfFile& file, const PdfObject& dict) {
  auto filter = dict_entry(file, dict, "/Filter", "/F");
  std::vector<std::string> names;
  if (!filter) return names;
  if (filter->name()) {
    names.push_back(filter_name(*filter));
  } else if (filter->kind() == ObjectKind::Array) {
    for (const PdfObject& element : filter->elements()) {
      if (element.name()) names.push_back(filter_name(element));
    }
  }
  return names;
}

ImageColorSpace image_color_space(const PdfFile& file, const std::optional<PdfObject>& space) {
  return color_space_of(file, space, 0);
}

std::optional<std::vector<Rgb8>> indexed_palette(const PdfFile& file, const PdfObject& array) {
  return palette_of(file, array, 0);
}

// Gives one alpha byte per pixel of the reduced image, or nothing, in which case the image is
// drawn without this mask.
std::optional<std::vector<std::uint8_t>> read_soft_mask(const PdfFile& file, const PdfObject& dict, std::uint32_t width,
                                                        std::uint32_t height, std::uint32_t factor) {
  auto mask = resolved(file, dict.get("/SMask"));
  if (!mask || mask->kind() != ObjectKind::Stream) return std::nullopt;
  // The mask is used only at exactly the image's size, because alpha is later matched to pixels by
  // index alone. A missing size compares as different too.
  if (whole_number(file, mask->get("/Width")) != width || whole_number(file, mask->get("/Height")) != height) {
    return std::nullopt;
  }
  if (has_filter(image_filters(file, *mask), {"CCITTFaxDecode", "JBIG2Decode", "DCTDecode", "JPXDecode"})) {
    return std::nullopt;
  }
  // Rounds up so that a partial block at the edge keeps its pixel: 1001 pixels shrunk by 2 give
  // 501.
  const std::size_t pixels = std::size_t{(width + factor - 1) / factor} * ((height + factor - 1) / factor);
  auto alpha = reduced_samples(file, *mask, width, height, 1, factor, /*average=*/true);
  // image_pixels reads alpha without checking its length, so a mask that is too short must be
  // dropped here.
  if (!alpha || alpha->size() < pixels) return std::nullopt;
  return alpha;
}

// Converts samples to the PNG's own layout: grey or RGB, followed by alpha when there is a mask.
// The width and height are those left after reduction, and alpha, if given, must hold one byte for
// each of these pixels.
std::optional<ImagePixels> image_pixels(std::span<const std::uint8_t> samples, std::uint32_t width,
                                        std::uint32_t height, const ImageColorSpace& space,
                                        const std::optional<std::vector<std::uint8_t>>& alpha) {
  using Kind = ImageColorSpace::Kind;
  const std::size_t n = std::size_t{width} * height;
  const std::size_t in = space.samples_per_pixel();
  // Counts whole pixels only: 8 bytes of RGB hold 2, so an image of 3 is refused, and the loop
  // below cannot read past the samples.
  if (samples.size() / in < n) return std::nullopt;
  const bool grey = space.kind == Kind::Gray || space.kind == Kind::Tint;
  const std::size_t colour = grey ? 1 : 3;
  // Alpha sits right after the colour, so a grey pixel steps by 2 bytes and an RGB one by 4 when
  // it is present.
  const std::size_t out_step = colour + (alpha ? 1 : 0);

  ImagePixels pixels;
  pixels.type = grey ? (alpha ? PngColorType::GrayAlpha : PngColorType::Gray)
                     : (alpha ? PngColorType::RgbAlpha : PngColorType::Rgb);
  pixels.bytes.resize(n * out_step);
  const std::uint8_t* s = samples.data();
  std::uint8_t* out = pixels.bytes.data();
  for (std::size_t i = 0; i < n; ++i, s += in, out += out_step) {
    switch (space.kind) {
      case Kind::Gray:
        out[0] = s[0];
        break;
      case Kind::Tint:
        out[0] = tint_grey({s, in});
        break;
      case Kind::Rgb:
        std::copy_n(s, 3, out);
        break;
      case Kind::Cmyk: {
        const Rgb8 rgb = cmyk_to_rgb(s[0], s[1], s[2], s[3]);
        std::copy_n(rgb.data(), 3, out);
        break;
      }
      case Kind::Indexed: {
        // An index beyond the palette paints black instead of reading past its end.
        const Rgb8 rgb = s[0] < space.palette.size() ? space.palette[s[0]] : Rgb8{0, 0, 0};
        std::copy_n(rgb.data(), 3, out);
        break;
      }
    }
    if (alpha) out[colour] = (*alpha)[i];
  }
  return pixels;
}

// Expands a whole one-bit stencil into black pixels whose alpha is 255 where it paints and 0
// elsewhere; reduced_stencil does the same for stencils that must be shrunk.
std::optional<std::vector<std::uint8_t>> decode_stencil_mask(std::span<const std::uint8_t> samples, std::uint32_t width,
                                                             std::uint32_t height, const PdfObject& dict) {
  const std::size_t row = stencil_row_bytes(width);
  // Needs a width of at least 1, which convert_image_xobject ensures, since an empty row would
  // make the divisor zero.
  if (samples.size() / row < height) return std::nullopt;
  const std::uint8_t painted_bit = stencil_painted_bit(dict);
  std::vector<std::uint8_t> pairs(std::size_t{width} * height * 2, 0);
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* bits = samples.data() + y * row;
    std::uint8_t* out = pairs.data() + y * width * 2;
    for (std::size_t x = 0; x < width; ++x) {
      const std::uint8_t bit = (bits[x / 8] >> (7 - x % 8)) & 1;
      out[x * 2 + 1] = bit == painted_bit ? 255 : 0;
    }
  }
  return encode_png(width, height, static_cast<std::uint8_t>(PngColorType::GrayAlpha), pairs);
}

// Converts one image, or gives nothing when its size, filter, bit depth or data cannot be handled.
std::optional<ConvertedImage> convert_image_xobject(const PdfFile& file, const PdfObject& stream,
                                                    std::size_t max_pixel_bytes) {
  const auto width = dict_number(file, stream, "/Width", "/W");
  const auto height = dict_number(file, stream, "/Height", "/H");
  // Checked before the casts below, so both sides fit 32 bits and the pixel count stays at or
  // under 900 million.
  if (!width || !height || *width < 1 || *height < 1 || *width > kMaxImageSide || *height > kMaxImageSide) {
    return std::nullopt;
  }
  const auto w = static_cast<std::uint32_t>(*width);
  const auto h = static_cast<std::uint32_t>(*height);
  const std::size_t n = std::size_t{w} * h;

  const std::vector<std::string> filters = image_filters(file, stream);
  if (has_filter(filters, {"DCTDecode", "DCT"})) {
    // The limit follows the declared size: four bytes a pixel plus the overhead, so a 100 by 100
    // image may take 40,000 + 1,048,576 bytes.
    return pass_jpeg(file, stream, filters, std::min(kMaxJpegBytes, n * 4 + kJpegOverhead));
  }
  if (has_filter(filters, {"CCITTFaxDecode", "JBIG2Decode", "JPXDecode"})) return std::nullopt;

  // Stencils must branch off before the bit depth check, since their one-bit samples would fail
  // it.
  if (is_stencil(file, stream)) {
    // The 2 stands for the grey and alpha bytes each expanded pixel takes.
    const std::uint32_t factor = reduction_factor(w, h, 2, max_pixel_bytes);
    if (factor > 1) return as_png(reduced_stencil(file, stream, w, h, factor));
    auto samples = file.decoded_prefix(stream, stencil_row_bytes(w) * h);
    if (!samples || samples->empty()) return std::nullopt;
    return as_png(decode_stencil_mask(*samples, w, h, stream));
  }

  const ImageColorSpace space = image_color_space(file, dict_entry(file, stream, "/ColorSpace", "/CS"));
  const bool has_bit_depth = stream.get("/BitsPerComponent") || stream.get("/BPC");
  // A missing depth is taken as 8; one that is present must be the number 8, since all the code
  // below reads one byte per sample.
  if (has_bit_depth && dict_number(file, stream, "/BitsPerComponent", "/BPC") != 8) return std::nullopt;

  const bool grey = space.kind == ImageColorSpace::Kind::Gray || space.kind == ImageColorSpace::Kind::Tint;
  // An image whose pixels pass the budget is kept at a whole fraction of its size, shrunk as it is
  // decoded: no view of a page needs more, and the whole would not fit in memory.
  const std::size_t pixel_bytes = (grey ? 1 : 3) + (stream.get("/SMask") ? 1 : 0);
  // The larger of the decoded and the written pixel counts against the budget: CMYK without a mask
  // is read as 4 bytes and written as 3, so 4 is used.
  const std::uint32_t factor =
      reduction_factor(w, h, std::max(pixel_bytes, space.samples_per_pixel()), max_pixel_bytes);
  const bool average = space.kind != ImageColorSpace::Kind::Indexed;  // indices cannot be averaged
  auto samples = reduced_samples(file, stream, w, h, space.samples_per_pixel(), factor, average);
  if (!samples || samples->empty()) return std::nullopt;
  // The same rounding up as in read_soft_mask, so colour and alpha have equal dimensions.
  const std::uint32_t kept_w = (w + factor - 1) / factor, kept_h = (h + factor - 1) / factor;
  const auto alpha = read_soft_mask(file, stream, w, h, factor);
  // Grey and RGB samples without alpha are the PNG's pixels as they stand.
  if (!alpha && (space.kind == ImageColorSpace::Kind::Gray || space.kind == ImageColorSpace::Kind::Rgb)) {
    // Tint spaces are already ruled out by the condition above, so grey here means plain Gray.
    const auto type = grey ? PngColorType::Gray : PngColorType::Rgb;
    return as_png(encode_png(kept_w, kept_h, static_cast<std::uint8_t>(type), *samples));
  }
  auto pixels = image_pixels(*samples, kept_w, kept_h, space, alpha);
  if (!pixels) return std::nullopt;
  // The samples are no longer needed once the pixels exist, and they are released before encoding
  // to lower the peak memory; clear alone would keep the capacity.
  samples->clear();
  samples->shrink_to_fit();
  return as_png(encode_png(kept_w, kept_h, static_cast<std::uint8_t>(pixels->type), pixels->bytes));
}

}  // namespace tavro::pdf_reader
