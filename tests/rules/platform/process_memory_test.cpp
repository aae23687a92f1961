#include "platform/process_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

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

// The kernel counts a process's pages on each processor and folds them into the total in
// batches; the peak is taken from the folded total, the resident size from the exact sum, so
// the peak may lag behind by up to a batch on every processor (a batch is 32 pages, or twice
// the processors when there are more).
[[maybe_unused]] size_t peak_lag_bytes() {
    const long cpus = std::max(1L, sysconf(_SC_NPROCESSORS_CONF));
    const long page = std::max(4096L, sysconf(_SC_PAGESIZE));
    return static_cast<size_t>(cpus * std::max(32L, 2 * cpus) * page);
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
    EXPECT_GE(peak_resident_bytes() + peak_lag_bytes(), full);
    if (reset_peak_resident()) {
        EXPECT_LT(peak_resident_bytes() + 32 * MB, full);
    }
    std::free(above);
#endif
}

}  // namespace
}  // namespace veltmar::platform
