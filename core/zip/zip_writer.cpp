#include "core/zip/zip_writer.hpp"

#include <array>
#include <fstream>
#include <limits>

#include <zlib.h>

#include "core/support/argument_excerpt.hpp"
#include "core/zip/zip_crc.hpp"

namespace tavro {
namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
// Version 2.0 suffices for stored and deflate; 6.3 covers LZMA, XZ and Zstandard.
constexpr std::uint16_t kVersionDeflate = 20;
constexpr std::uint16_t kVersionModern = 63;
// General-purpose bit 11: the name is UTF-8.
constexpr std::uint16_t kFlagUtf8 = 1u << 11;
// Without ZIP64 records, sizes, offsets and the entry count must fit their 32- and 16-bit fields.
constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max() - 1;
constexpr std::size_t kMaxEntries = std::numeric_limits<std::uint16_t>::max();

void put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  put16(out, static_cast<std::uint16_t>(value));
  put16(out, static_cast<std::uint16_t>(value >> 16));
}

bool is_ascii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

std::uint16_t version_needed(std::uint16_t method) {
  return method == 0 || method == 8 ? kVersionDeflate : kVersionModern;
}

}  // namespace

Result<std::vector<std::uint8_t>, CoreError> deflate_raw(std::span<const std::uint8_t> data, int level) {
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return fail(CoreError::zip("nível de compressão deflate inválido: " + std::to_string(level)));
  std::vector<std::uint8_t> out;
  std::array<std::uint8_t, 64 * 1024> chunk;
  std::size_t at = 0;
  int ret = Z_OK;
  while (ret != Z_STREAM_END) {
    // zlib counts input in 32-bit units; hand it over in pieces.
    if (stream.avail_in == 0 && at < data.size()) {
      const std::size_t piece = std::min<std::size_t>(data.size() - at, 1u << 30);
      stream.next_in = const_cast<Bytef*>(data.data() + at);
      stream.avail_in = static_cast<uInt>(piece);
      at += piece;
    }
    stream.next_out = chunk.data();
    stream.avail_out = chunk.size();
    ret = deflate(&stream, at == data.size() ? Z_FINISH : Z_NO_FLUSH);
    if (ret == Z_STREAM_ERROR) break;
    out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - stream.avail_out));
  }
  deflateEnd(&stream);
  if (ret != Z_STREAM_END) return fail(CoreError::zip("falha na compressão deflate"));
  return out;
}

ZipWriter::ZipWriter(std::time_t entry_time) {
  std::tm utc{};
  gmtime_r(&entry_time, &utc);
  const int year = std::max(utc.tm_year + 1900, 1980);
  dos_date_ = static_cast<std::uint16_t>(((year - 1980) << 9) | ((utc.tm_mon + 1) << 5) | utc.tm_mday);
  dos_time_ = static_cast<std::uint16_t>((utc.tm_hour << 11) | (utc.tm_min << 5) | (utc.tm_sec / 2));
}

Result<Unit, CoreError> ZipWriter::add_stored(std::string_view name, std::span<const std::uint8_t> data) {
  return add_compressed(name, {0, 0, {data.begin(), data.end()}, zip_crc32(data), data.size()});
}

Result<Unit, CoreError> ZipWriter::add_deflated(std::string_view name, std::span<const std::uint8_t> data,
                                                int level) {
  auto compressed = deflate_raw(data, level);
  if (!compressed) return fail(std::move(compressed).error());
  return add_compressed(name, {8, 0, std::move(compressed).value(), zip_crc32(data), data.size()});
}

Result<Unit, CoreError> ZipWriter::add_compressed(std::string_view name, const ZipCompressedEntry& entry) {
  if (central_.size() >= kMaxEntries) return fail(CoreError::zip("demasiadas entradas sem ZIP64"));
  if (name.size() > std::numeric_limits<std::uint16_t>::max())
    return fail(CoreError::zip("nome de entrada demasiado longo"));
  if (entry.size > kMax32 || entry.data.size() > kMax32 || out_.size() > kMax32)
    return fail(CoreError::zip("entrada ou arquivo demasiado grande sem ZIP64"));
  const std::uint16_t flags = entry.flags | (is_ascii(name) ? 0 : kFlagUtf8);
  CentralRecord record{std::string(name), entry.method, flags, entry.crc,
                       static_cast<std::uint32_t>(entry.data.size()), static_cast<std::uint32_t>(entry.size),
                       static_cast<std::uint32_t>(out_.size())};
  put32(out_, kLocalSignature);
  put16(out_, version_needed(entry.method));
  put16(out_, flags);
  put16(out_, entry.method);
  put16(out_, dos_time_);
  put16(out_, dos_date_);
  put32(out_, record.crc);
  put32(out_, record.compressed_size);
  put32(out_, record.size);
  put16(out_, static_cast<std::uint16_t>(name.size()));
  put16(out_, 0);
  out_.insert(out_.end(), name.begin(), name.end());
  out_.insert(out_.end(), entry.data.begin(), entry.data.end());
  central_.push_back(std::move(record));
  return Unit{};
}

Result<std::vector<std::uint8_t>, CoreError> ZipWriter::finish() {
  if (out_.size() > kMax32) return fail(CoreError::zip("arquivo demasiado grande sem ZIP64"));
  const auto central_offset = static_cast<std::uint32_t>(out_.size());
  for (const CentralRecord& record : central_) {
    put32(out_, kCentralSignature);
    put16(out_, version_needed(record.method));
    put16(out_, version_needed(record.method));
    put16(out_, record.flags);
    put16(out_, record.method);
    put16(out_, dos_time_);
    put16(out_, dos_date_);
    put32(out_, record.crc);
    put32(out_, record.compressed_size);
    put32(out_, record.size);
    put16(out_, static_cast<std::uint16_t>(record.name.size()));
    put16(out_, 0);  // extra field
    put16(out_, 0);  // comment
    put16(out_, 0);  // disk
    put16(out_, 0);  // internal attributes
    put32(out_, 0);  // external attributes
    put32(out_, record.offset);
    out_.insert(out_.end(), record.name.begin(), record.name.end());
  }
  if (out_.size() > kMax32) return fail(CoreError::zip("arquivo demasiado grande sem ZIP64"));
  const auto central_size = static_cast<std::uint32_t>(out_.size() - central_offset);
  put32(out_, kEndSignature);
  put16(out_, 0);
  put16(out_, 0);
  put16(out_, static_cast<std::uint16_t>(central_.size()));
  put16(out_, static_cast<std::uint16_t>(central_.size()));
  put32(out_, central_size);
  put32(out_, central_offset);
  put16(out_, 0);
  central_.clear();
  std::vector<std::uint8_t> bytes;
  bytes.swap(out_);
  return bytes;
}

Result<Unit, CoreError> ZipWriter::finish_to_file(const std::filesystem::path& path) {
  auto bytes = finish();
  if (!bytes) return fail(std::move(bytes).error());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  file.close();
  if (!file) return fail(CoreError::io("não foi possível escrever " + argument_excerpt(path.string())));
  return Unit{};
}

}  // namespace tavro
