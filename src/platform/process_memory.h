#pragma once

// The process's heap as a phone must keep it: few malloc arenas, and what the heap has freed
// handed back to the system where a frame has the time.

#include <cstddef>

namespace veltmar::platform {

// At most this many malloc arenas: every thread that allocates would otherwise get one of
// its own (up to eight per core), each keeping what its thread freed for that thread alone.
// Call at start-up, before the workers start.
inline constexpr int MALLOC_ARENAS = 2;
void limit_malloc_arenas();

// Hands the pages the heap holds free back to the system (a few ms for a few hundred MB):
// call in a frame that has the time, such as the loading screen's last, or on a worker
// whose large buffers were just freed (the autosave's), which holds each arena's lock only
// while it walks that arena.
void give_back_free_memory();

// The resident size now and its peak, in bytes (0 where the system does not say).
size_t resident_bytes();
size_t peak_resident_bytes();
// Starts the peak anew from the resident size now (false where the system cannot).
bool reset_peak_resident();

}  // namespace veltmar::platform
