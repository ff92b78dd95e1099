/*
 * Reads zip archives through libzip from a file, a byte vector or a stream, under limits on entry
 * size and on total decompressed bytes. Each opener fills a Handle, indexes the names and refuses
 * repeated ones; when libzip refuses the archive, a copy rewritten without its unopenable records
 * is tried through open_bytes. read first tries to inflate in one pass and falls back to
 * stream_until, which checks size and CRC and words the errors. spent_ adds up output across
 * calls, so reading an entry twice pays for it twice.
 */
#include "core/zip/zip_archive.hpp"

#include <zip.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <unordered_set>

#include "core/zip/zip_crc.hpp"
#include "core/zip/zip_raw_decoders.hpp"
#include "core/zip/zip_salvage.hpp"
#include "core/zip/whole_deflate.hpp"

namespace tavro {
namespace {

constexpr std::size_t kChunk = 64 * 1024;
// A refused archive is read whole and rewritten without its unopenable records only up to this size.
constexpr std::uint64_t kMaxSalvageBytes = 256ull << 20;
constexpr std::string_view kSizeMismatch = "tamanho descomprimido difere do declarado";
constexpr std::string_view kBadCrc = "CRC errado, arquivo danificado";
// Initial reservation for an entry; its declared size is only a hint from a possibly hostile file.
constexpr std::uint64_t kMaxReserve = 16ull << 20;
// A stored entry is as large as its data in the file, and deflate yields at most about 1,032 bytes
// per compressed byte: an entry's declared size within its method's bound is reserved whole, sparing
// the copies of growing to it.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

// Gives the most output bytes one compressed byte can yield; a method without a bound here gets
// nothing, and initial_reserve then stays at kMaxReserve or below.
std::optional<std::uint64_t> max_expansion(std::uint16_t method) {
  if (method == ZIP_CM_STORE) return 1;
  if (method == ZIP_CM_DEFLATE) return kMaxDeflateRatio;
  return std::nullopt;
}

std::string over_cap_text(std::uint64_t cap) {
  return "entrada excede o limite de " + std::to_string(cap) + " bytes";
}

// Picks how much to reserve before any data is read; a low answer costs only regrowth, as the
// limits are enforced while reading.
std::uint64_t initial_reserve(const zip_stat_t& stat, std::uint64_t limit) {
  if (!(stat.valid & ZIP_STAT_SIZE)) return 0;
  std::uint64_t reserve = std::min(stat.size, kMaxReserve);
  const auto expansion = (stat.valid & ZIP_STAT_COMP_METHOD) && (stat.valid & ZIP_STAT_COMP_SIZE)
                             ? max_expansion(stat.comp_method)
                             : std::nullopt;
  // A deflated entry declaring 100 MiB from 1000 compressed bytes fails this, as 104857600 / 1032
  // is 101606, and keeps the 16 MiB start; with 200000 compressed bytes it is reserved whole.
  // Dividing the size avoids the overflow that multiplying comp_size could cause.
  if (expansion && stat.size / *expansion <= stat.comp_size) reserve = stat.size;
  return std::min(reserve, limit);
}

// Entries up to this size may be inflated in one pass into a buffer of their declared size, which is
// filled before the data is known to be sound.
constexpr std::uint64_t kMaxOnePass = 64ull << 20;

// A deflated entry taken in one pass needs its declared size and CRC, and data in the file to match:
// deflate spends at least one compressed byte on 1,032 output bytes and at most a few bytes more than
// it stores.
bool inflates_whole(const zip_stat_t& stat) {
  constexpr zip_uint64_t kValid =
      ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_ENCRYPTION_METHOD;
  // For a declared size of 1000 the compressed size may be at most 1000 + 62 + 64 = 1126. The
  // valid bits are tested first because the other fields mean nothing without them.
  return (stat.valid & kValid) == kValid && stat.comp_method == ZIP_CM_DEFLATE &&
         stat.encryption_method == ZIP_EM_NONE && stat.size <= kMaxOnePass &&
         stat.size / kMaxDeflateRatio <= stat.comp_size &&
         stat.comp_size <= stat.size + stat.size / 16 + 64;
}

// Takes the text and finishes the error, so the caller must not finish it again. The copy comes
// first because zip_error_strerror returns memory that the error owns.
std::string error_text(zip_error_t& error) {
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

std::string error_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  return error_text(error);
}

struct FileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipFile = std::unique_ptr<zip_file_t, FileCloser>;

// A libzip source over a seekable std::istream.
struct StreamSource {
  // Held by reference: the stream must outlive the archive that reads from it.
  std::istream& stream;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
  // Passed to libzip through ZIP_SOURCE_ERROR; the opener initializes it and ~Handle finishes it.
  zip_error_t error;

  static zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    return static_cast<StreamSource*>(state)->handle(data, length, command);
  }

  // Records the code for a later ZIP_SOURCE_ERROR and returns the -1 by which a source callback
  // reports failure.
  zip_int64_t fail_with(int code) {
    zip_error_set(&error, code, 0);
    return -1;
  }

  bool seek_to(std::uint64_t target) {
    // A read that reached the end leaves eofbit and failbit set, and with failbit set seekg would
    // fail.
    stream.clear();
    if (!stream.seekg(static_cast<std::streamoff>(target))) return false;
    offset = target;
    return true;
  }

  // Answers libzip's source commands. offset mirrors the stream's position, so TELL and relative
  // seeks need no question to the stream.
  zip_int64_t handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
    switch (command) {
      case ZIP_SOURCE_OPEN: return seek_to(0) ? 0 : fail_with(ZIP_ER_SEEK);
      case ZIP_SOURCE_READ: {
        stream.read(static_cast<char*>(data), static_cast<std::streamsize>(length));
        const auto got = stream.gcount();
        // Only badbit is an error. A read running past the end sets failbit too, but its short
        // count is valid, and a count of 0 tells libzip that the data has ended.
        if (stream.bad()) return fail_with(ZIP_ER_READ);
        offset += static_cast<std::uint64_t>(got);
        return got;
      }
      case ZIP_SOURCE_CLOSE: return 0;
      case ZIP_SOURCE_STAT: {
        auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error);
        if (!stat) return -1;
        zip_stat_init(stat);
        stat->size = size;
        stat->comp_size = size;
        // The source describes the archive file itself, whose bytes are passed on as they are:
        // hence stored, unencrypted and with equal sizes.
        stat->comp_method = ZIP_CM_STORE;
        stat->encryption_method = ZIP_EM_NONE;
        stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR: return zip_error_to_data(&error, data, length);
      case ZIP_SOURCE_FREE: return 0;
      case ZIP_SOURCE_SEEK: {
        // Resolves start, current and end origins against offset and size, and sets error itself
        // when the target is outside the data.
        const zip_int64_t target = zip_source_seek_compute_offset(offset, size, data, length, &error);
        if (target < 0) return -1;
        return seek_to(static_cast<std::uint64_t>(target)) ? 0 : fail_with(ZIP_ER_SEEK);
      }
      case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(offset);
      case ZIP_SOURCE_SUPPORTS:
        // The list must end with -1. SEEK and TELL in it let libzip use the source as seekable,
        // which it needs to find the directory at the archive's end.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_SUPPORTS, -1);
      default: return fail_with(ZIP_ER_OPNOTSUPP);
    }
  }
};

// Opens the source read-only and finishes error on every path, either here or in error_text. On
// success the archive owns the source.
Result<zip_t*, CoreError> open_source(zip_source_t* source, zip_error_t& error) {
  if (!source) return fail(CoreError::zip(error_text(error)));
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (!archive) {
    // A failed zip_open_from_source leaves the source with the caller, so it is freed here.
    zip_source_free(source);
    return fail(CoreError::zip(error_text(error)));
  }
  zip_error_fini(&error);
  return archive;
}

}  // namespace

struct ZipArchive::Handle {
  zip_t* archive = nullptr;
  // What libzip reads from until the archive is closed: the archive's bytes, or a stream.
  std::vector<std::uint8_t> bytes;
  std::unique_ptr<StreamSource> stream;
  ~Handle() {
    // Runs before the members are destroyed, since closing the archive can still call back into
    // stream or refer to bytes. zip_discard closes without writing anything.
    if (archive) zip_discard(archive);
    if (stream) zip_error_fini(&stream->error);
  }
};

ZipArchive::ZipArchive(std::unique_ptr<Handle> handle, ZipLimits limits)
    : handle_(std::move(handle)), limits_(limits) {
  index_names();
}
// Defined here because Handle is incomplete in the header. A move passes on the pointer and leaves
// the Handle where it is, so the addresses libzip keeps of the StreamSource and of the byte data
// stay good.
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

Result<ZipArchive, CoreError> ZipArchive::open_file(const std::filesystem::path& path, ZipLimits limits) {
  // libzip takes an empty file for an empty archive; nothing that is empty is a package.
  std::error_code size_error;
  if (std::filesystem::file_size(path, size_error) == 0 && !size_error)
    return fail(CoreError::zip(error_text(ZIP_ER_NOZIP)));
  int code = 0;
  auto handle = std::make_unique<Handle>();
  handle->archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (!handle->archive) {
    // Kept so that a failed salvage reports libzip's first reason for refusing the file.
    const CoreError refused = CoreError::zip(error_text(code));
    std::ifstream file(path, std::ios::binary);
    return salvaged(file, limits, refused);
  }
  return without_repeated_names(ZipArchive(std::move(handle), limits));
}

Result<ZipArchive, CoreError> ZipArchive::open_bytes(std::vector<std::uint8_t> bytes, ZipLimits limits) {
  if (bytes.empty()) return fail(CoreError::zip(error_text(ZIP_ER_NOZIP)));
  auto handle = std::make_unique<Handle>();
  handle->bytes = std::move(bytes);
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the data, which the Handle owns. The bytes are moved into the
  // Handle before this, so that the pointer stays valid as long as the archive.
  auto archive = open_source(zip_source_buffer_create(handle->bytes.data(), handle->bytes.size(), 0, &error), error);
  if (!archive) {
    auto rewritten = without_unopenable_records(handle->bytes);
    if (!rewritten) return fail(std::move(archive).error());
    // The rewritten bytes take the ordinary path again, including the check for repeated names.
    return open_bytes(std::move(*rewritten), limits);
  }
  handle->archive = *archive;
  return without_repeated_names(ZipArchive(std::move(handle), limits));
}

// Second try for a file or stream that libzip refused. Each failure up to the rewriting returns
// refused, so the caller sees the original error and not one about salvaging.
Result<ZipArchive, CoreError> ZipArchive::salvaged(std::istream& stream, ZipLimits limits, const CoreError& refused) {
  stream.clear();
  if (!stream.seekg(0, std::ios::end)) return fail(refused);
  const std::streamoff size = stream.tellg();
  // tellg gives -1 on failure, so the sign is tested before the cast to unsigned.
  if (size <= 0 || static_cast<std::uint64_t>(size) > kMaxSalvageBytes || !stream.seekg(0)) return fail(refused);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (!stream.read(reinterpret_cast<char*>(bytes.data()), size)) return fail(refused);
  auto rewritten = without_unopenable_records(bytes);
  if (!rewritten) return fail(refused);
  return open_bytes(std::move(*rewritten), limits);
}

Result<ZipArchive, CoreError> ZipArchive::open_stream(std::istream& stream, ZipLimits limits) {
  stream.clear();
  if (!stream.seekg(0, std::ios::end)) return fail(CoreError::zip(error_text(ZIP_ER_SEEK)));
  const std::streamoff end = stream.tellg();
  if (end <= 0) return fail(CoreError::zip(error_text(ZIP_ER_NOZIP)));
  auto handle = std::make_unique<Handle>();
  // Allocated on its own because libzip keeps its address as the callback's state, which must not
  // change when the archive is moved.
  handle->stream = std::make_unique<StreamSource>(StreamSource{stream, static_cast<std::uint64_t>(end), 0, {}});
  zip_error_init(&handle->stream->error);
  zip_error_t error;
  zip_error_init(&error);
  auto archive = open_source(zip_source_function_create(StreamSource::callback, handle->stream.get(), &error), error);
  // Salvaging copies the stream into memory, so an archive opened this way no longer reads from
  // the stream.
  if (!archive) return salvaged(stream, limits, archive.error());
  handle->archive = *archive;
  return without_repeated_names(ZipArchive(std::move(handle), limits));
}

void ZipArchive::index_names() {
  const zip_int64_t count = zip_get_num_entries(handle_->archive, 0);
  names_.reserve(static_cast<std::size_t>(std::max<zip_int64_t>(count, 0)));
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(handle_->archive, static_cast<zip_uint64_t>(i), 0);
    // An entry without a name is kept as an empty string, so positions in names_ stay equal to
    // libzip's indices.
    names_.emplace_back(name ? name : "");
  }
  // Built once the names stop moving: the keys are views of them.
  index_.reserve(names_.size());
  // emplace leaves an existing key alone, so a repeated name makes index_ smaller than names_;
  // without_repeated_names relies on that.
  for (std::size_t i = 0; i < names_.size(); ++i) index_.emplace(names_[i], i);
}

Result<ZipArchive, CoreError> ZipArchive::without_repeated_names(ZipArchive archive) {
  // A reader and a signature check could each take a different entry of one name.
  if (archive.index_.size() != archive.names_.size()) {
    std::unordered_set<std::string_view> seen;
    for (const std::string& name : archive.names_)
      if (!seen.insert(name).second) return fail(CoreError::zip("entrada repetida no arquivo: " + name));
  }
  return archive;
}

zip* ZipArchive::library_archive() const { return handle_->archive; }

std::optional<std::size_t> ZipArchive::find(std::string_view name) const {
  const auto it = index_.find(name);
  if (it == index_.end()) return std::nullopt;
  return it->second;
}

Result<std::vector<std::uint8_t>, CoreError> ZipArchive::read(std::string_view name) {
  const auto index = find(name);
  if (!index) return fail(CoreError::zip(error_text(ZIP_ER_NOENT) + ": " + std::string(name)));
  return read(*index);
}

// The size as the archive states it, not checked against the data; nothing for a bad index or an
// unstated size.
std::optional<std::uint64_t> ZipArchive::declared_size(std::size_t index) const {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (index >= names_.size() || zip_stat_index(handle_->archive, index, 0, &stat) != 0) return std::nullopt;
  if (!(stat.valid & ZIP_STAT_SIZE)) return std::nullopt;
  return stat.size;
}

Result<std::vector<std::uint8_t>, CoreError> ZipArchive::read(std::size_t index) {
  return read(index, limits_.entry_cap);
}

// The quick path of read. Giving nothing is not an error: it leaves spent_ as it was, and read
// goes on to stream the entry, which finds the reason if there is one.
std::optional<std::vector<std::uint8_t>> ZipArchive::inflated_in_one_pass(std::size_t index, const zip_stat_t& stat,
                                                                         std::uint64_t max_bytes) {
  // The budget test comes first so that the subtraction below cannot wrap.
  if (!inflates_whole(stat) || spent_ >= limits_.total_budget) return std::nullopt;
  if (stat.size > std::min({limits_.entry_cap, max_bytes, limits_.total_budget - spent_})) return std::nullopt;
  // ZIP_FL_COMPRESSED yields the deflate data untouched, so libzip checks no CRC here and
  // inflate_whole does.
  ZipFile file(zip_fopen_index(handle_->archive, index, ZIP_FL_COMPRESSED));
  if (!file) return std::nullopt;
  // Starts at 16 MiB at most and doubles when full: 40 MiB of compressed data goes through 16, 32
  // and 40. The loop ends with the buffer exactly full.
  std::vector<std::uint8_t> deflated(static_cast<std::size_t>(std::min<zip_uint64_t>(stat.comp_size, kMaxReserve)));
  std::size_t filled = 0;
  while (filled < stat.comp_size) {
    // Grown as the data arrives: a declared size is only a claim.
    if (filled == deflated.size())
      deflated.resize(static_cast<std::size_t>(std::min<zip_uint64_t>(stat.comp_size, deflated.size() * 2)));
    const zip_int64_t got = zip_fread(file.get(), deflated.data() + filled, deflated.size() - filled);
    if (got <= 0) return std::nullopt;
    filled += static_cast<std::size_t>(got);
  }
  auto out = inflate_whole(deflated, stat.size, stat.crc);
  if (out) spent_ += out->size();
  return out;
}

Result<std::vector<std::uint8_t>, CoreError> ZipArchive::read(std::size_t index, std::uint64_t max_bytes) {
  std::vector<std::uint8_t> out;
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (index < names_.size() && zip_stat_index(handle_->archive, index, 0, &stat) == 0) {
    if (auto whole = inflated_in_one_pass(index, stat, max_bytes)) return std::move(*whole);
    // Reached also when the quick path declined. A bad index skips the reservation and gets its
    // error from stream.
    out.reserve(static_cast<std::size_t>(initial_reserve(stat, std::min(limits_.entry_cap, max_bytes))));
  }
  // If streaming fails midway, the bytes gathered so far are dropped with out.
  auto streamed = stream(index, max_bytes, [&](std::span<const std::uint8_t> piece) {
    out.insert(out.end(), piece.begin(), piece.end());
  });
  if (!streamed) return fail(std::move(streamed).error());
  return out;
}

Result<Unit, CoreError> ZipArchive::stream(std::size_t index, std::uint64_t max_bytes, const ZipChunkSink& sink) {
  return stream_until(index, max_bytes, [&](std::span<const std::uint8_t> piece) {
    sink(piece);
    return true;
  });
}

// Decompresses one entry piece by piece into reader, which stops early by returning false; that
// counts as success and skips the closing size and CRC checks. Outside the raw decoders, pieces
// are handed over before those checks, so a reader must treat its data as provisional until this
// returns without an error.
Result<Unit, CoreError> ZipArchive::stream_until(std::size_t index, std::uint64_t max_bytes,
                                                 const ZipChunkReader& reader) {
  if (index >= names_.size()) return fail(CoreError::zip(error_text(ZIP_ER_INVAL)));
  const std::string& name = names_[index];
  auto failure = [&](const std::string& text) { return fail(CoreError::zip(name + ": " + text)); };

  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(handle_->archive, index, 0, &stat) != 0)
    return failure(zip_strerror(handle_->archive));
  if (spent_ >= limits_.total_budget) return failure("orçamento de descompressão do pacote esgotado");
  // The tightest of the three limits wins; the test above keeps the subtraction from wrapping.
  const std::uint64_t cap = std::min({limits_.entry_cap, max_bytes, limits_.total_budget - spent_});
  const bool declared = stat.valid & ZIP_STAT_SIZE;
  if (declared && stat.size > cap) return failure(over_cap_text(cap));
  // Reading stops one byte past the declared size: that byte already proves the size wrong.
  const std::uint64_t limit = declared ? std::min(cap, stat.size + 1) : cap;
  const auto over_limit = [&] {
    // limit is below cap only when the declared size set it. With 100 declared and a cap of 1000,
    // limit is 101 and an overrun is a size mismatch; with 1000 declared, limit equals cap and the
    // cap is reported.
    return failure(limit < cap ? std::string(kSizeMismatch) : over_cap_text(cap));
  };

  const bool raw = (stat.valid & ZIP_STAT_COMP_METHOD) && is_raw_decoded_method(stat.comp_method);
  // The raw decoders get the entry's bytes as stored, and encrypted ones would mean nothing to
  // them.
  if (raw && (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
    return failure(error_text(ZIP_ER_ENCRNOTSUPP));
  ZipFile file(zip_fopen_index(handle_->archive, index, raw ? ZIP_FL_COMPRESSED : 0));
  if (!file) return failure(zip_strerror(handle_->archive));

  std::uint64_t produced = 0;
  std::uint32_t crc = 0;
  // libzip checks the CRC of what it decompresses itself; the raw decoders' output is checked here.
  const auto deliver = [&](std::span<const std::uint8_t> piece) {
    produced += piece.size();
    spent_ += piece.size();
    if (raw) crc = zip_crc32(piece, crc);
    return reader(piece);
  };
  if (raw) {
    // The raw decoders produce the entry whole, within the cap.
    std::vector<std::uint8_t> whole;
    whole.reserve(static_cast<std::size_t>(initial_reserve(stat, limit)));
    const RawChunkSource source = [&](std::uint8_t* buffer, std::size_t size) -> std::int64_t {
      return zip_fread(file.get(), buffer, size);
    };
    auto decoded = decode_raw_entry(stat.comp_method, source, stat.size, limit, whole);
    if (!decoded) {
      // deliver never ran for these bytes, so output made before the failure is charged to the
      // budget here.
      spent_ += whole.size();
      if (decoded.error().kind == RawDecodeError::Kind::OverCap) return over_limit();
      return failure(decoded.error().text);
    }
    if (!deliver(whole)) return Unit{};
  } else {
    std::array<std::uint8_t, kChunk> chunk;
    while (true) {
      const zip_int64_t got = zip_fread(file.get(), chunk.data(), chunk.size());
      if (got < 0) {
        // libzip compares the CRC when it reaches the end of the data, so this can come after
        // every piece was delivered.
        if (zip_error_code_zip(zip_file_get_error(file.get())) == ZIP_ER_CRC) return failure(std::string(kBadCrc));
        return failure(zip_file_strerror(file.get()));
      }
      if (got == 0) break;
      // Tested before delivery, so reader never gets bytes beyond limit.
      if (produced + static_cast<std::uint64_t>(got) > limit) return over_limit();
      if (!deliver({chunk.data(), static_cast<std::size_t>(got)})) return Unit{};
    }
  }

  // Catches entries that end short, and those exactly one byte too long, which the limit lets
  // through.
  if (declared && produced != stat.size) return failure(std::string(kSizeMismatch));
  if (raw && (stat.valid & ZIP_STAT_CRC) && crc != stat.crc) return failure(std::string(kBadCrc));
  return Unit{};
}

// Gives up to count bytes from the entry's start, fewer if the entry or the budget is shorter. It
// stops without reading the rest, so a longer entry's CRC is not compared.
std::optional<std::vector<std::uint8_t>> ZipArchive::read_head(std::size_t index, std::size_t count) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (index >= names_.size() || zip_stat_index(handle_->archive, index, 0, &stat) != 0) return std::nullopt;
  if (spent_ >= limits_.total_budget) return std::nullopt;
  // These methods are decoded whole by stream_until, so they offer no cheap head.
  if ((stat.valid & ZIP_STAT_COMP_METHOD) && is_raw_decoded_method(stat.comp_method)) return std::nullopt;
  ZipFile file(zip_fopen_index(handle_->archive, index, 0));
  if (!file) return std::nullopt;
  // Cut to the remaining budget before the buffer is allocated, so a huge count cannot ask for
  // more memory than that.
  count = static_cast<std::size_t>(std::min<std::uint64_t>(count, limits_.total_budget - spent_));
  std::vector<std::uint8_t> head(count);
  std::size_t filled = 0;
  // zip_fread may return less than asked, so it is repeated until the head is full or the entry
  // ends.
  while (filled < count) {
    const zip_int64_t got = zip_fread(file.get(), head.data() + filled, count - filled);
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  spent_ += filled;
  head.resize(filled);
  return head;
}

}  // namespace tavro
