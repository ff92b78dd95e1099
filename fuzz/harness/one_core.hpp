#pragma once

namespace tavro::fuzz {

// Keeps the parallel loops of the code under test on the calling thread: a run then costs one core's
// time, without worker threads spinning beside it. Called at the start of every run; only the first
// call does anything.
void keep_to_one_core();

}  // namespace tavro::fuzz
