/*
 * Measures text, breaks and aligns it into lines, and rasterises a line into a white texture whose
 * alpha is the glyph coverage. A font is an ordered list of faces: a code point goes to the first
 * face that provides it, and further sizes are opened on demand from a memory-mapped font file.
 * Layout works from design-size advances and line_image places glyphs by those same advances, so
 * drawn text matches what was measured. Advances, face choices, glyph images and whole lines are
 * cached per font by const methods without a lock, so one font must not be used from two threads
 * at once. When no font can be opened style_font returns null, which its callers check before
 * measuring.
 */
#include "engine/render/font.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "core/utf8.h"

namespace veltmar {

namespace {

constexpr const char* DEJAVU_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr char32_t ELLIPSIS = 0x2026;
// Each of the game's fonts (plain, figure, heavy) holds at most these: what a long run
// rasterises at ever new sizes and texts is let go, not kept.
constexpr size_t GLYPH_CACHE_LIMIT = 20000;
// Glyph images are dropped all at once when either glyph limit is passed, while lines leave one by
// one, oldest first. The glyph limits are tested before a line is built, so one line's glyphs can
// push the cache past them until the next uncached line.
constexpr size_t GLYPH_CACHE_BYTES = 8u << 20;
constexpr size_t LINE_CACHE_ENTRIES = 2048;
constexpr size_t LINE_CACHE_BYTES = 16u << 20;

bool ttf_ready() {
    // TTF_Init counts its calls, so it is called just when the library is not running yet.
    if (TTF_WasInit() > 0) return true;
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "font: TTF_Init failed: %s\n", TTF_GetError());
        return false;
    }
    return true;
}

FontRef& default_font_ref() {
    // Built on first use and destroyed at program exit, which may come after SDL_ttf was shut
    // down; the font's destructor tests for that.
    static FontRef font;
    return font;
}

uint64_t glyph_key(int size, int outline, char32_t cp) {
    // Packs size, outline and code point into separate bits: 21 for the code point (Unicode ends
    // at 0x10FFFF), 11 for the outline, the size above them. Size 16, outline 2 and 'A' give
    // 0x1000400041. Glyph outlines are clamped to 64 and so fit their field.
    return (static_cast<uint64_t>(size) << 32) | (static_cast<uint64_t>(outline & 0x7FF) << 21) |
           (cp & 0x1FFFFF);
}

// A face file mapped into memory for every size opened from it: FreeType reads a glyph's
// outline as it loads it, and from a file that is a seek and a read each time (a tenth of a
// screen's first frame went to them).
class FaceFile {
  public:
    explicit FaceFile(const std::string& path) {
        // Failure at any step leaves data_ null, which sends open() to the file path instead. The
        // descriptor can be closed straight after mmap because the mapping stays valid without it.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat st {};
        // An empty file is left out because mmap rejects a length of zero.
        if (::fstat(fd, &st) == 0 && st.st_size > 0) {
            void* at =
                ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (at != MAP_FAILED) {
                data_ = at;
                size_ = static_cast<size_t>(st.st_size);
            }
        }
        ::close(fd);
    }
    ~FaceFile() {
        if (data_) ::munmap(data_, size_);
    }
    FaceFile(const FaceFile&) = delete;
    FaceFile& operator=(const FaceFile&) = delete;

    // The face at a size, reading from the mapping; from the file when it could not be mapped.
    TTF_Font* open(const std::string& path, int size, int index) const {
        // SDL_RWFromConstMem takes its length as an int, so a file beyond INT32_MAX bytes is
        // opened by path.
        if (!data_ || size_ > static_cast<size_t>(INT32_MAX))
            return TTF_OpenFontIndex(path.c_str(), size, index);
        SDL_RWops* rw = SDL_RWFromConstMem(data_, static_cast<int>(size_));
        // The 1 hands the SDL_RWops to SDL_ttf, which frees it with the font. The mapped bytes
        // still belong to this object and are read as glyphs load, so it must outlive every
        // TTF_Font opened here.
        return rw ? TTF_OpenFontIndexRW(rw, 1, size, index) : nullptr;
    }

  private:
    void* data_ = nullptr;
    size_t size_ = 0;
};

// One mapping per font file for the whole run: the game's fonts share their faces (the
// plain, the figure and the heavy font read the same CJK file), and each mapping of a file
// counts its touched pages again in the resident size.
std::shared_ptr<const FaceFile> shared_face_file(const std::string& path) {
    static std::mutex mutex;
    // Weak references let a file be unmapped once the last font using it is gone; the next request
    // then maps it again. The key is the path as given, so two spellings of one path get two
    // mappings.
    static std::map<std::string, std::weak_ptr<const FaceFile>> files;
    // Held while the file is mapped too, so two threads asking for the same path end up with one
    // mapping.
    std::lock_guard lock(mutex);
    std::weak_ptr<const FaceFile>& slot = files[path];
    if (std::shared_ptr<const FaceFile> file = slot.lock()) return file;
    auto file = std::make_shared<const FaceFile>(path);
    slot = file;
    return file;
}

bool is_blank(char32_t cp) {
    return cp == ' ' || cp == 0x3000 || cp == '\t';
}

// Latin letters, digits and ASCII-range punctuation stay together under word wrap;
// everything from the general punctuation block up (CJK, symbols) breaks per character.
bool is_word_char(char32_t cp) {
    return cp < 0x2000 && !is_blank(cp) && cp != '\n';
}

}  // namespace

// Closing punctuation rides with what comes before it rather than start a line.
bool keeps_off_line_start(char32_t cp) {
    static const std::u32string_view marks = U"，。、；：？！）」』》〉】〕”’…·,.;:?!)]}%";
    return marks.find(cp) != std::u32string_view::npos;
}

namespace {

// Grows a coverage image by `r` pixels in every direction (soft-edged disc dilation).
Image dilate(const Image& src, int r) {
    // The result is r pixels larger on each side, so source pixel (0, 0) lies at (r, r). Pixels
    // start white with zero alpha, and the loops below write alpha alone.
    Image out = Image::create(src.width + 2 * r, src.height + 2 * r, Color(1, 1, 1, 0));
    struct Tap {
        int dx, dy;
        float w;
    };
    std::vector<Tap> taps;
    for (int dy = -r - 1; dy <= r + 1; ++dy)
        for (int dx = -r - 1; dx <= r + 1; ++dx) {
            float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
            // Full weight up to r - 0.5 from the centre, then a linear fall to zero at r + 0.5.
            // With r = 2 a tap at distance 1 weighs 1, one at distance 2 weighs 0.5, and (2, 1) at
            // about 2.24 weighs 0.26.
            float w = std::clamp(r + 0.5f - d, 0.0f, 1.0f);
            if (w > 0) taps.push_back({dx, dy, w});
        }
    // Full-weight taps first, so solid strokes end the search early.
    std::stable_sort(taps.begin(), taps.end(),
                     [](const Tap& a, const Tap& b) { return a.w > b.w; });
    const int W = src.width, H = src.height;
    // Summed ink per rectangle: pixels with no ink within reach are skipped outright.
    std::vector<uint32_t> sat(static_cast<size_t>(W + 1) * (H + 1), 0);
    for (int y = 0; y < H; ++y) {
        uint32_t row = 0;
        for (int x = 0; x < W; ++x) {
            // Summed-area table: each entry holds the alpha total of the pixels above and to the
            // left of it. The extra zero row and column spare ink_in a special case at the image
            // edge.
            row += src.pixels[(static_cast<size_t>(y) * W + x) * 4 + 3];
            sat[static_cast<size_t>(y + 1) * (W + 1) + x + 1] =
                sat[static_cast<size_t>(y) * (W + 1) + x + 1] + row;
        }
    }
    auto ink_in = [&](int x0, int y0, int x1, int y1) {  // inclusive, clamped
        x0 = std::max(x0, 0), y0 = std::max(y0, 0);
        x1 = std::min(x1, W - 1), y1 = std::min(y1, H - 1);
        if (x1 < x0 || y1 < y0) return false;
        auto at = [&](int x, int y) { return sat[static_cast<size_t>(y) * (W + 1) + x]; };
        // Four lookups give the alpha total of the rectangle, whatever its size.
        return at(x1 + 1, y1 + 1) - at(x0, y1 + 1) - at(x1 + 1, y0) + at(x0, y0) > 0;
    };
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const int sx = x - r, sy = y - r;
            if (!ink_in(sx - r - 1, sy - r - 1, sx + r + 1, sy + r + 1)) continue;
            float best = 0;
            for (const Tap& t : taps) {
                // Taps are sorted by falling weight and alpha is at most 255, so 255 * t.w bounds
                // this tap and those after it. Without the sort this break could miss a stronger
                // tap.
                if (best >= 255.0f * t.w) break;  // no later tap can beat it
                int u = sx + t.dx, v = sy + t.dy;
                if (u < 0 || v < 0 || u >= W || v >= H) continue;
                float a = src.pixels[(static_cast<size_t>(v) * W + u) * 4 + 3] * t.w;
                if (a > best) best = a;
            }
            out.pixel(x, y)[3] = static_cast<uint8_t>(std::min(255.0f, best + 0.5f));
        }
    }
    return out;
}

}  // namespace

// The mutable state behind a Font. The position in files equals the face index used by sized and
// by the font's own face list, so these must grow together.
struct FontCaches {
    std::vector<std::shared_ptr<const FaceFile>> files;  // by face; outlive the sized fonts
    std::map<std::pair<int, int>, TTF_Font*> sized;      // (face, size)
    std::unordered_map<char32_t, int> face_of;
    std::unordered_map<uint64_t, float> advance;
    std::unordered_map<uint64_t, Font::GlyphImage> glyphs;
    size_t glyph_bytes = 0;
    struct LineEntry {
        std::string key;
        Font::LineImage image;
    };
    std::deque<LineEntry> lines;                         // oldest first
    // Serials keep counting up as lines are evicted, so stored values need no rewriting: position
    // in lines = serial - line_serial_base. With a base of 100, serial 103 is lines[3].
    std::unordered_map<std::string, size_t> line_index;  // key -> serial
    size_t line_serial_base = 0;                         // serial of lines.front()
    size_t line_bytes = 0;
};

// --- opening ---

FontRef Font::open(const std::vector<FaceSource>& faces) {
    // Faces that cannot be resolved, found or opened are skipped, and the order of the rest sets
    // their priority in face_for. The result is null when none is left.
    if (!ttf_ready()) return nullptr;
    FontRef font(new Font());
    static std::atomic<uint64_t> next_id{1};
    font->id_ = next_id++;
    font->caches_ = std::make_unique<FontCaches>();
    for (const FaceSource& src : faces) {
        std::string path = src.path;
        std::error_code ec;
        if (!std::filesystem::path(path).is_absolute()) {
            // A relative path is looked up among the assets; an absolute one is used as it stands.
            ResolvedPath r = resolve_asset_path(path);
            if (!r.ok) continue;
            path = r.path;
        }
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        std::shared_ptr<const FaceFile> file = shared_face_file(path);
        TTF_Font* probe = file->open(path, 16, src.index);
        if (!probe) {
            std::fprintf(stderr, "font: cannot open %s: %s\n", path.c_str(), TTF_GetError());
            continue;
        }
        // The same rule as bold_at for size 16, needed here because the probe goes straight into
        // the size cache without passing through ttf().
        if (src.bold || 16 < src.bold_below) TTF_SetFontStyle(probe, TTF_STYLE_BOLD);
        // The probe is kept as the size 16 entry, the size at which face_for looks for glyphs. The
        // key takes faces_.size() before the push below, which makes it the index this face is
        // about to get.
        font->caches_->sized[{static_cast<int>(font->faces_.size()), 16}] = probe;
        font->caches_->files.push_back(std::move(file));
        font->faces_.push_back({path, src.index, src.bold, src.bold_below, src.ascii_only});
    }
    if (font->faces_.empty()) return nullptr;
    return font;
}

FontRef Font::default_font() {
    FontRef& f = default_font_ref();
    if (!f) {
        // Order matters: an earlier face wins for the characters it has, and later ones fill the
        // gaps. If nothing opens the reference stays null, so the next call tries again.
        std::vector<FaceSource> faces;
        if (asset_exists(GAME_FONT_FILE)) faces.push_back({GAME_FONT_FILE, 0});
        faces.push_back({SYSTEM_KAI_FONT, 0});
        faces.push_back({SYSTEM_FALLBACK_FONT, 0});
        faces.push_back({DEJAVU_FONT, 0});  // a few symbols (▰) neither CJK font has
        f = open(faces);
        if (!f) std::fprintf(stderr, "font: no usable font found\n");
    }
    return f;
}

Font::~Font() {
    if (!caches_) return;
    // After TTF_Quit the FreeType library behind these fonts is gone, so they may not be closed
    // any more. The mapped files are released with caches_, after this body has closed the fonts
    // that read from them.
    if (TTF_WasInit() > 0)
        for (auto& [key, f] : caches_->sized) TTF_CloseFont(f);
}

size_t Font::cache_bytes() const {
    // Counts the pixels of cached lines and glyphs; open fonts and mapped files are not included.
    return caches_->line_bytes + caches_->glyph_bytes;
}

void* Font::ttf(int face, int size) const {
    // Returns the face opened at this size, opening it on first use and keeping it until the font
    // is destroyed. The face must be a valid index, so callers turn the -1 of face_for into 0
    // first. A failed open is not remembered: the next call tries and logs again.
    size = std::clamp(size, 1, 2048);
    auto key = std::pair{face, size};
    auto it = caches_->sized.find(key);
    if (it != caches_->sized.end()) return it->second;
    TTF_Font* f = caches_->files[face]->open(faces_[face].path, size, faces_[face].index);
    if (!f) {
        std::fprintf(stderr, "font: cannot open %s at %d: %s\n", faces_[face].path.c_str(), size,
                     TTF_GetError());
        return nullptr;
    }
    if (bold_at(face, size)) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
    caches_->sized[key] = f;
    return f;
}

bool Font::bold_at(int face, int size) const {
    // The limit is exclusive: with bold_below 20, size 19 is bold and size 20 is not.
    return faces_[face].bold || size < faces_[face].bold_below;
}

int Font::face_for(char32_t cp) const {
    auto it = caches_->face_of.find(cp);
    if (it != caches_->face_of.end()) return it->second;
    // A miss is stored as -1 as well, so a character that no face has is searched for once.
    int found = -1;
    for (int i = 0; i < face_count() && found < 0; ++i) {
        // An ASCII-only face serves 0x21 to 0x7E. The space is outside that range, so its advance
        // comes from another face if one has it.
        if (faces_[i].ascii_only && (cp < 0x21 || cp > 0x7E)) continue;
        auto* f = static_cast<TTF_Font*>(ttf(i, 16));
        if (f && TTF_GlyphIsProvided32(f, cp)) found = i;
    }
    caches_->face_of[cp] = found;
    return found;
}

bool Font::has_glyph(char32_t cp) const {
    return face_for(cp) >= 0;
}

// --- metrics ---

float Font::ascent(int size) const {
    // Face 0 sets the ascent and line height for the whole font, so a line mixing several faces
    // keeps one baseline and one height. If it cannot be opened the size itself stands in.
    auto* f = static_cast<TTF_Font*>(ttf(0, size));
    return f ? static_cast<float>(TTF_FontAscent(f)) : static_cast<float>(size);
}

float Font::line_height(int size) const {
    auto* f = static_cast<TTF_Font*>(ttf(0, size));
    return f ? static_cast<float>(TTF_FontHeight(f)) : static_cast<float>(size);
}

float Font::char_advance(char32_t cp, int size) const {
    // Line breaks, control characters, the zero-width space (0x200B) and the byte order mark
    // (0xFEFF) take no room, and a tab counts as four spaces.
    if (cp == '\n' || cp == '\r') return 0.0f;
    if (cp == '\t') return char_advance(' ', size) * 4;
    if (cp < 0x20 || cp == 0x200B || cp == 0xFEFF) return 0.0f;
    uint64_t key = glyph_key(size, 0, cp);
    auto it = caches_->advance.find(key);
    if (it != caches_->advance.end()) return it->second;
    // A character without a face is measured with face 0, the same choice glyph_image makes when
    // drawing it.
    int face = std::max(0, face_for(cp));
    float adv = 0;
    if (auto* f = static_cast<TTF_Font*>(ttf(face, size))) {
        int minx, maxx, miny, maxy, a;
        if (TTF_GlyphMetrics32(f, cp, &minx, &maxx, &miny, &maxy, &a) == 0)
            adv = static_cast<float>(a);
    }
    caches_->advance[key] = adv;
    return adv;
}

float Font::string_width(std::string_view text, int size) const {
    // Text with line breaks measures as its widest line. Widths are plain sums of advances without
    // kerning, which lets the wrapping code add and subtract single characters and still agree
    // with this result.
    float widest = 0, w = 0;
    for (size_t i = 0; i < text.size();) {
        char32_t cp = utf8_next(text, i);
        if (cp == '\n') {
            widest = std::max(widest, w);
            w = 0;
            continue;
        }
        w += char_advance(cp, size);
    }
    return std::max(widest, w);
}

// --- rasterising ---

const Font::GlyphImage& Font::glyph_image(char32_t cp, int size, int outline) const {
    // The returned reference points into the glyph map. Adding more glyphs leaves it valid, but
    // line_image may clear the map, so it must not be kept across a call to that.
    size = std::clamp(size, 1, 2048);
    outline = std::clamp(outline, 0, 64);
    uint64_t key = glyph_key(size, outline, cp);
    auto it = caches_->glyphs.find(key);
    if (it != caches_->glyphs.end()) return it->second;
    GlyphImage g;
    if (outline > 0) {
        // An outlined glyph is its plain glyph dilated, which puts the plain one into the cache
        // too. The image grows by the outline on each side, so left and top move back by as much
        // and the glyph stays centred in its outline.
        const GlyphImage& base = glyph_image(cp, size, 0);
        if (!base.image.empty()) {
            g.image = dilate(base.image, outline);
            g.left = base.left - outline;
            g.top = base.top - outline;
        }
        caches_->glyph_bytes += g.image.byte_size();
        return caches_->glyphs[key] = std::move(g);
    }
    int face = std::max(0, face_for(cp));
    auto* f = static_cast<TTF_Font*>(ttf(face, size));
    if (f && cp >= 0x20 && !is_blank(cp)) {
        int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
        TTF_GlyphMetrics32(f, cp, &minx, &maxx, &miny, &maxy, &adv);
        SDL_Surface* s = TTF_RenderGlyph32_Blended(f, cp, SDL_Color{255, 255, 255, 255});
        if (s) {
            SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(s);
            if (rgba) {
                // The surface puts the pen at x = max(0, -minx) and the baseline at
                // y = ascent + max(0, maxy - ascent). Keep only the inked part.
                const int ascent = TTF_FontAscent(f);
                // With minx = -2 the pen sits at column 2 of the surface. A glyph rising 3 pixels
                // above the ascent pushes the baseline down by 3. Both are subtracted below, so
                // left and top are relative to the pen and baseline.
                const int origin_x = std::max(0, -minx);
                const int baseline_y = ascent + std::max(0, maxy - ascent);
                int x0 = rgba->w, y0 = rgba->h, x1 = -1, y1 = -1;
                SDL_LockSurface(rgba);
                auto px = [&](int x, int y) {
                    return static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
                };
                for (int y = 0; y < rgba->h; ++y)
                    for (int x = 0; x < rgba->w; ++x)
                        if (px(x, y)[3] > 0) {
                            x0 = std::min(x0, x);
                            x1 = std::max(x1, x);
                            y0 = std::min(y0, y);
                            y1 = std::max(y1, y);
                        }
                // x1 is still -1 when no pixel has ink; the glyph is then cached as an empty
                // image.
                if (x1 >= 0) {
                    g.image = Image::create(x1 - x0 + 1, y1 - y0 + 1);
                    // Copied row by row because the surface's pitch may be wider than its pixels.
                    for (int y = y0; y <= y1; ++y)
                        std::memcpy(g.image.pixel(0, y - y0), px(x0, y),
                                    static_cast<size_t>(g.image.width) * 4);
                    g.left = x0 - origin_x;
                    g.top = y0 - baseline_y;
                }
                SDL_UnlockSurface(rgba);
                SDL_FreeSurface(rgba);
            }
        }
    }
    caches_->glyph_bytes += g.image.byte_size();
    return caches_->glyphs[key] = std::move(g);
}

// Returns a line's coverage texture and the offsets needed to place it, from the cache when
// possible. Empty text, or a line without ink, gives a result with no texture. It comes back by
// value, so evicting the cache entry later leaves no dangling reference with the caller.
Font::LineImage Font::line_image(std::string_view line, int size, int outline,
                                 float raster_scale) const {
    LineImage result;
    if (line.empty()) return result;
    raster_scale = std::clamp(raster_scale, 0.05f, 16.0f);
    const int px_size = std::max(1, static_cast<int>(std::lround(size * raster_scale)));
    // A requested outline keeps at least one pixel, however small the scale.
    const int px_outline =
        outline > 0 ? std::max(1, static_cast<int>(std::lround(outline * raster_scale))) : 0;
    // The design size is part of the key beside the pixel size: size 10 at scale 2 and size 20 at
    // scale 1 both rasterise at 20, but their pen positions come from different advances.
    std::string key = std::to_string(px_size) + "|" + std::to_string(px_outline) + "|" +
                      std::to_string(size) + "|" + std::string(line);
    FontCaches& c = *caches_;
    if (auto it = c.line_index.find(key); it != c.line_index.end())
        return c.lines[it->second - c.line_serial_base].image;
    // Has to happen before the loop below, which keeps pointers to glyphs in this map. Insertions
    // leave those pointers valid; clearing would not.
    if (c.glyphs.size() > GLYPH_CACHE_LIMIT || c.glyph_bytes > GLYPH_CACHE_BYTES) {
        c.glyphs.clear();
        c.glyph_bytes = 0;
    }

    // Pen positions come from the design-size advances so drawing matches measuring.
    struct Placed {
        const GlyphImage* g;
        int x, y;  // relative to pen origin / baseline, raster pixels
    };
    std::vector<Placed> placed;
    float pen = 0;
    int min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    bool any = false;
    for (size_t i = 0; i < line.size();) {
        char32_t cp = utf8_next(line, i);
        const GlyphImage& g = glyph_image(cp, px_size, px_outline);
        if (!g.image.empty()) {
            // The pen stays unrounded in design units and is rounded for each glyph afresh, so
            // rounding errors do not add up along the line.
            int x = static_cast<int>(std::lround(pen * raster_scale)) + g.left;
            int y = g.top;
            placed.push_back({&g, x, y});
            // The bounds start from the first inked glyph, not from the pen origin, so the image
            // holds no empty margin and pad may be negative.
            if (!any) {
                min_x = x, min_y = y, max_x = x + g.image.width, max_y = y + g.image.height;
                any = true;
            } else {
                min_x = std::min(min_x, x);
                min_y = std::min(min_y, y);
                max_x = std::max(max_x, x + g.image.width);
                max_y = std::max(max_y, y + g.image.height);
            }
        }
        pen += char_advance(cp, size);
    }
    if (any) {
        Image img = Image::create(max_x - min_x, max_y - min_y, Color(1, 1, 1, 0));
        for (const Placed& p : placed) {
            const Image& gi = p.g->image;
            for (int y = 0; y < gi.height; ++y) {
                uint8_t* dst = img.pixel(p.x - min_x, p.y - min_y + y);
                const uint8_t* src = gi.pixel(0, y);
                for (int x = 0; x < gi.width; ++x) {
                    unsigned a = dst[x * 4 + 3], b = src[x * 4 + 3];
                    // Combines overlapping coverage as a + b - a * b / 255, so neighbouring
                    // outlines merge without a seam or an overflow: 128 over 128 gives 192, and
                    // 255 with anything stays 255.
                    dst[x * 4 + 3] = static_cast<uint8_t>(a + b - (a * b + 127) / 255);
                }
            }
        }
        result.texture = Texture::create(std::move(img), "text:" + std::string(line));
        // The pen origin lies pad pixels right of the image's left edge and the baseline lies
        // baseline pixels below its top, both in raster pixels. A leftmost pixel at -3 gives a pad
        // of 3.
        result.pad = static_cast<float>(-min_x);
        result.baseline = static_cast<float>(-min_y);
        result.raster_scale = raster_scale;
    }
    // First in, first out by count and bytes.
    size_t bytes = result.texture ? result.texture->byte_size() : 0;
    // A line larger than the whole byte limit empties the cache and is stored all the same, since
    // the loop ends when nothing is left to evict.
    while (!c.lines.empty() &&
           (c.lines.size() >= LINE_CACHE_ENTRIES || c.line_bytes + bytes > LINE_CACHE_BYTES)) {
        const FontCaches::LineEntry& old = c.lines.front();
        // old refers to the front entry, so its bytes and key must be used before pop_front.
        if (old.image.texture) c.line_bytes -= old.image.texture->byte_size();
        c.line_index.erase(old.key);
        c.lines.pop_front();
        ++c.line_serial_base;
    }
    // The serial is taken before the push, when lines.size() is the position the new entry will
    // get. The key is copied here and moved just after, so these two lines cannot be swapped.
    c.line_index[key] = c.line_serial_base + c.lines.size();
    c.lines.push_back({std::move(key), result});
    c.line_bytes += bytes;
    return result;
}

// --- measuring and layout ---

FontRef style_font(const TextStyle& style) {
    return style.font ? style.font : Font::default_font();
}

float text_line_height(const TextStyle& style) {
    FontRef f = style_font(style);
    return f ? f->line_height(style.size) : 0.0f;
}

float text_width(std::string_view text, const TextStyle& style) {
    FontRef f = style_font(style);
    return f ? f->string_width(text, style.size) : 0.0f;
}

namespace {

// Slack for rounding in summed float advances, so text exactly as wide as its box still fits.
constexpr float FIT_EPSILON = 0.01f;

void wrap_paragraph(const Font& font, int size, std::u32string_view para, WrapMode mode,
                    float width, std::vector<std::string>& out) {
    // Without wrapping or a width limit the paragraph stays whole, trailing blanks included.
    if (mode == WrapMode::None || width <= 0) {
        out.push_back(utf8_encode(para));
        return;
    }
    std::u32string line;
    float line_w = 0;
    auto flush = [&] {
        // Blanks at the end of a finished line are dropped so that they do not count when the line
        // is aligned.
        while (!line.empty() && is_blank(line.back())) {
            line_w -= font.char_advance(line.back(), size);
            line.pop_back();
        }
        out.push_back(utf8_encode(line));
        line.clear();
        line_w = 0;
    };
    size_t i = 0;
    const size_t n = para.size();
    bool wrapped = false;  // the current line began at a wrap, not at a paragraph start
    while (i < n) {
        // The next unbreakable unit.
        size_t j = i + 1;
        if (mode == WrapMode::Word && is_word_char(para[i]))
            while (j < n && is_word_char(para[j])) ++j;
        // Closing marks join the unit before them, so in word mode "hello, world" splits into
        // "hello,", a space and "world", and a full stop moves to the next line together with its
        // character.
        if (mode == WrapMode::Word)
            while (j < n && keeps_off_line_start(para[j])) ++j;
        std::u32string_view unit = para.substr(i, j - i);
        float unit_w = 0;
        for (char32_t cp : unit) unit_w += font.char_advance(cp, size);
        if (line.empty() && wrapped && unit.size() == 1 && is_blank(unit[0]) && unit[0] != 0x3000) {
            i = j;  // spaces do not start a wrapped line
            continue;
        }
        // A single character is accepted on an empty line even when it is wider than the limit, so
        // a very narrow box gets one character per line.
        if (line_w + unit_w <= width + FIT_EPSILON || (line.empty() && unit.size() == 1)) {
            line += unit;
            line_w += unit_w;
            i = j;
            continue;
        }
        // Ends the line without advancing i, so the same unit is tried again on an empty line.
        if (!line.empty()) {
            flush();
            wrapped = true;
            continue;
        }
        // A word longer than a whole line: split it at characters.
        for (char32_t cp : unit) {
            float w = font.char_advance(cp, size);
            if (!line.empty() && line_w + w > width + FIT_EPSILON) {
                flush();
                wrapped = true;
            }
            line += cp;
            line_w += w;
        }
        i = j;
    }
    // An empty paragraph still yields one empty line, which keeps blank lines in the text. After a
    // wrap, leftover spaces alone add none.
    if (!line.empty() || !wrapped) flush();
}

}  // namespace

std::vector<std::string> break_text_lines(std::string_view text, const TextStyle& style,
                                          float width) {
    std::vector<std::string> out;
    FontRef font = style_font(style);
    if (!font) return out;
    std::u32string all = utf8_decode(text);
    std::u32string para;
    // Runs one step past the end to emit the last paragraph, so "a\n" gives "a" and an empty line,
    // and empty text gives one empty line. Dropping '\r' makes CRLF act like a plain newline.
    for (size_t i = 0; i <= all.size(); ++i) {
        if (i == all.size() || all[i] == '\n') {
            wrap_paragraph(*font, style.size, para, style.wrap, width, out);
            para.clear();
        } else if (all[i] != '\r') {
            para += all[i];
        }
    }
    return out;
}

float text_height(std::string_view text, const TextStyle& style, float width) {
    size_t n = break_text_lines(text, style, width).size();
    // Besides the missing font case, this keeps the unsigned n - 1 from wrapping around. Three
    // lines of height 20 with spacing 4 measure 68.
    if (n == 0) return 0.0f;
    return n * text_line_height(style) + (n - 1) * style.line_spacing;
}

std::string ellipsize_text(std::string_view text, const TextStyle& style, float width) {
    FontRef font = style_font(style);
    if (!font) return std::string(text);
    if (font->string_width(text, style.size) <= width + FIT_EPSILON) return std::string(text);
    const float ell = font->char_advance(ELLIPSIS, style.size);
    std::u32string cps = utf8_decode(text);
    float w = 0;
    size_t keep = 0;
    // Keeps characters while they and the ellipsis fit. Six characters of 10 with an ellipsis of
    // 10 in a width of 50 keep four: 40 + 10 fills the box.
    for (; keep < cps.size(); ++keep) {
        float a = font->char_advance(cps[keep], style.size);
        if (w + a + ell > width + FIT_EPSILON) break;
        w += a;
    }
    while (keep > 0 && is_blank(cps[keep - 1])) --keep;
    // Where even the ellipsis is too wide the result is empty.
    if (ell > width + FIT_EPSILON) return {};
    std::u32string out = cps.substr(0, keep);
    out += ELLIPSIS;
    return utf8_encode(out);
}

TextLayout layout_text(std::string_view text, const TextStyle& style, Vector2 box) {
    TextLayout layout;
    layout.box_size = box;
    layout.vertical = style.vertical;
    FontRef font = style_font(style);
    if (!font) return layout;
    const float lh = font->line_height(style.size);
    const float gap = style.line_spacing;

    if (style.vertical) {
        // Each glyph is a line; a column ends at '\n' or when the box height is full.
        std::vector<std::vector<std::u32string>> columns(1);
        float col_h = 0;
        std::u32string cps = utf8_decode(text);
        for (char32_t cp : cps) {
            if (cp == '\r') continue;
            if (cp == '\n') {
                columns.emplace_back();
                col_h = 0;
                continue;
            }
            // The column height if this glyph is added. With line height 20, gap 2 and a box 64
            // high, three glyphs need 20, 42 and 64; a fourth would need 86 and starts a new
            // column.
            float need = columns.back().empty() ? lh : col_h + gap + lh;
            // An empty column takes a glyph even when the box is too low for it, so no column is
            // left empty by a height break.
            if (box.y > 0 && !columns.back().empty() && need > box.y + FIT_EPSILON) {
                columns.emplace_back();
                need = lh;
            }
            columns.back().push_back(std::u32string(1, cp));
            col_h = need;
        }
        const float col_w = std::max(lh, static_cast<float>(style.size));
        const float block_w = columns.size() * col_w;
        float x0 = 0;
        if (box.x > 0 && style.h_align == HAlign::Center) x0 = (box.x - block_w) * 0.5f;
        if (box.x > 0 && style.h_align == HAlign::Right) x0 = box.x - block_w;
        float max_h = 0;
        for (size_t c = 0; c < columns.size(); ++c) {
            size_t n = columns[c].size();
            float h = n > 0 ? n * lh + (n - 1) * gap : 0;
            max_h = std::max(max_h, h);
            float y0 = 0;
            if (box.y > 0 && style.v_align == VAlign::Center) y0 = (box.y - h) * 0.5f;
            if (box.y > 0 && style.v_align == VAlign::Bottom) y0 = box.y - h;
            for (size_t k = 0; k < n; ++k) {
                TextLine line;
                line.text = utf8_encode(columns[c][k]);
                line.width = font->string_width(line.text, style.size);
                line.height = lh;
                line.position = {x0 + c * col_w + (col_w - line.width) * 0.5f, y0 + k * (lh + gap)};
                layout.lines.push_back(std::move(line));
            }
        }
        layout.content_size = {block_w, max_h};
        return layout;
    }

    std::vector<std::string> lines = break_text_lines(text, style, box.x);
    if (style.wrap == WrapMode::None && style.ellipsis && box.x > 0) {
        for (std::string& l : lines) {
            std::string e = ellipsize_text(l, style, box.x);
            if (e != l) layout.truncated = true;
            l = std::move(e);
        }
    }
    size_t limit = lines.size();
    if (style.max_lines > 0) limit = std::min(limit, static_cast<size_t>(style.max_lines));
    if (box.y > 0 && (style.ellipsis || style.clip) && lh + gap > 0) {
        // n lines have n - 1 gaps, so one gap is added to the box before dividing: (64 + 2) / (20
        // + 2) = 3 lines. At least one line is kept, and the test above rules out dividing by zero
        // or less.
        size_t fit = static_cast<size_t>(std::floor((box.y + gap + FIT_EPSILON) / (lh + gap)));
        limit = std::min(limit, std::max<size_t>(fit, 1));
    }
    if (limit < lines.size()) {
        layout.truncated = true;
        lines.resize(limit);
        if (style.ellipsis && !lines.empty()) {
            // The last kept line shows that more follows.
            std::string& last = lines.back();
            std::string with = last + utf8_encode(std::u32string(1, ELLIPSIS));
            // If the added ellipsis makes the line too wide, characters before it are given up
            // until it fits.
            last = box.x > 0 && font->string_width(with, style.size) > box.x + FIT_EPSILON
                       ? ellipsize_text(with, style, box.x)
                       : with;
            if (box.x > 0 && font->string_width(last, style.size) > box.x + FIT_EPSILON)
                last = ellipsize_text(last, style, box.x);
        }
    }
    const size_t n = lines.size();
    float widest = 0;
    std::vector<float> widths(n);
    for (size_t i = 0; i < n; ++i) {
        widths[i] = font->string_width(lines[i], style.size);
        widest = std::max(widest, widths[i]);
    }
    const float h = n > 0 ? n * lh + (n - 1) * gap : 0;
    // Without a box width the lines align to the widest one: widths 80 and 40 put the second line
    // at x = 20 when centred.
    const float area_w = box.x > 0 ? box.x : widest;
    float y0 = 0;
    // A block taller than its box gets a negative offset: height 60 in a box of 40 starts at -10
    // when centred and spills out evenly at both ends.
    if (box.y > 0 && style.v_align == VAlign::Center) y0 = (box.y - h) * 0.5f;
    if (box.y > 0 && style.v_align == VAlign::Bottom) y0 = box.y - h;
    for (size_t i = 0; i < n; ++i) {
        TextLine line;
        line.width = widths[i];
        line.height = lh;
        float x = 0;
        if (style.h_align == HAlign::Center) x = (area_w - widths[i]) * 0.5f;
        if (style.h_align == HAlign::Right) x = area_w - widths[i];
        line.position = {x, y0 + i * (lh + gap)};
        line.text = std::move(lines[i]);
        layout.lines.push_back(std::move(line));
    }
    layout.content_size = {widest, h};
    return layout;
}

int fit_text_size(std::string_view text, const TextStyle& style, Vector2 box, int min_size) {
    // Tries sizes downwards one at a time and returns the first that fits. Just the font size
    // changes; line spacing stays as given. min_size is returned untested, so text may still
    // overflow at that size.
    TextStyle s = style;
    min_size = std::max(1, std::min(min_size, style.size));
    for (int size = style.size; size > min_size; --size) {
        s.size = size;
        bool fits;
        if (s.wrap == WrapMode::None || box.x <= 0) {
            fits = (box.x <= 0 || text_width(text, s) <= box.x + FIT_EPSILON);
            if (fits && box.y > 0) fits = text_height(text, s, 0) <= box.y + FIT_EPSILON;
        } else {
            fits = box.y <= 0 || text_height(text, s, box.x) <= box.y + FIT_EPSILON;
            // A wrapped word that is wider than the box does not fit either.
            if (fits)
                for (const std::string& l : break_text_lines(text, s, box.x))
                    if (text_width(l, s) > box.x + FIT_EPSILON) fits = false;
        }
        if (fits) return size;
    }
    return min_size;
}

Image render_text_image(std::string_view text, const TextStyle& style, Vector2 box) {
    FontRef font = style_font(style);
    if (!font) return {};
    TextLayout layout = layout_text(text, style, box);
    // Room on each side for the outline plus two spare pixels; the shadow offset widens the image
    // further below.
    const int pad = std::max(0, style.outline_size) + 2;
    const Vector2 shadow = style.shadow_color.a > 0 ? style.shadow_offset : Vector2{};
    const float w = std::max(box.x, layout.content_size.x) + 2 * pad + std::fabs(shadow.x);
    const float h = std::max(box.y, layout.content_size.y) + 2 * pad + std::fabs(shadow.y);
    Image out = Image::create(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h)));
    if (out.empty()) return {};
    const float ascent = font->ascent(style.size);
    bool inked = false;
    auto pass = [&](int outline, Color color, Vector2 shift) {
        for (const TextLine& line : layout.lines) {
            // At raster scale 1 pad and baseline are in the same units as the layout, so they can
            // be subtracted directly below.
            Font::LineImage li = font->line_image(line.text, style.size, outline, 1.0f);
            if (!li.texture) continue;
            // A copy, because the texture is shared with the line cache and must stay white for
            // other colours.
            Image tinted = li.texture->image();
            for (size_t i = 0; i < tinted.pixels.size(); i += 4) {
                tinted.pixels[i] = static_cast<uint8_t>(std::clamp(color.r, 0.0f, 1.0f) * 255);
                tinted.pixels[i + 1] = static_cast<uint8_t>(std::clamp(color.g, 0.0f, 1.0f) * 255);
                tinted.pixels[i + 2] = static_cast<uint8_t>(std::clamp(color.b, 0.0f, 1.0f) * 255);
                tinted.pixels[i + 3] =
                    static_cast<uint8_t>(tinted.pixels[i + 3] * std::clamp(color.a, 0.0f, 1.0f));
            }
            int x = static_cast<int>(
                std::lround(pad + std::max(0.0f, -shadow.x) + line.position.x - li.pad + shift.x));
            int y = static_cast<int>(std::lround(pad + std::max(0.0f, -shadow.y) + line.position.y +
                                                 ascent - li.baseline + shift.y));
            image_blend(out, tinted, x, y);
            inked = true;
        }
    };
    // Drawn back to front: shadow, outline, then fill. The shadow uses the outline size so that it
    // has the shape of the outlined text.
    if (style.shadow_color.a > 0) pass(style.outline_size, style.shadow_color, shadow);
    if (style.outline_size > 0 && style.outline_color.a > 0)
        pass(style.outline_size, style.outline_color, {});
    pass(0, style.color, {});
    return inked ? out : Image{};
}

}  // namespace veltmar
