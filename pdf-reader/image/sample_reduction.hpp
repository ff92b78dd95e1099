#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tavro::pdf_reader {

// The whole factor an image is shrunk by so that its pixels, at bytes_per_pixel, fit max_bytes: 1
// when they already fit.
std::uint32_t reduction_factor(std::uint32_t width, std::uint32_t height, std::size_t bytes_per_pixel,
                               std::size_t max_bytes);

// Takes an image's samples as they are decoded, row after row of width pixels of channels bytes, and
// keeps them shrunk by factor: each kept pixel stands for a factor x factor block, its channels the
// block's mean, or (with averaging off, for palette indices) the block's first pixel. Blocks at the
// right and bottom edges may be smaller. Memory: one source row, a sum of each of its bytes and one of
// each block of the band, besides the result.
class SampleReduction {
 public:
  SampleReduction(std::uint32_t width, std::uint32_t height, std::size_t channels, std::uint32_t factor,
                  bool average);

  // More decoded bytes; those past the last row are ignored.
  void take(std::span<const std::uint8_t> bytes);
  // The kept rows so far; all of them once every source row was taken.
  std::vector<std::uint8_t> samples() &&;
  std::uint32_t width() const { return out_width_; }
  std::uint32_t height() const { return out_height_; }

 private:
  void add_row(const std::uint8_t* row);
  void emit_band();

  std::uint32_t width_, height_;
  std::size_t channels_;
  std::uint32_t factor_;
  bool average_;
  std::uint32_t out_width_, out_height_;
  std::vector<std::uint8_t> row_;  // the source row being filled
  std::size_t row_filled_ = 0;
  std::uint32_t rows_taken_ = 0;
  std::uint32_t band_rows_ = 0;  // source rows summed into sums_
  // Averaging: each source byte's column summed over the band, at most 255 times its rows (32 bits
  // hold it for images of up to 16 million rows, far past the 30,000 converted). Otherwise: the first
  // pixel of each block of the band.
  std::vector<std::uint32_t> column_sums_;
  std::vector<std::uint8_t> first_pixels_;
  std::vector<std::uint64_t> block_sums_;  // averaging: each block's sum, one band at a time
  std::vector<std::uint8_t> out_;
};

}  // namespace tavro::pdf_reader
