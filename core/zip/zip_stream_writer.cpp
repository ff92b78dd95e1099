/*
 * Lays out a zip archive record by record, with libzip used only on the archive being copied from.
 * An entry's name is claimed first, then begin_entry sends out the local header and queues the
 * matching central record, and the data follows. Nothing already sent is changed, so the CRC and
 * sizes must be known before the header. The count of bytes written supplies the offsets in the
 * records, so output goes through write(). finish() comes last and sends the queued records, then
 * the end records.
 */
#include "core/zip/zip_stream_writer.hpp"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/support/utf.hpp"
#include "core/zip/zip_archive.hpp"
#include "core/zip/zip_crc.hpp"
#include "core/zip/zip_records.hpp"

namespace tavro {
namespace {

using namespace zip_records;

constexpr std::uint16_t kZip64Field = 0x0001;
// In a 32-bit size or offset field this value sends the reader to the 64-bit field, so a size
// equal to it is written there too.
constexpr std::uint32_t kMax32 = 0xffffffff;
constexpr std::uint16_t kMax16 = 0xffff;
// The end record of 64-bit archives, less its magic and size fields.
constexpr std::uint64_t kEnd64Size = 44;

// The general-purpose bits an entry may take from its data's maker; bit 11 says the name is UTF-8.
constexpr std::uint16_t kKeptFlags = 0x0836;
constexpr std::uint16_t kUtf8Name = 0x0800;
// Written on Unix ("made by" version 6.3), a regular file readable and writable by all.
constexpr std::uint16_t kUnix = 3;
constexpr std::uint16_t kMadeBy = 63;
constexpr std::uint32_t kRegularFile = 0100666u << 16;
// Entries decompressed and deflated again use zlib's largest memory level.
constexpr int kLargestMemoryLevel = 9;

class Bytes {
 public:
  void u16(std::uint16_t v) { put(v, 2); }
  void u32(std::uint32_t v) { put(v, 4); }
  void u64(std::uint64_t v) { put(v, 8); }
  void text(std::string_view s) { bytes.insert(bytes.end(), s.begin(), s.end()); }
  std::vector<std::uint8_t> bytes;

 private:
  // Lowest byte first, as zip records need, whatever the machine's own order: u16(0x1234) appends
  // 34 12.
  void put(std::uint64_t v, int count) {
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
};

std::uint32_t clamped(std::uint64_t value) { return value < kMax32 ? static_cast<std::uint32_t>(value) : kMax32; }

// Callers clear errno before the call that may fail, so a value here belongs to it; an output that
// fails without setting one is reported as EIO.
CoreError output_failure() { return CoreError::io(std::strerror(errno != 0 ? errno : EIO)); }

// A source over one entry of a library archive, for its attributes and its bytes as stored.
class StoredEntry {
 public:
  // Asks for the whole entry still compressed, from byte 0 to its end (-1). The init calls clear
  // the valid bits, so what libzip does not fill in stays marked as absent. Check error() before
  // read(), as source_ may be null.
  StoredEntry(zip_t* archive, std::size_t index)
      : source_(zip_source_zip(archive, archive, index, ZIP_FL_COMPRESSED, 0, -1)) {
    zip_stat_init(&stat_);
    zip_file_attributes_init(&attributes_);
    if (source_ && (zip_source_stat(source_, &stat_) != 0 || zip_source_get_file_attributes(source_, &attributes_) != 0))
      error_ = zip_error_strerror(zip_source_error(source_));
    else if (!source_)
      error_ = zip_strerror(archive);
  }
  ~StoredEntry() {
    if (source_) zip_source_free(source_);
  }
  StoredEntry(const StoredEntry&) = delete;
  StoredEntry& operator=(const StoredEntry&) = delete;

  const std::string& error() const { return error_; }
  const zip_stat_t& stat() const { return stat_; }
  const zip_file_attributes_t& attributes() const { return attributes_; }

  // The stored bytes handed to take piece by piece; false when they cannot be read or take refuses one.
  template <typename Take>
  bool read(Take&& take) {
    if (zip_source_open(source_) != 0) return false;
    std::vector<std::uint8_t> buffer(1 << 16);
    zip_int64_t got = 0;
    bool taken = true;
    while (taken && (got = zip_source_read(source_, buffer.data(), buffer.size())) > 0)
      taken = take(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(got)));
    zip_source_close(source_);
    if (got < 0) error_ = zip_error_strerror(zip_source_error(source_));
    // At the end got is 0, on a read error negative, and after a refusal still the size of the
    // refused piece.
    return taken && got == 0;
  }

 private:
  zip_source_t* source_;
  zip_stat_t stat_;
  zip_file_attributes_t attributes_;
  std::string error_;
};

// A method libzip cannot tell counts as stored, which sends copy_entry down the path that deflates
// again rather than the one that copies raw bytes.
std::uint16_t method_of(zip_t* archive, std::size_t index) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_COMP_METHOD)) return kStored;
  return stat.comp_method;
}

}  // namespace

// What the local and central records of one entry hold.
struct ZipStreamWriter::Header {
  std::string_view name;
  std::uint16_t method = kStored;
  std::uint16_t flags = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressed_size = 0, size = 0;
  // Taken from the entry's maker when it is copied.
  std::uint16_t host = kUnix;
  std::uint16_t least_version = 0;
  std::uint16_t internal_attributes = 0;
  std::uint32_t external_attributes = kRegularFile;

  // One size at the limit is enough to move both to the local record's 64-bit field, which holds
  // the two together.
  bool large() const { return size >= kMax32 || compressed_size >= kMax32; }

  // Ten times the zip version a reader needs. Cases go from the highest version down, so the first
  // match covers the later ones: a bzip2 entry of 5 GiB gets 46, above the 45 its size asks for. A
  // copied entry's own version can only raise the result.
  std::uint16_t version_needed() const {
    std::uint16_t version = 10;
    if (method == kLzma) version = 63;
    else if (method == kBzip2) version = 46;
    else if (large()) version = 45;
    else if (method == kDeflated || name.ends_with('/')) version = 20;
    return std::max(version, least_version);
  }

  // Bit 11 is worked out afresh from the name, which claim() has checked as UTF-8: flags 0x0802
  // with the name a.txt give 0x0002. The mask also drops bit 3, which says that CRC and sizes
  // follow the data; here they stand in the header.
  std::uint16_t written_flags() const {
    const bool utf8 = std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    return static_cast<std::uint16_t>((flags & kKeptFlags & ~kUtf8Name) | (utf8 ? kUtf8Name : 0));
  }

  void apply(const zip_file_attributes_t& given) {
    if (given.valid & ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS) {
      // A bit changes only if both the maker's mask and kKeptFlags cover it.
      const std::uint16_t mask = given.general_purpose_bit_mask & kKeptFlags;
      flags = static_cast<std::uint16_t>((flags & ~mask) | (given.general_purpose_bit_flags & mask));
    }
    if (given.valid & ZIP_FILE_ATTRIBUTES_ASCII) internal_attributes = given.ascii ? 1 : 0;
    if (given.valid & ZIP_FILE_ATTRIBUTES_EXTERNAL_FILE_ATTRIBUTES) external_attributes = given.external_file_attributes;
    if (given.valid & ZIP_FILE_ATTRIBUTES_VERSION_NEEDED) least_version = given.version_needed;
    if (given.valid & ZIP_FILE_ATTRIBUTES_HOST_SYSTEM) host = given.host_system;
  }
};

ZipStreamWriter::ZipStreamWriter(ZipOutput& output, std::time_t entry_time) : output_(output) {
  std::tm utc{};
  gmtime_r(&entry_time, &utc);
  const int year = utc.tm_year + 1900;
  // The DOS date has seven bits for the years since 1980, so 2107 (1980 + 127) is the last it can
  // hold.
  if (year < 1980 || year > 2107) {
    const std::time_t earliest = kEarliestTime;
    gmtime_r(&earliest, &utc);
  }
  dos_date_ = static_cast<std::uint16_t>(((utc.tm_year + 1900 - 1980) << 9) | ((utc.tm_mon + 1) << 5) | utc.tm_mday);
  // Five bits are left for the seconds, so they are halved: 13:45:31 becomes 13 << 11 | 45 << 5 |
  // 15 = 28079 and reads back as 13:45:30.
  dos_time_ = static_cast<std::uint16_t>((utc.tm_hour << 11) | (utc.tm_min << 5) | (utc.tm_sec / 2));
}

// Runs before anything of the entry is written, so a refused name leaves the output as it was. The
// length limit comes from the 16-bit name length in the records.
Result<Unit, CoreError> ZipStreamWriter::claim(std::string_view name) {
  if (names_.contains(name)) return fail(CoreError::zip("entrada repetida no arquivo: " + std::string(name)));
  if (name.size() > kMax16 || name.find('\0') != std::string_view::npos || !is_valid_utf8(name))
    return fail(CoreError::zip("nome de entrada inválido: " + std::string(name.substr(0, 200))));
  names_.emplace(name);
  return Unit{};
}

Result<Unit, CoreError> ZipStreamWriter::write(std::span<const std::uint8_t> bytes) {
  errno = 0;
  if (!output_.write(bytes)) return fail(output_failure());
  // Counted only after success, as the next offset is taken from here.
  written_ += bytes.size();
  return Unit{};
}

Result<Unit, CoreError> ZipStreamWriter::begin_entry(const Header& header) {
  // Taken before the local header goes out, since the central record must point at its first byte.
  const std::uint64_t offset = written_;
  const std::uint16_t flags = header.written_flags();
  const std::uint16_t version = header.version_needed();

  Bytes local;
  local.u32(kLocalSignature);
  local.u16(version);
  local.u16(flags);
  local.u16(header.method);
  local.u16(dos_time_);
  local.u16(dos_date_);
  local.u32(header.crc);
  local.u32(header.large() ? kMax32 : static_cast<std::uint32_t>(header.compressed_size));
  local.u32(header.large() ? kMax32 : static_cast<std::uint32_t>(header.size));
  local.u16(static_cast<std::uint16_t>(header.name.size()));
  local.u16(header.large() ? 20 : 0);
  local.text(header.name);
  if (header.large()) {
    local.u16(kZip64Field);
    local.u16(16);
    local.u64(header.size);
    local.u64(header.compressed_size);
  }

  // In the central record, each 64-bit value that does not fit its field follows in the extra field.
  Bytes wide;
  // The order is fixed by the format, as the field does not say which values it holds. A small
  // deflated entry starting at 5 GiB puts in its offset alone: 8 bytes, an extra length of 12, and
  // central version 45 while the local header keeps 20.
  for (const std::uint64_t value : {header.size, header.compressed_size, offset}) {
    if (value >= kMax32) wide.u64(value);
  }
  Bytes central;
  central.u32(kCentralSignature);
  central.u16(static_cast<std::uint16_t>(kMadeBy | (header.host << 8)));
  central.u16(wide.bytes.empty() ? version : std::max<std::uint16_t>(version, 45));
  central.u16(flags);
  central.u16(header.method);
  central.u16(dos_time_);
  central.u16(dos_date_);
  central.u32(header.crc);
  central.u32(clamped(header.compressed_size));
  central.u32(clamped(header.size));
  central.u16(static_cast<std::uint16_t>(header.name.size()));
  central.u16(static_cast<std::uint16_t>(wide.bytes.empty() ? 0 : 4 + wide.bytes.size()));
  central.u16(0);  // comment
  central.u16(0);  // disk
  central.u16(header.internal_attributes);
  central.u32(header.external_attributes);
  central.u32(clamped(offset));
  central.text(header.name);
  if (!wide.bytes.empty()) {
    central.u16(kZip64Field);
    central.u16(static_cast<std::uint16_t>(wide.bytes.size()));
    central.bytes.insert(central.bytes.end(), wide.bytes.begin(), wide.bytes.end());
    zip64_ = true;
  }

  if (auto written = write(local.bytes); !written) return written;
  // Queued only once the local header is out, so the directory lists no entry whose header failed.
  central_.insert(central_.end(), central.bytes.begin(), central.bytes.end());
  ++entries_;
  return Unit{};
}

Result<Unit, CoreError> ZipStreamWriter::add_entry(const Header& header, std::span<const std::uint8_t> data) {
  if (auto begun = begin_entry(header); !begun) return begun;
  return write(data);
}

Result<Unit, CoreError> ZipStreamWriter::add_stored(std::string_view name, std::span<const std::uint8_t> data) {
  if (auto claimed = claim(name); !claimed) return claimed;
  Header header{.name = name, .method = kStored, .crc = zip_crc32(data), .compressed_size = data.size(), .size = data.size()};
  return add_entry(header, data);
}

Result<Unit, CoreError> ZipStreamWriter::add_deflated(std::string_view name, std::span<const std::uint8_t> data,
                                                      int level) {
  auto entry = deflated_entry(data, level);
  if (!entry) return fail(std::move(entry).error());
  return add_compressed(name, *entry);
}

Result<Unit, CoreError> ZipStreamWriter::add_compressed(std::string_view name, const ZipCompressedEntry& entry) {
  if (entry.method == kStored)
    return fail(CoreError::zip("entrada sem compressão dada como comprimida: " + std::string(name)));
  if (auto claimed = claim(name); !claimed) return claimed;
  Header header{.name = name, .method = entry.method, .flags = entry.flags, .crc = entry.crc,
                .compressed_size = entry.data.size(), .size = entry.size};
  return add_entry(header, entry.data);
}

// Picks one of three ways by method: data libzip cannot decode is read whole and goes through
// add_deflated, deflated data is copied raw, and the rest, stored entries included, is streamed
// through a new deflate pass.
Result<Unit, CoreError> ZipStreamWriter::copy_entry(ZipArchive& source, std::size_t index, int level) {
  if (index >= source.size()) return fail(CoreError::zip("entrada inexistente: " + std::to_string(index)));
  const std::string& name = source.name(index);
  zip_t* archive = source.library_archive();
  const std::uint16_t method = method_of(archive, index);
  // The 0 asks about decompression, not compression. On this path add_deflated claims the name, so
  // it must not be claimed earlier.
  if (method != kStored && !zip_compression_method_supported(method, 0)) {
    // Methods libzip cannot decode go through the drawing core's own decoders, whole.
    auto bytes = source.read(index);
    if (!bytes) return fail(std::move(bytes).error());
    return add_deflated(name, *bytes, level);
  }
  if (auto claimed = claim(name); !claimed) return claimed;
  StoredEntry stored(archive, index);
  if (!stored.error().empty()) return fail(CoreError::zip(name + ": " + stored.error()));
  Header header{.name = name, .method = kDeflated};
  header.apply(stored.attributes());
  if (method == kDeflated) {
    // The deflated bytes as they are, under the CRC and sizes their record gives.
    header.crc = stored.stat().crc;
    header.size = stored.stat().size;
    header.compressed_size = stored.stat().comp_size;
    if (auto begun = begin_entry(header); !begun) return begun;
    std::optional<CoreError> failure;
    const bool copied = stored.read([&](std::span<const std::uint8_t> piece) {
      auto written = write(piece);
      if (!written) failure = std::move(written).error();
      return written.ok();
    });
    // A write failure also makes read() return false, so it is looked at first to keep its Io
    // error from passing as a Zip one.
    if (failure) return fail(std::move(*failure));
    if (!copied) return fail(CoreError::zip(name + ": " + stored.error()));
    return Unit{};
  }
  // Decompressed and deflated again: the version the source's method needed no longer applies (Info-ZIP's
  // unzip skips an entry that asks for LZMA's 6.3).
  header.least_version = 0;
  // The deflated result is held in memory, because the header that goes out before it needs its
  // CRC and size.
  DeflateStream deflated(level, kLargestMemoryLevel);
  auto read = source.stream(index, source.limits().entry_cap,
                            [&](std::span<const std::uint8_t> piece) { deflated.append(piece); });
  if (!read) return fail(std::move(read).error());
  auto entry = deflated.finish();
  if (!entry) return fail(std::move(entry).error());
  header.crc = entry->crc;
  header.size = entry->size;
  header.compressed_size = entry->data.size();
  return add_entry(header, entry->data);
}

Result<Unit, CoreError> ZipStreamWriter::finish() {
  const std::uint64_t directory_at = written_;
  if (auto written = write(central_); !written) return written;
  central_ = {};
  const std::uint64_t directory_size = written_ - directory_at;
  Bytes end;
  // More than 65535 entries need the 64-bit records even when no central record does, as the plain
  // end record counts in 16 bits.
  if (zip64_ || directory_at > kMax32 || entries_ > kMax16) {
    end.u32(kEnd64Signature);
    // 44 bytes follow: two 2-byte versions, two 4-byte disk numbers and four 8-byte values.
    end.u64(kEnd64Size);
    end.u16(45);
    end.u16(45);
    end.u32(0);
    end.u32(0);
    end.u64(entries_);
    end.u64(entries_);
    end.u64(directory_size);
    end.u64(directory_at);
    end.u32(kEnd64LocatorSignature);
    end.u32(0);
    end.u64(directory_at + directory_size);
    end.u32(1);
  }
  // Written in every case, since readers look for this record first. With 70000 entries both
  // counts here are 65535 and the real number stands in the 64-bit record.
  end.u32(kEndSignature);
  end.u32(0);  // disks
  end.u16(static_cast<std::uint16_t>(std::min<std::uint64_t>(entries_, kMax16)));
  end.u16(static_cast<std::uint16_t>(std::min<std::uint64_t>(entries_, kMax16)));
  end.u32(clamped(directory_size));
  end.u32(clamped(directory_at));
  end.u16(0);  // comment
  if (auto written = write(end.bytes); !written) return written;
  errno = 0;
  if (!output_.flush()) return fail(output_failure());
  return Unit{};
}

}  // namespace tavro
