/*
 * Decodes, edits and encodes RGBA8 pictures in memory and shares them as textures through a cache
 * bounded by entries and bytes. A cache miss resolves the path and either decodes at once or, when
 * later decoding is on and the header gives a large enough size, queues the work and returns a
 * texture whose size is already known. The first caller needing the pixels makes them itself or
 * waits for the thread that is doing so. Weak references to textures let go by the cache bring
 * back the same object while something else still holds it.
 */
#include "engine/render/texture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <thread>

#include "platform/file_system.h"
#include "platform/job_queue.h"

namespace veltmar {

namespace {

// Kept per thread, so a worker's decode does not change where other threads' allocations come
// from.
thread_local bool mapping_pixels = false;  // inside a texture's later make

std::mutex& mapped_mutex() {
    static std::mutex m;
    return m;
}
std::set<const void*>& mapped_blocks() {
    // Made with new and not destroyed, so pixels freed by static destructors at exit still find
    // the set.
    static auto* blocks = new std::set<const void*>();
    return *blocks;
}

// SDL's own buffers made inside a texture's later make (the decoder's surface of the whole
// picture, its conversion) are mapped on their own too: from the heap, the workers' decodes
// at once leave their arena tens of MB it keeps resident. Every other SDL allocation goes to
// the allocator SDL had, so a block made before these were set is freed as it was made.
struct SdlAllocations {
    SDL_malloc_func malloc_was = nullptr;
    SDL_calloc_func calloc_was = nullptr;
    SDL_realloc_func realloc_was = nullptr;
    SDL_free_func free_was = nullptr;
    std::mutex mutex;
    std::map<void*, size_t> mapped;  // block -> bytes
    std::atomic<size_t> mapped_count{0};

    static SdlAllocations& get() {
        static auto* a = new SdlAllocations();
        return *a;
    }
    // Null means "not mapped here": the block is small, the thread is not inside a later make, or
    // mmap failed. The callers then turn to the allocator SDL had before.
    static void* map(size_t bytes) {
        if (bytes < PIXELS_MAPPED_FROM || !mapping_pixels) return nullptr;
        void* block =
            ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) return nullptr;
        SdlAllocations& a = get();
        std::lock_guard lock(a.mutex);
        a.mapped.emplace(block, bytes);
        a.mapped_count.fetch_add(1, std::memory_order_relaxed);
        return block;
    }
    // The bytes of `block` when it was mapped here, 0 otherwise; `forget` unregisters it.
    static size_t mapped_bytes(void* block, bool forget) {
        SdlAllocations& a = get();
        // Skips the lock on each free while nothing is mapped. A relaxed read is enough: a thread
        // that was properly handed a mapped block also sees the increment made before the
        // hand-over.
        if (!block || a.mapped_count.load(std::memory_order_relaxed) == 0) return 0;
        std::lock_guard lock(a.mutex);
        auto it = a.mapped.find(block);
        if (it == a.mapped.end()) return 0;
        const size_t bytes = it->second;
        if (forget) {
            a.mapped.erase(it);
            a.mapped_count.fetch_sub(1, std::memory_order_relaxed);
        }
        return bytes;
    }
    static void* malloc_fn(size_t bytes) {
        if (void* block = map(bytes)) return block;
        return get().malloc_was(bytes);
    }
    static void* calloc_fn(size_t count, size_t size) {
        // The division tests for overflow before the product is formed, and the size test keeps it
        // from dividing by zero. Both cases fall through to the earlier calloc, which receives the
        // two numbers unmultiplied.
        if (size && count <= SIZE_MAX / size)
            if (void* block = map(count * size)) return block;  // mapped pages come zeroed
        return get().calloc_was(count, size);
    }
    static void free_fn(void* block) {
        // The block leaves the register before it is unmapped. In the other order another thread
        // could be given the same address and have its new entry ignored because the old one was
        // still there.
        if (const size_t bytes = mapped_bytes(block, true))
            ::munmap(block, bytes);
        else
            get().free_was(block);
    }
    // A block from the earlier allocator stays with it, however large it grows. A mapped one is
    // replaced by a new block, mapped or not as malloc_fn decides, and the smaller of the two
    // sizes is copied: 6 MB shrunk to 4 MB copies 4 MB. If the new block cannot be had, the old
    // one stays valid, as realloc promises.
    static void* realloc_fn(void* block, size_t bytes) {
        const size_t had = mapped_bytes(block, false);
        if (!had) return block ? get().realloc_was(block, bytes) : malloc_fn(bytes);
        void* moved = malloc_fn(bytes);
        if (!moved) return nullptr;
        std::memcpy(moved, block, std::min(had, bytes));
        free_fn(block);
        return moved;
    }
};

// Set before main, while no other thread can be allocating through SDL.
const bool sdl_allocations_set = [] {
    // The earlier functions must be read before the new ones are set. Read afterwards, malloc_was
    // would be malloc_fn itself and an unmapped request would recurse without end.
    SdlAllocations& a = SdlAllocations::get();
    SDL_GetMemoryFunctions(&a.malloc_was, &a.calloc_was, &a.realloc_was, &a.free_was);
    return SDL_SetMemoryFunctions(&SdlAllocations::malloc_fn, &SdlAllocations::calloc_fn,
                                  &SdlAllocations::realloc_fn, &SdlAllocations::free_fn) == 0;
}();

}  // namespace

// Failure throws bad_alloc on both routes, so a container using this sees the behaviour of plain
// operator new.
void* take_pixel_bytes(size_t bytes) {
    if (bytes < PIXELS_MAPPED_FROM || !mapping_pixels) return ::operator new(bytes);
    void* block =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    std::lock_guard lock(mapped_mutex());
    mapped_blocks().insert(block);
    return block;
}

// The size alone cannot tell how a block was made, since a large one taken outside a later make
// comes from the heap, and the thread freeing it may not be the one that took it. The set decides.
// The size passed must be the size taken, because munmap uses it.
void give_pixel_bytes(void* block, size_t bytes) noexcept {
    if (!block) return;
    if (bytes >= PIXELS_MAPPED_FROM) {
        std::unique_lock lock(mapped_mutex());
        if (mapped_blocks().erase(block)) {
            lock.unlock();
            ::munmap(block, bytes);
            return;
        }
    }
    ::operator delete(block);
}

namespace {

// Clamps, then rounds to nearest: 0.5 gives 127.5 and so 128, and 1.7 gives 255.
uint8_t texture_byte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

void ensure_image_init() {
    // A local static is initialised once even when several threads arrive together. The result of
    // IMG_Init is dropped, so a format that is unavailable shows up later as a failed decode.
    static const bool done = (IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG | IMG_INIT_WEBP), true);
    (void)done;
}

// Copies any SDL surface into RGBA8 pixels.
Image image_from_surface(SDL_Surface* surface) {
    Image out;
    if (!surface) return out;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return out;
    out.width = rgba->w;
    out.height = rgba->h;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height * 4);
    SDL_LockSurface(rgba);
    // Copied row by row because a surface's pitch may be larger than its width times four, while
    // the rows of an Image are packed without gaps.
    for (int y = 0; y < out.height; ++y)
        std::memcpy(
            out.pixels.data() + static_cast<size_t>(y) * out.width * 4,
            static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
            static_cast<size_t>(out.width) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return out;
}

}  // namespace

// A width or height of zero or less gives an empty image, which the functions here use as their
// sign of failure.
Image Image::create(int width, int height, Color fill) {
    Image img;
    if (width <= 0 || height <= 0) return img;
    img.width = width;
    img.height = height;
    img.pixels.resize(static_cast<size_t>(width) * height * 4);
    const uint8_t px[4] = {texture_byte(fill.r), texture_byte(fill.g), texture_byte(fill.b),
                           texture_byte(fill.a)};
    for (size_t i = 0; i < img.pixels.size(); i += 4) std::memcpy(&img.pixels[i], px, 4);
    return img;
}

// Outside the picture this reads as transparent black, and set_pixel ignores the write, so callers
// may run over the edges.
Color Image::get_pixel(int x, int y) const {
    if (!contains(x, y)) return Color(0, 0, 0, 0);
    const uint8_t* p = pixel(x, y);
    return Color::from_rgba8(p[0], p[1], p[2], p[3]);
}

void Image::set_pixel(int x, int y, Color c) {
    if (!contains(x, y)) return;
    uint8_t* p = pixel(x, y);
    p[0] = texture_byte(c.r);
    p[1] = texture_byte(c.g);
    p[2] = texture_byte(c.b);
    p[3] = texture_byte(c.a);
}

Image image_decode(const void* bytes, size_t size) {
    // SDL takes the length as an int, so a larger size is refused before the cast could turn it
    // negative.
    if (!bytes || size == 0 || size > static_cast<size_t>(INT32_MAX)) return {};
    ensure_image_init();
    SDL_RWops* rw = SDL_RWFromConstMem(bytes, static_cast<int>(size));
    if (!rw) return {};
    // The 1 hands the stream over: SDL_image closes it on success and on failure, so it must not
    // be closed here.
    SDL_Surface* surface = IMG_Load_RW(rw, 1);
    if (!surface) {
        std::fprintf(stderr, "image: cannot decode (%s)\n", IMG_GetError());
        return {};
    }
    Image img = image_from_surface(surface);
    SDL_FreeSurface(surface);
    return img;
}

namespace {

// The whole of a plain file into `out`, false when it cannot be read so: inside a texture's
// later make the bytes are then mapped like its pixels, not left in the workers' arena.
// Non-blocking, as the file system opens for reading: a pipe at the path must not hang.
bool read_mapped(const std::string& file_path, PixelBytes& out) {
    const int fd = ::open(file_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    // Checked on the open descriptor, so the answer is about the file that will be read even if
    // the path is changed meanwhile.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
              st.st_size <= platform::DEFAULT_READ_LIMIT;
    if (ok) {
        out.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < out.size()) {
            const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n < 0 && errno == EINTR) continue;
            // Zero here means the file became shorter after fstat. The count then falls short, the
            // result is false, and image_decode_file reads through the file system instead.
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        ok = got == out.size();
    }
    ::close(fd);
    return ok;
}

}  // namespace

Image image_decode_file(const std::string& file_path) {
    // A failed read falls through to the ordinary one below. A failed decode does not: the bytes
    // were read in full, so reading them again would not help.
    if (mapping_pixels) {
        PixelBytes bytes;
        if (read_mapped(file_path, bytes)) {
            Image img = image_decode(bytes.data(), bytes.size());
            if (img.empty()) std::fprintf(stderr, "image: cannot decode %s\n", file_path.c_str());
            return img;
        }
    }
    // One read of the whole file: a stream read byte by byte cost more than many a decode.
    const platform::ReadResult file = platform::real_file_system().read_file(file_path);
    if (!file.ok()) return {};
    Image img = image_decode(file.bytes.data(), file.bytes.size());
    if (img.empty()) std::fprintf(stderr, "image: cannot decode %s\n", file_path.c_str());
    return img;
}

namespace {

// An SDL stream that appends what it is given to a text, so a PNG is encoded in memory and
// reaches the disk through the file primitives, which report every failing step.
size_t append_to_text(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    // data1 holds the string that image_write_png sets. Returning count reports a complete write
    // to SDL.
    auto* out = static_cast<std::string*>(rw->hidden.unknown.data1);
    out->append(static_cast<const char*>(data), size * count);
    return count;
}

}  // namespace

bool image_write_png(const Image& image, const std::string& file_path) {
    if (image.empty()) return false;
    ensure_image_init();
    // The surface borrows the image's pixels without copying them, so the image must outlive it.
    // The const_cast is there because SDL takes a plain pointer; saving only reads through it.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(image.pixels.data()), image.width, image.height, 32, image.width * 4,
        SDL_PIXELFORMAT_RGBA32);
    if (!surface) return false;
    std::string png;
    SDL_RWops* rw = SDL_AllocRW();
    bool ok = rw != nullptr;
    if (ok) {
        rw->type = SDL_RWOPS_UNKNOWN;
        rw->write = append_to_text;
        rw->hidden.unknown.data1 = &png;
        // Only the write callback is set up, so the 0 matters: it keeps SDL_image from closing the
        // stream, and SDL_FreeRW then releases just the structure.
        ok = IMG_SavePNG_RW(surface, rw, 0) == 0;
        SDL_FreeRW(rw);
    }
    SDL_FreeSurface(surface);
    if (!ok) {
        std::fprintf(stderr, "image: cannot encode %s (%s)\n", file_path.c_str(), IMG_GetError());
        return false;
    }
    // Staged and renamed: a full disk leaves the old file, never a truncated picture.
    if (int e = platform::real_file_system().write_replacing(file_path, png); e != 0) {
        std::fprintf(stderr, "image: cannot write %s (%s)\n", file_path.c_str(), std::strerror(e));
        return false;
    }
    return true;
}

Rect2i image_opaque_bounds(const Image& image, int alpha_threshold) {
    // The bounds start inside out, so the first pixel found sets all four, and x1 still at -1
    // means none was found. With pixels at (2, 3) and (5, 4) the result is {2, 3, 4, 2}. The
    // comparison is strict: a threshold of 0 counts alpha 1, and 255 finds nothing.
    int x0 = image.width, y0 = image.height, x1 = -1, y1 = -1;
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* row = image.pixel(0, y);
        for (int x = 0; x < image.width; ++x) {
            if (row[x * 4 + 3] > alpha_threshold) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    }
    if (x1 < 0) return {};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// The region is cut to the picture, not refused: {-2, 3, 5, 4} on a 10 by 10 image gives columns 0
// to 2 and rows 3 to 6, a 3 by 4 result. No overlap gives an empty image.
Image image_crop(const Image& image, Rect2i region) {
    int x0 = std::max(region.x, 0), y0 = std::max(region.y, 0);
    int x1 = std::min(region.x + region.w, image.width);
    int y1 = std::min(region.y + region.h, image.height);
    if (x1 <= x0 || y1 <= y0) return {};
    Image out = Image::create(x1 - x0, y1 - y0);
    for (int y = y0; y < y1; ++y)
        std::memcpy(out.pixel(0, y - y0), image.pixel(x0, y), static_cast<size_t>(out.width) * 4);
    return out;
}

Image image_halve(const Image& image) {
    if (image.empty()) return {};
    // Odd sizes round up, so the last column or row is not lost: width 5 gives 3, and the third
    // output column reads source column 4 twice.
    const int w = (image.width + 1) / 2, h = (image.height + 1) / 2;
    Image out = Image::create(w, h);
    for (int y = 0; y < h; ++y) {
        const int y1 = std::min(2 * y + 1, image.height - 1);
        for (int x = 0; x < w; ++x) {
            const int x1 = std::min(2 * x + 1, image.width - 1);
            const uint8_t* px[4] = {image.pixel(2 * x, 2 * y), image.pixel(x1, 2 * y),
                                    image.pixel(2 * x, y1), image.pixel(x1, y1)};
            // An edge row or column counts its pixel twice: the same mean.
            uint32_t c[3] = {0, 0, 0}, a = 0;
            for (const uint8_t* p : px) {
                // Colours are weighted by alpha so that clear pixels do not darken an edge. One
                // opaque red pixel among three clear ones gives a = 255 and c[0] = 65025; red
                // comes out as (65025 + 127) / 255 = 255, and alpha as (255 + 2) / 4 = 64.
                for (int k = 0; k < 3; ++k) c[k] += uint32_t{p[k]} * p[3];
                a += p[3];
            }
            uint8_t* d = out.pixel(x, y);
            if (a == 0) {
                d[0] = d[1] = d[2] = d[3] = 0;
                continue;
            }
            for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>((c[k] + a / 2) / a);
            d[3] = static_cast<uint8_t>((a + 2) / 4);
        }
    }
    return out;
}

Image image_resize(const Image& image, int width, int height, bool linear) {
    if (image.empty() || width <= 0 || height <= 0) return {};
    Image out = Image::create(width, height);
    const float sx = static_cast<float>(image.width) / width;
    const float sy = static_cast<float>(image.height) / height;
    // Expects colour sums weighted by alpha, with the alpha in acc[3]; dividing by it restores the
    // plain colour. An alpha of zero is handled first because it would divide by zero.
    auto store = [&](int x, int y, const float acc[4]) {
        uint8_t* d = out.pixel(x, y);
        float a = acc[3];
        if (a <= 0.0f) {
            d[0] = d[1] = d[2] = d[3] = 0;
            return;
        }
        for (int c = 0; c < 3; ++c)
            d[c] = static_cast<uint8_t>(std::clamp(std::lround(acc[c] / a), 0L, 255L));
        d[3] = static_cast<uint8_t>(std::clamp(std::lround(a), 0L, 255L));
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float acc[4] = {0, 0, 0, 0};
            if (!linear) {
                // Samples at the centre of the output pixel: from width 4 to 2, sx is 2 and the
                // columns read are 1 and 3.
                int ix = std::min(static_cast<int>((x + 0.5f) * sx), image.width - 1);
                int iy = std::min(static_cast<int>((y + 0.5f) * sy), image.height - 1);
                std::memcpy(out.pixel(x, y), image.pixel(ix, iy), 4);
                continue;
            }
            if (sx > 1.0f || sy > 1.0f) {
                // Shrinking: average the source footprint (alpha-weighted, no dark fringes).
                int ax = static_cast<int>(std::floor(x * sx));
                // The footprint is widened to whole source pixels, so neighbours may share one:
                // from 5 to 2, sx is 2.5 and the ranges are 0 to 2 and 2 to 4. The ax + 1 keeps at
                // least one pixel on an axis that grows while the other shrinks.
                int bx = std::max(ax + 1, static_cast<int>(std::ceil((x + 1) * sx)));
                int ay = static_cast<int>(std::floor(y * sy));
                int by = std::max(ay + 1, static_cast<int>(std::ceil((y + 1) * sy)));
                bx = std::min(bx, image.width);
                by = std::min(by, image.height);
                int n = 0;
                for (int v = ay; v < by; ++v)
                    for (int u = ax; u < bx; ++u) {
                        const uint8_t* p = image.pixel(u, v);
                        acc[0] += p[0] * p[3];
                        acc[1] += p[1] * p[3];
                        acc[2] += p[2] * p[3];
                        acc[3] += p[3];
                        ++n;
                    }
                if (n > 0)
                    for (float& c : acc) c /= n;
                // acc[0..2] are premultiplied by 0..255 alpha: rescale to match store().
                store(x, y, acc);
                continue;
            }
            // The half-pixel shifts line up pixel centres. From width 2 to 4, sx is 0.5: column 0
            // gives -0.25, held at 0, and column 1 gives 0.25, a quarter of the way from source
            // column 0 to 1.
            float fx = std::max((x + 0.5f) * sx - 0.5f, 0.0f);
            float fy = std::max((y + 0.5f) * sy - 0.5f, 0.0f);
            int x0 = std::min(static_cast<int>(fx), image.width - 1);
            int y0 = std::min(static_cast<int>(fy), image.height - 1);
            int x1 = std::min(x0 + 1, image.width - 1), y1 = std::min(y0 + 1, image.height - 1);
            float tx = fx - x0, ty = fy - y0;
            const uint8_t* q[4] = {image.pixel(x0, y0), image.pixel(x1, y0), image.pixel(x0, y1),
                                   image.pixel(x1, y1)};
            float w[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
            for (int k = 0; k < 4; ++k) {
                float a = q[k][3] * w[k];
                acc[0] += q[k][0] * a;
                acc[1] += q[k][1] * a;
                acc[2] += q[k][2] * a;
                acc[3] += a;
            }
            store(x, y, acc);
        }
    }
    return out;
}

// Lays src over dst with its corner at (ox, oy), which may be negative; what falls outside dst is
// skipped. Colours are stored unmultiplied, so the mix is divided by the resulting alpha. White at
// alpha 128 over opaque black gives oa = 1 and a grey of 128.
void image_blend(Image& dst, const Image& src, int ox, int oy) {
    int x0 = std::max(0, ox), y0 = std::max(0, oy);
    int x1 = std::min(dst.width, ox + src.width), y1 = std::min(dst.height, oy + src.height);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const uint8_t* s = src.pixel(x - ox, y - oy);
            uint8_t* d = dst.pixel(x, y);
            float sa = s[3] / 255.0f;
            // Besides saving work, this keeps oa above zero for the division below.
            if (sa <= 0.0f) continue;
            float da = d[3] / 255.0f;
            float oa = sa + da * (1.0f - sa);
            for (int c = 0; c < 3; ++c) {
                float v = (s[c] * sa + d[c] * da * (1.0f - sa)) / oa;
                d[c] = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
            }
            d[3] = static_cast<uint8_t>(std::lround(oa * 255.0f));
        }
    }
}

// Pixels a decode worker makes: whoever comes first (a worker, or a thread that needs them
// now) makes them; the others wait. Immutable once done.
struct Texture::Later {
    // The state moves forward only, from QUEUED through MAKING to DONE. The image may be read once
    // DONE has been seen.
    enum : int { QUEUED, MAKING, DONE };
    std::atomic<int> state{QUEUED};
    int width = 0;
    int height = 0;
    std::string name;
    std::function<Image()> make;
    Image image;
    std::mutex mutex;
    std::condition_variable done;

    bool run() {
        int queued = QUEUED;
        // The exchange lets a single thread move QUEUED to MAKING. A loser gets false at once,
        // without waiting: a worker then has nothing to do, and wait() goes on to sleep.
        if (!state.compare_exchange_strong(queued, MAKING, std::memory_order_acq_rel)) return false;
        Image made;
        {
            // A guard object, so the flag is cleared however the block is left and later
            // allocations on this thread are not mapped by mistake.
            struct Mapping {
                Mapping() { mapping_pixels = true; }
                ~Mapping() { mapping_pixels = false; }
            } mapping;
            if (make) made = make();
        }
        if (made.width != width || made.height != height || made.empty()) {
            // A file that changed or would not decode after its header read: drawn clear,
            // never at a size the layout did not expect.
            std::fprintf(stderr, "texture: %s did not decode at %dx%d\n", name.c_str(), width,
                         height);
            made = Image::create(width, height);
        }
        image = std::move(made);
        // Frees what the function had captured, such as the source texture of a crop, which would
        // otherwise live as long as this texture.
        make = nullptr;
        {
            // The store is made under the mutex that waiters hold while testing the state. Without
            // it DONE and the notification could fall between a waiter's test and its sleep, and
            // it would not wake. The release order makes the finished image visible to whoever
            // reads DONE with acquire.
            std::lock_guard lock(mutex);
            state.store(DONE, std::memory_order_release);
        }
        done.notify_all();
        return true;
    }

    const Image& wait() {
        if (state.load(std::memory_order_acquire) == DONE) return image;
        // A picture still queued is made right here on the calling thread, so the caller does not
        // sit behind the other jobs in the queue.
        if (!run()) {
            std::unique_lock lock(mutex);
            done.wait(lock, [this] { return state.load(std::memory_order_acquire) == DONE; });
        }
        return image;
    }
};

namespace {

// The decode workers: a few threads taking pictures first come, first served. A picture
// dropped before its turn is skipped.
platform::JobQueue& decode_workers() {
    static platform::JobQueue workers(2);
    return workers;
}

std::atomic<bool> pictures_decode_later{false};

// Pictures at least this large are worth a worker's trip.
constexpr int64_t DECODE_LATER_MIN_PIXELS = 64 * 64;

uint32_t read_be32(const unsigned char* p) {
    // The bytes are widened to unsigned before shifting, since a first byte of 128 or more would
    // overflow a signed int. Bytes 0, 0, 2, 128 give 640.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// A PNG's or a JPEG's pixel size from its header, without decoding.
bool image_file_header_size(const std::string& file_path, int& width, int& height) {
    std::FILE* f = std::fopen(file_path.c_str(), "rb");
    if (!f) return false;
    // Enough for a PNG's header, and for a JPEG's frame header behind its usual segments.
    unsigned char head[4096];
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    // A PNG's height ends at byte 24: 8 of signature, 4 of length, 4 of type, then two 4-byte
    // sizes.
    if (got < 24) return false;
    static const unsigned char PNG[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (std::memcmp(head, PNG, 8) == 0) {
        if (std::memcmp(head + 12, "IHDR", 4) != 0) return false;
        width = static_cast<int>(read_be32(head + 16));
        height = static_cast<int>(read_be32(head + 20));
        // A size with its top bit set turns negative in the cast, so the tests above zero refuse
        // it too.
        return width > 0 && height > 0 && width < (1 << 15) && height < (1 << 15);
    }
    if (head[0] != 0xFF || head[1] != 0xD8) return false;
    // JPEG: the segments up to the first frame header.
    for (size_t at = 2; at + 9 <= got;) {
        if (head[at] != 0xFF) return false;
        const int marker = head[at + 1];
        const size_t length = (size_t(head[at + 2]) << 8) | head[at + 3];
        if (length < 2) return false;
        // Three codes within this range mark other segments, not frames, and their bytes must not
        // be read as a size.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // The height is stored ahead of the width, after the two length bytes and one byte of
            // sample precision.
            height = (head[at + 5] << 8) | head[at + 6];
            width = (head[at + 7] << 8) | head[at + 8];
            return width > 0 && height > 0;
        }
        // The stored length counts its own two bytes but not the two of the marker: a segment at 2
        // with length 16 is followed by one at 20.
        at += 2 + length;
    }
    // The frame header was not within the bytes read. Callers then decode the file to learn its
    // size.
    return false;
}

// The texture of a file: decoded by a worker when pictures decode later and the file's
// header gives its size, else here.
TextureRef texture_of_file(const std::string& file_path, std::string name) {
    int w = 0, h = 0;
    // The flag is tested first, so the header is not read when pictures decode at once. At the
    // size limit, 64 by 64 goes to a worker, while 63 by 64 is decoded here.
    if (pictures_decode_later.load(std::memory_order_relaxed) &&
        image_file_header_size(file_path, w, h) &&
        static_cast<int64_t>(w) * h >= DECODE_LATER_MIN_PIXELS) {
        ensure_image_init();  // the image library starts on the main thread
        return Texture::create_later(w, h, std::move(name),
                                     [file_path] { return image_decode_file(file_path); });
    }
    // Here an undecodable file gives a null texture. On the later route above it gives a clear
    // texture of the header's size, because the reference has been handed out before the decode.
    return Texture::create(image_decode_file(file_path), std::move(name));
}

uint64_t next_texture_id() {
    // Ids start at 1 and are not reused after a texture is gone, so a key built from one cannot
    // come to mean another picture.
    static std::atomic<uint64_t> next_id{1};
    return next_id++;
}

std::atomic<size_t> texture_bytes_alive{0};
std::atomic<uint64_t> texture_count_let_go{0};

// Every texture alive, for the memory detail: textures are made a few at a time, never per
// pixel, so a lock here costs nothing a frame notices.
std::mutex& live_mutex() {
    static std::mutex m;
    return m;
}
std::set<const Texture*>& live_set() {
    static auto* set = new std::set<const Texture*>();
    return *set;
}
void enter_live(const Texture* t) {
    std::lock_guard lock(live_mutex());
    live_set().insert(t);
}

}  // namespace

void set_pictures_decode_later(bool later) {
    pictures_decode_later.store(later);
}

bool pictures_decode_later_on() {
    return pictures_decode_later.load();
}

// The sizes are read from image_, not from the emptied parameter, so image_ must be declared ahead
// of them in the class: members are initialised in declaration order.
Texture::Texture(Image image, std::string name)
    : image_(std::move(image)),
      name_(std::move(name)),
      width_(image_.width),
      height_(image_.height),
      id_(next_texture_id()) {
    texture_bytes_alive.fetch_add(byte_size(), std::memory_order_relaxed);
    enter_live(this);
}

// The other members read through the parameter before it is moved, so later_ must be declared
// after them. The bytes are counted now, although the pixels may not exist yet.
Texture::Texture(std::shared_ptr<Later> later)
    : name_(later->name),
      width_(later->width),
      height_(later->height),
      id_(next_texture_id()),
      later_(std::move(later)) {
    texture_bytes_alive.fetch_add(byte_size(), std::memory_order_relaxed);
    enter_live(this);
}

Texture::~Texture() {
    texture_bytes_alive.fetch_sub(byte_size(), std::memory_order_relaxed);
    texture_count_let_go.fetch_add(1, std::memory_order_relaxed);
    // This runs before the name is destroyed, and live_textures reads under the same lock, so it
    // cannot meet a half-destroyed texture.
    std::lock_guard lock(live_mutex());
    live_set().erase(this);
}

uint64_t textures_let_go() {
    return texture_count_let_go.load(std::memory_order_relaxed);
}

size_t live_texture_bytes() {
    return texture_bytes_alive.load(std::memory_order_relaxed);
}

std::vector<LiveTexture> live_textures() {
    std::lock_guard lock(live_mutex());
    std::vector<LiveTexture> out;
    out.reserve(live_set().size());
    for (const Texture* t : live_set()) out.push_back({t->name(), t->width(), t->height()});
    return out;
}

TextureRef Texture::create(Image image, std::string name) {
    // Refuses an image whose pixel count disagrees with its size, so the row arithmetic elsewhere
    // can rely on four bytes per pixel.
    if (image.empty() || image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4)
        return nullptr;
    return std::make_shared<const Texture>(std::move(image), std::move(name));
}

TextureRef Texture::create_later(int width, int height, std::string name,
                                 std::function<Image()> make) {
    if (width <= 0 || height <= 0 || !make) return nullptr;
    auto later = std::make_shared<Later>();
    later->width = width;
    later->height = height;
    later->name = std::move(name);
    later->make = std::move(make);
    // The queue holds a weak reference: if the texture is dropped before its turn, the lock fails
    // and the decode is skipped. Once locked, the job keeps the pixels' state alive until it ends,
    // even if the texture goes meanwhile.
    decode_workers().add([weak = std::weak_ptr<Texture::Later>(later)] {
        if (std::shared_ptr<Texture::Later> job = weak.lock()) job->run();
    });
    return std::make_shared<const Texture>(std::move(later));
}

// May block, or decode on the calling thread, when the pixels are not made yet. Code that must not
// stall can ask ready() first.
const Image& Texture::image() const {
    return later_ ? later_->wait() : image_;
}

bool Texture::ready() const {
    return !later_ || later_->state.load(std::memory_order_acquire) == Later::DONE;
}

TextureRef texture_crop(const TextureRef& source, Rect2i region, std::string name) {
    if (!source) return nullptr;
    // These bounds repeat the arithmetic of image_crop and must stay equal to it: a later make
    // whose result differs from the announced size is replaced by a clear picture.
    const int x0 = std::max(region.x, 0), y0 = std::max(region.y, 0);
    const int x1 = std::min(region.x + region.w, source->width());
    const int y1 = std::min(region.y + region.h, source->height());
    if (x1 <= x0 || y1 <= y0) return nullptr;
    if (source->ready())
        return Texture::create(image_crop(source->image(), region), std::move(name));
    // The captured source keeps the larger picture alive until the crop is made.
    return Texture::create_later(x1 - x0, y1 - y0, std::move(name),
                                 [source, region] { return image_crop(source->image(), region); });
}

Rect2i Texture::opaque_bounds() const {
    // The pixels do not change once made, so one scan is kept for later calls. The first call may
    // wait for the decode.
    if (!bounds_known_) {
        bounds_ = image_opaque_bounds(image());
        bounds_known_ = true;
    }
    return bounds_;
}

TextureRef load_texture(std::string_view path) {
    ResolvedPath r = resolve_asset_path(path);
    if (!r.ok) {
        std::fprintf(stderr, "texture: refused '%.*s': %s\n", static_cast<int>(path.size()),
                     path.data(), r.reason.c_str());
        return nullptr;
    }
    return texture_of_file(r.path, std::string(path));
}

TextureRef load_texture_file(std::string_view path) {
    ResolvedPath r = resolve_contained_path(path);
    if (!r.ok) {
        std::fprintf(stderr, "texture: refused '%.*s': %s\n", static_cast<int>(path.size()),
                     path.data(), r.reason.c_str());
        return nullptr;
    }
    return texture_of_file(r.path, std::string(path));
}

bool texture_exists(std::string_view path) {
    return asset_exists(path);
}

Vector2 texture_file_size(std::string_view path) {
    // Tries the cheapest source first: a cached texture, then the header, and a full decode last.
    // peek leaves the order of use alone, so asking for a size does not keep a picture in the
    // cache.
    if (TextureRef t = texture_cache().peek(path)) return t->size();
    ResolvedPath r = resolve_asset_path(path);
    if (!r.ok) return {};
    int w = 0, h = 0;
    if (image_file_header_size(r.path, w, h)) return {static_cast<float>(w), static_cast<float>(h)};
    Image img = image_decode_file(r.path);
    return {static_cast<float>(img.width), static_cast<float>(img.height)};
}

// --- cache ---

void TextureCache::evict_to(std::vector<Entry>& list, size_t& bytes, const Limits& limits,
                            size_t incoming_bytes) {
    size_t drop = 0;
    size_t count = list.size();
    // Drops from the front, where the longest unused stand. With a limit of 3 and 3 held, an
    // incoming texture makes 4, so one goes. An incoming size of 0 stands for no new entry, as
    // when limits change.
    while (drop < list.size() &&
           (count - drop + (incoming_bytes > 0 ? 1 : 0) > limits.max_entries ||
            bytes + incoming_bytes > limits.max_bytes)) {
        bytes -= list[drop].texture->byte_size();
        ++drop;
    }
    list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(drop));
}

void TextureCache::insert(std::vector<Entry>& list, size_t& bytes, const Limits& limits,
                          std::string key, TextureRef texture) {
    // Done before the size test, so a texture too large for the budget can still be found through
    // still_shown while someone holds it.
    remember_shown(key, texture);
    size_t b = texture->byte_size();
    if (b > limits.max_bytes || limits.max_entries == 0) return;
    evict_to(list, bytes, limits, b);
    list.push_back({std::move(key), std::move(texture)});
    bytes += b;
}

TextureRef TextureCache::used(std::vector<Entry>& list, std::string_view key) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->key != key) continue;
        // The most recently used goes last: the budget lets go of the longest unused first.
        std::rotate(it, it + 1, list.end());
        return list.back().texture;
    }
    return nullptr;
}

void TextureCache::remember_shown(const std::string& key, const TextureRef& texture) {
    shown_[key] = texture;
    // Sweeping only when the map has doubled keeps the cost per insert low. From a mark of 64 it
    // sweeps at 128 entries; if 100 are still alive the next sweep comes at 200, and if 10 are,
    // the floor of 64 holds.
    if (shown_.size() < shown_pruned_at_ * 2) return;
    std::erase_if(shown_, [](const auto& entry) { return entry.second.expired(); });
    shown_pruned_at_ = std::max<size_t>(shown_.size(), 64);
}

TextureRef TextureCache::still_shown(std::string_view key) const {
    auto it = shown_.find(key);
    return it == shown_.end() ? nullptr : it->second.lock();
}

TextureRef TextureCache::peek(std::string_view path) const {
    for (const Entry& e : entries_)
        if (e.key == path) return e.texture;
    return nullptr;
}

size_t TextureCache::sole_bytes() const {
    // A use count of 1 means this list is the sole holder, so evicting the entry would free the
    // memory. Textures held by kept_ or on a screen are left out.
    size_t bytes = 0;
    for (const Entry& e : entries_)
        if (e.texture.use_count() == 1) bytes += e.texture->byte_size();
    return bytes;
}

std::vector<std::string> TextureCache::sole_keys() const {
    std::vector<std::string> keys;
    for (const Entry& e : entries_)
        if (e.texture.use_count() == 1) keys.push_back(e.key);
    return keys;
}

bool TextureCache::has(std::string_view path) const {
    return peek(path) != nullptr;
}

TextureRef TextureCache::get(std::string_view path) {
    TextureRef texture = used(entries_, path);
    if (!texture) {
        if (keeping_)
            if (auto kept = kept_.find(path); kept != kept_.end()) texture = kept->second;
        // Let go while still on a screen: the same texture comes back, never a second copy.
        if (!texture) texture = still_shown(path);
        if (!texture && !missing_.empty()) {
            // Misses hold for a single asset root. After a change of root the same path may exist,
            // so the whole set is forgotten.
            if (asset_root() != missing_root_)
                missing_.clear();
            else if (missing_.contains(path))
                return nullptr;
        }
        if (!texture) texture = load_texture(path);
        if (!texture) {
            if (!path.starts_with("user://")) {
                if (missing_.empty()) missing_root_ = asset_root();
                missing_.emplace(path);
            }
            return nullptr;
        }
        // Runs for kept and still-shown textures too, which puts them back in the list as most
        // recently used.
        insert(entries_, bytes_, limits_, std::string(path), texture);
    }
    if (keeping_ && !kept_.contains(path)) kept_.emplace(std::string(path), texture);
    return texture;
}

TextureRef TextureCache::get_reduced(std::string_view path, int divisor) {
    if (divisor <= 1) return get(path);
    // Each divisor has its own entry beside the whole picture, such as "a.png#1/4".
    const std::string key = std::string(path) + "#1/" + std::to_string(divisor);
    TextureRef texture = used(entries_, key);
    if (!texture && keeping_)
        if (auto kept = kept_.find(key); kept != kept_.end()) texture = kept->second;
    if (!texture) texture = still_shown(key);
    if (!texture) {
        if (!missing_.empty() && asset_root() == missing_root_ && missing_.contains(path))
            return nullptr;
        auto reduce = [divisor](const Image& whole) {
            if (divisor == 2) return image_halve(whole);
            // Rounded to nearest and at least 1. For width 1001 and divisor 4 this gives 250, but
            // two halvings give 501 and then 251, so the size test fails and image_resize is used;
            // for 1000 both give 250.
            const int w = std::max(1, (whole.width + divisor / 2) / divisor);
            const int h = std::max(1, (whole.height + divisor / 2) / divisor);
            // A quarter as two halvings: every pixel averaged, where a resize samples a few.
            if (divisor == 4)
                if (Image q = image_halve(image_halve(whole)); q.width == w && q.height == h)
                    return q;
            return image_resize(whole, w, h);
        };
        // A whole picture already in memory is reduced from; else the file is read for it
        // and the whole let go at once.
        TextureRef whole = peek(path);
        if (!whole) whole = still_shown(path);
        int w = 0, h = 0;
        ResolvedPath r;
        if (whole) {
            w = whole->width();
            h = whole->height();
        } else {
            r = resolve_asset_path(path);
            if (r.ok && !image_file_header_size(r.path, w, h)) w = h = 0;
        }
        // The same rounding as in reduce, and it must stay so: a later make with another size
        // would be shown as a clear picture.
        const int rw = std::max(1, (w + divisor / 2) / divisor);
        const int rh = std::max(1, (h + divisor / 2) / divisor);
        if (whole && (whole->ready() || pictures_decode_later_on())) {
            texture = Texture::create_later(rw, rh, key,
                                            [whole, reduce] { return reduce(whole->image()); });
        } else if (whole) {
            texture = Texture::create(reduce(whole->image()), key);
        } else if (r.ok && w > 0 && pictures_decode_later_on()) {
            ensure_image_init();  // the image library starts on the main thread
            texture = Texture::create_later(
                rw, rh, key, [file = r.path, reduce] { return reduce(image_decode_file(file)); });
        } else if (r.ok) {
            // A picture that cannot be decoded stays empty through reduce, so create returns null
            // and the fallback to get reports and remembers the miss.
            texture = Texture::create(reduce(image_decode_file(r.path)), key);
        }
        if (!texture) return get(path);  // refused or missing: as `get` tells it
        insert(entries_, bytes_, limits_, key, texture);
    }
    if (keeping_ && !kept_.contains(key)) kept_.emplace(key, texture);
    return texture;
}

void TextureCache::keep_reads(bool keep) {
    // While this is on, textures read are held even after the budget evicts them. Switching it off
    // drops those references, and a texture survives if the list or another holder has it.
    keeping_ = keep;
    if (!keep) kept_.clear();
}

void TextureCache::put(std::string_view key, TextureRef texture) {
    // Clears the old texture and a remembered miss first, so the key does not end up twice in the
    // list. A null texture therefore just erases.
    erase(key);
    if (texture) insert(entries_, bytes_, limits_, std::string(key), std::move(texture));
}

void TextureCache::erase(std::string_view path) {
    if (auto kept = kept_.find(path); kept != kept_.end()) kept_.erase(kept);
    // Left in place, this weak reference would let the next get bring the old texture back while
    // it is still in use.
    if (auto shown = shown_.find(path); shown != shown_.end()) shown_.erase(shown);
    if (auto miss = missing_.find(path); miss != missing_.end()) missing_.erase(miss);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->key == path) {
            bytes_ -= it->texture->byte_size();
            entries_.erase(it);
            return;
        }
    }
}

void TextureCache::clear() {
    entries_.clear();
    kept_.clear();
    shown_.clear();
    missing_.clear();
    bytes_ = 0;
    variants_.clear();
    variant_bytes_ = 0;
}

void TextureCache::set_limits(Limits limits) {
    limits_ = limits;
    // A lower limit takes effect at once, not at the next insert.
    evict_to(entries_, bytes_, limits_, 0);
}

void TextureCache::set_variant_limits(Limits limits) {
    variant_limits_ = limits;
    evict_to(variants_, variant_bytes_, variant_limits_, 0);
}

TextureRef TextureCache::variant(const TextureRef& source, std::string_view variant_key,
                                 const std::function<Image(const Image&)>& derive) {
    if (!source || !derive) return nullptr;
    // Keyed by the source's id, not its path, so a picture loaded anew does not get variants of
    // the old one: id 7 and key "dim" give "7|dim".
    std::string key = std::to_string(source->id()) + "|" + std::string(variant_key);
    if (TextureRef hit = used(variants_, key)) return hit;
    if (TextureRef shown = still_shown(key)) {
        insert(variants_, variant_bytes_, variant_limits_, std::move(key), shown);
        return shown;
    }
    // Derives on the calling thread, and image() waits first if the source is not decoded yet.
    TextureRef made =
        Texture::create(derive(source->image()), source->name() + "#" + std::string(variant_key));
    if (!made) return nullptr;
    insert(variants_, variant_bytes_, variant_limits_, std::move(key), made);
    return made;
}

TextureRef TextureCache::variant(const TextureRef& source, std::string_view variant_key, int width,
                                 int height, std::function<Image(const Image&)> derive) {
    if (!source || !derive) return nullptr;
    // A decoded source is derived from at once, and the given size is not used. Otherwise width
    // and height must be exactly what derive returns, or the variant is drawn clear.
    if (source->ready()) return variant(source, variant_key, derive);
    std::string key = std::to_string(source->id()) + "|" + std::string(variant_key);
    if (TextureRef hit = used(variants_, key)) return hit;
    if (TextureRef shown = still_shown(key)) {
        insert(variants_, variant_bytes_, variant_limits_, std::move(key), shown);
        return shown;
    }
    // derive may run later and on another thread, so whatever it refers to must still be alive and
    // usable there. The source itself is held by the capture.
    TextureRef made = Texture::create_later(
        width, height, source->name() + "#" + std::string(variant_key),
        [source, derive = std::move(derive)] { return derive(source->image()); });
    if (!made) return nullptr;
    insert(variants_, variant_bytes_, variant_limits_, std::move(key), made);
    return made;
}

TextureCache& texture_cache() {
    // Made at the first call and shared from then on; the 128 and the byte budget bound the list
    // of whole and reduced pictures, not the variants.
    static TextureCache cache(TextureCache::Limits{128, SHARED_TEXTURE_BYTES});
    return cache;
}

}  // namespace veltmar
