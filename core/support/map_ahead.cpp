/*
 * Asks the kernel to fault in a range's whole pages for writing, where the system headers define
 * that advice.
 */
#include "core/support/map_ahead.hpp"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace tavro {

void map_pages_ahead(void* begin, std::size_t length) {
#ifdef MADV_POPULATE_WRITE
  static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(begin);
  // Rounded inward, so partly covered pages are left out: with 4096-byte pages, start 5000 and
  // length 10000 give 8192 to 12288.
  const std::uintptr_t first = (start + page - 1) / page * page, end = (start + length) / page * page;
  if (first < end) madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
  (void)begin;
  (void)length;
#endif
}

}  // namespace tavro
