/*
 * Checks ZIP reading and writing as round trips, largely in memory: a test adds entries to a
 * writer, finishes it, and opens the resulting bytes again with ZipArchive. Archives that must be
 * wrong are made by editing finished bytes, or by changing the size, checksum or data of a
 * compressed entry before it goes in. Limits are given when an archive is opened, and bytes_read
 * then shows how much was decompressed before a refusal. Where ZipArchive's own reading is not
 * enough, stored_as asks libzip and version_needed scans the raw records. DeflateStream is
 * compared with deflate_raw on whole data and then read back through an archive.
 */
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zip.h>

#include "core/support/byte_view.hpp"
#include "core/zip/zip_archive.hpp"
#include "core/zip/zip_crc.hpp"
#include "core/zip/zip_stream_writer.hpp"
#include "core/zip/zip_writer.hpp"
#include "tools/fixtures/scratch_dir.hpp"
#include "tools/fixtures/zip_method_entries.hpp"

namespace tavro {
namespace {

using fixtures::ZipMethod;

// EXPECT is used because the ASSERT macros return without a value and do not compile in a function
// that returns one. The streamed message is built just when the check fails, so error() is not
// asked of a good result.
std::vector<std::uint8_t> finished(ZipWriter& writer) {
  auto bytes = writer.finish();
  EXPECT_TRUE(bytes) << bytes.error().message();
  return std::move(bytes).value();
}

// A failed read is recorded as a test failure before the empty string is returned, so a caller
// that expects "" cannot pass by mistake.
std::string text_entry(ZipArchive& archive, std::string_view name) {
  auto bytes = archive.read(name);
  EXPECT_TRUE(bytes) << bytes.error().message();
  return bytes ? text_of(*bytes) : std::string();
}

// The 5000 lines come to 148,890 bytes and differ only in their number, so they compress far below
// their size.
std::string long_text() {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "<Path Data=\"M " + std::to_string(i) + " 0 L 1 1\"/>\n";
  return text;
}

TEST(ZipArchive, ReadsEveryMethodBackWhole) {
  const std::string body = long_text();
  for (const ZipMethod method : fixtures::kAllZipMethods) {
    SCOPED_TRACE(static_cast<int>(method));
    ZipWriter writer;
    fixtures::add_entry(writer, "Documents/1/Pages/1.fpage", bytes_of(body), method);
    // An entry of no bytes still passes through each method's encoder and decoder, and must come
    // back empty, not as an error.
    fixtures::add_entry(writer, "empty.xml", {}, method);
    auto archive = ZipArchive::open_bytes(finished(writer));
    ASSERT_TRUE(archive) << archive.error().message();
    EXPECT_EQ(text_entry(*archive, "Documents/1/Pages/1.fpage"), body);
    EXPECT_EQ(text_entry(*archive, "empty.xml"), "");
  }
}

// Names are plain text, matched byte for byte: "b/2.fpage" and "B/2.FPAGE" are two entries, and
// "b/2.FPAGE" finds neither. "../../outside.txt" is kept as given, not resolved to "outside.txt".
// Indices follow the order in which the entries were added.
TEST(ZipArchive, FindsEntriesByExactNameAndIndex) {
  ZipWriter writer;
  const char* names[] = {"b/2.fpage", "a/1.fpage", "../../outside.txt", "B/2.FPAGE", "Páginas/ç.xml"};
  for (const char* name : names) ASSERT_TRUE(writer.add_stored(name, bytes_of(name)));
  auto archive = ZipArchive::open_bytes(finished(writer));
  ASSERT_TRUE(archive);
  ASSERT_EQ(archive->size(), std::size(names));
  for (std::size_t i = 0; i < std::size(names); ++i) {
    EXPECT_EQ(archive->name(i), names[i]);
    EXPECT_EQ(archive->find(names[i]), i);
    auto bytes = archive->read(i);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(text_of(*bytes), names[i]);
  }
  EXPECT_FALSE(archive->contains("b/2.FPAGE"));
  EXPECT_FALSE(archive->contains("outside.txt"));
  auto missing = archive->read("nope");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), CoreError::Kind::Zip);
}

TEST(ZipArchive, TwoEntriesOfOneNameAreRefused) {
  // The writer refuses a repeated name itself, so the archive is written with two names and one is
  // changed afterwards. Both names have the same length, so no offset moves, and the checksums
  // cover the data alone and still match.
  ZipWriter writer;
  ASSERT_TRUE(writer.add_stored("Pages/1.fpage", bytes_of("signed")));
  ASSERT_TRUE(writer.add_stored("Pages/2.fpage", bytes_of("forged")));
  auto bytes = finished(writer);
  // The second entry renamed to the first's name in its local header and its central record.
  const std::string from = "Pages/2.fpage", to = "Pages/1.fpage";
  // std::copy returns the place just past the name it wrote, and the search goes on from there
  // until both copies of the name are changed.
  for (auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end()); at != bytes.end();
       at = std::search(at, bytes.end(), from.begin(), from.end()))
    at = std::copy(to.begin(), to.end(), at);
  std::istringstream stream(std::string(bytes.begin(), bytes.end()));
  for (const auto& archive : {ZipArchive::open_bytes(bytes), ZipArchive::open_stream(stream)}) {
    ASSERT_FALSE(archive);
    EXPECT_EQ(archive.error().detail(), "entrada repetida no arquivo: Pages/1.fpage");
  }
}

TEST(ZipArchive, OpensFromAFileWrittenByTheWriter) {
  const fixtures::ScratchDir dir;
  const auto path = dir.path() / "written.zip";
  ZipWriter writer;
  ASSERT_TRUE(writer.add_deflated("a.txt", bytes_of("hello hello hello"), 9));
  ASSERT_TRUE(writer.finish_to_file(path));
  auto archive = ZipArchive::open_file(path);
  ASSERT_TRUE(archive) << archive.error().message();
  EXPECT_EQ(text_entry(*archive, "a.txt"), "hello hello hello");
}

// A signed package replaces its target as every other save does.
TEST(ZipWriter, AFileWrittenOverKeepsItsPermissionsAndLinksAndARefusedOneStays) {
  const fixtures::ScratchDir dir;
  // Each call makes a writer of its own, with one entry, and returns the result of the save for
  // the caller to judge.
  const auto archive_at = [](const std::filesystem::path& path) {
    ZipWriter writer;
    EXPECT_TRUE(writer.add_stored("a.txt", bytes_of("new")));
    return writer.finish_to_file(path);
  };
  std::filesystem::create_directory(dir.path() / "real");
  const auto kept = dir.write("real/kept.dwfx", std::string_view("old"));
  ASSERT_EQ(::chmod(kept.c_str(), 0600), 0);
  // A relative link target is resolved from the directory of the link, so this points at
  // real/kept.dwfx under the scratch directory.
  std::filesystem::create_symlink("real/kept.dwfx", dir.path() / "link.dwfx");
  ASSERT_TRUE(archive_at(dir.path() / "link.dwfx"));
  // Had the save replaced the link itself, this would be a plain file and real/kept.dwfx would
  // still hold "old".
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link.dwfx"));
  EXPECT_EQ(std::filesystem::status(kept).permissions(), std::filesystem::perms(0600));
  auto archive = ZipArchive::open_file(kept);
  ASSERT_TRUE(archive) << archive.error().message();
  EXPECT_EQ(text_entry(*archive, "a.txt"), "new");

  const auto read_only = dir.write("read-only.dwfx", std::string_view("old"));
  ASSERT_EQ(::chmod(read_only.c_str(), 0444), 0);
  const auto refused = archive_at(read_only);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), CoreError::Kind::Io);
  std::ifstream file(read_only, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "old");
  // The three are real, link.dwfx and read-only.dwfx. The listing does not go into subdirectories,
  // so real is counted separately below. Both counts come after the two saves, so a temporary from
  // either would show.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3) << "no temporary is left";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "real"), {}), 1);
}

TEST(ZipArchive, OpensFromAStreamReadingOnlyWhatIsAsked) {
  ZipWriter writer;
  ASSERT_TRUE(writer.add_deflated("a.txt", bytes_of(long_text()), 6));
  ASSERT_TRUE(writer.add_stored("b.txt", bytes_of("bee")));
  const auto bytes = finished(writer);
  std::istringstream stream(std::string(bytes.begin(), bytes.end()));
  auto archive = ZipArchive::open_stream(stream);
  ASSERT_TRUE(archive) << archive.error().message();
  // The entries are read out of order and one of them twice, so the archive has to move back and
  // forth in the stream, and one read must not spoil the next.
  EXPECT_EQ(text_entry(*archive, "b.txt"), "bee");
  EXPECT_EQ(text_entry(*archive, "a.txt"), long_text());
  EXPECT_EQ(text_entry(*archive, "b.txt"), "bee");

  // The record that ends an archive takes 22 bytes when it has no comment, so cutting 30 removes
  // it whole, and with it the way to the directory.
  std::istringstream truncated(std::string(bytes.begin(), bytes.end() - 30));
  auto damaged = ZipArchive::open_stream(truncated);
  ASSERT_FALSE(damaged);
  EXPECT_EQ(damaged.error().kind(), CoreError::Kind::Zip);
  std::istringstream empty;
  EXPECT_FALSE(ZipArchive::open_stream(empty));
}

TEST(ZipArchive, DamagedArchivesFailWithZipError) {
  ZipWriter writer;
  ASSERT_TRUE(writer.add_deflated("a.txt", bytes_of(long_text()), 6));
  const auto whole = finished(writer);
  // The first copy loses its directory and end record, the second just part of the 22-byte end
  // record. The last two are an empty file and the four bytes that open a local header.
  const std::vector<std::vector<std::uint8_t>> damaged = {
      {whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)},
      {whole.begin(), whole.end() - 10},
      {},
      {'P', 'K', 3, 4}};
  for (const auto& bytes : damaged) {
    SCOPED_TRACE(bytes.size());
    auto archive = ZipArchive::open_bytes(bytes);
    ASSERT_FALSE(archive);
    EXPECT_EQ(archive.error().kind(), CoreError::Kind::Zip);
  }
  // A file that cannot be opened for reading is a Zip error, whereas a save that fails on the disk
  // is an Io error.
  auto absent = ZipArchive::open_file("/nonexistent/tavro.zip");
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error().kind(), CoreError::Kind::Zip);
}

TEST(ZipArchive, EntryOverTheCapIsUnreadableAndMemoryStaysBounded) {
  // The 8 MiB entry exceeds the 1 MiB cap by its declared size already, and each method must
  // refuse it.
  const std::vector<std::uint8_t> zeros(8u << 20, 0);
  constexpr std::uint64_t kCap = 1u << 20;
  for (const ZipMethod method : fixtures::kAllZipMethods) {
    SCOPED_TRACE(static_cast<int>(method));
    ZipWriter writer;
    fixtures::add_entry(writer, "bomb.xml", zeros, method);
    fixtures::add_entry(writer, "ok.xml", bytes_of("fine"), method);
    auto archive = ZipArchive::open_bytes(finished(writer), {.entry_cap = kCap});
    ASSERT_TRUE(archive);
    auto bomb = archive->read("bomb.xml");
    ASSERT_FALSE(bomb);
    EXPECT_EQ(bomb.error().kind(), CoreError::Kind::Zip);
    // This is checked before the second entry is read, so it measures the refused entry alone.
    EXPECT_LE(archive->bytes_read(), kCap);
    EXPECT_EQ(text_entry(*archive, "ok.xml"), "fine");
  }
}

// A header that understates the size: the cap must hold while decoding, not only on the declared size,
// and the message names the limit hit: the declared size proved wrong, or the cap itself.
TEST(ZipArchive, CapHoldsWhenTheDeclaredSizeLies) {
  const std::vector<std::uint8_t> zeros(4u << 20, 0);
  // Byte 101 already disproves the declared 100. Under the 1 MiB cap that is what ends the read.
  // With a cap of 101 that same byte is also the last one allowed, and the message names the cap.
  const std::pair<std::uint64_t, std::string> cases[] = {
      {1u << 20, "bomb.xml: tamanho descomprimido difere do declarado"},
      {101, "bomb.xml: entrada excede o limite de 101 bytes"},
  };
  for (const ZipMethod method : {ZipMethod::Bzip2, ZipMethod::Zstd, ZipMethod::Xz, ZipMethod::Lzma}) {
    SCOPED_TRACE(static_cast<int>(method));
    auto entry = fixtures::compress_for_zip(method, zeros);
    // The size is changed after compressing, so the data is still intact and expands to 4 MiB.
    entry.size = 100;
    ZipWriter writer;
    ASSERT_TRUE(writer.add_compressed("bomb.xml", entry));
    const auto bytes = finished(writer);
    for (const auto& [cap, detail] : cases) {
      auto archive = ZipArchive::open_bytes(bytes, {.entry_cap = cap});
      // Opening succeeds because the wrong size shows only when the entry is decoded.
      ASSERT_TRUE(archive);
      const auto read = archive->read("bomb.xml");
      ASSERT_FALSE(read);
      EXPECT_LE(archive->bytes_read(), cap);
      // The LZMA decoder is given the declared size, so it finds data beyond it invalid instead.
      if (method != ZipMethod::Lzma) {
        EXPECT_EQ(read.error().detail(), detail);
      }
    }
  }
}

// An entry that declares 100 bytes is read no further than byte 101, which already proves it wrong.
TEST(ZipArchive, ReadingStopsOneBytePastTheDeclaredSize) {
  const std::vector<std::uint8_t> zeros(4u << 20, 0);
  for (const ZipMethod method : {ZipMethod::Deflate, ZipMethod::Bzip2, ZipMethod::Zstd, ZipMethod::Xz, ZipMethod::Lzma}) {
    SCOPED_TRACE(static_cast<int>(method));
    auto entry = fixtures::compress_for_zip(method, zeros);
    entry.size = 100;
    ZipWriter writer;
    ASSERT_TRUE(writer.add_compressed("page.fpage", entry));
    auto archive = ZipArchive::open_bytes(finished(writer));
    ASSERT_TRUE(archive);
    const auto read = archive->read("page.fpage");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind(), CoreError::Kind::Zip);
    // No cap was passed on opening, so this bound comes from the declared size alone.
    EXPECT_LE(archive->bytes_read(), 101u);
  }
}

// libzip refuses an archive in which one record says AES (method 99) without the extra field that
// describes it; the other entries still open.
TEST(ZipArchive, OneUnopenableRecordLeavesTheOtherEntriesReadable) {
  ZipWriter writer;
  ASSERT_TRUE(writer.add_deflated("bad.fpage", bytes_of("<FixedPage/>"), 6));
  ASSERT_TRUE(writer.add_deflated("good.fpage", bytes_of("fine"), 6));
  std::vector<std::uint8_t> bytes = finished(writer);
  // These four bytes mark a record of the central directory. Records follow the order of adding,
  // so the first match belongs to bad.fpage.
  const std::vector<std::uint8_t> central = {0x50, 0x4B, 0x01, 0x02};
  const auto record = std::search(bytes.begin(), bytes.end(), central.begin(), central.end()) - bytes.begin();
  // The first local header starts at byte 0 and keeps its method in bytes 8 and 9; a central
  // record keeps it in 10 and 11. Both are little-endian, so 99 goes in the low byte and the high
  // one is cleared. The two places must agree.
  bytes[8] = 99;  // local header's method
  bytes[record + 10] = 99;
  bytes[9] = bytes[record + 11] = 0;

  auto from_bytes = ZipArchive::open_bytes(bytes);
  ASSERT_TRUE(from_bytes) << from_bytes.error().message();
  // The bad entry is missing from the names altogether, so a caller meets it as absent and not as
  // a failing read.
  EXPECT_EQ(from_bytes->names(), std::vector<std::string>{"good.fpage"});
  EXPECT_EQ(text_entry(*from_bytes, "good.fpage"), "fine");
  std::istringstream stream(std::string(bytes.begin(), bytes.end()));
  auto from_stream = ZipArchive::open_stream(stream);
  ASSERT_TRUE(from_stream) << from_stream.error().message();
  EXPECT_EQ(text_entry(*from_stream, "good.fpage"), "fine");
}

TEST(ZipArchive, PackageBudgetEndsReadingOnceSpent) {
  const std::string kilobyte(1024, 'x');
  ZipWriter writer;
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(writer.add_deflated(std::to_string(i), bytes_of(kilobyte), 6));
  // Each entry is 1024 bytes, well under the entry cap of 4096, so the refusals below come from
  // the total. Two reads take 2048 of the 2500, and a third does not fit in the rest.
  auto archive = ZipArchive::open_bytes(finished(writer), {.entry_cap = 4096, .total_budget = 2500});
  ASSERT_TRUE(archive);
  EXPECT_TRUE(archive->read("0"));
  EXPECT_TRUE(archive->read("1"));
  EXPECT_FALSE(archive->read("2"));  // 452 bytes left
  EXPECT_FALSE(archive->read("3"));
}

// A reader that has what it needs stops the inflating: the rest is neither produced nor checked, and
// the entry can still be read whole afterwards.
TEST(ZipArchive, StreamingEndsWhenTheReaderHasEnough) {
  // The text reaches 1,191,120 bytes after eight rounds, enough for an early stop to leave most of
  // it undecoded.
  std::string body;
  while (body.size() < (1u << 20)) body += long_text();
  auto wrong_crc = fixtures::compress_for_zip(ZipMethod::Deflate, bytes_of(body));
  // One changed bit makes the checksum wrong while the data stays good, so the fault can be seen
  // only by a read that reaches the end.
  wrong_crc.crc ^= 1;
  ZipWriter writer;
  ASSERT_TRUE(writer.add_deflated("page.xml", bytes_of(body), 6));
  auto archive = ZipArchive::open_bytes(finished(writer));
  auto damaged = ZipArchive::open_bytes(fixtures::zip_as_given({{"page.xml", wrong_crc}}));
  ASSERT_TRUE(archive && damaged);
  // Both archives must behave alike here: a read that stops early succeeds even where the checksum
  // is wrong.
  for (ZipArchive* zip : {&*archive, &*damaged}) {
    std::string head;
    const auto first_piece = zip->stream_until(0, body.size(), [&](std::span<const std::uint8_t> piece) {
      head += text_of(piece);
      // Returning false asks for no more pieces, and stream_until counts that as success, not as
      // an error.
      return false;
    });
    ASSERT_TRUE(first_piece) << first_piece.error().message();
    // The size of a piece is not fixed, so what arrived is compared with the same length of the
    // body.
    EXPECT_EQ(head, body.substr(0, head.size()));
    EXPECT_LT(zip->bytes_read(), body.size() / 4);
  }
  EXPECT_EQ(text_entry(*archive, "page.xml"), body);
  // The earlier partial success does not count as a check: a whole read compares the checksum and
  // refuses the entry.
  EXPECT_FALSE(damaged->read("page.xml"));
}

TEST(ZipArchive, BadCrcOrDamagedDataIsUnreadable) {
  const std::string body = long_text();
  for (const ZipMethod method : fixtures::kAllZipMethods) {
    // Deflate has a test of its own below, with more kinds of disagreement.
    if (method == ZipMethod::Deflate) continue;
    SCOPED_TRACE(static_cast<int>(method));
    auto wrong_crc = fixtures::compress_for_zip(method, bytes_of(body));
    wrong_crc.crc ^= 1;
    auto garbled = fixtures::compress_for_zip(method, bytes_of(body));
    // The first 16 bytes stay as they are. Every seventh byte after them is changed for certain,
    // since an XOR with a nonzero value never gives the same byte back.
    for (std::size_t i = 16; i < garbled.data.size(); i += 7) garbled.data[i] ^= 0x5A;
    auto archive = ZipArchive::open_bytes(fixtures::zip_as_given({{"crc.xml", wrong_crc}, {"garbled.xml", garbled}}));
    ASSERT_TRUE(archive);
    const auto crc = archive->read("crc.xml");
    ASSERT_FALSE(crc);
    // message() puts a prefix for the kind of error before the text; detail(), used in the tests
    // around this one, gives the text alone.
    EXPECT_EQ(crc.error().message(), "Erro no arquivo ZIP: crc.xml: CRC errado, arquivo danificado");
    EXPECT_FALSE(archive->read("garbled.xml"));
  }
}

// A deflated entry whose data disagrees with its record gets the same refusal whichever way it is read.
TEST(ZipArchive, DeflatedEntryThatDisagreesWithItsRecordIsRefused) {
  const std::string body = long_text();
  // Each entry is compressed afresh and then given one change, so the faults do not mix. The size
  // cases keep a right checksum, and the checksum case keeps a right size.
  const auto entry = [&](auto change) {
    auto deflated = fixtures::compress_for_zip(ZipMethod::Deflate, bytes_of(body));
    change(deflated);
    return deflated;
  };
  const auto garble = [](auto& e) { for (std::size_t i = 16; i < e.data.size(); i += 7) e.data[i] ^= 0x5A; };
  auto archive = ZipArchive::open_bytes(fixtures::zip_as_given({
      {"good.xml", entry([](auto&) {})},
      {"crc.xml", entry([](auto& e) { e.crc ^= 1; })},
      {"longer.xml", entry([](auto& e) { e.size += 1; })},
      {"shorter.xml", entry([](auto& e) { e.size -= 1; })},
      {"cut.xml", entry([](auto& e) { e.data.resize(e.data.size() / 2); })},
      {"garbled.xml", entry(garble)},
  }));
  ASSERT_TRUE(archive);
  EXPECT_EQ(text_entry(*archive, "good.xml"), body);
  // A declared size one too large and one too small get the same message, so either direction of
  // the mismatch must be caught.
  const std::pair<const char*, const char*> refusals[] = {
      {"crc.xml", "crc.xml: CRC errado, arquivo danificado"},
      {"longer.xml", "longer.xml: tamanho descomprimido difere do declarado"},
      {"shorter.xml", "shorter.xml: tamanho descomprimido difere do declarado"},
  };
  for (const auto& [name, detail] : refusals) {
    const auto read = archive->read(name);
    ASSERT_FALSE(read) << name;
    EXPECT_EQ(read.error().detail(), detail);
  }
  // For cut and garbled data just the kind of error is fixed; where the decoder gives up, and so
  // the wording, is left open.
  for (const char* name : {"cut.xml", "garbled.xml"}) {
    const auto read = archive->read(name);
    ASSERT_FALSE(read) << name;
    EXPECT_EQ(read.error().kind(), CoreError::Kind::Zip);
  }
}

TEST(ZipWriter, SameInputGivesTheSameBytes) {
  auto build = [] {
    ZipWriter writer(1700000000);
    EXPECT_TRUE(writer.add_deflated("a.xml", bytes_of("<a/>"), 9));
    EXPECT_TRUE(writer.add_stored("b.png", bytes_of("PNG")));
    return finished(writer);
  };
  // Both builds give the constructor the same argument, so nothing taken from the clock or from
  // memory may reach the bytes.
  EXPECT_EQ(build(), build());
  ZipWriter empty;
  // An archive without entries is valid: it opens and has size 0.
  auto no_entries = ZipArchive::open_bytes(finished(empty));
  ASSERT_TRUE(no_entries);
  EXPECT_EQ(no_entries->size(), 0u);
  ZipWriter writer;
  // Deflate levels end at 9. The bad level is refused when the entry is added, not at the finish.
  EXPECT_FALSE(writer.add_deflated("a", bytes_of("x"), 42));
}

// The method and compressed size libzip reads for an entry.
std::pair<int, std::uint64_t> stored_as(const std::vector<std::uint8_t>& archive, std::string_view name) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer, which stays with the vector and must outlive the
  // open archive.
  zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
  zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
  zip_stat_t stat;
  zip_stat_init(&stat);
  // A string_view need not end in a null character, so the name is copied into a string for the C
  // call.
  zip_stat(zip, std::string(name).c_str(), 0, &stat);
  // Once opened, the archive owns the source, so discarding it frees both. Nothing is written
  // back.
  zip_discard(zip);
  return {stat.comp_method, stat.comp_size};
}

// The version an entry's central record says a reader needs to extract it; 0 when no record names it.
int version_needed(const std::vector<std::uint8_t>& archive, std::string_view name) {
  // ZIP numbers are little-endian: the bytes 20 and 0 give 20, and 0 and 1 give 256.
  const auto u16 = [&](std::size_t at) { return archive[at] | archive[at + 1] << 8; };
  // The fixed part of a central record is 46 bytes, with the name right behind it. The loop stops
  // where a whole fixed part no longer fits, so the reads at offsets 6 and 28 stay inside the
  // archive.
  for (std::size_t at = 0; at + 46 <= archive.size(); ++at) {
    if (archive[at] != 'P' || archive[at + 1] != 'K' || archive[at + 2] != 1 || archive[at + 3] != 2) continue;
    const std::size_t length = u16(at + 28);
    // The name's length comes from the data, so it is checked against the end before a view is
    // made. Bytes that merely look like a record fail on the name, and the scan goes on.
    if (at + 46 + length <= archive.size() && text_of({archive.data() + at + 46, length}) == name) return u16(at + 6);
  }
  return 0;
}

// Copied entries come out deflated with their content: a deflated one keeps its very bytes (here of
// another level than the copy's), the others are decompressed and deflated again.
TEST(ZipWriter, CopiesEntriesDeflatedWithTheirContent) {
  const std::string body = long_text();
  ZipWriter source_writer;
  for (const ZipMethod method : fixtures::kAllZipMethods)
    fixtures::add_entry(source_writer, std::to_string(static_cast<int>(method)), bytes_of(body), method);
  // Level 1 differs from the 9 asked of the copy below, so keeping the data can be told from
  // deflating it again.
  ASSERT_TRUE(source_writer.add_deflated("level1", bytes_of(body), 1));
  const auto source_bytes = finished(source_writer);
  auto source = ZipArchive::open_bytes(source_bytes);
  ASSERT_TRUE(source);
  ZipWriter writer;
  for (std::size_t i = 0; i < source->size(); ++i) ASSERT_TRUE(writer.copy_entry(*source, i, 9));
  // The entries are named after their method numbers, and the first one is "0". Copying it a
  // second time is refused at the call, and the writer can still be finished.
  const auto repeated = writer.copy_entry(*source, 0, 9);
  ASSERT_FALSE(repeated);
  EXPECT_EQ(repeated.error().detail(), "entrada repetida no arquivo: 0");
  const auto copied = finished(writer);
  auto copy = ZipArchive::open_bytes(copied);
  ASSERT_TRUE(copy) << copy.error().message();
  ASSERT_EQ(copy->names(), source->names());
  for (const std::string& name : copy->names()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(text_entry(*copy, name), body);
    EXPECT_EQ(stored_as(copied, name).first, ZIP_CM_DEFLATE);
    // Deflated, whatever the method it was copied from needed (LZMA's 6.3 makes unzip skip it).
    EXPECT_EQ(version_needed(copied, name), 20);
  }
  // Equal method and compressed size show that the level 1 data was carried over; deflating the
  // text again at level 9 would change the size.
  EXPECT_EQ(stored_as(copied, "level1"), stored_as(source_bytes, "level1"));
}

// The file is replaced only by a complete archive: a copied entry that cannot be decompressed ends the write.
TEST(ZipWriter, AFailedFinishLeavesTheFileAsItWas) {
  // Bzip2 data has to be decompressed to be copied, so the damage is bound to be met. A deflated
  // entry would pass through as it is.
  auto garbled = fixtures::compress_for_zip(ZipMethod::Bzip2, bytes_of(long_text()));
  for (std::size_t i = 16; i < garbled.data.size(); i += 7) garbled.data[i] ^= 0x5A;
  auto source = ZipArchive::open_bytes(fixtures::zip_as_given({{"bad.xml", garbled}}));
  ASSERT_TRUE(source);
  const fixtures::ScratchDir dir;
  const auto path = dir.write("out.zip", std::string_view("keep me"));
  ZipWriter writer;
  ASSERT_TRUE(writer.add_stored("a.txt", bytes_of("a")));
  // The copy is accepted here although its data is garbled. Its content is decoded no earlier than
  // the finish, so a caller cannot take this success as proof of a readable entry.
  ASSERT_TRUE(writer.copy_entry(*source, 0, 6));
  const auto written = writer.finish_to_file(path);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind(), CoreError::Kind::Zip);
  std::ifstream file(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "keep me");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary is left";
  // A writer without entries refuses to write a file, although finish() does give the bytes of an
  // empty archive.
  EXPECT_FALSE(ZipWriter().finish_to_file(path));
}

// Entries reach the output as they are added; the central directory only at the end. The archive is
// the one the holding writer makes of the same entries.
TEST(ZipStreamWriter, EachEntryGoesOutWhenAddedAndTheDirectoryAtTheEnd) {
  const std::string body = long_text();
  ZipBytesOutput output;
  // Both writers get the same constructor argument; with different ones the byte comparison at the
  // end could not be expected to hold.
  ZipStreamWriter stream(output, 1700000000);
  ZipWriter held(1700000000);
  ASSERT_TRUE(stream.add_stored("a.txt", bytes_of("hello")));
  // The sum is 30 bytes of fixed header, 5 of "a.txt" and 5 of "hello", which leaves no room for
  // an extra field or for a record after the data.
  EXPECT_EQ(output.bytes().size(), 30u + 5 + 5) << "local header, name and data";
  ASSERT_TRUE(held.add_stored("a.txt", bytes_of("hello")));
  const std::size_t before = output.bytes().size();
  ASSERT_TRUE(stream.add_deflated("Páginas/1.fpage", bytes_of(body), 6));
  ASSERT_TRUE(held.add_deflated("Páginas/1.fpage", bytes_of(body), 6));
  EXPECT_GT(output.bytes().size(), before + 30);
  // The upper bound shows that compressed data went out, not the text itself; the line before
  // shows that more than a bare header did.
  EXPECT_LT(output.bytes().size(), before + body.size() / 4);
  // The refused entry must leave nothing in the output, or the comparison with the other writer
  // below would fail.
  const auto repeated = stream.add_stored("a.txt", bytes_of("again"));
  ASSERT_FALSE(repeated);
  EXPECT_EQ(repeated.error().detail(), "entrada repetida no arquivo: a.txt");
  ASSERT_TRUE(stream.finish());
  EXPECT_EQ(output.bytes(), finished(held));
  auto archive = ZipArchive::open_bytes(output.bytes());
  ASSERT_TRUE(archive) << archive.error().message();
  EXPECT_EQ(text_entry(*archive, "Páginas/1.fpage"), body);
}

// Past 65,535 entries the counts and the directory's place go in the 64-bit end records.
TEST(ZipStreamWriter, ArchiveOfMoreEntriesThanTheShortCountHoldsReadsBackWhole) {
  // The short count has 16 bits and ends at 65,535, so 70,000 entries are certain to pass it.
  constexpr std::size_t kEntries = 70'000;
  ZipBytesOutput output;
  ZipStreamWriter writer(output);
  for (std::size_t i = 0; i < kEntries; ++i) {
    const std::string text = std::to_string(i);
    ASSERT_TRUE(writer.add_deflated("Pages/" + text + ".fpage", bytes_of(text), 6));
  }
  ASSERT_TRUE(writer.finish());
  auto archive = ZipArchive::open_bytes(std::move(output.bytes()));
  ASSERT_TRUE(archive) << archive.error().message();
  ASSERT_EQ(archive->size(), kEntries);
  EXPECT_EQ(archive->name(kEntries - 1), "Pages/69999.fpage");
  EXPECT_EQ(text_entry(*archive, "Pages/69999.fpage"), "69999");
}

// Names the records cannot hold as given are refused, and a disk that fills fails the archive as a
// failure to write.
TEST(ZipStreamWriter, BadNamesAndAFullDiskAreRefused) {
  ZipBytesOutput output;
  ZipStreamWriter writer(output);
  // The explicit length keeps the null character inside the first name. The second is not valid
  // UTF-8, and the third is longer than the 65,535 that a 16-bit length can state.
  for (const std::string& name : {std::string("a\0b", 3), std::string("\xFF.xml"), std::string(70'000, 'a')}) {
    const auto added = writer.add_stored(name, bytes_of("x"));
    ASSERT_FALSE(added) << name.size();
    EXPECT_EQ(added.error().kind(), CoreError::Kind::Zip);
  }
  // The names are checked before anything is written, so a refusal leaves no partial header.
  EXPECT_TRUE(output.bytes().empty());

  // On Linux this device opens normally and fails each write as if the disk were full. The
  // unique_ptr closes it at the end and does nothing when the open failed.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> full(std::fopen("/dev/full", "wb"), std::fclose);
  if (!full) GTEST_SKIP() << "no /dev/full";
  ZipFileOutput file(full.get());
  ZipStreamWriter on_full(file);
  const std::vector<std::uint8_t> data(1 << 20, 7);
  auto written = on_full.add_stored("big.bin", data);
  // The C library may hold data back in its buffer, so the failure can show when the entry is
  // added or as late as the finish. Either is accepted.
  if (written) written = on_full.finish();
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind(), CoreError::Kind::Io);
  // The detail is the system's own text for the error number, so errno must be taken before
  // another call can change it.
  EXPECT_EQ(written.error().detail(), std::strerror(ENOSPC));
}

// Markup-like text of a few megabytes: repeats far apart and a little noise, so that blocks and matches
// cross the pieces' edges.
std::string markup_like_text(std::size_t size = 3u << 20) {
  std::string text;
  // The counter is 64-bit because i * 7919 passes the range of an int at i = 271,182. The
  // remainders make the numbers jump from line to line: the first repeats after 100,003 lines, the
  // second after 977. The last line is finished, so the text can be slightly longer than size.
  for (std::int64_t i = 0; text.size() < size; ++i) {
    text += "  <Path Stroke=\"#000000\" StrokeThickness=\"0.5\" Data=\"M " + std::to_string(i * 7919 % 100003) +
            ",0 L 1," + std::to_string(i % 977) + "\"/>\n";
  }
  return text;
}

TEST(DeflateStream, PiecesOfAnySizeDeflateToTheBytesOfTheWholeAndReadBack) {
  const std::string text = markup_like_text();
  const auto whole = deflate_raw(bytes_of(text), 6);
  ASSERT_TRUE(whole);
  // The sizes are 1 MiB, one byte more than 64 KiB, and a single byte, so the pieces' edges fall
  // in quite different places and must leave no trace in the output.
  for (const std::size_t piece : {std::size_t{1} << 20, std::size_t{65537}, std::size_t{1}}) {
    DeflateStream stream(6);
    // Byte by byte, 5000 bytes are enough, and the expected data is then computed from those
    // alone. substr shortens the last piece where the text ends.
    const std::string_view given = piece == 1 ? std::string_view(text).substr(0, 5000) : text;
    for (std::size_t at = 0; at < given.size(); at += piece) stream.append(given.substr(at, piece));
    auto entry = stream.finish();
    ASSERT_TRUE(entry) << piece;
    const auto expected = piece == 1 ? deflate_raw(bytes_of(given), 6).value() : *whole;
    EXPECT_EQ(entry->data, expected) << "pieces of " << piece;
    EXPECT_EQ(entry->crc, zip_crc32(bytes_of(given))) << piece;
    EXPECT_EQ(entry->size, given.size()) << piece;
  }
  ZipWriter writer;
  DeflateStream stream(6);
  stream.append(std::string_view(text));
  ASSERT_TRUE(writer.add_compressed("page.xml", std::move(stream.finish().value())));
  // Reading back also proves the checksum and size that the stream gathered piece by piece, since
  // ZipArchive refuses an entry that disagrees with either.
  auto archive = ZipArchive::open_bytes(finished(writer));
  ASSERT_TRUE(archive);
  EXPECT_EQ(text_entry(*archive, "page.xml"), text);
}

TEST(DeflateStream, LargeEntriesGoInPiecesThatReadBackAsOneStream) {
  // The text is long enough for the largest case, which goes 20 MiB and 12,345 bytes past the
  // whole limit. The smaller cases are views of its start, so nothing is copied.
  const std::string text = markup_like_text(kDeflateWholeBytes + (20u << 20) + 12345);
  const std::string_view all(text);
  struct Case {
    std::size_t size, append;
  };
  // Up to the whole limit, past it by one, to a batch's end (an empty last piece), and past that.
  for (const Case& c : {Case{kDeflateWholeBytes, 65537}, Case{kDeflateWholeBytes + 1, 1 << 20},
                        Case{kDeflateWholeBytes + (16u << 20), 65537}, Case{text.size(), text.size()}}) {
    const std::string_view given = all.substr(0, c.size);
    DeflateStream stream(6);
    for (std::size_t at = 0; at < given.size(); at += c.append) stream.append(given.substr(at, c.append));
    auto entry = stream.finish();
    ASSERT_TRUE(entry) << c.size;
    EXPECT_EQ(entry->crc, zip_crc32(bytes_of(given))) << c.size;
    EXPECT_EQ(entry->size, given.size()) << c.size;
    // At the limit the data must still equal one whole deflate. Beyond it the bytes may differ, so
    // the larger cases are judged by their checksum, size and content.
    if (c.size == kDeflateWholeBytes) {
      EXPECT_EQ(entry->data, deflate_raw(bytes_of(given), 6).value());
    }
    ZipWriter writer;
    ASSERT_TRUE(writer.add_compressed("page.xml", std::move(entry).value()));
    auto archive = ZipArchive::open_bytes(finished(writer));
    ASSERT_TRUE(archive) << c.size;
    // EXPECT_TRUE on the comparison keeps a failure from printing megabytes of text, as EXPECT_EQ
    // would.
    EXPECT_TRUE(text_entry(*archive, "page.xml") == given) << c.size;
  }
}

TEST(DeflateStream, NothingAppendedIsAnEmptyDeflateStreamAndABadLevelFails) {
  auto entry = DeflateStream(6).finish();
  ASSERT_TRUE(entry);
  // This is the shortest Deflate stream with fixed codes: a three-bit header for a final block and
  // the seven zero bits that end it, padded to two bytes.
  EXPECT_EQ(entry->data, (std::vector<std::uint8_t>{0x03, 0x00}));
  EXPECT_EQ(entry->size, 0u);
  // The constructor and append have no result to report a bad level with, so it must be remembered
  // and come out of finish.
  DeflateStream bad(42);
  bad.append(std::string_view("x"));
  EXPECT_FALSE(bad.finish());
}

}  // namespace
}  // namespace tavro
