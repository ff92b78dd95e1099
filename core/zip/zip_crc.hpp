#pragma once

#include <cstdint>
#include <span>

namespace tavro {

// The CRC-32 of zip entries (the zlib polynomial), over buffers of any length.
std::uint32_t zip_crc32(std::span<const std::uint8_t> data);

}  // namespace tavro
