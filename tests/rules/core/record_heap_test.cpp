#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "core/record_heap.h"
#include "core/value.h"

using namespace veltmar;

namespace {

struct Taken {
    unsigned char* at;
    size_t bytes;
};

// Fills each block with a byte of its own, so overlapping blocks show as a wrong byte.
void fill(const std::vector<Taken>& blocks) {
    for (size_t i = 0; i < blocks.size(); ++i)
        std::memset(blocks[i].at, static_cast<int>(i * 7 + 1), blocks[i].bytes);
}

bool intact(const std::vector<Taken>& blocks) {
    for (size_t i = 0; i < blocks.size(); ++i)
        for (size_t b = 0; b < blocks[i].bytes; ++b)
            if (blocks[i].at[b] != static_cast<unsigned char>(i * 7 + 1)) return false;
    return true;
}

std::vector<Taken> take_assorted(size_t n, size_t seed) {
    std::vector<Taken> out;
    for (size_t i = 0; i < n; ++i) {
        // Small record blocks mostly, now and then a chunk-sized one or one past the classes.
        const size_t k = (i * 2654435761u + seed) % 97;
        const size_t bytes = k == 0  ? RecordHeap::LARGEST_CLASS + 100
                             : k < 4 ? 20000 + k * 30000
                                     : 1 + (i * 40503u + seed) % 1500;
        out.push_back({static_cast<unsigned char*>(RecordHeap::take(bytes)), bytes});
    }
    return out;
}

void give_all(const std::vector<Taken>& blocks) {
    for (const Taken& t : blocks) RecordHeap::give(t.at, t.bytes);
}

}  // namespace

TEST(RecordHeap, ClassesServeEverySizeWithAtMostAQuarterMoreAbove32Bytes) {
    size_t last = 0;
    for (size_t bytes = 1; bytes <= RecordHeap::LARGEST_CLASS; ++bytes) {
        const size_t served = RecordHeap::served_size(bytes);
        ASSERT_GE(served, bytes) << bytes;
        ASSERT_LE(served, std::max<size_t>(32, bytes + bytes / 4 + 16)) << bytes;
        ASSERT_EQ(served % 16, 0u) << bytes;
        ASSERT_GE(served, last) << bytes;
        ASSERT_EQ(RecordHeap::served_size(served), served) << bytes;
        last = served;
    }
    EXPECT_EQ(RecordHeap::served_size(RecordHeap::LARGEST_CLASS + 1),
              RecordHeap::LARGEST_CLASS + 1);
}

TEST(RecordHeap, BlocksAreAlignedApartAndReusedAcrossThreads) {
    std::vector<Taken> blocks = take_assorted(3000, 1);
    for (const Taken& t : blocks) ASSERT_EQ(reinterpret_cast<uintptr_t>(t.at) % 16, 0u);
    fill(blocks);
    EXPECT_TRUE(intact(blocks));

    // Given back half and taken again, the new blocks must not land on kept ones.
    std::vector<Taken> kept, again;
    for (size_t i = 0; i < blocks.size(); ++i) (i % 2 ? kept : again).push_back(blocks[i]);
    give_all(again);
    std::vector<Taken> fresh = take_assorted(1500, 2);
    std::vector<Taken> all = kept;
    all.insert(all.end(), fresh.begin(), fresh.end());
    fill(all);
    EXPECT_TRUE(intact(all));

    // Blocks made on one thread and given back on another are reused, not carved anew:
    // a worker reads records, the main thread releases them.
    const auto take_records = [] {
        std::vector<Taken> out;
        for (size_t i = 0; i < 20000; ++i) {
            const size_t bytes = i % 3 == 0 ? 48 : i % 3 == 1 ? 200 : 600;
            out.push_back({static_cast<unsigned char*>(RecordHeap::take(bytes)), bytes});
        }
        return out;
    };
    std::vector<Taken> from_worker;
    std::thread([&] { from_worker = take_records(); }).join();
    fill(from_worker);
    EXPECT_TRUE(intact(from_worker));
    size_t served = 0;
    for (const Taken& t : from_worker) served += RecordHeap::served_size(t.bytes);
    give_all(from_worker);
    const size_t carved = RecordHeap::figures().carved_bytes;
    std::vector<Taken> reused;
    std::thread([&] { reused = take_records(); }).join();
    if (RecordHeap::pooled()) {
        // All but the few this thread's lists keep came back through the depot. (Measured
        // against what the records take: the first worker may itself have been handed blocks
        // earlier tests gave back, and carved nothing.)
        EXPECT_LT(RecordHeap::figures().carved_bytes - carved, served / 10);
    }
    std::vector<Taken> everything = all;
    everything.insert(everything.end(), reused.begin(), reused.end());
    fill(everything);
    EXPECT_TRUE(intact(everything));
    give_all(everything);
}

TEST(RecordHeap, ThreadsThatEndHandOverTheirBlocksAndArea) {
    if (!RecordHeap::pooled()) GTEST_SKIP() << "blocks come from the ordinary heap";
    // Warm: one thread's area exists and is handed over.
    std::thread([] { RecordHeap::give(RecordHeap::take(64), 64); }).join();
    const RecordHeap::Figures before = RecordHeap::figures();
    for (int i = 0; i < 20; ++i) {
        std::thread([] {
            std::vector<Taken> blocks = take_assorted(200, 5);
            give_all(blocks);
        }).join();
    }
    const RecordHeap::Figures after = RecordHeap::figures();
    // Each thread took the one before's rest of an area and its free blocks.
    EXPECT_LE(after.areas, before.areas + 1);
    EXPECT_LT(after.carved_bytes - before.carved_bytes, size_t{4} << 20);

    // A thread that only gives back (releasing a tree in shares) hands its blocks over too.
    std::vector<Taken> blocks;
    for (int i = 0; i < 5000; ++i)
        blocks.push_back({static_cast<unsigned char*>(RecordHeap::take(96)), 96});
    const size_t in_depot = RecordHeap::figures().depot_free_blocks;
    std::thread([&] { give_all(blocks); }).join();
    EXPECT_EQ(RecordHeap::figures().depot_free_blocks, in_depot + blocks.size());
}

TEST(RecordHeap, RecordsReadOnWorkersAndReleasedOnTheMainThreadStayWhole) {
    std::vector<Dict> made(8);
    std::vector<std::thread> workers;
    for (size_t w = 0; w < made.size(); ++w) {
        workers.emplace_back([&made, w] {
            Dict d;
            for (int i = 0; i < 300; ++i) {
                Dict person{{"name", "弟子" + std::to_string(i)}, {"age", i}};
                Array arts;
                for (int k = 0; k < i % 7; ++k) arts.push_back(Value(k));
                person.set("arts", arts);
                d.set("p" + std::to_string(i), person);
            }
            made[w] = d;
        });
    }
    for (std::thread& t : workers) t.join();
    for (size_t w = 0; w < made.size(); ++w) {
        ASSERT_EQ(made[w].size(), 300u);
        EXPECT_EQ(made[w].get_dict("p299").get_int("age"), 299);
        EXPECT_EQ(made[w].get_dict("p13").get_array("arts").size(), 6u);
    }
    made.clear();
    // What they used is taken again here.
    Dict again;
    for (int i = 0; i < 2000; ++i) again.set("k" + std::to_string(i), Dict{{"v", i}});
    EXPECT_EQ(again.get_dict("k1999").get_int("v"), 1999);
}

#if defined(__linux__)
// Backing a large page on first touch stalls the thread that touches it for milliseconds:
// the pages ahead of a thread's carving are backed before it gets there. Only carved blocks
// count: a new thread is first handed the blocks earlier threads gave back, from anywhere
// (taken for its carving, they put the page looked at past another area's end).
TEST(RecordHeap, ThePagesAheadOfTheCarvingAreBackedBeforeItReachesThem) {
    if (!RecordHeap::pooled()) GTEST_SKIP() << "the blocks come from the ordinary heap";
    constexpr uintptr_t PAGE = uintptr_t{2} << 20;
    constexpr size_t BYTES = 1500;
    const size_t served = RecordHeap::served_size(BYTES);
    std::vector<Taken> blocks;
    uintptr_t ahead = 0;
    std::thread([&] {
        // A block carved next to the last carved one in a new page, with the page two ahead
        // still in the same area (a gone thread's rest may end sooner).
        uintptr_t last_page = 0;
        for (int i = 0; i < 40000 && !ahead; ++i) {
            const size_t left = RecordHeap::figures().area_left;
            blocks.push_back({static_cast<unsigned char*>(RecordHeap::take(BYTES)), BYTES});
            const size_t now = RecordHeap::figures().area_left;
            if (now + served != left) {
                last_page = 0;  // not carved, or carved from the start of another area
                continue;
            }
            const uintptr_t page = reinterpret_cast<uintptr_t>(blocks.back().at) / PAGE;
            if (last_page && page != last_page && now >= 3 * PAGE) ahead = (page + 2) * PAGE;
            last_page = page;
        }
        give_all(blocks);
    }).join();
    ASSERT_NE(ahead, 0u) << "the carving never crossed a page";
    // The backing thread's turn, however long a busy machine keeps it waiting.
    for (int tries = 0; tries < 6000 && RecordHeap::figures().pages_to_back > 0; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    unsigned char resident = 0;
    ASSERT_EQ(mincore(reinterpret_cast<void*>(ahead), 4096, &resident), 0);
    EXPECT_TRUE(resident & 1) << "the page two ahead of the carving was never backed";
}

// A thread that carves through its whole area finds the first page of the next one already
// backed when its carving gets there: the system's work of giving it a large page is done
// off that thread.
TEST(RecordHeap, TheNextAreasFirstPageIsBackedBeforeTheCarvingReachesIt) {
    if (!RecordHeap::pooled()) GTEST_SKIP() << "the blocks come from the ordinary heap";
    constexpr size_t BLOCK = RecordHeap::LARGEST_CLASS;
    bool crossed = false, backed = false;
    std::thread([&] {
        std::vector<Taken> blocks;
        // Carved blocks only (the room left in the thread's area shrinks by one; blocks given
        // back by earlier tests come first and leave it alone). An area reserved while the
        // carving goes on is the spare; one made where the carving left a gone thread's short
        // rest, or began, is not.
        bool spare = false;
        for (int carved = 0; carved < 2000 && !crossed;) {
            const RecordHeap::Figures before = RecordHeap::figures();
            auto* at = static_cast<unsigned char*>(RecordHeap::take(BLOCK));
            blocks.push_back({at, BLOCK});
            const RecordHeap::Figures now = RecordHeap::figures();
            if (now.area_left == before.area_left) continue;
            ++carved;
            const bool follows = now.area_left + BLOCK == before.area_left;
            if (!follows && spare) {
                crossed = true;
                unsigned char resident = 0;
                const uintptr_t page = reinterpret_cast<uintptr_t>(at) & ~uintptr_t{4095};
                backed =
                    mincore(reinterpret_cast<void*>(page), 4096, &resident) == 0 && (resident & 1);
            }
            if (now.areas > before.areas && follows) {
                spare = true;
                // The backing thread's turn, however long a busy machine keeps it waiting.
                for (int tries = 0; tries < 6000 && RecordHeap::figures().pages_to_back > 0;
                     ++tries)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        give_all(blocks);
    }).join();
    ASSERT_TRUE(crossed) << "the carving never left its area";
    EXPECT_TRUE(backed) << "the next area's first page was left to the carving thread";
}
#endif

#if defined(__linux__)
// A thread that carves a few blocks (a decode worker's, the autosave's) holds what it touched
// and no more: nothing backed ahead of it, and no large page for its first blocks.
TEST(RecordHeap, AThreadThatCarvesLittleHoldsNoPagesAheadOfIt) {
    if (!RecordHeap::pooled()) GTEST_SKIP() << "the blocks come from the ordinary heap";
    constexpr size_t BYTES = 200;
    const size_t served = RecordHeap::served_size(BYTES);
    // More threads at once than there are areas: at least one begins an area of its own
    // (the others may take gone threads' rests).
    const size_t threads = RecordHeap::figures().areas + 2;
    std::vector<uintptr_t> fresh;
    std::mutex lock;
    std::condition_variable all_in;
    size_t in = 0;
    bool done = false;
    std::vector<std::thread> pool;
    for (size_t i = 0; i < threads; ++i) {
        pool.emplace_back([&] {
            std::vector<Taken> blocks;
            uintptr_t first = 0;
            // The first carved one shows where the thread carves; of an area begun for it, all
            // but that block is left.
            for (int k = 0; k < 20000 && RecordHeap::figures().area_left == 0; ++k)
                blocks.push_back({static_cast<unsigned char*>(RecordHeap::take(BYTES)), BYTES});
            if (RecordHeap::figures().area_left == RecordHeap::AREA - served)
                first = reinterpret_cast<uintptr_t>(blocks.back().at);
            for (int k = 0; k < 20; ++k)
                blocks.push_back({static_cast<unsigned char*>(RecordHeap::take(BYTES)), BYTES});
            std::unique_lock guard(lock);
            if (first) fresh.push_back(first);
            ++in;
            all_in.notify_all();
            all_in.wait(guard, [&] { return done; });
            guard.unlock();
            give_all(blocks);
        });
    }
    {
        std::unique_lock guard(lock);
        all_in.wait(guard, [&] { return in == threads; });
    }
    // Whatever the backing thread was asked, it has done, however long a busy machine keeps
    // it waiting.
    for (int tries = 0; tries < 6000 && RecordHeap::figures().pages_to_back > 0; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(fresh.empty()) << "no thread began an area of its own";
    for (uintptr_t at : fresh) {
        // The 4 KB pages past the blocks carved, within the area's first 2 MB and after it.
        for (uintptr_t page : {(at & ~uintptr_t{4095}) + (uintptr_t{1} << 20),
                               (at & ~uintptr_t{4095}) + (uintptr_t{2} << 20)}) {
            unsigned char resident = 0;
            ASSERT_EQ(mincore(reinterpret_cast<void*>(page), 4096, &resident), 0);
            EXPECT_FALSE(resident & 1) << "a page nothing was carved from is resident";
        }
    }
    {
        std::lock_guard guard(lock);
        done = true;
    }
    all_in.notify_all();
    for (std::thread& t : pool) t.join();
}
#endif
