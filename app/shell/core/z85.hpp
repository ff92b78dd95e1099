#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tavro::shell {

// Z85 (ZeroMQ base-85): every 4 bytes, read big-endian, become 5 characters, the most significant digit
// first. Absent when the length is not a multiple of 4.
std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes);

}  // namespace tavro::shell
