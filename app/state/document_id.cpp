/*
 * Turns 16 random bytes into UUID text: the kernel supplies them, or the standard library when
 * that call fails, then the version and variant bits are overwritten and the bytes written as hex.
 */
#include "app/state/document_id.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <random>

#include "core/support/hex_text.hpp"

namespace tavro::app {
namespace {

std::array<std::uint8_t, 16> system_random_bytes() {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t filled = 0;
  // getrandom may give fewer bytes than asked, so each round continues at filled; an interrupted
  // call (EINTR) is tried again.
  while (filled < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got > 0) {
      filled += static_cast<std::size_t>(got);
    } else if (errno != EINTR) {
      // No getrandom (very old kernel): the library's non-deterministic source instead.
      std::random_device device;
      for (std::size_t i = filled; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(device());
      filled = bytes.size();
    }
  }
  return bytes;
}

}  // namespace

std::string new_uuid_v4() {
  std::array<std::uint8_t, 16> bytes = system_random_bytes();
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 digits: 32 digits and 4
    // hyphens make 36 characters.
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    append_hex_byte(text, bytes[i], HexCase::Lower);
  }
  return text;
}

}  // namespace tavro::app
