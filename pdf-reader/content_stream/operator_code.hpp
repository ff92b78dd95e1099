#pragma once

#include <cstdint>
#include <string_view>

namespace tavro::pdf_reader {

// An operator's name as one number, its bytes in order, so that operators are told apart by a
// switch instead of by hashing their names; 0 for a name longer than any operator's (three bytes).
constexpr std::uint32_t operator_code(std::string_view name) {
  if (name.size() > 3) return 0;
  std::uint32_t code = 0;
  for (const char c : name) code = code << 8 | static_cast<unsigned char>(c);
  return code;
}

}  // namespace tavro::pdf_reader
