#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavro {

// Standard padded base64 (RFC 4648).
std::string base64_encode(std::span<const std::uint8_t> bytes);
// The length of the encoding of size bytes.
constexpr std::size_t base64_size(std::size_t size) { return (size + 2) / 3 * 4; }
// Writes the encoding at out, which has room for base64_size(bytes.size()) characters.
void base64_write(std::span<const std::uint8_t> bytes, char* out);
// Appends the encoding to out, for writers that stream large buffers.
void base64_append(std::span<const std::uint8_t> bytes, std::string& out);
// Decodes standard base64; ASCII white space is skipped, padding is optional. Absent on bad input.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace tavro
