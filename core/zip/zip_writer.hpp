#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/core_error.hpp"
#include "core/support/result.hpp"
#include "core/zip/zip_deflate.hpp"
#include "core/zip/zip_stream_writer.hpp"

namespace tavro {

class ZipArchive;

// A zip archive whose entries are held (deflated ones already compressed) until it is finished, and
// then written as ZipStreamWriter writes them; copied entries are read from their archive only then.
// A name already added is refused.
class ZipWriter {
 public:
  static constexpr std::time_t kEarliestTime = ZipStreamWriter::kEarliestTime;

  explicit ZipWriter(std::time_t entry_time = kEarliestTime) : entry_time_(entry_time) {}

  Result<Unit, CoreError> add_stored(std::string_view name, std::span<const std::uint8_t> data);
  // level as zlib takes it: 0 to 9, or -1 for the default.
  Result<Unit, CoreError> add_deflated(std::string_view name, std::span<const std::uint8_t> data, int level);
  // Written as given, its CRC and size trusted; not for stored data, whose CRC the writer computes itself.
  Result<Unit, CoreError> add_compressed(std::string_view name, ZipCompressedEntry entry);
  // Entry `index` of `source` under its own name, as ZipStreamWriter copies it. The source must stay
  // open until the archive is finished.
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
  struct Entry {
    enum class Kind { Stored, Compressed, Copied };
    std::string name;
    Kind kind = Kind::Stored;
    ZipCompressedEntry data;  // the stored bytes, or the compressed ones with their method
    ZipArchive* source = nullptr;
    std::size_t index = 0;
    int level = 0;
  };
  Result<Unit, CoreError> add_entry(std::string_view name, Entry entry);
  Result<Unit, CoreError> write_into(ZipOutput& output);

  std::time_t entry_time_;
  std::vector<Entry> entries_;
  std::set<std::string, std::less<>> names_;
};

}  // namespace tavro
