#include "core/support/huge_pages.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace tavro {
namespace {

// Below this a buffer spans too few huge pages to pay for the call.
constexpr std::size_t kLeastAdvisedBytes = std::size_t{8} << 20;

}  // namespace

void advise_huge_pages(const void* data, std::size_t bytes) {
  if (bytes < kLeastAdvisedBytes) return;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + page - 1) / page * page;
  const std::uintptr_t end = (start + bytes) / page * page;
  if (end <= first) return;
  // Only advice: where it is refused the buffer keeps ordinary pages.
  madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

}  // namespace tavro
