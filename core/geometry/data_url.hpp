#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/model/shared_bytes.hpp"

namespace tavro {

// Appends "data:" + media type + ";base64," + the padded base64 of the bytes, encoding straight into out.
void append_data_url(std::string& out, std::string_view mime, std::span<const std::uint8_t> bytes);
std::string data_url(std::string_view mime, std::span<const std::uint8_t> bytes);
// The same for a shared buffer, whose base64 text is made once and copied from then on.
void append_data_url(std::string& out, std::string_view mime, const SharedBytes& bytes);
std::string data_url(std::string_view mime, const SharedBytes& bytes);

}  // namespace tavro
