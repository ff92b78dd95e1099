#include "core/zip/zip_writer.hpp"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>

#include "core/support/replace_file.hpp"
#include "core/zip/zip_archive.hpp"
#include "core/zip/zip_crc.hpp"

namespace tavro {
namespace {

// Zip method ids.
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
// An archive without entries: the end-of-central-directory record, every count and offset zero.
constexpr std::array<std::uint8_t, 22> kEmptyArchive = {'P', 'K', 5, 6};

std::string error_text(zip_error_t& error) {
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// Failures of the file being written are input/output errors; the rest are the archive's.
CoreError close_failure(zip_error_t* error) {
  const int code = zip_error_code_zip(error);
  std::string text = zip_error_strerror(error);
  const bool io = code == ZIP_ER_WRITE || code == ZIP_ER_TMPOPEN || code == ZIP_ER_RENAME || code == ZIP_ER_CLOSE ||
                  code == ZIP_ER_OPEN || code == ZIP_ER_REMOVE;
  return io ? CoreError::io(std::move(text)) : CoreError::zip(std::move(text));
}

// Data already compressed, handed to libzip with its method, CRC and size so that it is written unchanged.
struct Precompressed {
  const ZipCompressedEntry* entry = nullptr;
  std::uint64_t at = 0;
  zip_error_t error;

  explicit Precompressed(const ZipCompressedEntry& data) : entry(&data) { zip_error_init(&error); }
  ~Precompressed() { zip_error_fini(&error); }
  Precompressed(const Precompressed&) = delete;
  Precompressed& operator=(const Precompressed&) = delete;

  static zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    return static_cast<Precompressed*>(state)->handle(data, length, command);
  }

  zip_int64_t handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
    switch (command) {
      case ZIP_SOURCE_OPEN: at = 0; return 0;
      case ZIP_SOURCE_READ: {
        const std::uint64_t n = std::min<std::uint64_t>(length, entry->data.size() - at);
        if (n > 0) std::memcpy(data, entry->data.data() + at, static_cast<std::size_t>(n));
        at += n;
        return static_cast<zip_int64_t>(n);
      }
      case ZIP_SOURCE_CLOSE:
      case ZIP_SOURCE_FREE: return 0;
      case ZIP_SOURCE_STAT: {
        auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error);
        if (!stat) return -1;
        zip_stat_init(stat);
        stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                      ZIP_STAT_ENCRYPTION_METHOD;
        stat->size = entry->size;
        stat->comp_size = entry->data.size();
        stat->comp_method = entry->method;
        stat->crc = entry->crc;
        stat->encryption_method = ZIP_EM_NONE;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
        auto* attributes = ZIP_SOURCE_GET_ARGS(zip_file_attributes_t, data, length, &error);
        if (!attributes) return -1;
        attributes->valid |= ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
        attributes->general_purpose_bit_flags = entry->flags;
        attributes->general_purpose_bit_mask = 0xffff;  // libzip keeps only the bits it lets a source set
        return sizeof(zip_file_attributes_t);
      }
      case ZIP_SOURCE_ERROR: return zip_error_to_data(&error, data, length);
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
      default: zip_error_set(&error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
  }
};

std::uint16_t method_of(zip_t* archive, std::size_t index) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_COMP_METHOD)) return kStored;
  return stat.comp_method;
}

}  // namespace

// One entry to be written: data held here, or an entry of another archive.
struct ZipWriter::Entry {
  enum class Kind { Stored, Precompressed, Copied };
  std::string name;
  Kind kind = Kind::Stored;
  ZipCompressedEntry data;  // the stored bytes, or the compressed ones with their method
  ZipArchive* source = nullptr;
  std::size_t index = 0;
  int level = 0;
};

// The archive being finished, over a memory buffer or a file.
struct ZipWriter::Output {
  zip_t* archive = nullptr;
  zip_source_t* buffer = nullptr;  // kept past the close for its bytes; null for a file
  std::deque<Precompressed> precompressed;  // what the archive's callback sources read
  ~Output() {
    if (archive) zip_discard(archive);
    if (buffer) zip_source_free(buffer);
  }
};

DeflateStream::DeflateStream(int level) : stream_(std::make_unique<z_stream_s>()) {
  entry_.method = kDeflated;
  if (deflateInit2(stream_.get(), level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    stream_.reset();
    failure_ = CoreError::zip("nível de compressão deflate inválido: " + std::to_string(level));
  }
}

DeflateStream::DeflateStream(DeflateStream&&) noexcept = default;
DeflateStream& DeflateStream::operator=(DeflateStream&&) noexcept = default;

DeflateStream::~DeflateStream() {
  if (stream_) deflateEnd(stream_.get());
}

bool DeflateStream::deflate_input(int flush) {
  std::array<std::uint8_t, 64 * 1024> chunk;
  int ret = Z_OK;
  do {
    stream_->next_out = chunk.data();
    stream_->avail_out = chunk.size();
    ret = deflate(stream_.get(), flush);
    if (ret == Z_STREAM_ERROR || (ret == Z_BUF_ERROR && flush == Z_FINISH)) return false;
    entry_.data.insert(entry_.data.end(), chunk.data(), chunk.data() + (chunk.size() - stream_->avail_out));
  } while (stream_->avail_out == 0 || (flush == Z_FINISH && ret != Z_STREAM_END));
  return true;
}

void DeflateStream::append(std::span<const std::uint8_t> bytes) {
  if (failure_) return;
  entry_.crc = zip_crc32(bytes, entry_.crc);
  entry_.size += bytes.size();
  // zlib counts input in 32-bit units; hand it over in pieces.
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t piece = std::min<std::size_t>(bytes.size() - at, 1u << 30);
    stream_->next_in = const_cast<Bytef*>(bytes.data() + at);
    stream_->avail_in = static_cast<uInt>(piece);
    at += piece;
    if (!deflate_input(Z_NO_FLUSH)) {
      failure_ = CoreError::zip("falha na compressão deflate");
      return;
    }
  }
}

void DeflateStream::append(std::string_view bytes) {
  append(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Result<ZipCompressedEntry, CoreError> DeflateStream::finish() {
  if (!failure_ && !deflate_input(Z_FINISH)) failure_ = CoreError::zip("falha na compressão deflate");
  if (failure_) return fail(*failure_);
  return std::move(entry_);
}

Result<std::vector<std::uint8_t>, CoreError> deflate_raw(std::span<const std::uint8_t> data, int level) {
  DeflateStream stream(level);
  stream.append(data);
  auto entry = stream.finish();
  if (!entry) return fail(std::move(entry).error());
  return std::move(entry->data);
}

ZipWriter::ZipWriter(std::time_t entry_time) {
  std::tm utc{};
  gmtime_r(&entry_time, &utc);
  const int year = utc.tm_year + 1900;
  if (year < 1980 || year > 2107) {
    const std::time_t earliest = kEarliestTime;
    gmtime_r(&earliest, &utc);
  }
  dos_date_ = static_cast<std::uint16_t>(((utc.tm_year + 1900 - 1980) << 9) | ((utc.tm_mon + 1) << 5) | utc.tm_mday);
  dos_time_ = static_cast<std::uint16_t>((utc.tm_hour << 11) | (utc.tm_min << 5) | (utc.tm_sec / 2));
}

ZipWriter::ZipWriter(ZipWriter&&) noexcept = default;
ZipWriter& ZipWriter::operator=(ZipWriter&&) noexcept = default;
ZipWriter::~ZipWriter() = default;

Result<Unit, CoreError> ZipWriter::add_entry(std::string_view name, Entry entry) {
  if (names_.contains(name)) return fail(CoreError::zip("entrada repetida no arquivo: " + std::string(name)));
  entry.name = name;
  names_.emplace(name);
  entries_.push_back(std::move(entry));
  return Unit{};
}

Result<Unit, CoreError> ZipWriter::add_stored(std::string_view name, std::span<const std::uint8_t> data) {
  Entry entry;
  entry.data.data.assign(data.begin(), data.end());
  entry.data.size = data.size();
  return add_entry(name, std::move(entry));
}

Result<Unit, CoreError> ZipWriter::add_deflated(std::string_view name, std::span<const std::uint8_t> data,
                                                int level) {
  DeflateStream stream(level);
  stream.append(data);
  auto entry = stream.finish();
  if (!entry) return fail(std::move(entry).error());
  return add_compressed(name, std::move(entry).value());
}

Result<Unit, CoreError> ZipWriter::add_compressed(std::string_view name, ZipCompressedEntry data) {
  if (data.method == kStored)
    return fail(CoreError::zip("entrada sem compressão dada como comprimida: " + std::string(name)));
  Entry entry;
  entry.kind = Entry::Kind::Precompressed;
  entry.data = std::move(data);
  return add_entry(name, std::move(entry));
}

Result<Unit, CoreError> ZipWriter::copy_entry(ZipArchive& source, std::size_t index, int level) {
  if (index >= source.size()) return fail(CoreError::zip("entrada inexistente: " + std::to_string(index)));
  const std::uint16_t method = method_of(source.library_archive(), index);
  if (method != kStored && !zip_compression_method_supported(method, 0)) {
    // Methods libzip cannot decode go through the drawing core's own decoders, whole.
    auto bytes = source.read(index);
    if (!bytes) return fail(std::move(bytes).error());
    return add_deflated(source.name(index), *bytes, level);
  }
  Entry entry;
  entry.kind = Entry::Kind::Copied;
  entry.source = &source;
  entry.index = index;
  entry.level = level;
  entry.data.method = method;
  return add_entry(source.name(index), std::move(entry));
}

Result<Unit, CoreError> ZipWriter::write_into(Output& output) {
  for (const Entry& entry : entries_) {
    zip_source_t* source = nullptr;
    bool deflate = false;
    switch (entry.kind) {
      case Entry::Kind::Stored:
        source = zip_source_buffer(output.archive, entry.data.data.data(), entry.data.data.size(), 0);
        break;
      case Entry::Kind::Precompressed: {
        Precompressed& state = output.precompressed.emplace_back(entry.data);
        zip_error_t error;
        zip_error_init(&error);
        source = zip_source_function_create(Precompressed::callback, &state, &error);
        if (!source) return fail(CoreError::zip(entry.name + ": " + error_text(error)));
        zip_error_fini(&error);
        break;
      }
      case Entry::Kind::Copied: {
        // A deflated entry keeps its compressed bytes; libzip decompresses any other as it copies.
        const bool as_stored = entry.data.method == kDeflated;
        source = zip_source_zip(output.archive, entry.source->library_archive(), entry.index,
                                as_stored ? ZIP_FL_COMPRESSED : 0, 0, -1);
        deflate = !as_stored;
        break;
      }
    }
    if (!source) return fail(CoreError::zip(entry.name + ": " + zip_strerror(output.archive)));
    const zip_int64_t added = zip_file_add(output.archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (added < 0) {
      zip_source_free(source);
      return fail(CoreError::zip(entry.name + ": " + zip_strerror(output.archive)));
    }
    const auto at = static_cast<zip_uint64_t>(added);
    const bool stored = entry.kind == Entry::Kind::Stored;
    if ((stored && zip_set_file_compression(output.archive, at, ZIP_CM_STORE, 0) != 0) ||
        (deflate && zip_set_file_compression(output.archive, at, ZIP_CM_DEFLATE,
                                             static_cast<zip_uint32_t>(entry.level)) != 0) ||
        zip_file_set_dostime(output.archive, at, dos_time_, dos_date_, 0) != 0)
      return fail(CoreError::zip(entry.name + ": " + zip_strerror(output.archive)));
  }
  if (zip_close(output.archive) != 0) return fail(close_failure(zip_get_error(output.archive)));
  output.archive = nullptr;
  return Unit{};
}

Result<std::vector<std::uint8_t>, CoreError> ZipWriter::finish() {
  names_.clear();
  // libzip writes no archive without entries; an empty one is its end record alone.
  if (entries_.empty()) return std::vector<std::uint8_t>(kEmptyArchive.begin(), kEmptyArchive.end());
  Output output;
  zip_error_t error;
  zip_error_init(&error);
  output.buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (output.buffer) {
    zip_source_keep(output.buffer);
    output.archive = zip_open_from_source(output.buffer, ZIP_TRUNCATE, &error);
  }
  if (!output.archive) {
    if (output.buffer) zip_source_free(output.buffer);  // the reference the failed open did not take
    entries_.clear();
    return fail(CoreError::zip(error_text(error)));
  }
  zip_error_fini(&error);
  auto written = write_into(output);
  entries_.clear();
  if (!written) return fail(std::move(written).error());

  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_source_stat(output.buffer, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
      zip_source_open(output.buffer) != 0)
    return fail(CoreError::zip(zip_error_strerror(zip_source_error(output.buffer))));
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stat.size));
  const zip_int64_t got = zip_source_read(output.buffer, bytes.data(), bytes.size());
  zip_source_close(output.buffer);
  if (got != static_cast<zip_int64_t>(bytes.size()))
    return fail(CoreError::zip(zip_error_strerror(zip_source_error(output.buffer))));
  return bytes;
}

Result<Unit, CoreError> ZipWriter::finish_to_file(const std::filesystem::path& path) {
  names_.clear();
  if (entries_.empty()) return fail(CoreError::zip("arquivo sem entradas"));
  std::optional<CoreError> failure;
  // The archive is written into the replacement's temporary (libzip itself writes beside that one and
  // renames it into place when the archive is closed).
  const auto replaced = replace_file_by(path, [&](const std::filesystem::path& temporary) -> Result<Unit, std::string> {
    Output output;
    int code = 0;
    output.archive = zip_open(temporary.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!output.archive) {
      zip_error_t error;
      zip_error_init_with_code(&error, code);
      failure = CoreError::io(error_text(error));
    } else if (auto written = write_into(output); !written) {
      failure = std::move(written).error();
    }
    if (failure) return fail(failure->message());
    return Unit{};
  });
  entries_.clear();
  if (failure) return fail(std::move(*failure));
  if (!replaced) return fail(CoreError::io(replaced.error()));
  return Unit{};
}

}  // namespace tavro
