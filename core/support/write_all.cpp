/*
 * Calls write until the span is empty, dropping the written front each time; an interrupted call
 * is repeated with the same bytes.
 */
#include "core/support/write_all.hpp"

#include <unistd.h>

#include <cerrno>

namespace tavro {

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace tavro
