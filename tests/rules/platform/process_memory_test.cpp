#include "platform/process_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define VELTMAR_TEST_OWN_HEAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELTMAR_TEST_OWN_HEAP 0
#endif
#endif
#if !defined(VELTMAR_TEST_OWN_HEAP) && defined(__GLIBC__)
#define VELTMAR_TEST_OWN_HEAP 1
#endif
#ifndef VELTMAR_TEST_OWN_HEAP
#define VELTMAR_TEST_OWN_HEAP 0
#endif

namespace veltmar::platform {
namespace {

constexpr size_t MB = 1024 * 1024;

// A block the compiler cannot see through: an unused allocation may be left out whole.
void* kept(void* block) {
    asm volatile("" : "+r"(block) : : "memory");
    return block;
}

// Freed heap memory below a block still in use is given back when asked (the heap trims only
// its top by itself); the peak starts anew from the size now.
TEST(ProcessMemory, FreedHeapGoesBackWhenAskedAndThePeakStartsAnew) {
#if !VELTMAR_TEST_OWN_HEAP
    GTEST_SKIP() << "not the system's heap";
#else
    ASSERT_GT(resident_bytes(), 0u);
    // 48 MB in blocks of 16 KB, under the size the heap maps on its own, each touched.
    std::vector<char*> blocks;
    for (int i = 0; i < 3072; ++i) {
        blocks.push_back(static_cast<char*>(std::malloc(16384)));
        std::memset(blocks.back(), 1, 16384);
    }
    char* above = static_cast<char*>(std::malloc(16384));
    std::memset(above, 1, 16384);
    const size_t full = resident_bytes();
    for (char* b : blocks) std::free(b);
    give_back_free_memory();
    EXPECT_LT(resident_bytes() + 32 * MB, full);
    EXPECT_GE(peak_resident_bytes() + MB, full);  // the peak is counted a little lazily
    if (reset_peak_resident()) EXPECT_LT(peak_resident_bytes() + 32 * MB, full);
    std::free(above);
#endif
}

// A large block freed goes back to the system at once, however large the blocks freed before
// it: left to itself the heap raises its bound for blocks mapped on their own to the largest
// one freed (up to 32 MB), and keeps the next such block in its own pages, a hole once freed.
TEST(ProcessMemory, LargeBlocksAreMappedOnTheirOwnAfterLargerOnesWereFreed) {
#if !VELTMAR_TEST_OWN_HEAP
    GTEST_SKIP() << "not the system's heap";
#else
    set_up_heap();
    for (int round = 0; round < 2; ++round) {
        // Larger than all the heap holds free, so no free part of it can serve the block
        // (left untouched: mapped or not, it costs no resident pages).
        const size_t bytes = std::max(MAPPED_BLOCK_BYTES, mallinfo2().fordblks + MB);
        ASSERT_LT(bytes, 20 * MB) << "the heap holds too much free for the case";
        std::free(kept(std::malloc(24 * MB)));  // a larger one mapped and freed
        const size_t mapped = mallinfo2().hblkhd;
        void* block = kept(std::malloc(bytes));
        EXPECT_GE(mallinfo2().hblkhd, mapped + bytes) << bytes << " bytes kept in the heap";
        std::free(block);
        EXPECT_LE(mallinfo2().hblkhd, mapped) << bytes << " bytes not handed back";
    }
#endif
}

}  // namespace
}  // namespace veltmar::platform
