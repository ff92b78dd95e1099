/*
 * Builds small legacy Whip! files in memory and checks what the scanner makes of them, from the
 * leading header to the finished page. A scan reads the header, finds compressed streams among
 * other bytes, inflates them and turns the JPEG runs and text records inside into page primitives
 * on a 420 x 297 sheet. The helpers at the top hand each test an unwrapped scan and pull the
 * images or texts out of the page in their page order. Later tests lower the inflate and retention
 * budgets to see where a scan stops, and the last ones call the JPEG size and date helpers
 * directly.
 */
#include <gtest/gtest.h>

#include "core/dwf/whip.hpp"
#include "core/model/content_budget.hpp"
#include "core/support/byte_view.hpp"
#include "tools/fixtures/legacy_whip_builder.hpp"

namespace tavro::dwf {
namespace {

using fixtures::LegacyWhipBuilder;
using fixtures::synthetic_jpeg;
using fixtures::WhipStreamContent;

// Makes an owned copy, since scan() below takes a vector and not a view.
std::vector<std::uint8_t> bytes(std::string_view text) {
  const auto span = bytes_of(text);
  return {span.begin(), span.end()};
}

// Unwraps the result so that tests can read fields directly. The error text is evaluated when the
// check fails and not otherwise; after a failure an empty scan is returned, so the calling test
// goes on with default values instead of reading a missing one.
LegacyWhipScan scan(const std::vector<std::uint8_t>& file, const WhipScanLimits& limits = {}) {
  auto result = scan_legacy_whip(file, limits);
  EXPECT_TRUE(result) << result.error().message();
  return result ? std::move(result).value() : LegacyWhipScan{};
}

std::vector<Image> images_of(const Page& page) {
  std::vector<Image> images;
  for (const auto& p : page.primitives) {
    if (const auto* image = std::get_if<Image>(&p)) images.push_back(*image);
  }
  return images;
}

// Text sits boxed inside the primitive variant, so it needs the unboxing accessor where images_of
// can use plain std::get_if.
std::vector<Text> texts_of(const Page& page) {
  std::vector<Text> texts;
  for (const auto& p : page.primitives) {
    if (const auto* text = get_if_unboxed<Text>(&p)) texts.push_back(*text);
  }
  return texts;
}

// The cases sit on the length limits. Eleven characters, as in "(DWF V00.55", are too short
// whatever they hold, while twelve without a ')' get the missing-bracket message. In the fourth
// case the ')' is the 21st byte, one past the 20 that are searched. The DWG case has a valid
// length and bracket, so the prefix alone makes it fail.
TEST(WhipHeader, ErrorsAndVersionText) {
  const std::pair<const char*, const char*> errors[] = {
      {"(DWF V00.55", "Ficheiro Whip! demasiado curto para conter cabecalho"},
      {"(DWF V00000", "Ficheiro Whip! demasiado curto para conter cabecalho"},
      {"(DWF V000000", "Cabecalho Whip! sem ')' de fecho nos primeiros 20 bytes"},
      {"(DWF V00000000000000)", "Cabecalho Whip! sem ')' de fecho nos primeiros 20 bytes"},
      {"(DWG V00.55)", "Cabecalho Whip! nao encontrado (esperava '(DWF V')"},
  };
  for (const auto& [text, message] : errors) {
    SCOPED_TRACE(text);
    const auto header = check_whip_header(bytes_of(text));
    ASSERT_FALSE(header);
    EXPECT_EQ(header.error().kind(), CoreError::Kind::InvalidFormat);
    EXPECT_EQ(header.error().detail(), message);
    // The scan has to pass the header error on unchanged, not replace it with one of its own.
    EXPECT_EQ(scan_legacy_whip(bytes_of(text)).error().detail(), message);
  }
  const auto header = check_whip_header(bytes_of("(DWF V00.55)"));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->version, "V00.55");
  EXPECT_EQ(header->header_length, 12u);
  // Blanks before the ')' are trimmed from the version but still count in the length: 11
  // characters up to the last digit, a space, a tab, four spaces and the bracket make 18.
  const auto last_index = check_whip_header(bytes_of("(DWF V05.00 \t    )more"));
  ASSERT_TRUE(last_index);
  EXPECT_EQ(last_index->version, "V05.00");
  EXPECT_EQ(last_index->header_length, 18u);
}

TEST(WhipScan, FileWithoutStreamsGivesTheEmptyRasterSheet) {
  const LegacyWhipScan result = scan(bytes("(DWF V00.55) no streams here at all"));
  EXPECT_EQ(result.version, "V00.55");
  EXPECT_EQ(result.page.name, "Página 1");
  EXPECT_EQ(result.page.width, 420);
  EXPECT_EQ(result.page.height, 297);
  EXPECT_EQ(result.page.plot_scale, 1);
  EXPECT_EQ(result.page.paper_unit, PaperUnit::Millimeter);
  EXPECT_TRUE(result.page.primitives.empty());
  EXPECT_TRUE(result.page.resources.empty());
  EXPECT_EQ(result.stream_count, 0u);
  EXPECT_EQ(result.image_count + result.text_count, 0u);
  EXPECT_FALSE(result.application || result.title || result.creation_date || result.description ||
               result.source_file);
}

TEST(WhipScan, TwoStreamsWithImagesQuotedTextsAndPlacedTexts) {
  const auto square = synthetic_jpeg(100, 100, 300);
  const auto wide = synthetic_jpeg(400, 100, 2000);
  // Starts and ends like a JPEG, but its first segment has length 0 and no frame header follows,
  // so no size can be read from it. At 1002 bytes it is larger than the 300-byte image that is
  // kept, so its size is not what rules it out.
  std::vector<std::uint8_t> headerless_run = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x00};
  headerless_run.resize(1000, 0);
  headerless_run.insert(headerless_run.end(), {0xFF, 0xD9});
  WhipStreamContent first;
  // The quoted strings feed the metadata, and their order matters. The first date-like string
  // becomes the creation date, so 1999/01/01 is passed over; the first plain string becomes the
  // title, its repeat is skipped, and the next different one becomes the description without its
  // trailing apostrophe.
  first.quoted("Made with AUTOCAD R14")
      .quoted("C:\\PROJ\\PLAN.DWG")
      .quoted("2001-05-17 10:22")
      .quoted("Ground floor")
      .quoted("1999/01/01")
      .quoted("Ground floor")
      .quoted("Kitchen and hall'")
      .bytes(square)
      .placed_text(0, 0, "Sala")
      .bytes(synthetic_jpeg(50, 50, 200))  // too small to be kept
      .bytes(headerless_run)                // no frame header: not an image
      .placed_text(1000, 500, "Cozinha");
  WhipStreamContent second;
  // Holds two things that must leave no trace: a single-character text and a JPEG start without an
  // end marker. The text count of 3 and image count of 2 below depend on both being dropped.
  second.bytes(wide).text("Hall").text_units({'A', 0, 0, 0}).bytes("\xFF\xD8\xFF no end marker");
  // Mixes both stream kinds with stray '{' bytes around them. The second content is padded to 4096
  // because a raw deflate stream has to give more than 1024 bytes to be taken.
  const auto file = LegacyWhipBuilder("V00.55")
                        .bytes("junk {")
                        .zlib_stream(first.data())
                        .bytes("{ more junk")
                        .raw_deflate_stream(second.pad_to(4096).data())
                        .data();
  const LegacyWhipScan result = scan(file);

  EXPECT_EQ(result.stream_count, 2u);
  EXPECT_EQ(result.application, "Made with AUTOCAD R14");
  EXPECT_EQ(result.source_file, "C:\\PROJ\\PLAN.DWG");
  EXPECT_EQ(result.creation_date, "2001-05-17 10:22");
  EXPECT_EQ(result.title, "Ground floor");
  EXPECT_EQ(result.description, "Kitchen and hall");

  ASSERT_EQ(result.image_count, 2u);
  ASSERT_EQ(result.page.resources.size(), 2u);
  EXPECT_EQ(result.page.resources[0].name, "dwf-whip-jpeg-0");
  EXPECT_EQ(result.page.resources[0].mime, "image/jpeg");
  EXPECT_EQ(result.page.resources[0].data.vector(), square);
  EXPECT_EQ(result.page.resources[1].data.vector(), wide);
  const auto images = images_of(result.page);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].name, "dwf-whip-jpeg-0");
  // Two images share the sheet as stacked slots of 297 / 2 = 148.5. The square is limited by the
  // slot height, giving 148.5 x 148.5, and is centred at x = (420 - 148.5) / 2 = 135.75. The wide
  // one is limited by the width: 400 x 100 scales by 1.05 to 420 x 105 and is centred in the
  // second slot.
  EXPECT_DOUBLE_EQ(images[0].x, 135.75);
  EXPECT_DOUBLE_EQ(images[0].y, 0);
  EXPECT_DOUBLE_EQ(images[0].width, 148.5);
  EXPECT_DOUBLE_EQ(images[0].height, 148.5);
  EXPECT_DOUBLE_EQ(images[1].x, 0);
  EXPECT_DOUBLE_EQ(images[1].y, 148.5 + (148.5 - 105) / 2);
  EXPECT_DOUBLE_EQ(images[1].width, 420);
  EXPECT_DOUBLE_EQ(images[1].height, 105);

  // Texts follow the images; (0, 0) to (1000, 500) and the unplaced "Hall" at (0, 0) fit 420 x 297.
  ASSERT_TRUE(std::holds_alternative<Image>(result.page.primitives[1]));
  EXPECT_EQ(result.text_count, 3u);
  const auto texts = texts_of(result.page);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].text, "Sala");
  EXPECT_DOUBLE_EQ(texts[0].x, 0);
  // The scale is the smaller of 420 / 1000 and 297 / 500, so 0.42. The 500 units of height become
  // 210, which leaves (297 - 210) / 2 = 43.5 above and below. The y axis is flipped: stream y 0
  // lands at 43.5 + 210 = 253.5 and stream y 500 at 43.5.
  EXPECT_DOUBLE_EQ(texts[0].y, 253.5);
  EXPECT_EQ(texts[1].text, "Cozinha");
  EXPECT_DOUBLE_EQ(texts[1].x, 420);
  EXPECT_DOUBLE_EQ(texts[1].y, 43.5);
  EXPECT_EQ(texts[2].text, "Hall");
  for (const auto& t : texts) {
    // Fitted texts do not keep the stream size of 200 scaled by 0.42, which would be 84; they get
    // 3.564, which is 1.2% of the sheet height.
    EXPECT_DOUBLE_EQ(t.font_size, 3.564);
    EXPECT_EQ(t.font_family, "Helvetica");
    EXPECT_EQ(t.fill, (Color{0, 0, 0, 1}));
  }
}

// With one image the slot is the full sheet height, so the same 420 x 105 result sits at y = (297
// - 105) / 2 = 96.
TEST(WhipScan, OneWideImageIsCentredInTheWholeSheet) {
  const auto file = LegacyWhipBuilder().zlib_stream(synthetic_jpeg(400, 100, 500)).data();
  const auto images = images_of(scan(file).page);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_DOUBLE_EQ(images[0].x, 0);
  EXPECT_DOUBLE_EQ(images[0].y, 96);
  EXPECT_DOUBLE_EQ(images[0].width, 420);
  EXPECT_DOUBLE_EQ(images[0].height, 105);
}

TEST(WhipScan, StreamAcceptanceRules) {
  const auto short_text = WhipStreamContent().text("Sala").data();
  // The padding to 2000 puts this content above the 1024-byte limit for raw deflate, so the cases
  // that use it fail or pass for their own reason and not for size.
  const auto long_text = WhipStreamContent().text("Sala").pad_to(2000).data();
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    std::size_t streams;
  };
  // In the two offset cases the '{' and the digits after it fill the gap: 31 digits put the stream
  // 32 bytes after the '{', and 32 digits put it at 33, one too far.
  const Case cases[] = {
      {"a zlib stream of a few bytes counts", LegacyWhipBuilder().zlib_stream({'a'}).data(), 1},
      {"a zlib stream with a wrong checksum and short output is not taken",
       LegacyWhipBuilder().zlib_stream(short_text, true).data(), 0},
      {"raw deflate of 1024 bytes or fewer is ignored",
       LegacyWhipBuilder().raw_deflate_stream(WhipStreamContent().pad_to(1024).data()).data(), 0},
      {"raw deflate of more than 1024 bytes counts", LegacyWhipBuilder().raw_deflate_stream(long_text).data(), 1},
      {"a stream cut off by the end of the file still counts",
       [&] {
         auto file = LegacyWhipBuilder().zlib_stream(long_text).data();
         // Eight bytes are more than the four of a zlib checksum, so the stream loses its proper
         // end and has to count on the strength of what was inflated.
         file.resize(file.size() - 8);
         return file;
       }(),
       1},
      {"a stream may start 32 bytes after its '{'",
       LegacyWhipBuilder().bytes("{0123456789012345678901234567890").bytes(fixtures::raw_deflate(long_text)).data(),
       1},
      {"but not 33", LegacyWhipBuilder().bytes("{01234567890123456789012345678901").bytes(fixtures::raw_deflate(long_text)).data(),
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scan(c.file).stream_count, c.streams);
  }
}

TEST(WhipScan, TextRecordsPrintabilityAndPlacement) {
  WhipStreamContent content;
  // Four units with two letters give "AB", ending at the first zero. The single 'C' is too short
  // to be a text, so two texts are expected and not three.
  content.text_units({'A', 'B', 0, 0})
      .text_units({'C', 0, 0, 0})
      .bytes("x")
      .bytes(std::vector<std::uint8_t>(8, 0xFF))  // (-1, -1): a position, but far from the next text
      .bytes(std::vector<std::uint8_t>(30, ' '))
      .text("Far");
  const auto file = LegacyWhipBuilder().raw_deflate_stream(content.pad_to(2000).data()).data();
  const LegacyWhipScan result = scan(file);
  const auto texts = texts_of(result.page);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "AB");
  EXPECT_EQ(texts[1].text, "Far");
  // Both at (0, 0): no extent to fit, so stream coordinates and size 200 stay.
  for (const auto& t : texts) {
    EXPECT_EQ(t.x, 0);
    EXPECT_EQ(t.y, 0);
    EXPECT_EQ(t.font_size, 200);
  }
}

// Both texts share x = 5, so the horizontal extent is 0 and no scale can be taken from it. The
// extent of 890 in y is not enough by itself: positions and the size of 200 stay as they were in
// the stream.
TEST(WhipScan, SharedCoordinateKeepsStreamPositions) {
  WhipStreamContent content;
  content.placed_text(5, 10, "a").placed_text(5, 900, "b");
  const auto texts = texts_of(scan(LegacyWhipBuilder().zlib_stream(content.data()).data()).page);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1].x, 5);
  EXPECT_EQ(texts[1].y, 900);
  EXPECT_EQ(texts[1].font_size, 200);
}

TEST(WhipScan, HostileFileOfInflateBombsEndsWithinTheBudgets) {
  // Bombs larger than the per-attempt cap, behind runs of '{': every one would be inflated to the cap.
  const auto file = fixtures::hostile_whip_file(10, 260u << 20);
  const LegacyWhipScan result = scan(file);
  // The bound comes from the constants themselves, so it moves with them if the default budgets
  // change.
  EXPECT_LE(result.stream_count, WhipScanLimits::kDefaultInflateWork / WhipScanLimits::kDefaultRetained);
  EXPECT_EQ(result.image_count, 0u);

  WhipScanLimits small;
  small.inflate_work = 40u << 20;
  const auto small_bombs = fixtures::hostile_whip_file(10, 16u << 20);
  // 40 MiB of work covers two bombs of 16 MiB and half of a third, hence at most 3.
  EXPECT_LE(scan(small_bombs, small).stream_count, 3u);
}

// The ten bombs need 160 MiB in total. That is four times the first budget and well inside the
// second, so the flag has to follow the work spent and not the kind of file.
TEST(WhipScan, SpentInflateWorkMarksTheScanTruncated) {
  const auto bombs = fixtures::hostile_whip_file(10, 16u << 20);
  WhipScanLimits small;
  small.inflate_work = 40u << 20;
  EXPECT_TRUE(scan(bombs, small).truncated);
  small.inflate_work = 400u << 20;
  EXPECT_FALSE(scan(bombs, small).truncated) << "ten bombs of 16 MiB fit the larger budget";
}

TEST(WhipScan, RetainedBudgetStopsTakingImages) {
  WhipStreamContent content;
  for (int k = 0; k < 20; ++k) content.bytes(synthetic_jpeg(10, 10, 10000));
  const auto file = LegacyWhipBuilder().zlib_stream(content.data()).zlib_stream(content.data()).data();
  EXPECT_EQ(scan(file).image_count, 40u);
  WhipScanLimits small;
  // Room for five images of 10000 bytes. The first stream alone carries twenty, so it uses up the
  // budget and the second stream is no longer counted; images taken before that point are kept.
  small.retained = 50000;
  const LegacyWhipScan limited = scan(file, small);
  EXPECT_GE(limited.image_count, 1u);
  EXPECT_LE(limited.image_count, 5u);
  EXPECT_EQ(limited.stream_count, 1u);
}

TEST(JpegSize, ReadsTheFirstFrameHeader) {
  auto jpeg = synthetic_jpeg(640, 480, 300);
  EXPECT_EQ(read_jpeg_size(jpeg), (JpegSize{640, 480}));

  // C4, C8 and CC segments are skipped, and fill bytes before a marker too.
  const std::vector<std::uint8_t> skipping = {0xFF, 0xD8, 0xFF, 0xFF, 0xC8, 0x00, 0x02, 0xFF, 0xCC, 0x00, 0x02,
                                              0xFF, 0xC2, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x20, 0x03, 0, 0};
  EXPECT_EQ(read_jpeg_size(skipping), (JpegSize{32, 16}));

  const std::vector<std::uint8_t> not_jpeg = {0x89, 'P', 'N', 'G', 0, 0, 0, 0};
  EXPECT_FALSE(read_jpeg_size(not_jpeg));
  // A segment length counts its own two bytes, so 1 is impossible and the read has to give up.
  const std::vector<std::uint8_t> short_segment = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01, 0, 0, 0, 0};
  EXPECT_FALSE(read_jpeg_size(short_segment));
  // A comment segment of the largest length, 0xFFFF, holds 0xFFFD bytes after its length field.
  // The real frame header then starts beyond byte 65538, and the search is expected to end before
  // it although each segment is well formed.
  std::vector<std::uint8_t> far = {0xFF, 0xD8, 0xFF, 0xFE, 0xFF, 0xFF};
  far.resize(far.size() + 0xFFFD, 0);
  const auto tail = synthetic_jpeg(8, 8, 64);
  far.insert(far.end(), tail.begin() + 2, tail.end());
  EXPECT_FALSE(read_jpeg_size(far));
}

// The digits need not stand together: "1/2/34" has four of them and passes, "1-2-3" has three and
// fails. "2001" has enough digits but no separator.
TEST(DateLike, NeedsASeparatorAndFourDigits) {
  EXPECT_TRUE(is_date_like("2001-05-17"));
  EXPECT_TRUE(is_date_like("12:3:4 5"));
  EXPECT_TRUE(is_date_like("1/2/34"));
  EXPECT_FALSE(is_date_like("2001"));
  EXPECT_FALSE(is_date_like("1-2-3"));
}

}  // namespace
}  // namespace tavro::dwf
