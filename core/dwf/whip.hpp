#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/model/content_budget.hpp"
#include "core/model/core_error.hpp"
#include "core/model/document.hpp"
#include "core/support/result.hpp"

namespace tavro::dwf {

struct WhipHeader {
  std::string version;  // begins with the "V"
  std::size_t header_length = 0;  // up to and including the ')'
};

// "(DWF V", a version and ')' within the first 20 bytes; otherwise InvalidFormat.
Result<WhipHeader, CoreError> check_whip_header(std::span<const std::uint8_t> data);

// What the scan of a legacy WHIP! file found, laid out on one 420 by 297 raster sheet.
struct LegacyWhipScan {
  Page page;
  std::string version;
  std::optional<std::string> application;
  std::optional<std::string> title;
  std::optional<std::string> creation_date;
  std::optional<std::string> description;
  std::optional<std::string> source_file;
  std::size_t stream_count = 0;
  std::size_t image_count = 0;
  std::size_t text_count = 0;
  bool truncated = false;  // images or texts were left out for the retained or the inflate bound
};

// Bounds of one scan beyond the per-stream ones; reaching either ends the search, keeping what was found.
struct WhipScanLimits {
  // Images and texts kept for the sheet: a legacy file holds a few images, never near this.
  static constexpr std::uint64_t kDefaultRetained = std::uint64_t{64} << 20;
  // Input and output of all inflate attempts together, which bounds the time a file of inflate bombs
  // takes to about a second.
  static constexpr std::uint64_t kDefaultInflateWork = std::uint64_t{256} << 20;

  std::uint64_t retained = kDefaultRetained;
  std::uint64_t inflate_work = kDefaultInflateWork;
};

// Searches the whole file for compressed streams and takes their JPEG images, UTF-16 texts and the
// descriptive quoted texts of the first stream. Fails only on the header.
Result<LegacyWhipScan, CoreError> scan_legacy_whip(std::span<const std::uint8_t> data,
                                                   const WhipScanLimits& limits = {});

struct JpegSize {
  std::uint32_t width = 0, height = 0;
  bool operator==(const JpegSize&) const = default;
};

// The pixel size of the first start-of-frame marker within the first 64 KiB.
std::optional<JpegSize> read_jpeg_size(std::span<const std::uint8_t> bytes);

// A text with a '/', '-' or ':' and at least four digits.
bool is_date_like(std::string_view text);

}  // namespace tavro::dwf
