#pragma once

namespace tavro::bench {

// Starts a new peak-memory measurement for this process (Linux: resets the resident high-water mark).
void reset_peak_memory();
// The resident high-water mark since the last reset, in MiB.
double peak_memory_mib();
// The heap bytes in use now (malloc's own count over every arena, mapped blocks included), in MiB.
double heap_in_use_mib();

}  // namespace tavro::bench
