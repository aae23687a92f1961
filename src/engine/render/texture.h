#pragma once

// Images on the CPU and the textures drawn from them. A texture keeps its pixels in memory
// and belongs to no backend: each renderer uploads it on first use, so the null and the
// offscreen backends work alike and tests can read pixels back. Textures are immutable;
// an effect that needs a changed look derives a variant texture (see TextureCache::variant).
// Main thread only, except the pure Image functions, which are safe anywhere.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/math_types.h"
#include "engine/render/asset_path.h"

namespace veltmar {

struct Rect2i {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    constexpr bool empty() const { return w <= 0 || h <= 0; }
    constexpr bool operator==(const Rect2i&) const = default;
    Rect2 to_rect2() const {
        return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                static_cast<float>(h)};
    }
};

// A picture's pixels made for a texture decoded later (a decode worker's), of
// PIXELS_MAPPED_FROM bytes or more, are mapped on their own and handed back to the system when
// freed: from the heap, pictures let go in any order leave holes the arenas keep resident, and
// the workers' pictures would fill an arena of their own. Other buffers (the main thread's
// canvases, made and let go often) stay on the heap, whose pages are already there.
inline constexpr size_t PIXELS_MAPPED_FROM = size_t{128} << 10;
void* take_pixel_bytes(size_t bytes);
void give_pixel_bytes(void* block, size_t bytes) noexcept;

template <typename T>
struct PixelAllocator {
    using value_type = T;
    PixelAllocator() = default;
    template <typename U>
    PixelAllocator(const PixelAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(take_pixel_bytes(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { give_pixel_bytes(p, n * sizeof(T)); }
    template <typename U>
    bool operator==(const PixelAllocator<U>&) const {
        return true;
    }
};
using PixelBytes = std::vector<uint8_t, PixelAllocator<uint8_t>>;

// RGBA8 pixels, straight (not premultiplied) alpha, rows top to bottom, no padding.
struct Image {
    int width = 0;
    int height = 0;
    PixelBytes pixels;  // width * height * 4 bytes

    static Image create(int width, int height, Color fill = Color(0, 0, 0, 0));
    bool empty() const { return width <= 0 || height <= 0; }
    size_t byte_size() const { return pixels.size(); }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // Unchecked pointer to the four bytes of a pixel.
    uint8_t* pixel(int x, int y) {
        return pixels.data() + (static_cast<size_t>(y) * width + x) * 4;
    }
    const uint8_t* pixel(int x, int y) const {
        return pixels.data() + (static_cast<size_t>(y) * width + x) * 4;
    }
    // Checked; transparent black outside the image.
    Color get_pixel(int x, int y) const;
    void set_pixel(int x, int y, Color c);  // ignored outside
};

// Decoding and encoding. PNG, JPG and WebP are recognised by content. Failures give an
// empty image (or false) and a developer warning on stderr.
Image image_decode(const void* bytes, size_t size);
// Decodes a file by its file system path as given (callers resolve paths first).
Image image_decode_file(const std::string& file_path);
// Writes a PNG at a file system path, creating no folders.
bool image_write_png(const Image& image, const std::string& file_path);

// CPU work on images.
// The smallest rectangle holding every pixel whose alpha is above `alpha_threshold`
// (0..255); empty when the image is fully transparent.
Rect2i image_opaque_bounds(const Image& image, int alpha_threshold = 0);
// The part of the image inside `region` (clamped to the image; empty if nothing is left).
Image image_crop(const Image& image, Rect2i region);
// Resized to width x height (each >= 1), bilinear or nearest.
Image image_resize(const Image& image, int width, int height, bool linear = true);
// Half the size on each side (odd sizes rounded up), each pixel the alpha-weighted mean of
// its 2 x 2 block: no dark fringes at transparent edges. Integer work, fast enough for a
// worker to halve a portrait in well under a millisecond.
Image image_halve(const Image& image);
// Copies `src` onto `dst` at (x, y) with "over" compositing (straight alpha).
void image_blend(Image& dst, const Image& src, int x, int y);

class Texture;
using TextureRef = std::shared_ptr<const Texture>;

class Texture {
  public:
    struct Later;

    // A texture from pixels; null when the image is empty. `name` is the path or the key it
    // was made for (diagnostics, cache keys).
    static TextureRef create(Image image, std::string name = {});
    // A texture of a known size whose pixels `make` gives on a decode worker, or on the
    // first thread that needs them before a worker took them. `make` must be safe on any
    // thread; pixels of another size come out clear. Null for an empty size.
    static TextureRef create_later(int width, int height, std::string name,
                                   std::function<Image()> make);

    int width() const { return width_; }
    int height() const { return height_; }
    Vector2 size() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }
    // The pixels, waited for (or made here) when they are still to come.
    const Image& image() const;
    // The pixels are in: image() will not wait.
    bool ready() const;
    size_t byte_size() const { return static_cast<size_t>(width_) * height_ * 4; }
    // Unique for the run and never reused; backends key their uploads by it.
    uint64_t id() const { return id_; }
    const std::string& name() const { return name_; }
    // The non-transparent bounds (alpha > 0), computed once.
    Rect2i opaque_bounds() const;

    Texture(Image image, std::string name);          // use create()
    explicit Texture(std::shared_ptr<Later> later);  // use create_later()
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

  private:
    Image image_;
    std::string name_;
    int width_ = 0;
    int height_ = 0;
    uint64_t id_ = 0;
    std::shared_ptr<Later> later_;
    mutable bool bounds_known_ = false;
    mutable Rect2i bounds_;
};

// The pixel bytes of every texture alive now (width x height x 4, those still to decode
// included): what the pictures hold on the CPU side, for the memory budgets and their tests.
size_t live_texture_bytes();
// How many textures have been destroyed so far: a renderer lets go of what it holds for
// pictures gone when it changes.
uint64_t textures_let_go();
struct LiveTexture {
    std::string name;
    int width = 0;
    int height = 0;
};
std::vector<LiveTexture> live_textures();  // main thread, for the memory detail

// While on, a picture file of 64 x 64 pixels or more whose header gives its size loads as
// a texture of that size whose pixels decode on a worker (see Texture::create_later): a
// screen that opens does not wait for its pictures. Off by default.
void set_pictures_decode_later(bool later);
bool pictures_decode_later_on();

// The part of `source` inside `region` (clamped to it), as image_crop; cut on a decode
// worker while the source is still to come. Null when nothing is left.
TextureRef texture_crop(const TextureRef& source, Rect2i region, std::string name = {});

// Loads a packaged image by path (see resolve_asset_path), uncached. Null when the path is
// refused, the file is missing or it does not decode.
TextureRef load_texture(std::string_view path);
// Raw decode fallback: a plain image file named by an absolute path inside the asset or the
// user root, or by a relative packaged path. Null for anything outside them.
TextureRef load_texture_file(std::string_view path);
bool texture_exists(std::string_view path);
// The pixel size of the image at a path without keeping it; (0, 0) when missing.
Vector2 texture_file_size(std::string_view path);

// The look of a missing texture: a tinted panel with a faint border. DrawList draws this
// for a null texture, sized to the caller's rectangle.
inline constexpr Color PLACEHOLDER_FILL = Color(0.42f, 0.36f, 0.52f, 0.55f);
inline constexpr Color PLACEHOLDER_BORDER = Color(0.85f, 0.8f, 0.95f, 0.45f);

// Textures by path within a budget of count and bytes (width x height x 4): the least
// recently used goes first. What the cache lets go while a screen still holds it costs
// nothing more, and a read of it then takes that same texture (never a second decode); what
// no screen holds is freed. A texture bigger than the byte limit is returned uncached. A
// packaged picture that would not load is remembered as missing (see `missing_count`).
// Variants (CPU-derived looks of a source texture: greyscale, circular clip, glow ...) live
// in a second budget of their own, keyed by source texture id and variant key.
class TextureCache {
  public:
    struct Limits {
        size_t max_entries = 128;
        size_t max_bytes = size_t{32} << 20;
    };

    TextureCache() = default;
    explicit TextureCache(Limits limits) : limits_(limits) {}

    TextureRef get(std::string_view path);
    // The picture at `path` made `divisor` times smaller on each side (averaged; `get` for a
    // divisor of 1), cached under a key of its own: the whole picture is not kept for it.
    // Made on a decode worker while pictures decode later. Null where `get` gives null.
    TextureRef get_reduced(std::string_view path, int divisor);
    // Puts an already made texture under a key (replacing an entry of that key).
    void put(std::string_view key, TextureRef texture);
    bool has(std::string_view path) const;
    TextureRef peek(std::string_view path) const;  // no loading
    void erase(std::string_view path);
    void clear();

    // While on, every texture read through `get` is remembered by path, and a read of one
    // the cache has let go since takes the remembered texture (entered where its load would
    // have entered it) instead of decoding the file again: for a run of reads wider than
    // the cache, such as the cards of a large sect made one after another. Off forgets them.
    void keep_reads(bool keep);
    bool keeping_reads() const { return keeping_; }
    // A packaged picture that would not load is not looked for again (a view rebuilt where
    // one is missing would search the folders for it every time) until the asset root
    // changes or the path is put, erased or cleared; a user file is looked for every time.
    size_t missing_count() const { return missing_.size(); }

    void set_limits(Limits limits);  // evicts down to the new limits
    void set_variant_limits(Limits limits);
    Limits limits() const { return limits_; }
    size_t size() const { return entries_.size(); }
    size_t bytes() const { return bytes_; }
    size_t variant_bytes() const { return variant_bytes_; }
    // The bytes of the entries nothing but this cache holds: what letting go would free.
    size_t sole_bytes() const;
    // The keys of those entries, for the memory detail.
    std::vector<std::string> sole_keys() const;

    // The cached variant of `source` under `variant_key`, made with `derive` on first use.
    // `derive` returns the new pixels; an empty image gives null (not cached). A null
    // source gives null.
    TextureRef variant(const TextureRef& source, std::string_view variant_key,
                       const std::function<Image(const Image&)>& derive);
    // The same for a variant of a known size: while the source is still to come, made on a
    // decode worker (`derive` must then be safe on any thread).
    TextureRef variant(const TextureRef& source, std::string_view variant_key, int width,
                       int height, std::function<Image(const Image&)> derive);

  private:
    struct Entry {
        std::string key;
        TextureRef texture;
    };
    void insert(std::vector<Entry>& list, size_t& bytes, const Limits& limits, std::string key,
                TextureRef texture);
    static void evict_to(std::vector<Entry>& list, size_t& bytes, const Limits& limits,
                         size_t incoming_bytes);
    // The entry under `key`, moved to the newest end; null when absent.
    static TextureRef used(std::vector<Entry>& list, std::string_view key);
    void remember_shown(const std::string& key, const TextureRef& texture);
    TextureRef still_shown(std::string_view key) const;

    Limits limits_;
    std::vector<Entry> entries_;  // oldest first
    bool keeping_ = false;
    std::map<std::string, TextureRef, std::less<>> kept_;
    // Every texture handed out, by key, while something still holds it (expired ones are
    // pruned as the map doubles).
    std::map<std::string, std::weak_ptr<const Texture>, std::less<>> shown_;
    size_t shown_pruned_at_ = 64;
    std::set<std::string, std::less<>> missing_;
    std::string missing_root_;  // the asset root the misses were met under
    size_t bytes_ = 0;
    Limits variant_limits_{512, size_t{16} << 20};
    std::vector<Entry> variants_;
    size_t variant_bytes_ = 0;
};

// The process-wide cache the screens share, within this many bytes of pictures: what a
// screen shows it holds itself, so the budget only keeps the recently let go.
inline constexpr size_t SHARED_TEXTURE_BYTES = size_t{16} << 20;
TextureCache& texture_cache();

}  // namespace veltmar
