#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tavro {

// Appends "data:" + media type + ";base64," + the padded base64 of the bytes, encoding straight into out.
void append_data_url(std::string& out, std::string_view mime, std::span<const std::uint8_t> bytes);
std::string data_url(std::string_view mime, std::span<const std::uint8_t> bytes);

}  // namespace tavro
