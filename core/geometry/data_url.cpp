/*
 * Builds data URLs from raw bytes, encoded on the spot, or from a shared buffer's base64 text.
 * Both share one prefix helper.
 */
#include "core/geometry/data_url.hpp"

#include "core/support/base64.hpp"

namespace tavro {
namespace {

constexpr std::string_view kBase64Marker = ";base64,";

// Reserves for the whole URL, 5 being the length of "data:", but writes only the part before the
// payload, which the caller must append next.
void append_prefix(std::string& out, std::string_view mime, std::size_t encoded_size) {
  out.reserve(out.size() + 5 + mime.size() + kBase64Marker.size() + encoded_size);
  out += "data:";
  out += mime;
  out += kBase64Marker;
}

}  // namespace

void append_data_url(std::string& out, std::string_view mime, std::span<const std::uint8_t> bytes) {
  // Padded base64 takes 4 characters per started group of 3 bytes: 4 bytes give 6 / 3 * 4 = 8.
  append_prefix(out, mime, (bytes.size() + 2) / 3 * 4);
  base64_append(bytes, out);
}

std::string data_url(std::string_view mime, std::span<const std::uint8_t> bytes) {
  std::string out;
  append_data_url(out, mime, bytes);
  return out;
}

void append_data_url(std::string& out, std::string_view mime, const SharedBytes& bytes) {
  const std::string& encoded = bytes.base64();
  append_prefix(out, mime, encoded.size());
  out += encoded;
}

std::string data_url(std::string_view mime, const SharedBytes& bytes) {
  std::string out;
  append_data_url(out, mime, bytes);
  return out;
}

}  // namespace tavro
