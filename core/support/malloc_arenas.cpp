#include "core/support/malloc_arenas.hpp"

#include <malloc.h>

namespace tavro {

namespace {
// The loopback host under eight clients and a running export keeps its throughput with two, and holds
// about 240 MiB after five minutes instead of 725.
constexpr int kArenas = 2;
}  // namespace

void limit_malloc_arenas() { mallopt(M_ARENA_MAX, kArenas); }

}  // namespace tavro
