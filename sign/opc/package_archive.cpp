/*
 * Opens a package with libzip and serves its entries by index, in pieces or whole. The names are
 * listed once at opening, and their positions are the indexes used afterwards. Entries whose
 * compression method libzip cannot decode go through the core's ZipArchive, opened on first need
 * and then kept. Both readers receive the same index, so they must number the entries alike. read
 * is built on stream and adds a size limit.
 */
#include "sign/opc/package_archive.hpp"

#include <zip.h>

#include <array>
#include <fstream>

#include "core/zip/zip_archive.hpp"

namespace tavro::sign {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

struct FileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

std::string zip_error_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

}  // namespace

// Owns both readers. zip_discard closes the libzip archive without writing anything, and the null
// check covers a handle whose opening failed.
struct PackageArchive::Handle {
  std::filesystem::path path;
  zip_t* archive = nullptr;
  // The drawing core's reader, for the methods the system's libzip does not decode and for copying.
  std::optional<ZipArchive> fallback;
  ~Handle() {
    if (archive) zip_discard(archive);
  }
};

PackageArchive::PackageArchive(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {
  const zip_int64_t count = zip_get_num_entries(handle_->archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(handle_->archive, static_cast<zip_uint64_t>(i), 0);
    // An unreadable name still takes a slot, as an empty string; skipping it would shift the later
    // indexes away from libzip's.
    names_.emplace_back(name ? name : "");
  }
}
PackageArchive::PackageArchive(PackageArchive&&) noexcept = default;
PackageArchive& PackageArchive::operator=(PackageArchive&&) noexcept = default;
PackageArchive::~PackageArchive() = default;

Result<PackageArchive, SignError> PackageArchive::open(const std::filesystem::path& path) {
  std::ifstream probe(path, std::ios::binary);
  if (!probe) return fail(SignError::io(std::make_error_code(std::errc::no_such_file_or_directory)));
  // An empty file is reported as not being a zip archive before libzip is asked to open it.
  if (probe.peek() == std::ifstream::traits_type::eof()) return fail(SignError::zip(zip_error_text(ZIP_ER_NOZIP)));
  int code = 0;
  auto handle = std::make_unique<Handle>();
  handle->path = path;
  // ZIP_CHECKCONS adds stricter consistency checks, so an archive whose headers disagree is
  // refused at opening.
  handle->archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!handle->archive) {
    if (code == ZIP_ER_OPEN || code == ZIP_ER_READ) return fail(SignError::io(zip_error_text(code)));
    return fail(SignError::zip(zip_error_text(code)));
  }
  return PackageArchive(std::move(handle));
}

// The comparison is exact, including case, and the first of several equal names wins.
std::optional<std::size_t> PackageArchive::find(std::string_view name) const {
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == name) return i;
  return std::nullopt;
}

bool PackageArchive::library_decodes(std::size_t index) const {
  zip_stat_t stat;
  zip_stat_init(&stat);
  // If libzip cannot state the method, the answer is false and stream turns to the core reader.
  if (zip_stat_index(handle_->archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_COMP_METHOD)) return false;
  return zip_compression_method_supported(static_cast<zip_int32_t>(stat.comp_method), 0) != 0;
}

Result<ZipArchive*, SignError> PackageArchive::core_archive() {
  // Reopens the file by its path, so the file must still be there at the first call. The pointer
  // returned belongs to the handle.
  if (!handle_->fallback) {
    auto opened = ZipArchive::open_file(handle_->path);
    if (!opened) return fail(SignError::zip(opened.error().detail()));
    handle_->fallback.emplace(std::move(opened).value());
  }
  return &*handle_->fallback;
}

Result<Unit, SignError> PackageArchive::stream(std::size_t index, const ChunkSink& sink) {
  if (index >= names_.size()) return fail(SignError::zip(zip_error_text(ZIP_ER_INVAL)));
  if (!library_decodes(index)) {
    auto fallback = core_archive();
    if (!fallback) return fail(std::move(fallback).error());
    auto bytes = (*fallback)->read(index);
    if (!bytes) return fail(SignError::zip(bytes.error().detail()));
    // Here the whole entry arrives as one piece, so the sink's answer has nothing left to stop.
    sink(*bytes);
    return Unit{};
  }
  std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(handle_->archive, index, 0));
  if (!file) return fail(SignError::zip(names_[index] + ": " + zip_strerror(handle_->archive)));
  std::array<std::uint8_t, kChunk> chunk;
  while (true) {
    const zip_int64_t got = zip_fread(file.get(), chunk.data(), chunk.size());
    if (got < 0) return fail(SignError::zip(names_[index] + ": " + zip_file_strerror(file.get())));
    // Both the end of the entry and a refusal by the sink return success; a caller that may refuse
    // must remember that it did. Stopping early also skips the CRC check made at the end.
    if (got == 0 || !sink({chunk.data(), static_cast<std::size_t>(got)})) return Unit{};
  }
}

Result<std::vector<std::uint8_t>, SignError> PackageArchive::read(std::size_t index, std::uint64_t cap) {
  const auto too_large = [&] {
    return fail(SignError::zip(names_[index] + ": entrada excede o limite de " + std::to_string(cap) + " bytes"));
  };
  zip_stat_t stat;
  zip_stat_init(&stat);
  // A declared size above the cap is refused before anything is decompressed.
  if (index < names_.size() && zip_stat_index(handle_->archive, index, 0, &stat) == 0 &&
      (stat.valid & ZIP_STAT_SIZE) && stat.size > cap)
    return too_large();
  std::vector<std::uint8_t> out;
  bool over = false;
  auto streamed = stream(index, [&](std::span<const std::uint8_t> piece) {
    // The declared size may be absent or wrong, so the real bytes are counted too. With a cap of
    // 100 and 90 bytes held, a piece of 10 fits, while one of 11 sets the flag and stops the
    // stream.
    over = out.size() + piece.size() > cap;
    if (!over) out.insert(out.end(), piece.begin(), piece.end());
    return !over;
  });
  if (!streamed) return fail(std::move(streamed).error());
  if (over) return too_large();
  return out;
}

}  // namespace tavro::sign
