/*
 * Checks how image XObjects drawn by a page turn into PNG or JPEG resources and into the Image
 * primitives that place them. The table tests write a small PDF in memory with draw, read it back
 * with read_pdf and compare the decoded result, so each case covers the whole path from PDF
 * objects to output. The block averaging is also tested on its own, by feeding SampleReduction
 * directly and comparing it with a slow reference. The last two tests compare whole documents with
 * each other: images converted together against alone, and a file against its rewritten form.
 */
#include "pdf-reader/image/image_xobject.hpp"

#include <stdexcept>

#include <gtest/gtest.h>

#include "pdf-reader/image/sample_reduction.hpp"
#include "pdf-reader/read_pdf.hpp"
#include "pdf_test_support.hpp"
#include "tools/fixtures/image_files.hpp"
#include "tools/fixtures/pdf_image_sheets.hpp"

namespace tavro::pdf_reader {
namespace {

using fixtures::flate_compress;
using fixtures::PdfFileBuilder;
using Bytes = std::vector<std::uint8_t>;

// Scale from PDF points, 72 to the inch, to the reader's units, 96 to the inch: 200 points become
// about 266.67.
constexpr double kS = 96.0 / 72;
// The 792-point page height in those units, 1056. PDF measures y upwards from the bottom, so
// expected y positions are subtracted from this.
constexpr double kH = 792 * kS;

// An object from number 5 on: a stream when data is given, else a plain object of that body.
struct Object {
  std::string body;
  // An empty string still makes a stream, as in {"/N 4", ""}; only an absent value makes a plain
  // object.
  std::optional<std::string> data;
};

// Pages whose resources hold the XObjects /I (object 5) and /J (object 6, when there is one), each
// drawing its content; further objects follow from 5 on.
std::vector<Page> draw_pages(const std::vector<std::string>& contents, const std::vector<Object>& objects,
                             const WorkBudget& budget = {}) {
  // The object numbers are fixed by the order of the calls: 1 is the catalog, 2 the page tree, 3
  // the shared resources, 4 a filler, and the caller's objects start at 5. Cases refer to their
  // second object as 6 0 R, so adding anything before the loop would break them.
  PdfFileBuilder builder;
  builder.add("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  // The page tree is written before its pages, so their numbers are worked out ahead. With two
  // objects and two pages the kids are 9 and 11, each followed by its content stream at 10 and 12.
  for (std::size_t i = 0; i < contents.size(); ++i) kids += std::to_string(7 + objects.size() + 2 * i) + " 0 R ";
  builder.add("<< /Type /Pages /Kids [" + kids + "] /MediaBox [0 0 612 792] >>");
  builder.add("<< /XObject << /I 5 0 R " + std::string(objects.size() > 1 ? "/J 6 0 R" : "") + " >> >>");
  builder.add("null");
  for (const Object& object : objects) {
    object.data ? builder.add_stream(object.body, *object.data) : builder.add(object.body);
  }
  // Uses up two numbers after the caller's objects, so that the next one is 7 plus their count, as
  // the kids list assumes. With one object this reserves 6 and 7, and the first page becomes 8.
  while (builder.reserve() < 6 + static_cast<int>(objects.size())) {
  }
  for (const std::string& content : contents) {
    const int page = builder.reserve() + 0;
    // The content stream is added right after the page number is reserved, which is what makes
    // page + 1 its number.
    builder.set(page,
                "<< /Type /Page /Parent 2 0 R /Resources 3 0 R /Contents " + std::to_string(page + 1) + " 0 R >>");
    builder.add_stream("", content);
  }
  builder.set_trailer("/Root 1 0 R");
  auto document = read_pdf(builder.build(), "Planta", budget);
  // A document that cannot be read ends the test with the reader's own message, so callers can
  // index the pages directly.
  if (!document) throw std::runtime_error(document.error().message());
  return std::move(document)->pages;
}

Page draw(const std::vector<Object>& objects, const std::string& content = "/I Do", const WorkBudget& budget = {}) {
  return draw_pages({content}, objects, budget).at(0);
}

// Keeps the drawing order and the repeats: an image drawn three times appears three times here,
// though the page holds its data as one resource.
std::vector<Image> images_of(const std::vector<Primitive>& primitives) {
  std::vector<Image> out;
  for (const Primitive& primitive : primitives) {
    if (const auto* image = std::get_if<Image>(&primitive)) out.push_back(*image);
  }
  return out;
}

std::string image_entries(int w, int h, const std::string& more) {
  return "/Subtype /Image /Width " + std::to_string(w) + " /Height " + std::to_string(h) + " " + more;
}

// Cuts the last pattern short when count is not a multiple of its length: 299 bytes of a
// three-byte pattern end two bytes into a pixel. The pattern must not be empty, or the loop would
// never end.
std::string repeated(std::size_t count, std::string_view pattern) {
  std::string out;
  while (out.size() < count) out += pattern;
  out.resize(count);
  return out;
}

// The single PNG resource of a page, read back; colour type -1 when the page has none.
testing::PngPixels only_png(const Page& page) {
  // An empty result lets a case expect "no image" through colour type -1 or an empty sample list.
  // The checks below are EXPECT, not ASSERT, because ASSERT cannot be used in a function that
  // returns a value.
  if (page.resources.size() != 1) return {};
  EXPECT_EQ(page.resources[0].mime, "image/png");
  EXPECT_EQ(page.resources[0].name, "pdfimg_0");
  return testing::read_png(page.resources[0].data.vector());
}

// The expected numbers are PNG colour types: 0 is grey, 2 RGB, 4 grey with alpha and 6 RGB with
// alpha.
TEST(ImageXObject, SamplesBecomePngsOfTheirColourType) {
  const std::string rgb = "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode";
  // Appended straight after "/FlateDecode" without a space, which is valid because the slash
  // starts a new PDF name.
  const std::string smask = "/SMask 6 0 R";
  const Object mask{image_entries(10, 10, "/ColorSpace /DeviceGray /BitsPerComponent 8"), repeated(100, "\x7f")};
  // One row more than the 10 x 10 image it is used with. The case expects type 2, so a mask of a
  // different size is left out while the image itself is kept.
  const Object short_mask{image_entries(10, 11, "/ColorSpace /DeviceGray /BitsPerComponent 8"), repeated(110, "\x7f")};
  struct Case {
    const char* what;
    std::vector<Object> objects;
    int colour_type;  // -1: no image
  };
  // Several cases sit on either side of a limit. A 10 x 10 RGB image needs 300 bytes, so 299 give
  // no image; width 30000 is accepted and 30001 is not, although both have all their samples. In
  // the 30000 x 30000 case the data inflates to three bytes, so it must come out as no image
  // rather than as a shrunk one.
  const Case cases[] = {
      {"RGB, 300 bytes", {{image_entries(10, 10, rgb), flate_compress(repeated(300, "\x10\x20\x30"))}}, 2},
      {"RGB, 299 bytes", {{image_entries(10, 10, rgb), flate_compress(repeated(299, "\x10\x20\x30"))}}, -1},
      {"RGB, a flate bomb read no further than the image",
       {{image_entries(10, 10, rgb), flate_compress(repeated(64 << 20, "\x10\x20\x30"))}},
       2},
      {"soft mask", {{image_entries(10, 10, rgb + smask), flate_compress(repeated(300, "\x10"))}, mask}, 6},
      {"soft mask of another size",
       {{image_entries(10, 10, rgb + smask), flate_compress(repeated(300, "\x10"))}, short_mask},
       2},
      {"grey with soft mask", {{image_entries(10, 10, "/ColorSpace /G /SMask 6 0 R"), repeated(100, "a")}, mask}, 4},
      {"no colour space is RGB", {{image_entries(2, 1, ""), "abcdef"}}, 2},
      {"ICC N 4 is CMYK",
       {{image_entries(1, 1, "/ColorSpace [/ICCBased 6 0 R]"), std::string(4, '\0')}, {"/N 4", ""}},
       2},
      {"ICC N 1 is grey",
       {{image_entries(1, 1, "/ColorSpace [/ICCBased 6 0 R]"), std::string(1, '\0')}, {"/N 1", ""}},
       0},
      {"Separation is a tint", {{image_entries(1, 1, "/CS [/Separation /Spot /DeviceCMYK 6 0 R]"), "\x40"}}, 0},
      {"1-bit grey is skipped", {{image_entries(8, 1, "/ColorSpace /DeviceGray /BitsPerComponent 1"), "\x0f"}}, -1},
      {"width 0", {{image_entries(0, 1, "/ColorSpace /DeviceGray"), "a"}}, -1},
      {"width 30001", {{image_entries(30001, 1, "/ColorSpace /DeviceGray"), repeated(30001, "a")}}, -1},
      {"negative height", {{image_entries(1, -1, "/ColorSpace /DeviceGray"), "a"}}, -1},
      {"width 30000", {{image_entries(30000, 1, "/ColorSpace /DeviceGray"), repeated(30000, "a")}}, 0},
      {"short keys", {{"/Subtype /Image /W 1 /H 1 /CS /G /BPC 8", "\x7f"}}, 0},
      {"JPX", {{image_entries(1, 1, "/Filter /JPXDecode"), "jpx"}}, -1},
      {"JBIG2", {{image_entries(1, 1, "/Filter [/FlateDecode /JBIG2Decode]"), flate_compress("jb")}}, -1},
      {"undecodable data", {{image_entries(1, 1, "/Filter /FlateDecode"), "not flate"}}, -1},
      {"pixels past the budget with too few samples",
       {{image_entries(30000, 30000, "/ColorSpace /DeviceRGB /Filter /FlateDecode"), flate_compress("abc")}},
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Page page = draw(c.objects);
    EXPECT_EQ(only_png(page).colour_type, c.colour_type);
    // A rejected image must leave no primitive either, or the page would refer to a resource that
    // does not exist.
    EXPECT_EQ(images_of(page.primitives).size(), c.colour_type < 0 ? 0u : 1u);
  }
}

TEST(ImageXObject, ColoursAreConvertedPixelByPixel) {
  struct Case {
    const char* what;
    std::vector<Object> objects;
    Bytes samples;
  };
  // Strings holding zero bytes are given with their length, since a plain literal would stop at
  // the first one. The CMYK row pins the rounding: K 0x80 gives 126 and K 0x7f gives 127. DeviceN
  // inverts the largest tint, so 0x10 and 0x80 give 255 - 128 = 127. Stencils come out as pairs of
  // grey and alpha, where a 0 bit paints: 0x40 starts with the bits 0 and 1, giving alpha 255 and
  // then 0, and Decode [1 0] swaps them. Rows are padded to whole bytes, so 9 x 2 needs four bytes
  // and three give no image.
  const Case cases[] = {
      {"CMYK",
       {{image_entries(4, 1, "/ColorSpace /DeviceCMYK"), std::string("\0\0\0\0\0\xff\xff\0\0\0\0\x80\0\0\0\x7f", 16)}},
       {255, 255, 255, 255, 0, 0, 126, 126, 126, 127, 127, 127}},
      {"indexed RGB, an index past hival is black",
       {{image_entries(3, 1, "/ColorSpace [/Indexed /DeviceRGB 1 <FF000000FF00>]"), std::string("\0\1\2", 3)}},
       {255, 0, 0, 0, 255, 0, 0, 0, 0}},
      {"indexed with a hival far past 255 and a lookup stream",
       {{image_entries(2, 1, "/ColorSpace [/Indexed /DeviceGray 100000 6 0 R]"), std::string("\1\xff", 2)},
        {"", std::string(256, '\x40') + "x"}},
       {0x40, 0x40, 0x40, 0x40, 0x40, 0x40}},
      {"indexed with a negative hival keeps one entry",
       {{image_entries(2, 1, "/ColorSpace [/Indexed /DeviceRGB -4 <0A0B0C0D0E0F>]"), std::string("\0\1", 2)}},
       {10, 11, 12, 0, 0, 0}},
      {"indexed CMYK",
       {{image_entries(1, 1, "/ColorSpace [/I /DeviceCMYK 0 <00FFFF00>]"), std::string("\0", 1)}},
       {255, 0, 0}},
      {"an indexed space over itself ends",
       {{image_entries(1, 1, "/ColorSpace 6 0 R"), "abc"}, {"[/Indexed 6 0 R 0 <00>]", std::nullopt}},
       {0, 0, 0}},
      {"DeviceN: the largest of its tints shows",
       {{image_entries(2, 1, "/ColorSpace [/DeviceN [/A /B] /DeviceCMYK 6 0 R]"), std::string("\x10\x80\x00\x00", 4)}},
       {127, 255}},
      {"DeviceN with too few samples",
       {{image_entries(2, 1, "/ColorSpace [/DeviceN [/A /B] /DeviceCMYK 6 0 R]"), "abc"}},
       {}},
      {"stencil", {{image_entries(2, 1, "/ImageMask true"), "\x40"}}, {0, 255, 0, 0}},
      {"stencil, Decode [1 0]", {{image_entries(2, 1, "/ImageMask true /Decode [1 0]"), "\x40"}}, {0, 0, 0, 255}},
      {"stencil, short rows", {{image_entries(9, 2, "/IM true"), "\x40\x40\x40"}}, {}},
      {"DeviceGray 1-bit as a stencil",
       {{image_entries(8, 1, "/ColorSpace /DeviceGray /BitsPerComponent 1 /ImageMask true"), "\x0f"}},
       {0, 255, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(only_png(draw(c.objects)).samples, c.samples);
  }
}

// Images whose pixels pass the budget are kept at a whole fraction of their size, each pixel the mean
// of its block (the first index of it for a palette), and a soft mask shrinks with its image.
TEST(ImageXObject, ImagesPastThePixelBudgetAreKeptShrunk) {
  struct Case {
    const char* what;
    std::vector<Object> objects;
    // In bytes of pixel data, not in pixels: a 2 x 2 RGB image counts 12 against it.
    std::size_t budget;
    std::uint32_t width, height;
    Bytes samples;
  };
  const std::string grey = "/ColorSpace /DeviceGray /Filter /FlateDecode";
  const Object mask{image_entries(4, 2, "/ColorSpace /DeviceGray"), std::string("\xff\xff\0\0\xff\xff\0\0", 8)};
  // Traced for grey 4 x 2 in 2 bytes: eight bytes do not fit, so blocks of 2 x 2 leave 2 x 1. The
  // left block is (0 + 100 + 100 + 100) / 4 = 75 and the right one (200 + 255 + 0 + 1) / 4 = 114.
  // In the 3 x 3 case the right-hand block holds only 30 and 60, so its mean is 45, divided by two
  // and not by four. The palette case would turn green if indices were averaged, as 0, 1, 1, 1
  // round to 1. In the stencil, three of the left block's four bits are 0, giving 255 * 3 / 4 =
  // 191.
  const Case cases[] = {
      {"within the budget", {{image_entries(2, 1, grey), flate_compress(std::string("\x10\x20", 2))}}, 2, 2, 1,
       {0x10, 0x20}},
      {"grey 4 x 2 in 2 bytes",
       {{image_entries(4, 2, grey), flate_compress(std::string("\0\x64\xc8\xff\x64\x64\0\x01", 8))}}, 2, 2, 1,
       {75, 114}},
      {"grey 3 x 3 in 4 bytes: smaller blocks at the edges",
       {{image_entries(3, 3, grey), flate_compress(std::string("\x0a\x14\x1e\x28\x32\x3c\x46\x50\x5a", 9))}}, 4, 2, 2,
       {30, 45, 75, 90}},
      {"RGB",
       {{image_entries(2, 2, "/ColorSpace /DeviceRGB"), std::string("\x10\0\0\x30\0\0\0\x20\0\0\x20\x40", 12)}}, 3, 1,
       1, {0x10, 0x10, 0x10}},
      {"indexed keeps each block's first pixel",
       {{image_entries(2, 2, "/ColorSpace [/Indexed /DeviceRGB 1 <FF000000FF00>]"), std::string("\0\1\1\1", 4)}}, 3,
       1, 1, {255, 0, 0}},
      {"soft mask shrinks with its image",
       {{image_entries(4, 2, "/ColorSpace /DeviceGray /SMask 6 0 R"), std::string(8, '\x40')}, mask}, 4, 2, 1,
       {0x40, 0xff, 0x40, 0}},
      {"stencil: alpha is the painted share of each block",
       {{image_entries(4, 2, "/ImageMask true"), std::string("\x3f\x7f", 2)}}, 4, 2, 1, {0, 191, 0, 0}},
      {"compressed image, soft mask and stencil alike",
       {{image_entries(4, 2, grey + " /SMask 6 0 R"), flate_compress(std::string(8, '\x40'))},
        {image_entries(4, 2, grey), flate_compress(*mask.data)}},
       4, 2, 1, {0x40, 0xff, 0x40, 0}},
      {"compressed stencil",
       {{image_entries(4, 2, "/ImageMask true /Filter /FlateDecode"), flate_compress(std::string("\x3f\x7f", 2))}}, 4,
       2, 1, {0, 191, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkBudget budget;
    budget.image_pixel_bytes = c.budget;
    const testing::PngPixels png = only_png(draw(c.objects, "/I Do", budget));
    // The size is checked on its own because the samples alone cannot tell 2 x 1 from 1 x 2.
    EXPECT_EQ(png.width, c.width);
    EXPECT_EQ(png.height, c.height);
    EXPECT_EQ(png.samples, c.samples);
  }
}

TEST(ImageXObject, JpegDataIsKeptByteForByte) {
  // Only a start and an end marker around plain text, which no JPEG decoder could turn into
  // pixels, so the data has to pass through undecoded.
  const std::string jpeg = "\xff\xd8 any jpeg bytes \xff\xd9";
  struct Case {
    const char* what;
    Object image;
  };
  // With a single object the page is 8 and its content stream 9, so /SMask 9 0 R names a stream
  // that is no image; the JPEG must be kept all the same. The other cases check that filters in
  // front of DCTDecode are undone and that decoding stops there.
  const Case cases[] = {
      {"DCTDecode", {image_entries(3, 3, "/Filter /DCTDecode /SMask 9 0 R"), jpeg}},
      {"short name", {image_entries(3, 3, "/F /DCT"), jpeg}},
      {"Flate before DCT",
       {image_entries(3, 3, "/Filter [/FlateDecode /DCTDecode] /DecodeParms [null null]"), flate_compress(jpeg)}},
      {"ASCIIHex before DCT",
       {image_entries(3, 3, "/Filter [/ASCIIHexDecode /DCTDecode]"), "FFD8 20616E79206A70656720627974657320 FFD9>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Page page = draw({c.image});
    ASSERT_EQ(page.resources.size(), 1u);
    EXPECT_EQ(page.resources[0].mime, "image/jpeg");
    EXPECT_EQ(std::string(page.resources[0].data.vector().begin(), page.resources[0].data.vector().end()), jpeg);
  }
}

TEST(ImageXObject, ImagesAreNamedPerPageAndConvertedOncePerDocument) {
  const Object gray{image_entries(1, 1, "/ColorSpace /DeviceGray"), "a"};
  const Object broken{image_entries(1, 1, "/Filter /JPXDecode"), "a"};
  // The second page draws the same two images in the opposite order, so the same image gets a
  // different name on each page while its bytes stay shared.
  const auto pages = draw_pages({"/I Do /J Do /I Do /I Do", "/J Do /I Do", "200 0 0 100 50 60 cm /I Do"},
                                {gray, {image_entries(1, 1, "/ColorSpace /DeviceGray"), "b"}});
  ASSERT_EQ(pages.size(), 3u);
  auto names = [](const Page& page) {
    std::vector<std::string> out;
    for (const Image& image : images_of(page.primitives)) out.push_back(image.name);
    return out;
  };
  EXPECT_EQ(names(pages[0]), (std::vector<std::string>{"pdfimg_0", "pdfimg_1", "pdfimg_0", "pdfimg_0"}));
  EXPECT_EQ(pages[0].resources.size(), 2u);
  EXPECT_EQ(names(pages[1]), (std::vector<std::string>{"pdfimg_0", "pdfimg_1"}));
  ASSERT_EQ(pages[1].resources.size(), 2u);
  EXPECT_TRUE(pages[1].resources[1].data.shares_with(pages[0].resources[0].data)) << "one conversion, held once";
  EXPECT_TRUE(pages[1].resources[0].data.shares_with(pages[0].resources[1].data));

  const Image placed = images_of(pages[2].primitives).at(0);
  EXPECT_EQ(placed.width, 1);
  EXPECT_EQ(placed.height, 1);
  // PDF places an image in the unit square, so its top edge is at 100 + 60 = 160 points from the
  // bottom. Measured from the top that is 1056 - 213.33 = 842.67, the expected f.
  const Matrix want{200 * kS, 0, 0, 100 * kS, 50 * kS, kH - (100 + 60) * kS};
  EXPECT_NEAR(placed.matrix.a, want.a, 1e-9);
  EXPECT_NEAR(placed.matrix.d, want.d, 1e-9);
  EXPECT_NEAR(placed.matrix.e, want.e, 1e-9);
  EXPECT_NEAR(placed.matrix.f, want.f, 1e-9);
  EXPECT_EQ(placed.matrix.b, 0);
  EXPECT_EQ(placed.matrix.c, 0);

  // The broken image is drawn twice before the good one, so a number used up by either attempt
  // would show as pdfimg_1 or higher.
  const Page failed = draw({broken, gray}, "/I Do /I Do /J Do");
  EXPECT_EQ(names(failed), (std::vector<std::string>{"pdfimg_0"})) << "a failed image leaves the counter";
}

// Shrinking by any factor, in pieces of any size, gives each kept pixel the rounded mean of its block
// (the first pixel of it without averaging), edges included, as counted out pixel by pixel.
TEST(ImageXObject, ShrunkSamplesAreTheRoundedMeansOfTheirBlocks) {
  struct Shape {
    std::uint32_t width, height;
    std::size_t channels;
    std::uint32_t factor;
    // Bytes handed over per call. Sizes such as 7 or 1000 do not line up with pixels or rows, so
    // the reduction has to carry its position from one call to the next.
    std::size_t piece;
  };
  // The last two: a corner block of one pixel, and a block of more than 2^24 pixels.
  const Shape shapes[] = {{37, 23, 3, 4, 1000},   {40, 9, 1, 5, 7}, {17, 30, 4, 3, 64}, {9, 9, 2, 9, 5},
                          {300, 2, 3, 200, 333}, {10, 7, 5, 3, 4}, {4100, 4100, 1, 4100, 1 << 20}};
  // A fixed start makes the samples the same on each run; the value carries on from shape to
  // shape, so no two start alike.
  std::uint64_t seed = 7;
  for (const Shape& shape : shapes) {
    for (const bool average : {true, false}) {
      SCOPED_TRACE(std::to_string(shape.width) + "x" + std::to_string(shape.height) + " by " +
                   std::to_string(shape.factor) + (average ? " averaged" : " first"));
      Bytes samples(std::size_t{shape.width} * shape.height * shape.channels);
      for (std::uint8_t& sample : samples) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // Takes the top byte, because the low bits of such a generator repeat after short periods.
        sample = static_cast<std::uint8_t>(seed >> 56);
      }
      SampleReduction reduction(shape.width, shape.height, shape.channels, shape.factor, average);
      for (std::size_t at = 0; at < samples.size(); at += shape.piece) {
        // The last piece is clipped to what is left, so the pieces add up to exactly the whole
        // image.
        reduction.take(std::span(samples).subspan(at, std::min(shape.piece, samples.size() - at)));
      }
      const std::uint32_t w = reduction.width(), h = reduction.height();
      Bytes want;
      for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
          for (std::size_t c = 0; c < shape.channels; ++c) {
            std::uint64_t sum = 0, count = 0;
            // Blocks at the right and bottom edges stop at the image border: width 10 by factor 3
            // gives four columns, the last one a single pixel wide.
            for (std::uint32_t sy = y * shape.factor; sy < std::min((y + 1) * shape.factor, shape.height); ++sy) {
              for (std::uint32_t sx = x * shape.factor; sx < std::min((x + 1) * shape.factor, shape.width); ++sx) {
                const std::uint8_t v = samples[(std::size_t{sy} * shape.width + sx) * shape.channels + c];
                // Without averaging only the first pixel is taken, so count stays 1 and the
                // division below returns that pixel unchanged.
                if (average || count == 0) sum += v, ++count;
              }
            }
            // Adding half the count rounds to nearest: a sum of 7 over 4 pixels gives (7 + 2) / 4
            // = 2, where plain division would give 1.
            want.push_back(static_cast<std::uint8_t>((sum + count / 2) / count));
          }
        }
      }
      // The reduction is given up here, which is why its width and height are read beforehand.
      EXPECT_EQ(std::move(reduction).samples(), want);
    }
  }
}

// A page drawing many images converts them together, on several threads, once they hold enough
// pixels; each comes out as it does alone on a page, and a failed one (JPX) still leaves the counter.
TEST(ImageXObject, ImagesConvertedTogetherMatchThoseConvertedAlone) {
  // 1024 x 512 pixels each, several MiB in all.
  const auto samples = [](std::size_t count, int step) {
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((i * step / 7) % 251);
    return flate_compress(bytes);
  };
  const std::string flate = " /Filter /FlateDecode";
  // The sample counts follow each format: one byte a pixel for grey and palette, three for RGB,
  // four for CMYK, and 1024 / 8 = 128 bytes a row for the stencil. The JPX sits in the middle so
  // that the images after it show whether the numbering skips it.
  const std::vector<Object> images{
      {image_entries(1024, 512, "/ColorSpace /DeviceGray" + flate), samples(1024 * 512, 3)},
      {image_entries(1024, 512, "/ColorSpace /DeviceRGB" + flate), samples(1024 * 512 * 3, 5)},
      {image_entries(1024, 512, "/Filter /JPXDecode"), "xx"},
      {image_entries(1024, 512, "/ColorSpace [/Indexed /DeviceRGB 1 <FF000000FF00>]" + flate),
       samples(1024 * 512, 1)},
      {image_entries(1024, 512, "/ImageMask true" + flate), samples(128 * 512, 11)},
      {image_entries(1024, 512, "/ColorSpace /DeviceCMYK" + flate), samples(1024 * 512 * 4, 13)},
  };
  auto document = [&](const std::vector<std::string>& contents) {
    PdfFileBuilder builder;
    builder.add("<< /Type /Catalog /Pages 2 0 R >>");
    // Holds number 2 for the page tree, which can only be written once the page numbers are known;
    // set fills it in below.
    builder.reserve();
    std::string xobjects;
    for (std::size_t i = 0; i < images.size(); ++i) {
      xobjects += "/I" + std::to_string(i) + " " + std::to_string(builder.add_stream(images[i].body, *images[i].data)) +
                  " 0 R ";
    }
    // All pages share this dictionary, so both documents hold the same images and differ only in
    // what their pages draw.
    const int resources = builder.add("<< /XObject << " + xobjects + ">> >>");
    std::string kids;
    for (const std::string& content : contents) {
      const int stream = builder.add_stream("", content);
      kids += std::to_string(builder.add("<< /Type /Page /Parent 2 0 R /Resources " + std::to_string(resources) +
                                         " 0 R /Contents " + std::to_string(stream) + " 0 R >>")) +
              " 0 R ";
    }
    builder.set(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) +
                       " /MediaBox [0 0 612 792] >>");
    builder.set_trailer("/Root 1 0 R");
    return testing::read_document(builder.build());
  };
  std::string together;
  std::vector<std::string> alone;
  for (std::size_t i = 0; i < images.size(); ++i) {
    together += "/I" + std::to_string(i) + " Do ";
    alone.push_back("/I" + std::to_string(i) + " Do");
  }
  const Document one_page = document({together});
  const Document each_alone = document(alone);
  const std::vector<Resource>& converted = one_page.pages.at(0).resources;
  // One resource fewer than images, as the JPX gives none.
  ASSERT_EQ(converted.size(), images.size() - 1);
  std::size_t next = 0;
  for (std::size_t i = 0; i < images.size(); ++i) {
    SCOPED_TRACE(i);
    const std::vector<Resource>& own = each_alone.pages.at(i).resources;
    if (own.empty()) continue;  // the JPX
    ASSERT_LT(next, converted.size());
    // The name is checked against the running counter, not against the image's own page, where it
    // is the first and so numbered 0. The image after the JPX, at index 3, must be pdfimg_2.
    EXPECT_EQ(converted[next].name, "pdfimg_" + std::to_string(next));
    EXPECT_EQ(converted[next].mime, own[0].mime);
    EXPECT_EQ(converted[next].data.vector(), own[0].data.vector());
    ++next;
  }
  EXPECT_EQ(next, converted.size());
}

// The title-block set: a logo with a soft mask inside two nested forms, a stencil, a palette and a JPEG
// under Flate; the same images come out of the file rewritten with object streams and encrypted.
TEST(ImageXObject, SheetsSharingATitleBlockReadAlikeWhenRewritten) {
  const auto bytes = fixtures::pdf_image_sheets(2);
  const Document plain = testing::read_document(bytes);
  ASSERT_EQ(plain.pages.size(), 2u);
  std::vector<std::string> mimes;
  for (const Resource& resource : plain.pages[0].resources) mimes.push_back(resource.mime);
  EXPECT_EQ(mimes, (std::vector<std::string>{"image/png", "image/png", "image/png", "image/jpeg"}));
  EXPECT_EQ(testing::read_png(plain.pages[0].resources[0].data.vector()).colour_type, 6);
  // The JPEG must equal the fixture's bytes exactly: the Flate layer is removed and the CMYK data
  // is not converted.
  EXPECT_EQ(plain.pages[0].resources[3].data.vector(), fixtures::cmyk_jpeg(8, 8, 0, 255, 255, 0));
  EXPECT_TRUE(plain.pages[1].resources[0].data.shares_with(plain.pages[0].resources[0].data));

  const Document rewritten =
      testing::read_document(testing::rewrite_with_qpdf(bytes, {.object_streams = true, .encrypt = true}));
  ASSERT_EQ(rewritten.pages.size(), 2u);
  // Comparing the second page also covers the images it shares with the first.
  EXPECT_EQ(rewritten.pages[1].resources, plain.pages[1].resources);
  EXPECT_EQ(rewritten.pages[1].primitives, plain.pages[1].primitives);
}

}  // namespace
}  // namespace tavro::pdf_reader
