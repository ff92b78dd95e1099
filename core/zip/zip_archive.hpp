#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/model/core_error.hpp"
#include "core/support/result.hpp"

struct zip;
struct zip_stat;

namespace tavro {

class ZipStreamWriter;

// Bounds on what reading one archive may decompress; hostile packages hit these instead of memory.
struct ZipLimits {
  // No single part of a drawing package is legitimately larger than this.
  static constexpr std::uint64_t kDefaultEntryCap = 512ull << 20;
  // All reads of one package together; stops a package of many bombs from running for hours.
  static constexpr std::uint64_t kDefaultTotalBudget = 4ull << 30;

  std::uint64_t entry_cap = kDefaultEntryCap;
  std::uint64_t total_budget = kDefaultTotalBudget;
};

// Receives an entry's decompressed bytes piece by piece.
using ZipChunkSink = std::function<void(std::span<const std::uint8_t>)>;
// The same, answering whether to go on.
using ZipChunkReader = std::function<bool(std::span<const std::uint8_t>)>;

// A read-only zip archive. Entry names are plain data (never used as paths on disk); stored, deflate,
// bzip2, LZMA, XZ and Zstandard entries are read whole, size-capped and CRC-checked. An archive with
// two entries of one name is refused. Not thread-safe.
class ZipArchive {
 public:
  static Result<ZipArchive, CoreError> open_file(const std::filesystem::path& path, ZipLimits limits = {});
  // Reads from a seekable stream, which must outlive the archive; only the parts asked for are read.
  static Result<ZipArchive, CoreError> open_stream(std::istream& stream, ZipLimits limits = {});
  // Takes the whole archive as bytes.
  static Result<ZipArchive, CoreError> open_bytes(std::vector<std::uint8_t> bytes, ZipLimits limits = {});

  ZipArchive(ZipArchive&&) noexcept;
  ZipArchive& operator=(ZipArchive&&) noexcept;
  ~ZipArchive();

  std::size_t size() const { return names_.size(); }
  // Entry names in archive order (central directory order).
  const std::vector<std::string>& names() const { return names_; }
  const std::string& name(std::size_t index) const { return names_[index]; }
  // The first entry of exactly this name.
  std::optional<std::size_t> find(std::string_view name) const;
  bool contains(std::string_view name) const { return find(name).has_value(); }

  // The uncompressed size the archive declares for the entry, to refuse an entry before reading it;
  // nothing when the archive gives none.
  std::optional<std::uint64_t> declared_size(std::size_t index) const;

  // The entry's bytes whole; a Zip error when it cannot be read, is over the cap, fails its CRC or the
  // package's budget is spent.
  Result<std::vector<std::uint8_t>, CoreError> read(std::size_t index);
  // The same with a smaller cap for this entry (never above the archive's own).
  Result<std::vector<std::uint8_t>, CoreError> read(std::size_t index, std::uint64_t max_bytes);
  Result<std::vector<std::uint8_t>, CoreError> read(std::string_view name);
  // The entry's bytes handed to sink piece by piece, under the same caps and checks as read; a failure
  // may come after some pieces were delivered.
  Result<Unit, CoreError> stream(std::size_t index, std::uint64_t max_bytes, const ZipChunkSink& sink);
  // The same until reader answers false: the rest of the entry is then left unread, its size and CRC
  // unchecked, and the read succeeds.
  Result<Unit, CoreError> stream_until(std::size_t index, std::uint64_t max_bytes, const ZipChunkReader& reader);
  // The entry's first bytes, up to count (all of a shorter entry), for a look at how it begins: the rest
  // is left unread, so neither its size nor its CRC is checked. Nothing when the entry cannot be read
  // that far, the budget is spent, or its method is one decoded only whole.
  std::optional<std::vector<std::uint8_t>> read_head(std::size_t index, std::size_t count);

  const ZipLimits& limits() const { return limits_; }
  // Decompressed bytes produced so far, failed reads included.
  std::uint64_t bytes_read() const { return spent_; }

 private:
  friend class ZipStreamWriter;  // copies entries straight from the library's archive
  struct Handle;
  ZipArchive(std::unique_ptr<Handle> handle, ZipLimits limits);
  zip* library_archive() const;
  // A deflated entry read whole in one pass, when its data inflates to its declared size and CRC within
  // the caps; nothing otherwise, for the streamed read to tell what is wrong.
  std::optional<std::vector<std::uint8_t>> inflated_in_one_pass(std::size_t index, const struct zip_stat& stat,
                                                                std::uint64_t max_bytes);
  // An archive libzip refused, read whole and opened again without the records it cannot take.
  static Result<ZipArchive, CoreError> salvaged(std::istream& stream, ZipLimits limits, const CoreError& refused);
  void index_names();
  // The archive, or a Zip error when two entries share a name.
  static Result<ZipArchive, CoreError> without_repeated_names(ZipArchive archive);

  std::unique_ptr<Handle> handle_;
  ZipLimits limits_;
  std::uint64_t spent_ = 0;
  std::vector<std::string> names_;
  std::unordered_map<std::string_view, std::size_t> index_;  // views of names_
};

}  // namespace tavro
