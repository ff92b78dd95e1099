#pragma once

namespace tavro::bench {

// Starts a new peak-memory measurement for this process (Linux: resets the resident high-water mark).
void reset_peak_memory();
// The resident high-water mark since the last reset, in MiB.
double peak_memory_mib();

}  // namespace tavro::bench
