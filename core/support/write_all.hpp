#pragma once

#include <cstdint>
#include <span>

namespace tavro {

// Writes every byte to the open descriptor, retrying short and interrupted writes; false with errno
// set when the system refuses.
bool write_all(int fd, std::span<const std::uint8_t> bytes);

}  // namespace tavro
