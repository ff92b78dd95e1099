#pragma once

namespace tavro {

// Keeps the C library's allocator to a few arenas for the whole process. By default every thread that
// allocates may get an arena of its own (up to eight per core), and each keeps the pages freed in it:
// a host with dozens of pool threads grows for as long as it runs although what it holds does not.
// Called first thing in main, before any thread starts.
void limit_malloc_arenas();

}  // namespace tavro
