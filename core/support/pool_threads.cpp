/*
 * Takes the smaller of two oneTBB limits: an arena of 16 under a global limit of 4 gives 4.
 */
#include "core/support/pool_threads.hpp"

#include <tbb/global_control.h>
#include <tbb/task_arena.h>

#include <algorithm>

namespace tavro {

int pool_threads() {
  const auto allowed = tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
  return std::min(tbb::this_task_arena::max_concurrency(), static_cast<int>(allowed));
}

}  // namespace tavro
