#include "core/record_heap.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <mutex>
#include <new>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#define VELTMAR_RECORD_HEAP_MMAP 1
#endif

#if defined(__SANITIZE_ADDRESS__)
#define VELTMAR_RECORD_HEAP_PLAIN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELTMAR_RECORD_HEAP_PLAIN 1
#endif
#endif

namespace veltmar::record_heap {

namespace {

// Classes: every 16 bytes up to 1 KB, then four a doubling up to LARGEST_CLASS, so a block
// wastes at most a quarter of itself.
constexpr size_t STEP = 16;
constexpr size_t SMALL_LIMIT = 1024;
constexpr size_t SMALL_CLASSES = SMALL_LIMIT / STEP;
constexpr unsigned FIRST_POW = 10;
constexpr unsigned LAST_POW = std::bit_width(LARGEST_CLASS) - 2;
constexpr size_t CLASSES = SMALL_CLASSES + (LAST_POW - FIRST_POW + 1) * 4;

constexpr size_t class_of(size_t bytes) {
    if (bytes <= SMALL_LIMIT) return bytes == 0 ? 0 : (bytes - 1) / STEP;
    const size_t b = bytes - 1;  // bytes lie in (2^p, 2^(p+1)]
    const unsigned p = std::bit_width(b) - 1;
    return SMALL_CLASSES + (p - FIRST_POW) * 4 + ((b >> (p - 2)) & 3);
}

constexpr size_t size_of_class(size_t c) {
    if (c < SMALL_CLASSES) return (c + 1) * STEP;
    const size_t k = c - SMALL_CLASSES;
    const unsigned p = FIRST_POW + static_cast<unsigned>(k / 4);
    return (size_t{1} << p) + (k % 4 + 1) * (size_t{1} << (p - 2));
}

static_assert(class_of(LARGEST_CLASS) == CLASSES - 1);
static_assert(size_of_class(CLASSES - 1) == LARGEST_CLASS);
static_assert(size_of_class(class_of(SMALL_LIMIT + 1)) == SMALL_LIMIT + SMALL_LIMIT / 4);

// Blocks a thread moves to or from the depot at a time: about 64 KB, 2 to 64 blocks.
constexpr size_t batch_of(size_t c) {
    return std::clamp<size_t>(65536 / size_of_class(c), 2, 64);
}

// Each thread's area: reserved whole, backed as it is carved, in large pages where the
// system gives them.
constexpr size_t LARGE_PAGE = size_t{2} << 20;
constexpr size_t AREA = sizeof(void*) >= 8 ? size_t{64} << 20 : size_t{4} << 20;
// A gone thread's rest of an area smaller than this is not kept.
constexpr size_t KEPT_REST = size_t{1} << 20;

struct FreeBlock {
    FreeBlock* next;
};

// A gone thread's unused rest of its area, kept in its own first bytes.
struct Rest {
    char* end;
    Rest* next;
};

struct Depot {
    std::mutex lock;
    FreeBlock* head[CLASSES] = {};
    size_t count[CLASSES] = {};
    Rest* rests = nullptr;
    size_t areas = 0;
};

std::atomic<size_t> carved_bytes{0};

// Never destroyed: blocks are given back during the program's own teardown.
Depot& depot() {
    static Depot* d = new Depot;
    return *d;
}

// Trivial, so a thread's first use needs no set-up of its own.
struct ThreadCache {
    FreeBlock* head[CLASSES];
    uint32_t count[CLASSES];
    char* at;
    char* end;
    bool registered;
    bool gone;  // past the thread's own teardown: straight to the depot
};
thread_local ThreadCache cache;

void hand_over_thread();

struct Farewell {
    bool armed = false;
    ~Farewell() {
        if (armed) hand_over_thread();
    }
};
thread_local Farewell farewell;

char* reserve_area() {
#if VELTMAR_RECORD_HEAP_MMAP
    const size_t span = AREA + LARGE_PAGE;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    char* const start = static_cast<char*>(raw);
    const uintptr_t aligned =
        (reinterpret_cast<uintptr_t>(start) + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1);
    char* const area = reinterpret_cast<char*>(aligned);
    if (area > start) munmap(start, static_cast<size_t>(area - start));
    char* const tail = area + AREA;
    if (tail < start + span) munmap(tail, static_cast<size_t>(start + span - tail));
#ifdef MADV_HUGEPAGE
    madvise(area, AREA, MADV_HUGEPAGE);  // a system without them carves 4 KB pages alike
#endif
    return area;
#else
    return static_cast<char*>(::operator new (AREA, std::align_val_t{LARGE_PAGE}));
#endif
}

// The calling thread's next area: a gone thread's rest, else a new one.
void next_area(ThreadCache& t) {
    Depot& d = depot();
    {
        std::lock_guard guard(d.lock);
        if (Rest* r = d.rests) {
            d.rests = r->next;
            t.at = reinterpret_cast<char*>(r);
            t.end = r->end;
            return;
        }
        ++d.areas;
    }
    t.at = reserve_area();
    t.end = t.at + AREA;
}

void* carve(ThreadCache& t, size_t size) {
    if (static_cast<size_t>(t.end - t.at) < size) next_area(t);
    void* block = t.at;
    t.at += size;
    return block;
}

// Up to `want` blocks of class `c` from the depot, onto the thread's list.
void refill(ThreadCache& t, size_t c, size_t want) {
    Depot& d = depot();
    std::lock_guard guard(d.lock);
    FreeBlock* first = d.head[c];
    if (!first) return;
    FreeBlock* last = first;
    size_t n = 1;
    while (n < want && last->next) {
        last = last->next;
        ++n;
    }
    d.head[c] = last->next;
    d.count[c] -= n;
    last->next = t.head[c];
    t.head[c] = first;
    t.count[c] += static_cast<uint32_t>(n);
}

// The thread's list of class `c` past its bound: its older half to the depot.
void spill(ThreadCache& t, size_t c) {
    const size_t keep = batch_of(c);
    FreeBlock* last_kept = t.head[c];
    for (size_t i = 1; i < keep; ++i) last_kept = last_kept->next;
    FreeBlock* first = last_kept->next;
    FreeBlock* last = first;
    size_t n = 1;
    while (last->next) {
        last = last->next;
        ++n;
    }
    last_kept->next = nullptr;
    t.count[c] = static_cast<uint32_t>(keep);
    Depot& d = depot();
    std::lock_guard guard(d.lock);
    last->next = d.head[c];
    d.head[c] = first;
    d.count[c] += n;
}

void hand_over_thread() {
    ThreadCache& t = cache;
    Depot& d = depot();
    std::lock_guard guard(d.lock);
    for (size_t c = 0; c < CLASSES; ++c) {
        FreeBlock* first = t.head[c];
        if (!first) continue;
        FreeBlock* last = first;
        while (last->next) last = last->next;
        last->next = d.head[c];
        d.head[c] = first;
        d.count[c] += t.count[c];
        t.head[c] = nullptr;
        t.count[c] = 0;
    }
    if (t.at && static_cast<size_t>(t.end - t.at) >= KEPT_REST) {
        Rest* r = new (t.at) Rest{t.end, d.rests};
        d.rests = r;
    }
    t.at = t.end = nullptr;
    t.gone = true;
}

void* take_gone(size_t c) {
    const size_t size = size_of_class(c);
    {
        Depot& d = depot();
        std::lock_guard guard(d.lock);
        if (FreeBlock* b = d.head[c]) {
            d.head[c] = b->next;
            --d.count[c];
            return b;
        }
    }
    // Given back later, it joins the lists like any other block of its class.
    return ::operator new(size);
}

void give_gone(void* block, size_t c) {
    Depot& d = depot();
    std::lock_guard guard(d.lock);
    FreeBlock* b = new (block) FreeBlock{d.head[c]};
    d.head[c] = b;
    ++d.count[c];
}

}  // namespace

size_t served_size(size_t bytes) {
    return bytes > LARGEST_CLASS ? bytes : size_of_class(class_of(bytes));
}

#if VELTMAR_RECORD_HEAP_PLAIN

bool pooled() {
    return false;
}

void* take(size_t bytes) {
    return ::operator new(bytes);
}

void give(void* block, size_t bytes) noexcept {
    ::operator delete(block, bytes);
}

#else

bool pooled() {
    return true;
}

void* take(size_t bytes) {
    if (bytes > LARGEST_CLASS) return ::operator new(bytes);
    const size_t c = class_of(bytes);
    ThreadCache& t = cache;
    if (FreeBlock* b = t.head[c]) {
        t.head[c] = b->next;
        --t.count[c];
        return b;
    }
    if (t.gone) return take_gone(c);
    if (!t.registered) {
        t.registered = true;
        farewell.armed = true;  // hands the lists over when the thread ends
    }
    refill(t, c, batch_of(c));
    if (FreeBlock* b = t.head[c]) {
        t.head[c] = b->next;
        --t.count[c];
        return b;
    }
    const size_t size = size_of_class(c);
    void* block = carve(t, size);
    carved_bytes.fetch_add(size, std::memory_order_relaxed);
    return block;
}

void give(void* block, size_t bytes) noexcept {
    if (!block) return;
    if (bytes > LARGEST_CLASS) {
        ::operator delete(block, bytes);
        return;
    }
    const size_t c = class_of(bytes);
    ThreadCache& t = cache;
    if (t.gone) {
        give_gone(block, c);
        return;
    }
    t.head[c] = new (block) FreeBlock{t.head[c]};
    if (++t.count[c] > 2 * batch_of(c)) spill(t, c);
}

#endif

Figures figures() {
    Figures f;
    for (size_t c = 0; c < CLASSES; ++c) f.thread_free_blocks += cache.count[c];
    Depot& d = depot();
    std::lock_guard guard(d.lock);
    f.carved_bytes = carved_bytes.load(std::memory_order_relaxed);
    f.areas = d.areas;
    for (size_t c = 0; c < CLASSES; ++c) f.depot_free_blocks += d.count[c];
    return f;
}

}  // namespace veltmar::record_heap
