#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/core_error.hpp"
#include "core/support/result.hpp"

struct z_stream_s;

namespace tavro {

class ZipArchive;

// An entry whose data was compressed by the caller, for methods the writer does not compress itself.
struct ZipCompressedEntry {
  std::uint16_t method = 0;
  std::uint16_t flags = 0;  // general-purpose bits of the method (for LZMA, bit 1: end marker present)
  std::vector<std::uint8_t> data;
  std::uint32_t crc = 0;  // of the uncompressed bytes
  std::uint64_t size = 0;  // uncompressed
};

// A deflated entry's bytes made as they are given, the same bytes as deflating them whole, so that a
// large entry is never held uncompressed. Raw deflate (RFC 1951), as a zip entry holds it; level as zlib
// takes it (0 to 9, or -1 for the default).
class DeflateStream {
 public:
  explicit DeflateStream(int level);
  DeflateStream(DeflateStream&&) noexcept;
  DeflateStream& operator=(DeflateStream&&) noexcept;
  ~DeflateStream();

  void append(std::span<const std::uint8_t> bytes);
  void append(std::string_view bytes);
  // The entry of everything appended; a bad level or a compression failure is reported here.
  Result<ZipCompressedEntry, CoreError> finish();

 private:
  bool deflate_input(int flush);

  std::unique_ptr<z_stream_s> stream_;
  std::optional<CoreError> failure_;
  ZipCompressedEntry entry_;
};

// The bytes of data deflated in one go.
Result<std::vector<std::uint8_t>, CoreError> deflate_raw(std::span<const std::uint8_t> data, int level);

// Writes a zip archive through libzip, entries in the order added, every entry with the same fixed time.
// Entries are held (deflated ones already compressed) until the archive is finished; copied entries are
// read from their archive only then. A name already added is refused.
class ZipWriter {
 public:
  // 1980-01-01 00:00:00 UTC, the earliest time a zip entry can hold; later than 2107 gives it too.
  static constexpr std::time_t kEarliestTime = 315532800;

  explicit ZipWriter(std::time_t entry_time = kEarliestTime);
  ZipWriter(ZipWriter&&) noexcept;
  ZipWriter& operator=(ZipWriter&&) noexcept;
  ~ZipWriter();

  Result<Unit, CoreError> add_stored(std::string_view name, std::span<const std::uint8_t> data);
  // level as zlib takes it: 0 to 9, or -1 for the default.
  Result<Unit, CoreError> add_deflated(std::string_view name, std::span<const std::uint8_t> data, int level);
  // Written as given, its CRC and size trusted; not for stored data, whose CRC the writer computes itself.
  Result<Unit, CoreError> add_compressed(std::string_view name, ZipCompressedEntry entry);
  // Entry `index` of `source` under its own name: a deflated entry as it is stored, without decompressing;
  // any other decompressed and deflated at `level`, streamed when libzip decodes its method, else read whole
  // within the source's entry cap. The source must stay open until the archive is finished.
  Result<Unit, CoreError> copy_entry(ZipArchive& source, std::size_t index, int level);

  bool contains(std::string_view name) const { return names_.contains(name); }

  // Ends the archive and hands out its bytes.
  Result<std::vector<std::uint8_t>, CoreError> finish();
  // Ends the archive into a new file beside path, renamed over it once complete, as replace_file does
  // (permissions, links and read-only files kept): on failure the file at path is as it was, and no
  // temporary is left. Entries are streamed to the file, not held whole. An archive without entries is
  // refused.
  // Failures to write the file are Io errors, the others Zip errors.
  Result<Unit, CoreError> finish_to_file(const std::filesystem::path& path);

 private:
  struct Entry;
  struct Output;
  Result<Unit, CoreError> add_entry(std::string_view name, Entry entry);
  Result<Unit, CoreError> write_into(Output& output);

  std::uint16_t dos_time_ = 0, dos_date_ = 0;
  std::vector<Entry> entries_;
  std::set<std::string, std::less<>> names_;
};

}  // namespace tavro
