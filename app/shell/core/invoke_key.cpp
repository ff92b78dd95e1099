/*
 * Draws 16 bytes from the kernel's random source and spells them as Z85 or lowercase hex text, and
 * compares a given key with the expected one. A failed draw is passed on as an error instead of a
 * text.
 */
#include "app/shell/core/invoke_key.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "app/shell/core/z85.hpp"
#include "core/support/hex_text.hpp"

namespace tavro::shell {

namespace {

Result<std::array<std::uint8_t, 16>, std::string> random_bytes() {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // getrandom may deliver fewer bytes than asked or be interrupted, so each round asks only for
    // the rest, behind what is filled.
    ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(std::string("system random source failed: ") + std::strerror(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  return bytes;
}

}  // namespace

Result<std::string, std::string> make_invoke_key() {
  auto bytes = random_bytes();
  if (!bytes) return fail(bytes.error());
  // Z85 takes whole groups of 4 bytes and makes 5 characters of each: 16 bytes give 20.
  return *z85_encode(*bytes);
}

Result<std::string, std::string> make_url_secret() {
  auto bytes = random_bytes();
  if (!bytes) return fail(bytes.error());
  return hex_text(*bytes, HexCase::Lower);
}

bool invoke_key_matches(const std::string& expected, const std::string& given) {
  // An empty expected key matches nothing, not even an empty given one.
  if (expected.empty() || given.size() != expected.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < expected.size(); ++i)
    difference |= static_cast<unsigned char>(expected[i] ^ given[i]);
  return difference == 0;
}

}  // namespace tavro::shell
