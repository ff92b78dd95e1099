#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavro::pdf {

// Rows are compressed in chunks of about this many filtered bytes, in parallel: a chunk's pixels and
// its filtered rows stay in a core's cache.
inline constexpr std::size_t kChunkBytes = std::size_t{512} << 10;

// Compresses an image's rows, handed over band by band from the top, into one zlib stream of 8-bit
// RGB rows with PNG row filters (a filter-type byte before each row: None for the first row, Up for
// every other, which turns runs of equal rows into zeros). The chunks of a band are compressed in
// parallel as deflate streams that end on a byte boundary, joined into one zlib stream.
class FilteredRowDeflater {
 public:
  explicit FilteredRowDeflater(std::uint32_t width);

  // rows rows of the image's width, stride pixels apart, each pixel 0x??RRGGBB (cairo's RGB24);
  // false once zlib has failed (out of memory), and later bands are then ignored.
  bool add_band(const std::uint32_t* pixels, std::size_t stride, std::uint32_t rows);
  // The whole zlib stream; nothing when zlib failed at any point.
  std::optional<std::vector<std::uint8_t>> finish();

 private:
  std::uint32_t width_;
  std::vector<std::uint32_t> last_row_;  // of the band before, the reference of the Up filter
  std::vector<std::uint8_t> out_;
  unsigned long adler_;
  bool ok_ = true;
};

}  // namespace tavro::pdf
