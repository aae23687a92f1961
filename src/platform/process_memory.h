#pragma once

// The process's heap as a phone must keep it: few malloc arenas, and what the heap has freed
// handed back to the system where a frame has the time.

#include <cstddef>

namespace veltmar::platform {

// The heap as the game runs it, set at start-up before the workers start: at most
// MALLOC_ARENAS malloc arenas (every thread that allocates would otherwise get one of its own,
// up to eight per core, each keeping what its thread freed for that thread alone), and a
// block of MAPPED_BLOCK_BYTES or more that the heap's free room cannot hold mapped on its own,
// so it goes back to the system when freed. The heap would otherwise raise that bound to the
// largest block freed so far, up to 32 MB (a background's pixels, a stretched copy), and with
// it the free room its top must reach before it is handed back, to twice that: the heap then
// kept tens of MB free and resident (12 MB of a newcomer's game). Fixed, the top goes back
// past 128 KiB free; smaller blocks, made and let go in frames, stay in the heap's pages.
inline constexpr int MALLOC_ARENAS = 2;
inline constexpr size_t MAPPED_BLOCK_BYTES = size_t{1} << 20;
void set_up_heap();

// Hands the pages the heap holds free back to the system (a few ms for a few hundred MB):
// call in a frame that has the time, such as the loading screen's last.
void give_back_free_memory();

// The resident size now and its peak, in bytes (0 where the system does not say).
size_t resident_bytes();
size_t peak_resident_bytes();
// Starts the peak anew from the resident size now (false where the system cannot).
bool reset_peak_resident();

}  // namespace veltmar::platform
