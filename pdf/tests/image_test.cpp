/*
 * Checks how raster images reach a PDF, from the lookup of a resource by name to the finished
 * file. The first tests call the lookup, embedding and decoding functions directly and look at the
 * operators, errors or samples they give; later ones export whole documents and read the images
 * back with external programs. PNG data may be carried over as its compressed rows or decoded to
 * samples, and the last test holds the carried rows to the decoded samples. Some PNG files are
 * built here byte by byte, so that a single field can be set wrong.
 */
#include <zlib.h>

#include <memory>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "core/support/byte_view.hpp"
#include "core/zip/zip_crc.hpp"
#include "pdf/document.hpp"
#include "pdf/image.hpp"
#include "pdf/image_decode.hpp"
#include "pdf/png_rows.hpp"
#include "peer_checks.hpp"
#include "tools/fixtures/ci_requirement.hpp"
#include "tools/fixtures/image_files.hpp"
#include "tools/fixtures/peer_tool.hpp"
#include "tools/fixtures/scratch_dir.hpp"

namespace tavro::pdf {
namespace {

using fixtures::PngSpec;

Resource image_resource(std::string name, std::vector<std::uint8_t> bytes, std::string mime = "image/png") {
  return {std::move(name), SharedBytes(std::move(bytes)), std::move(mime), ResourceKind::Image};
}

// Two pixels side by side, one red and one blue, in colour type 2 (RGB) at 8 bits.
std::vector<std::uint8_t> small_png() { return fixtures::png_file({2, 1, 2, 8, {255, 0, 0, 0, 0, 255}}); }

TEST(PdfImageLookup, NamesFindTheirResource) {
  // The order matters, as the cases below expect the earliest match. The font with a fitting file
  // name stands first to show that other kinds of resource are passed over.
  const std::vector<Resource> resources = {
      {"Fonts/a.png", SharedBytes(), "application/x-font", ResourceKind::Font},
      image_resource("Resources/Images/a.png", {}),
      image_resource("a.png", {}),
      image_resource("images/logo.png", {}),
  };
  // Case and leading slashes do not count. An unknown folder falls back to the file name, and
  // Resources/Images/a.png wins even over the exact a.png because it comes earlier. A name with
  // nothing left after its slashes finds the first image.
  const std::pair<const char*, const char*> cases[] = {
      {"Images/Logo.PNG", "images/logo.png"},        {"/Resources/Images/a.png", "Resources/Images/a.png"},
      {"x/a.png", "Resources/Images/a.png"},         {"a.png", "Resources/Images/a.png"},
      {"", "Resources/Images/a.png"},                {"///", "Resources/Images/a.png"},
  };
  for (const auto& [name, found] : cases) {
    SCOPED_TRACE(name);
    const Resource* resource = find_image_resource(resources, name);
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->name, found);
  }
  EXPECT_EQ(find_image_resource(resources, "missing.jpg"), nullptr);
  EXPECT_EQ(find_image_resource({resources[0]}, "a.png"), nullptr);  // only a font matches
}

TEST(PdfImagePlacement, ImageCoversItsRectangleUpright) {
  DocumentResources shared;
  PageLayer layer(shared);
  PdfImageCache images;
  const std::vector<Resource> resources = {image_resource("logo.png", small_png())};
  ASSERT_TRUE(embed_pdf_image(layer, resources, "logo.png", Matrix{480, 0, 0, 288, 96, 192}, 1122.52, images));
  // Lengths are multiplied by 0.75: 480, 288 and 96 become 360, 216 and 72. The vertical position
  // is turned to count from the bottom of the sheet: (1122.52 − 192 − 288) × 0.75 = 481.89.
  EXPECT_EQ(layer.content(), "q\n360 0 0 216 72 481.89 cm\n/Im1 Do\nQ\n");
  // Drawn again, the image is stored once.
  ASSERT_TRUE(embed_pdf_image(layer, resources, "LOGO.png", Matrix{0, 0, 0, 10, 0, 0}, 1122.52, images));
  // Two names in different case reached one resource, and both calls were given the same cache and
  // document resources.
  EXPECT_EQ(shared.images().size(), 1u);
  // An unknown name is not a failure: the call reports success, unlike for an image that is found
  // but cannot be decoded.
  EXPECT_TRUE(embed_pdf_image(layer, resources, "none.png", Matrix{10, 0, 0, 10, 0, 0}, 100, images));
}

TEST(PdfImageErrors, UndecodableImagesFailTheExport) {
  const std::string huge_message = "Erro a embeber imagem 'big.png': Erro ao converter o PNG: imagem grande demais";
  // The declared MIME type decides how the bytes are read, whatever its case: scan.tif and
  // photo.jpg both hold a good PNG and still fail. big.png fails on its claimed size of 100000 ×
  // 100000 pixels.
  const struct {
    Resource resource;
    // Only the start is compared, as the details after an open error are not fixed here.
    std::string message_start;
  } cases[] = {
      {image_resource("scan.tif", small_png(), "image/tiff"),
       "Erro a embeber imagem 'scan.tif': MIME não suportado para PDF: image/tiff"},
      {image_resource("photo.jpg", small_png(), "image/JPEG"), "Erro a embeber imagem 'photo.jpg': Erro ao abrir o JPEG: "},
      {image_resource("bad.png", {1, 2, 3}, "IMAGE/PNG"), "Erro a embeber imagem 'bad.png': Erro ao abrir o PNG: "},
      {image_resource("big.png", fixtures::png_claiming_size(100000, 100000)), huge_message},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resource.name);
    DocumentResources shared;
    PageLayer layer(shared);
    PdfImageCache images;
    const auto embedded = embed_pdf_image(layer, {c.resource}, c.resource.name, Matrix{10, 0, 0, 10, 0, 0}, 100, images);
    ASSERT_FALSE(embedded);
    EXPECT_EQ(embedded.error().kind(), PdfExportError::Kind::Image);
    EXPECT_EQ(embedded.error().message().rfind(c.message_start, 0), 0u) << embedded.error().message();
    // A failed image leaves no operators behind, not even the opening q.
    EXPECT_TRUE(layer.content().empty());
  }
}

TEST(PdfImageDecode, CmykJpegBecomesRgb) {
  const auto decoded = decode_jpeg(fixtures::cmyk_jpeg(8, 8, 0, 255, 255, 51));
  ASSERT_TRUE(decoded) << decoded.error();
  // The fourth channel is gone, so the first three samples are the red, green and blue of the
  // first pixel.
  EXPECT_EQ(decoded->channels, 3);
  // (255 − C)(255 − K)/255 with C 0, M 255, Y 255, K 51: red 204, no green or blue (JPEG rounding aside).
  EXPECT_NEAR(decoded->samples[0], 204, 3);
  EXPECT_NEAR(decoded->samples[1], 0, 3);
  EXPECT_NEAR(decoded->samples[2], 0, 3);
}

// One pdfimages -list row: type, width, height, colour, components, bits, object number.
struct ListedImage {
  std::string type, colour;
  int width = 0, height = 0, components = 0, bits = 0, object = 0;
};

// The tool's exit status is not looked at; a failed run shows as missing rows, which is why
// callers assert the number of rows before using them.
std::vector<ListedImage> list_images(const std::filesystem::path& pdf) {
  std::istringstream lines(fixtures::run_tool({"pdfimages", "-list", pdf.string()}).output);
  std::vector<ListedImage> rows;
  std::string line;
  // The first two lines are the column titles and a rule.
  std::getline(lines, line);
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    ListedImage row;
    std::string page, number, encoding, interpolate;
    fields >> page >> number >> row.type >> row.width >> row.height >> row.colour >> row.components >> row.bits >>
        encoding >> interpolate >> row.object;
    // A line that ends early or has a word where a number belongs fails the stream and is dropped.
    if (fields) rows.push_back(row);
  }
  return rows;
}

// The pages written as a PDF at path.
void write_pages(const std::vector<Page>& pages, const std::filesystem::path& path) {
  Document document;
  document.pages = pages;
  const auto written = write_pdf(std::make_shared<const Document>(document), std::nullopt);
  // A failed ASSERT returns from this function alone, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop as well.
  ASSERT_TRUE(written) << written.error().message();
  testing::write_file(path, *written);
}

TEST(PdfImageFile, ColourTypesBecomeTheirImageObjects) {
  if (!testing::pdf_peers_available() || !fixtures::tool_available("pdfimages"))
    SKIP_OR_FAIL_UNDER_CI("PDF peer programs are not installed");
  const std::vector<std::uint8_t> palette = {255, 0, 0, 0, 0, 255};
  // An alpha channel gives a soft mask beside the image even when it is fully opaque. Palettes and
  // CMYK come out as RGB, and 16-bit grey keeps its depth.
  const struct {
    const char* what;
    Resource resource;
    std::vector<std::pair<std::string, std::string>> expected;  // type and colour of each listed object
    // The depth of the picture itself; that of a soft mask is not compared.
    int bits;
  } cases[] = {
      {"palette", image_resource("p.png", fixtures::png_file({2, 2, 3, 8, {0, 1, 1, 0}, palette})),
       {{"image", "rgb"}}, 8},
      {"palette with transparency",
       image_resource("t.png", fixtures::png_file({2, 2, 3, 8, {0, 1, 1, 0}, palette, {0, 255}})),
       {{"image", "rgb"}, {"smask", "gray"}}, 8},
      {"opaque RGBA", image_resource("a.png", fixtures::png_file({1, 1, 6, 8, {10, 20, 30, 255}})),
       {{"image", "rgb"}, {"smask", "gray"}}, 8},
      {"grey 16", image_resource("g.png", fixtures::png_file({2, 1, 0, 16, {0x12, 0x34, 0xAB, 0xCD}})),
       {{"image", "gray"}}, 16},
      {"grey with alpha", image_resource("ga.png", fixtures::png_file({1, 1, 4, 8, {128, 64}})),
       {{"image", "gray"}, {"smask", "gray"}}, 8},
      {"CMYK JPEG", image_resource("c.jpg", fixtures::cmyk_jpeg(16, 8, 0, 255, 255, 51), "image/jpeg"),
       {{"image", "rgb"}}, 8},
  };
  fixtures::ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Page page;
    page.resources = {c.resource};
    page.primitives.push_back(Image{c.resource.name, 10, 10, 100, 100, Matrix{}});
    const auto path = dir.path() / (std::string(c.what) + ".pdf");
    ASSERT_NO_FATAL_FAILURE(write_pages({page, page, page}, path));  // one image object, drawn on three pages
    const auto check = testing::qpdf_check(path);
    EXPECT_TRUE(check.clean) << check.report;
    const auto rows = list_images(path);
    // The listing has rows for each page, so an image with a mask shown on three pages gives 3 × 2
    // = 6.
    ASSERT_EQ(rows.size(), 3 * c.expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const auto& [type, colour] = c.expected[i % c.expected.size()];
      EXPECT_EQ(rows[i].type, type);
      EXPECT_EQ(rows[i].colour, colour);
      // Compares with the row of the same role on the first page: with two objects, rows 0, 2 and
      // 4 must name one object and rows 1, 3 and 5 the other. Equal numbers show that the image is
      // stored once and not per page.
      EXPECT_EQ(rows[i].object, rows[i % c.expected.size()].object);
      if (type == "image") EXPECT_EQ(rows[i].bits, c.bits);
    }
  }
}

// A 16 × 16 grey image with its top-left quarter black, in a 48-unit square at the corner of a one-inch sheet,
// drawn under mirrored and rotated matrices: the black quarter lands where the matrix takes it.
TEST(PdfImageFile, ImagesFollowTheirWholeMatrix) {
  if (!testing::pdf_peers_available()) SKIP_OR_FAIL_UNDER_CI("PDF peer programs are not installed");
  // A point goes to (ax + cy + e, bx + dy + f). Under the quarter turn {0, 1, -1, 0, 96, 0} the
  // black corner, 0 to 24 in x and y, gets x from 96 − 24 = 72 to 96 and y from 0 to 24, so left
  // is 72 and top 0.
  const struct {
    const char* what;
    Matrix matrix;
    int left, top;  // the black quarter's corner, in pixels at 96 dpi
  } cases[] = {
      {"upright", {1, 0, 0, 1, 0, 0}, 0, 0},
      {"mirrored top to bottom", {1, 0, 0, -1, 0, 96}, 0, 72},
      {"mirrored left to right", {-1, 0, 0, 1, 96, 0}, 72, 0},
      {"turned a quarter", {0, 1, -1, 0, 96, 0}, 72, 0},
      {"turned half and scaled", {-2, 0, 0, -2, 96, 96}, 48, 48},
  };
  std::vector<std::uint8_t> quarter(16 * 16, 255);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) quarter[static_cast<std::size_t>(y * 16 + x)] = 0;
  fixtures::ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Page page;
    // 96 units are one inch, so at 96 dpi one unit is one pixel.
    page.width = page.height = 96;
    page.resources = {image_resource("q.png", fixtures::png_file({16, 16, 0, 8, quarter}))};
    page.primitives.push_back(Image{"q.png", 0, 0, 48, 48, c.matrix});
    const auto path = dir.path() / "image.pdf";
    ASSERT_NO_FATAL_FAILURE(write_pages({page}, path));
    const auto render = testing::render_pdf_page(path, 1, 96);
    ASSERT_EQ(render.width, 96);
    // Half of the 48-unit square is 24 pixels, and the last matrix doubles it. The comparison goes
    // through std::string because == on two char pointers would compare addresses.
    const int side = c.what == std::string("turned half and scaled") ? 48 : 24;
    // For a side of 24, at least 460 of the 576 pixels inside must be dark, and at most 96
    // outside.
    std::size_t inside = 0, outside = 0;
    for (int y = 0; y < render.height; ++y)
      for (int x = 0; x < render.width; ++x) {
        const bool dark = render.pixels[static_cast<std::size_t>(y * render.width + x)] < 128;
        const bool expected = x >= c.left && x < c.left + side && y >= c.top && y < c.top + side;
        (expected ? inside : outside) += dark;
      }
    // Smoothing of the enlarged pixels blurs the quarter's edges by a pixel or two.
    EXPECT_GE(inside, static_cast<std::size_t>(side * side * 8 / 10));
    EXPECT_LE(outside, static_cast<std::size_t>(side * 4));
  }
}


// Most significant byte first, as PNG stores its numbers: 258 becomes 0, 0, 1, 2.
void append_be32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void append_chunk(std::vector<std::uint8_t>& out, std::string_view type, const std::vector<std::uint8_t>& data) {
  append_be32(out, static_cast<std::uint32_t>(data.size()));
  // The checksum covers the type and the data but not the length before them, so its start is
  // marked here.
  const std::size_t typed = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  // The checksum is worked out before append_be32 grows the vector, so the span is no longer in
  // use when the storage may move.
  append_be32(out, zip_crc32(std::span(out).subspan(typed)));
}

// A PNG made here byte by byte: the header as given, the rows (each led by its filter-type byte)
// compressed into one data chunk.
std::vector<std::uint8_t> png_of_rows(std::uint32_t width, std::uint32_t height, std::uint8_t bits,
                                      std::uint8_t colour_type, std::uint8_t interlace,
                                      const std::vector<std::uint8_t>& rows) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  append_be32(header, width);
  append_be32(header, height);
  // The two zeros are the compression and filter methods, for which PNG defines no other value.
  header.insert(header.end(), {bits, colour_type, 0, 0, interlace});
  append_chunk(out, "IHDR", header);
  // compressBound gives room for the worst case; compress then sets size to the bytes really used,
  // and the resize cuts off the rest so that it does not enter the chunk.
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  std::vector<std::uint8_t> deflated(size);
  compress(deflated.data(), &size, rows.data(), static_cast<uLong>(rows.size()));
  deflated.resize(size);
  append_chunk(out, "IDAT", deflated);
  append_chunk(out, "IEND", {});
  return out;
}

std::vector<std::uint8_t> noise(std::size_t bytes) {
  // A fixed seed gives the same bytes on each run. Noise hardly shrinks when compressed, so the
  // 36000 bytes asked for below stay about as many in the file.
  std::mt19937 random(7);
  std::vector<std::uint8_t> out(bytes);
  for (std::uint8_t& byte : out) byte = static_cast<std::uint8_t>(random() >> 24);
  return out;
}

TEST(PdfPngRows, OnlyRowsThatInflateToTheImageAreCarried) {
  // Two rows of two RGB pixels, each after a filter-type byte.
  const std::vector<std::uint8_t> rows = {0, 1, 2, 3, 4, 5, 6, 4, 7, 8, 9, 10, 11, 12};
  std::vector<std::uint8_t> bad_crc = png_of_rows(2, 2, 8, 2, 0, rows);
  // Counted from the end, the closing chunk takes 12 bytes and the data chunk's checksum 4, so 20
  // back is the fourth-last byte of the compressed data. The stored checksum no longer fits it.
  bad_crc[bad_crc.size() - 20] ^= 1;  // a byte of the data chunk
  std::vector<std::uint8_t> bad_filter = rows;
  // A row takes 1 + 2 × 3 = 7 bytes, so index 7 is the filter type of the second row; PNG defines
  // types 0 to 4.
  bad_filter[7] = 5;
  std::vector<std::uint8_t> longer = rows;
  // 15 bytes where two rows need 14.
  longer.push_back(0);
  // Damage is not the only ground for refusal: the palette, transparent key, RGBA and interlaced
  // files are refused by kind. The case a row short drops 7 of the 14 bytes and keeps one whole
  // row.
  const struct {
    const char* what;
    std::vector<std::uint8_t> png;
    int channels;  // 0: not carried
  } cases[] = {
      {"RGB", png_of_rows(2, 2, 8, 2, 0, rows), 3},
      {"grey 16", png_of_rows(1, 2, 16, 0, 0, {0, 0x12, 0x34, 2, 1, 1}), 1},
      {"several data chunks", fixtures::png_file({300, 40, 2, 8, noise(300 * 40 * 3)}), 3},
      {"palette", fixtures::png_file({2, 1, 3, 8, {0, 1}, {255, 0, 0, 0, 0, 255}}), 0},
      {"grey with a transparent key", fixtures::png_file({2, 1, 0, 8, {0, 9}, {}, {0, 9}}), 0},
      {"RGBA", fixtures::png_file({1, 1, 6, 8, {10, 20, 30, 255}}), 0},
      {"interlaced", png_of_rows(2, 2, 8, 2, 1, rows), 0},
      {"damaged chunk", bad_crc, 0},
      {"unknown filter type", png_of_rows(2, 2, 8, 2, 0, bad_filter), 0},
      {"a row short", png_of_rows(2, 2, 8, 2, 0, {rows.begin(), rows.end() - 7}), 0},
      {"data past the rows", png_of_rows(2, 2, 8, 2, 0, longer), 0},
      {"not a PNG", {1, 2, 3}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto image = png_as_stored_rows(c.png);
    ASSERT_EQ(image.has_value(), c.channels != 0);
    // For the refused files the empty result is the expected answer, and there is no image to look
    // into.
    if (!image) continue;
    EXPECT_EQ(image->channels, c.channels);
    EXPECT_TRUE(image->deflated && image->png_rows);
    EXPECT_TRUE(image->mask.empty());
  }
}

// The filtered rows of a PNG go into the PDF as they are, and a reader undoing the predictor finds the
// very samples the PNG decodes to.
TEST(PdfImageFile, CarriedPngRowsGiveTheDecodedSamples) {
  if (!testing::pdf_peers_available() || !fixtures::tool_available("pdfimages"))
    SKIP_OR_FAIL_UNDER_CI("PDF peer programs are not installed");
  std::vector<std::uint8_t> ramp;
  // 512 samples of 16 bits, high byte first. The high byte climbs from 0 to 255 in steps of two
  // samples, while the low byte is i × 37 cut to 8 bits, so swapped or lost bytes would show.
  for (int i = 0; i < 64 * 8; ++i) ramp.insert(ramp.end(), {static_cast<std::uint8_t>(i >> 1), static_cast<std::uint8_t>(i * 37)});
  const struct {
    const char* what;
    std::vector<std::uint8_t> png;
  } cases[] = {
      {"RGB noise", fixtures::png_file({300, 40, 2, 8, noise(300 * 40 * 3)})},
      {"grey 16 ramp", fixtures::png_file({64, 8, 0, 16, ramp})},
  };
  fixtures::ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Page page;
    page.resources = {image_resource("i.png", c.png)};
    page.primitives.push_back(Image{"i.png", 10, 10, 100, 100, Matrix{}});
    const auto path = dir.path() / "image.pdf";
    ASSERT_NO_FATAL_FAILURE(write_pages({page}, path));
    const auto rows = list_images(path);
    // One image and no mask, so rows[0] is the object to ask for.
    ASSERT_EQ(rows.size(), 1u);
    const std::string object = "--show-object=" + std::to_string(rows[0].object);
    // Predictor 15 tells a reader that each row begins with its PNG filter type, as the carried
    // rows still do.
    EXPECT_NE(fixtures::run_tool({"qpdf", object, path.string()}).output.find("/Predictor 15"), std::string::npos);
    // qpdf undoes the compression and the predictor here, leaving the bare samples.
    const std::string samples = fixtures::run_tool({"qpdf", object, "--filtered-stream-data", path.string()}).output;
    const auto decoded = decode_png(c.png);
    ASSERT_TRUE(decoded) << decoded.error();
    // Compared inside EXPECT_TRUE, which keeps the binary samples out of the message on failure.
    EXPECT_TRUE(samples == std::string(decoded->samples.begin(), decoded->samples.end()));
  }
}

}  // namespace
}  // namespace tavro::pdf
