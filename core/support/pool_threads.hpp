#pragma once

namespace tavro {

// Threads the data-parallel pool may use from here: the arena's concurrency within the global limit.
int pool_threads();

}  // namespace tavro
