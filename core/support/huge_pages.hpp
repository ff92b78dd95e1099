#pragma once

#include <cstddef>

namespace tavro {

// Asks the kernel to back the room of a large buffer, not yet written, with huge pages: filling a
// sheet's output then takes a few hundred page faults instead of hundreds of thousands. Smaller
// buffers, and kernels that decline, are left as they are.
void advise_huge_pages(const void* data, std::size_t bytes);

}  // namespace tavro
