#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tavro::shell {

// One file of the front-end build, stored Brotli-compressed in the executable.
struct EmbeddedAsset {
  std::string_view path;                 // absolute, e.g. "/index.html"
  std::span<const std::uint8_t> brotli;  // the file as one Brotli stream
  std::size_t size;                      // bytes once decompressed
  std::string_view script_hashes;        // HTML only: CSP sources of its inline scripts
};

using AssetTable = std::span<const EmbeddedAsset>;

}  // namespace tavro::shell
