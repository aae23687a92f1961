#pragma once

// The heap of the records' blocks: dicts, arrays, their moved entries and items, shared key
// texts and the reader's chunks. A sect of ten thousand persons is about a hundred megabytes
// of such blocks, read every month; in pages of 4 KB each person's blocks sit on pages of
// their own, and the walk waits on the page tables more than on the memory. So the blocks
// come from large areas the system is asked to back with large pages.
//
// Each thread carves its blocks from an area of its own and keeps the blocks given back in
// free lists by size class; a list grown long moves half to a depot every thread refills
// from, so a record read on a worker thread and released on the main one is reused. Memory
// is kept for reuse, never handed back to the system. Under AddressSanitizer the blocks come
// from the ordinary heap, so its checks (sizes given back included) stay whole.

#include <cstddef>

namespace veltmar {

struct RecordHeap {
    // Blocks up to this size come from the heap's classes; larger ones from the ordinary heap.
    static constexpr size_t LARGEST_CLASS = size_t{256} * 1024;
    // The bytes of each thread's area, reserved at once and backed as it is carved.
    static constexpr size_t AREA = sizeof(void*) >= 8 ? size_t{64} << 20 : size_t{4} << 20;

    // A block of at least `bytes`, aligned to 16. Throws std::bad_alloc when the system has no
    // memory left.
    static void* take(size_t bytes);
    // Gives back a block `take(bytes)` made, with the same `bytes`, on any thread.
    static void give(void* block, size_t bytes) noexcept;

    // What the heap holds, for tests and benchmarks: bytes carved from its areas, and blocks on
    // the calling thread's free lists and in the depot.
    struct Figures {
        size_t carved_bytes = 0;
        size_t areas = 0;
        size_t thread_free_blocks = 0;
        size_t depot_free_blocks = 0;
        size_t free_bytes = 0;     // the bytes of those blocks
        size_t pages_to_back = 0;  // asked of the backing thread, not backed yet
        size_t area_left = 0;      // the calling thread's area (or rest), not carved yet
    };
    static Figures figures();

    // Whether blocks come from the heap's own areas (false under AddressSanitizer).
    static bool pooled();

    // The size a request of `bytes` is served with (its class), or `bytes` past the classes.
    static size_t served_size(size_t bytes);
};

}  // namespace veltmar
