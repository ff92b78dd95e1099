#include "core/geometry/data_url.hpp"

#include "core/support/base64.hpp"

namespace tavro {

void append_data_url(std::string& out, std::string_view mime, std::span<const std::uint8_t> bytes) {
  out.reserve(out.size() + mime.size() + 13 + (bytes.size() + 2) / 3 * 4);
  out += "data:";
  out += mime;
  out += ";base64,";
  base64_append(bytes, out);
}

std::string data_url(std::string_view mime, std::span<const std::uint8_t> bytes) {
  std::string out;
  append_data_url(out, mime, bytes);
  return out;
}

}  // namespace tavro
