#pragma once

#include <cstdint>
#include <span>

namespace tavro {

// The CRC-32 of zip entries (the zlib polynomial), over buffers of any length; given the CRC of the
// bytes before, that of the bytes before and these together.
std::uint32_t zip_crc32(std::span<const std::uint8_t> data, std::uint32_t before = 0);

}  // namespace tavro
