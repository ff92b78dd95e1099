#include "core/zip/zip_output.hpp"

#include <unistd.h>

namespace tavro {

bool ZipBytesOutput::write(std::span<const std::uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return true;
}

bool ZipFileOutput::write(std::span<const std::uint8_t> bytes) {
  return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
}

bool ZipFileOutput::flush() { return std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0; }

}  // namespace tavro
