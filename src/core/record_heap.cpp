#include "core/record_heap.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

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

namespace veltmar {

namespace {

constexpr size_t LARGEST_CLASS = RecordHeap::LARGEST_CLASS;

// Classes: every 16 bytes up to 1 KB, then four a doubling up to LARGEST_CLASS, so a block
// wastes at most a quarter of itself. The least block is 32 bytes: a free one holds the
// head of a batch.
constexpr size_t STEP = 16;
constexpr size_t SMALL_LIMIT = 1024;
constexpr size_t SMALL_CLASSES = SMALL_LIMIT / STEP;
constexpr unsigned FIRST_POW = 10;
constexpr unsigned LAST_POW = std::bit_width(LARGEST_CLASS) - 2;
constexpr size_t CLASSES = SMALL_CLASSES + (LAST_POW - FIRST_POW + 1) * 4;

constexpr size_t MIN_BLOCK = 32;

constexpr size_t class_of(size_t bytes) {
    if (bytes <= SMALL_LIMIT) return (std::max(bytes, MIN_BLOCK) - 1) / STEP;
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
static_assert(size_of_class(class_of(1)) == MIN_BLOCK);

// Blocks a thread keeps of a class before it moves the older ones to the depot: about
// 256 KB, 4 to 64 blocks.
constexpr size_t batch_of(size_t c) {
    return std::clamp<size_t>(262144 / size_of_class(c), 4, 64);
}

// Each thread's area: reserved whole, backed as it is carved, in large pages where the
// system gives them, but for its first: most threads (the decode workers, the autosave's)
// carve a few hundred KB, and a large page each, with the pages backed ahead of it, held some
// 6 MB apiece that nothing used.
constexpr size_t LARGE_PAGE = size_t{2} << 20;
constexpr size_t AREA = RecordHeap::AREA;
// The pages ahead are backed once a thread has carved this much where it carves now, or
// crossed a page: a thread that carves little is left with what it touched.
constexpr size_t CARVED_BEFORE_AHEAD = LARGE_PAGE / 2;
// A gone thread's rest of an area smaller than this is not kept.
constexpr size_t KEPT_REST = size_t{1} << 20;

// A free block. The first block of a batch in the depot also holds the batch's count, its
// last block and the next batch, so moving a batch never walks it.
struct FreeBlock {
    FreeBlock* next;
    FreeBlock* next_batch;
    FreeBlock* last;
    size_t count;
};
static_assert(sizeof(FreeBlock) <= MIN_BLOCK);

// A gone thread's unused rest of its area, kept in its own first bytes.
struct Rest {
    char* end;
    Rest* next;
};

// One lock a class: a decode's threads refill and spill different classes side by side.
struct alignas(64) DepotClass {
    std::mutex lock;
    FreeBlock* batches = nullptr;
    size_t count = 0;
};

struct Depot {
    DepotClass classes[CLASSES];
    std::mutex area_lock;
    Rest* rests = nullptr;
    size_t areas = 0;
};

std::atomic<size_t> carved_bytes{0};

// Never destroyed: blocks are given back during the program's own teardown.
Depot& depot() {
    static Depot* d = new Depot;
    return *d;
}

// A thread's free blocks of one class, newest first.
struct ThreadList {
    FreeBlock* head;
    FreeBlock* last;  // meaningful while count > 0
    uint32_t count;
};

// Trivial, so a thread's first use needs no set-up of its own.
struct ThreadCache {
    ThreadList lists[CLASSES];
    char* at;
    char* end;
    char* begun;  // where the area (or rest) carved now began
    char* spare;  // the next area, reserved ahead with its first pages backed
    bool ahead;   // the pages ahead of the carving now are being backed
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

// The thread's lists are handed over when it ends.
inline void enlist(ThreadCache& t) {
    if (!t.registered) {
        t.registered = true;
        farewell.armed = true;
    }
}

void push_batch(size_t c, FreeBlock* first, FreeBlock* last, size_t count) {
    first->last = last;
    first->count = count;
    DepotClass& d = depot().classes[c];
    std::lock_guard guard(d.lock);
    first->next_batch = d.batches;
    d.batches = first;
    d.count += count;
}

// The depot's newest batch of class `c`, or null.
FreeBlock* pop_batch(size_t c) {
    DepotClass& d = depot().classes[c];
    std::lock_guard guard(d.lock);
    FreeBlock* first = d.batches;
    if (!first) return nullptr;
    d.batches = first->next_batch;
    d.count -= first->count;
    return first;
}

// Backing a large page on its first touch costs this machine several ms (the system clears
// the 2 MB at once), and a frame that carves into it waits for that. A thread of the heap's
// own backs each area's next pages ahead of its carving instead. Backing a page changes no
// byte of it, so the page may already be in use when its turn comes.
constexpr size_t PAGES_AHEAD = 2;
constexpr size_t PENDING_PAGES = 32;

class PageBacker {
  public:
    void ask(char* page) {
        {
            std::lock_guard guard(lock_);
            if (!started_) {
                started_ = true;
                std::thread([this] { run(); }).detach();
            }
            // Far behind: the oldest asks are the carving's past, not its future.
            if (pages_.size() >= PENDING_PAGES) pages_.pop_front();
            pages_.push_back(page);
        }
        wake_.notify_one();
    }
    // Pages asked for and not backed yet, the one being backed included.
    size_t waiting() {
        std::lock_guard guard(lock_);
        return pages_.size() + (backing_ ? 1 : 0);
    }

  private:
    void run() {
        for (;;) {
            char* page = nullptr;
            {
                std::unique_lock guard(lock_);
                backing_ = false;
                wake_.wait(guard, [this] { return !pages_.empty(); });
                page = pages_.front();
                pages_.pop_front();
                backing_ = true;
            }
            back(page);
        }
    }
    static void back(char* page) {
#if VELTMAR_RECORD_HEAP_MMAP && defined(MADV_POPULATE_WRITE)
        if (madvise(page, LARGE_PAGE, MADV_POPULATE_WRITE) == 0) return;
#endif
        // An older system: an atomic write of what is there backs the page just the same.
        __atomic_fetch_or(reinterpret_cast<unsigned char*>(page), 0, __ATOMIC_RELAXED);
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<char*> pages_;
    bool started_ = false;
    bool backing_ = false;
};

// Never destroyed: its thread runs until the process ends.
PageBacker& page_backer() {
    static PageBacker* b = new PageBacker;
    return *b;
}

inline char* page_of(const char* at) {
    return reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(at) & ~(LARGE_PAGE - 1));
}

// The pages from `first` on, up to PAGES_AHEAD of them, before `end`.
void back_ahead(char* first, const char* end, size_t count) {
    for (size_t i = 0; i < count && first + LARGE_PAGE <= end; ++i, first += LARGE_PAGE)
        page_backer().ask(first);
}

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
    // A system without them carves 4 KB pages alike.
    madvise(area + LARGE_PAGE, AREA - LARGE_PAGE, MADV_HUGEPAGE);
#endif
    return area;
#else
    return static_cast<char*>(::operator new (AREA, std::align_val_t{LARGE_PAGE}));
#endif
}

// The calling thread's next area: a gone thread's rest, else a new one.
void next_area(ThreadCache& t) {
    Depot& d = depot();
    if (t.spare) {
        t.at = t.begun = std::exchange(t.spare, nullptr);
        t.end = t.at + AREA;
        t.ahead = true;  // its first pages were backed with it
        return;
    }
    t.ahead = false;
    {
        std::lock_guard guard(d.area_lock);
        if (Rest* r = d.rests) {
            d.rests = r->next;
            t.at = t.begun = reinterpret_cast<char*>(r);
            t.end = r->end;
            return;
        }
        ++d.areas;
    }
    t.at = t.begun = reserve_area();
    t.end = t.at + AREA;
}

// A thread carving much and near its area's end reserves the next one, its first pages
// backed ahead like the rest: a new area's first page faulted in by the carving thread cost
// this machine up to 4 ms (the system freeing a large page for it), in a budgeted step.
void reserve_spare(ThreadCache& t) {
    {
        Depot& d = depot();
        std::lock_guard guard(d.area_lock);
        ++d.areas;
    }
    t.spare = reserve_area();
    // Its first page too, and as many after it as a new area's.
    back_ahead(t.spare, t.spare + AREA, PAGES_AHEAD + 1);
}

// carve, spill and take_gone serve the pooled heap only (not a sanitizer build's).
[[maybe_unused]] void* carve(ThreadCache& t, size_t size) {
    if (static_cast<size_t>(t.end - t.at) < size) next_area(t);
    char* const block = t.at;
    t.at += size;
    if (!t.ahead) {
        if (page_of(block) == page_of(t.at) &&
            static_cast<size_t>(t.at - t.begun) < CARVED_BEFORE_AHEAD)
            return block;
        // A thread that carves much: the pages after this one are backed from now on.
        t.ahead = true;
        back_ahead(page_of(t.at) + LARGE_PAGE, t.end, PAGES_AHEAD);
    } else if (page_of(block) != page_of(t.at)) {
        // Into a new page: the one PAGES_AHEAD further is backed meanwhile.
        back_ahead(page_of(t.at) + PAGES_AHEAD * LARGE_PAGE, t.end, 1);
        const size_t ahead = PAGES_AHEAD * LARGE_PAGE;
        if (!t.spare && static_cast<size_t>(t.at - t.begun) >= ahead &&
            static_cast<size_t>(t.end - t.at) <= ahead)
            reserve_spare(t);
    }
    return block;
}

inline void* pop(ThreadList& l) {
    FreeBlock* b = l.head;
    l.head = b->next;
    --l.count;
    return b;
}

// The thread's list of class `c` past its bound: all but its newest `batch` to the depot.
[[maybe_unused]] void spill(ThreadList& l, size_t c) {
    const size_t keep = batch_of(c);
    FreeBlock* last_kept = l.head;
    for (size_t i = 1; i < keep; ++i) last_kept = last_kept->next;
    FreeBlock* const first = last_kept->next;
    last_kept->next = nullptr;
    push_batch(c, first, l.last, l.count - keep);
    l.last = last_kept;
    l.count = static_cast<uint32_t>(keep);
}

void hand_over_thread() {
    ThreadCache& t = cache;
    for (size_t c = 0; c < CLASSES; ++c) {
        ThreadList& l = t.lists[c];
        if (l.count == 0) continue;
        push_batch(c, l.head, l.last, l.count);
        l = ThreadList{};
    }
    if (t.at && static_cast<size_t>(t.end - t.at) >= KEPT_REST) {
        Depot& d = depot();
        std::lock_guard guard(d.area_lock);
        d.rests = new (t.at) Rest{t.end, d.rests};
    }
    if (t.spare) {
        Depot& d = depot();
        std::lock_guard guard(d.area_lock);
        d.rests = new (t.spare) Rest{t.spare + AREA, d.rests};
    }
    t.at = t.end = t.begun = t.spare = nullptr;
    t.gone = true;
}

[[maybe_unused]] void* take_gone(size_t c) {
    if (FreeBlock* first = pop_batch(c)) {
        if (first->count > 1) push_batch(c, first->next, first->last, first->count - 1);
        return first;
    }
    // Given back later, it joins the lists like any other block of its class.
    return ::operator new(size_of_class(c));
}

}  // namespace

size_t RecordHeap::served_size(size_t bytes) {
    return bytes > LARGEST_CLASS ? bytes : size_of_class(class_of(bytes));
}

#if VELTMAR_RECORD_HEAP_PLAIN

bool RecordHeap::pooled() {
    return false;
}

void* RecordHeap::take(size_t bytes) {
    return ::operator new(bytes);
}

void RecordHeap::give(void* block, size_t bytes) noexcept {
    ::operator delete(block, bytes);
}

#else

bool RecordHeap::pooled() {
    return true;
}

void* RecordHeap::take(size_t bytes) {
    if (bytes > LARGEST_CLASS) return ::operator new(bytes);
    const size_t c = class_of(bytes);
    ThreadCache& t = cache;
    ThreadList& l = t.lists[c];
    if (l.count > 0) return pop(l);
    if (t.gone) return take_gone(c);
    enlist(t);
    if (FreeBlock* first = pop_batch(c)) {
        l.head = first;
        l.last = first->last;
        l.count = static_cast<uint32_t>(first->count);
        return pop(l);
    }
    const size_t size = size_of_class(c);
    void* block = carve(t, size);
    carved_bytes.fetch_add(size, std::memory_order_relaxed);
    return block;
}

void RecordHeap::give(void* block, size_t bytes) noexcept {
    if (!block) return;
    if (bytes > LARGEST_CLASS) {
        ::operator delete(block, bytes);
        return;
    }
    const size_t c = class_of(bytes);
    ThreadCache& t = cache;
    FreeBlock* b = static_cast<FreeBlock*>(block);
    if (t.gone) {
        b->next = nullptr;
        push_batch(c, b, b, 1);
        return;
    }
    // A thread that only gives back (one releasing a tree in shares) hands its lists over too.
    enlist(t);
    ThreadList& l = t.lists[c];
    b->next = l.head;
    if (l.count == 0) l.last = b;
    l.head = b;
    if (++l.count > 2 * batch_of(c)) spill(l, c);
}

#endif

RecordHeap::Figures RecordHeap::figures() {
    Figures f;
    for (size_t c = 0; c < CLASSES; ++c) {
        f.thread_free_blocks += cache.lists[c].count;
        f.free_bytes += cache.lists[c].count * size_of_class(c);
    }
    f.area_left = cache.at ? static_cast<size_t>(cache.end - cache.at) : 0;
    Depot& d = depot();
    for (size_t c = 0; c < CLASSES; ++c) {
        std::lock_guard guard(d.classes[c].lock);
        f.depot_free_blocks += d.classes[c].count;
        f.free_bytes += d.classes[c].count * size_of_class(c);
    }
    std::lock_guard guard(d.area_lock);
    f.carved_bytes = carved_bytes.load(std::memory_order_relaxed);
    f.areas = d.areas;
    f.pages_to_back = page_backer().waiting();
    return f;
}

}  // namespace veltmar
