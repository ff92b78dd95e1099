/*
 * Collects archive bytes in memory, or gathers small pieces in a buffer before they reach the
 * caller's file, where the last buffered bytes arrive only through flush.
 */
#include "core/zip/zip_output.hpp"

#include <unistd.h>

namespace tavro {

bool ZipBytesOutput::write(std::span<const std::uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return true;
}

namespace {

constexpr std::size_t kWriteBytes = 1 << 20;

}  // namespace

bool ZipFileOutput::write_buffer() {
  const bool written = buffer_.empty() || std::fwrite(buffer_.data(), 1, buffer_.size(), file_) == buffer_.size();
  buffer_.clear();
  return written;
}

bool ZipFileOutput::write(std::span<const std::uint8_t> bytes) {
  // Held bytes go out before a large piece bypasses the buffer, which keeps file order; with
  // 700,000 held, 400,000 more empty it first.
  if (buffer_.size() + bytes.size() > kWriteBytes && !write_buffer()) return false;
  if (bytes.size() >= kWriteBytes) return std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
  if (buffer_.capacity() < kWriteBytes) buffer_.reserve(kWriteBytes);
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  return true;
}

bool ZipFileOutput::flush() { return write_buffer() && std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0; }

}  // namespace tavro
