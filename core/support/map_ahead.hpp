#pragma once

#include <cstddef>

namespace tavro {

// Maps the pages of [begin, begin + length) in, writable, without writing to them: the kernel's
// clearing of fresh pages then happens on the calling thread instead of on the first write. The
// bytes stay as they are; does nothing where the system cannot.
void map_pages_ahead(void* begin, std::size_t length);

}  // namespace tavro
