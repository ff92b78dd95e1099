#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

namespace tavro {

// Where a zip archive being written goes, its bytes in order.
class ZipOutput {
 public:
  virtual ~ZipOutput() = default;
  // false when the bytes could not be written (errno tells why).
  virtual bool write(std::span<const std::uint8_t> bytes) = 0;
  // Pushes what was written to its storage; false when that fails.
  virtual bool flush() { return true; }
};

// Into memory.
class ZipBytesOutput : public ZipOutput {
 public:
  bool write(std::span<const std::uint8_t> bytes) override;
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Into a file open for writing, which stays the caller's, in writes of a megabyte or more however small
// the entries are; flushed down to the disk.
class ZipFileOutput : public ZipOutput {
 public:
  explicit ZipFileOutput(std::FILE* file) : file_(file) {}
  bool write(std::span<const std::uint8_t> bytes) override;
  bool flush() override;

 private:
  bool write_buffer();

  std::FILE* file_;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace tavro
