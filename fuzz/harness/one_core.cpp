/*
 * Limits TBB through a static object that lasts until the process ends.
 */
#include "fuzz/harness/one_core.hpp"

#include <tbb/global_control.h>

namespace tavro::fuzz {

void keep_to_one_core() {
  static const tbb::global_control one_thread(tbb::global_control::max_allowed_parallelism, 1);
}

}  // namespace tavro::fuzz
