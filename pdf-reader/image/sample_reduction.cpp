#include "pdf-reader/image/sample_reduction.hpp"

#include <algorithm>
#include <cmath>

namespace tavro::pdf_reader {

std::uint32_t reduction_factor(std::uint32_t width, std::uint32_t height, std::size_t bytes_per_pixel,
                               std::size_t max_bytes) {
  const auto bytes_at = [&](std::uint64_t factor) {
    const std::uint64_t w = (width + factor - 1) / factor, h = (height + factor - 1) / factor;
    return w * h * bytes_per_pixel;
  };
  const double ratio = static_cast<double>(bytes_at(1)) / static_cast<double>(std::max<std::size_t>(max_bytes, 1));
  auto factor = static_cast<std::uint64_t>(std::max(1.0, std::floor(std::sqrt(ratio))));
  while (factor < std::max(width, height) && bytes_at(factor) > max_bytes) ++factor;
  return static_cast<std::uint32_t>(factor);
}

SampleReduction::SampleReduction(std::uint32_t width, std::uint32_t height, std::size_t channels,
                                 std::uint32_t factor, bool average)
    : width_(width),
      height_(height),
      channels_(channels),
      factor_(std::max<std::uint32_t>(factor, 1)),
      average_(average),
      out_width_((width + factor_ - 1) / factor_),
      out_height_((height + factor_ - 1) / factor_),
      row_(std::size_t{width} * channels),
      column_sums_(average_ ? std::size_t{width} * channels : 0),
      first_pixels_(average_ ? 0 : std::size_t{out_width_} * channels) {
  out_.reserve(std::size_t{out_width_} * out_height_ * channels);
}

void SampleReduction::take(std::span<const std::uint8_t> bytes) {
  const std::size_t row_bytes = row_.size();
  while (!bytes.empty() && rows_taken_ < height_) {
    // Whole rows are read where they are; only a row split between pieces is put together first.
    if (row_filled_ == 0 && bytes.size() >= row_bytes) {
      add_row(bytes.data());
      bytes = bytes.subspan(row_bytes);
      continue;
    }
    const std::size_t n = std::min(bytes.size(), row_bytes - row_filled_);
    std::copy_n(bytes.data(), n, row_.data() + row_filled_);
    row_filled_ += n;
    bytes = bytes.subspan(n);
    if (row_filled_ < row_bytes) return;
    row_filled_ = 0;
    add_row(row_.data());
  }
}

void SampleReduction::add_row(const std::uint8_t* row) {
  if (average_) {
    // Summed by column here, a loop the compiler widens; the columns of a block are added once a band.
    const std::size_t row_bytes = column_sums_.size();
    std::uint32_t* sums = column_sums_.data();
    for (std::size_t at = 0; at < row_bytes; ++at) sums[at] += row[at];
  } else if (band_rows_ == 0) {
    for (std::uint32_t x = 0; x < out_width_; ++x) {
      std::copy_n(row + std::size_t{x} * factor_ * channels_, channels_, first_pixels_.data() + std::size_t{x} * channels_);
    }
  }
  ++rows_taken_;
  if (++band_rows_ == factor_ || rows_taken_ == height_) emit_band();
}

namespace {

// (sum + count / 2) / count for a mean of bytes, without a division: by one multiplication that is
// exact for dividends below 2^32 (the rounded sums of blocks of up to 2^24 bytes), else by a
// floating-point one and a whole-number correction.
class RoundedMean {
 public:
  explicit RoundedMean(std::uint64_t count)
      : count_(count),
        exact_(count >= 2 && count < (std::uint64_t{1} << 24)),
        multiplier_(exact_ ? UINT64_MAX / count + 1 : 0),
        inverse_(1.0 / static_cast<double>(count)) {}

  std::uint8_t of(std::uint64_t sum) const {
    const std::uint64_t rounded = sum + count_ / 2;
    if (exact_) return static_cast<std::uint8_t>((static_cast<unsigned __int128>(multiplier_) * rounded) >> 64);
    auto mean = static_cast<std::uint64_t>(static_cast<double>(rounded) * inverse_);
    if (mean * count_ > rounded) --mean;
    if ((mean + 1) * count_ <= rounded) ++mean;
    return static_cast<std::uint8_t>(mean);
  }

 private:
  std::uint64_t count_;
  bool exact_;
  std::uint64_t multiplier_;
  double inverse_;
};

}  // namespace

void SampleReduction::emit_band() {
  const std::size_t kept = out_.size(), band_bytes = std::size_t{out_width_} * channels_;
  out_.resize(kept + band_bytes);
  std::uint8_t* out = out_.data() + kept;
  if (!average_) {
    std::copy(first_pixels_.begin(), first_pixels_.end(), out);
    band_rows_ = 0;
    return;
  }
  // Each block's columns summed, then the means: of whole blocks, and of the narrower one at the
  // right edge, if any.
  block_sums_.resize(band_bytes);
  for (std::uint32_t x = 0; x < out_width_; ++x) {
    const std::uint32_t columns = std::min(factor_, width_ - x * factor_);
    const std::uint32_t* block = column_sums_.data() + std::size_t{x} * factor_ * channels_;
    std::uint64_t* sums = block_sums_.data() + std::size_t{x} * channels_;
    for (std::size_t c = 0; c < channels_; ++c) {
      std::uint64_t sum = 0;
      for (std::size_t column = 0; column < columns; ++column) sum += block[column * channels_ + c];
      sums[c] = sum;
    }
  }
  const std::size_t whole = std::size_t{width_ / factor_} * channels_;
  const RoundedMean whole_mean(std::uint64_t{factor_} * band_rows_);
  for (std::size_t at = 0; at < whole; ++at) out[at] = whole_mean.of(block_sums_[at]);
  if (whole < band_bytes) {
    const RoundedMean edge_mean(std::uint64_t{width_ % factor_} * band_rows_);
    for (std::size_t at = whole; at < band_bytes; ++at) out[at] = edge_mean.of(block_sums_[at]);
  }
  std::fill(column_sums_.begin(), column_sums_.end(), 0);
  band_rows_ = 0;
}

std::vector<std::uint8_t> SampleReduction::samples() && { return std::move(out_); }

}  // namespace tavro::pdf_reader
