// artgen: writes the game's generated SVG pictures and rasterises them, with the authored
// SVGs of assets/art, into the packaged art folder of the build tree. Only pictures whose
// SVG changed (or whose picture is missing) are rendered again; renders run in parallel.
//
//   artgen --hand assets/art --svg build/art_svg --out build/generated_assets [--jobs N]
//          [--rsvg rsvg-convert]
//   artgen --out build/generated_assets --sheet docs/screenshots/art-sheet.png
//   artgen --shrink capture.png smaller.png 0.5

#include <SDL.h>
#include <SDL_image.h>
#include <spawn.h>
#include <sys/wait.h>
#include <webp/encode.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "art_catalog.h"
#include "gif_writer.h"
#include "svg_kit.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace artgen;

namespace {

constexpr const char* ART_FOLDER = "美术素材";

// One rendering task: `svg` is read, `out` is written, and the extension of `out` picks the
// encoder. render() tests only `w`, so a job with a width has to carry its height as well.
struct Job {
    fs::path svg;
    fs::path out;
    int w = 0;  // 0: the SVG's own size
    int h = 0;
};

// Bytes are read unchanged, so the comparison in write_if_changed is exact. A file that cannot be
// opened gives an empty string, not an error.
std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Rewrites the file only when its text changed, so its time stamp tells what to render.
bool write_if_changed(const fs::path& p, const std::string& text) {
    std::error_code ec;
    // Existence is asked apart from the content because read_all gives an empty string for a
    // missing file too, which would otherwise count as equal to an empty text.
    if (fs::exists(p, ec) && read_all(p) == text) return false;
    fs::create_directories(p.parent_path(), ec);
    std::ofstream(p, std::ios::binary) << text;
    return true;
}

bool is_jpeg(const fs::path& p) {
    std::string e = p.extension().string();
    return e == ".jpg" || e == ".jpeg";
}

bool is_webp(const fs::path& p) {
    return p.extension().string() == ".webp";
}

// Rendered pictures that are not PNG go through a PNG first.
bool needs_png_step(const fs::path& p) {
    return is_jpeg(p) || is_webp(p);
}

// A missing picture is due, and so is one strictly older than its SVG; equal times count as up to
// date. This works for generated SVGs only because write_if_changed leaves an unchanged file's
// time alone.
bool needs_render(const Job& j) {
    std::error_code ec;
    if (!fs::exists(j.out, ec)) return true;
    return fs::last_write_time(j.out, ec) < fs::last_write_time(j.svg, ec);
}

// Starts the program named in args[0], found through PATH, and waits for it. No shell is involved,
// so spaces and non-ASCII characters in paths need no quoting. The result is the exit code, or -1
// when the program could not be started or waited for, or was ended by a signal.
int run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Lets one thread at a time convert a picture through SDL_image. The renderer processes started by
// the other workers go on in parallel meanwhile.
std::mutex sdl_mutex;

bool png_to_jpeg(const fs::path& png, const fs::path& jpg) {
    std::lock_guard lock(sdl_mutex);
    SDL_Surface* s = IMG_Load(png.c_str());
    if (!s) return false;
    bool ok = IMG_SaveJPG(s, jpg.c_str(), 88) == 0;
    SDL_FreeSurface(s);
    return ok;
}

// Lossless, alpha kept: the atlas is cut into icons by exact cell edges.
bool png_to_webp(const fs::path& png, const fs::path& webp) {
    std::lock_guard lock(sdl_mutex);
    SDL_Surface* loaded = IMG_Load(png.c_str());
    if (!loaded) return false;
    // The encoder reads the bytes of each pixel as R, G, B, A, whatever the byte order of the
    // machine, and the loaded PNG may be in another layout such as RGB or palette.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!s) return false;
    uint8_t* data = nullptr;
    size_t size =
        WebPEncodeLosslessRGBA(static_cast<const uint8_t*>(s->pixels), s->w, s->h, s->pitch, &data);
    SDL_FreeSurface(s);
    if (size == 0 || !data) return false;
    std::ofstream f(webp, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    WebPFree(data);
    return static_cast<bool>(f);
}

// Renders one job in stages so that a half-written PNG never stands under its final name, where
// needs_render would take it for finished. For "a.jpg" the files are "a.jpg.tmp.png.part", then
// "a.jpg.tmp.png", then "a.jpg"; for "a.png" just "a.png.part" and "a.png". Several threads call
// it at once, so it relies on jobs having different outputs.
bool render(const std::string& rsvg, const Job& j) {
    std::error_code ec;
    fs::create_directories(j.out.parent_path(), ec);
    fs::path target = needs_png_step(j.out) ? fs::path(j.out.string() + ".tmp.png") : j.out;
    fs::path partial = target.string() + ".part";
    std::vector<std::string> args{rsvg, "-f", "png", "-o", partial.string()};
    if (j.w > 0) {
        args.insert(args.end(), {"-w", std::to_string(j.w), "-h", std::to_string(j.h)});
    }
    args.push_back(j.svg.string());
    if (run(args) != 0) {
        std::fprintf(stderr, "artgen: rsvg-convert failed on %s\n", j.svg.c_str());
        fs::remove(partial, ec);
        return false;
    }
    fs::rename(partial, target, ec);
    if (ec) return false;
    if (needs_png_step(j.out)) {
        bool ok = is_webp(j.out) ? png_to_webp(target, j.out) : png_to_jpeg(target, j.out);
        fs::remove(target, ec);
        if (!ok) std::fprintf(stderr, "artgen: cannot write %s\n", j.out.c_str());
        return ok;
    }
    return true;
}

// Where a picture lies below the output folder: under 美术素材, unless its path starts at
// the packaged root ("assets/...").
fs::path picture_file(const Picture& p) {
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test; "x/assets/y.png" stays below the art folder.
    if (p.path.rfind("assets/", 0) == 0) return p.path;
    return fs::path(ART_FOLDER) / p.path;
}

// "UI控件/x/y.png" -> its picture under out/美术素材 and its SVG under svg_dir.
Job generated_job(const Picture& p, const fs::path& svg_dir, const fs::path& out) {
    Job j;
    j.svg = svg_dir / fs::path(p.path).replace_extension(".svg");
    // JPEG and WebP pictures keep their extension in the SVG's name, as authored ones do:
    // "a/b.png" comes from "a/b.svg" but "a/b.jpg" from "a/b.jpg.svg". Otherwise two pictures
    // differing only in extension would share one SVG.
    if (needs_png_step(p.path)) j.svg = svg_dir / (p.path + ".svg");
    j.out = out / picture_file(p);
    j.w = p.w;
    j.h = p.h;
    return j;
}

// assets/art/UI控件/x/y.svg -> 美术素材/UI控件/x/y.png; "y.jpg.svg" -> "y.jpg".
std::vector<Job> hand_jobs(const fs::path& hand, const fs::path& out) {
    std::vector<Job> jobs;
    std::error_code ec;
    if (hand.empty() || !fs::is_directory(hand, ec)) return jobs;
    for (auto it = fs::recursive_directory_iterator(hand, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() != ".svg") continue;
        fs::path rel = fs::relative(it->path(), hand, ec);
        fs::path target = rel;
        target.replace_extension("");  // drop .svg
        if (!target.has_extension()) target.replace_extension(".png");
        // Width and height stay 0, so an authored SVG is rendered at the size it declares.
        Job j;
        j.svg = it->path();
        j.out = out / ART_FOLDER / target;
        jobs.push_back(j);
    }
    std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.out < b.out; });
    return jobs;
}

// The click sparkle: a gold ring that widens and fades with six glints, drawn for
// additive blending over black (black adds nothing). 14 frames of 120 x 120.
bool click_sparkle(const fs::path& file) {
    const int size = 120, count = 14;
    std::vector<uint8_t> palette;
    // The palette index is the brightness: 0 is black, 128 gives (134, 117, 37) and 255 gives
    // (255, 235, 150). Blue follows the square of t, so dim pixels look more golden and bright
    // ones paler.
    for (int i = 0; i < 256; ++i) {
        double t = i / 255.0;
        palette.push_back(static_cast<uint8_t>(std::min(255.0, 255 * t * 1.05)));
        palette.push_back(static_cast<uint8_t>(235 * t));
        palette.push_back(static_cast<uint8_t>(150 * t * t));
    }
    std::vector<GifFrame> frames;
    for (int f = 0; f < count; ++f) {
        // t runs from 0 in the first frame to 1 in the last. The radius grows from 10 to 54 and
        // the ring thins from 5 to 2, while fade falls from 1 to 0, which leaves the last frame
        // fully black.
        double t = f / static_cast<double>(count - 1);
        double radius = 10 + t * 44, width = 5 - t * 3, fade = std::pow(1 - t, 1.3);
        GifFrame frame;
        frame.indices.resize(size * size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                // The half pixel puts the centre between pixels 59 and 60, which get -0.5 and 0.5,
                // so the ring is symmetric.
                double dx = x - size / 2.0 + 0.5, dy = y - size / 2.0 + 0.5;
                double d = std::sqrt(dx * dx + dy * dy);
                double ring = std::exp(-std::pow((d - radius) / width, 2));
                double core = std::exp(-d * d / (2 * std::pow(6 * (1 - t) + 1, 2))) * (1 - t);
                double glint = 0;
                for (int k = 0; k < 6; ++k) {
                    double a = k * 1.0471976 + 0.3;
                    double gx = std::cos(a) * radius * 1.15, gy = std::sin(a) * radius * 1.15;
                    double ex = std::fabs(dx - gx), ey = std::fabs(dy - gy);
                    // Each glint is a small cross: one term is narrow in x and long in y, the
                    // other the reverse. Both are 1 at the glint's centre, so the sum reaches 2
                    // there and v has to be capped at 1.
                    double arm = std::exp(-ex * 1.2) * std::exp(-ey / 5) +
                                 std::exp(-ey * 1.2) * std::exp(-ex / 5);
                    glint = std::max(glint, arm);
                }
                double v = std::min(1.0, (ring * 0.9 + core + glint * 0.8) * fade);
                frame.indices[static_cast<size_t>(y * size + x)] =
                    static_cast<uint8_t>(std::lround(v * 255));
            }
        frames.push_back(std::move(frame));
    }
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    return write_gif(file.string(), size, size, palette, frames, 3);
}

// Every picture of the output folder on one page, small, with its file name.
int contact_sheet(const std::string& rsvg, const fs::path& out, const fs::path& sheet) {
    std::vector<fs::path> pictures;
    std::error_code ec;
    fs::path art = out / ART_FOLDER;
    for (auto it = fs::recursive_directory_iterator(art, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        std::string e = it->path().extension().string();
        if (e == ".png" || e == ".jpg") pictures.push_back(fs::relative(it->path(), out, ec));
    }
    std::sort(pictures.begin(), pictures.end());
    const int cols = 24, cell = 56, label = 13, pad = 5;
    // Rounds up so that a part-filled last row counts: 50 pictures give (50 + 23) / 24 = 3 rows.
    int rows = static_cast<int>((pictures.size() + cols - 1) / cols);
    int w = cols * (cell + pad) + pad, h = rows * (cell + label + pad) + pad + 30;
    Svg svg(w, h);
    svg.add(fmt("<rect width=\"%d\" height=\"%d\" fill=\"%s\"/>", w, h, ink::PAPER));
    svg.add(text(w / 2.0, 22, 16, fmt("美术素材 · %zu 张", pictures.size()),
                 fmt("fill=\"%s\"", ink::INK)));
    for (size_t i = 0; i < pictures.size(); ++i) {
        int cx = pad + static_cast<int>(i % cols) * (cell + pad);
        int cy = 30 + pad + static_cast<int>(i / cols) * (cell + label + pad);
        svg.add(
            fmt("<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#d8c7a2\" "
                "stroke=\"%s\" stroke-width=\"0.6\"/>",
                cx, cy, cell, cell, ink::INK_WASH));
        svg.add(
            fmt("<image x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" "
                "preserveAspectRatio=\"xMidYMid meet\" href=\"%s\"/>",
                cx + 2, cy + 2, cell - 4, cell - 4, pictures[i].string().c_str()));
        std::string name = pictures[i].stem().string();
        // Lengths are in bytes, not characters. In a name made of three-byte characters byte 13
        // lies inside the fifth one, so the cut moves back to 12 and four characters remain.
        if (name.size() > 14) {
            size_t cut = 13;  // on a character boundary of the UTF-8 text
            while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
            name = name.substr(0, cut);
        }
        svg.add(
            fmt("<text x=\"%d\" y=\"%d\" font-size=\"11\" font-family=\"WenQuanYi Micro Hei, "
                "sans-serif\" text-anchor=\"middle\" fill=\"%s\">%s</text>",
                cx + cell / 2, cy + cell + 11, ink::INK, name.c_str()));
    }
    // Images load only from beside the sheet's SVG, so it is written into the output folder.
    fs::path sheet_svg = out / "art-sheet.svg";
    std::ofstream(sheet_svg) << svg.str();
    fs::path abs_sheet = fs::absolute(sheet, ec);
    fs::create_directories(abs_sheet.parent_path(), ec);
    // Drawn at three fifths so the page stays small enough to keep in the repository.
    int rc = run({rsvg, "-f", "png", "-z", "0.6", "-o", abs_sheet.string(), sheet_svg.string()});
    if (rc != 0) {
        std::fprintf(stderr, "artgen: cannot render the contact sheet\n");
        return 1;
    }
    std::printf("artgen: contact sheet of %zu pictures: %s\n", pictures.size(), abs_sheet.c_str());
    return 0;
}

// A smaller copy of a capture for the documentation: linear filtering, PNG.
int shrink(const std::string& in, const std::string& out, double scale) {
    SDL_Surface* src = IMG_Load(in.c_str());
    if (!src) {
        std::fprintf(stderr, "artgen: cannot read %s\n", in.c_str());
        return 1;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(src);
    if (!rgba) return 1;
    int w = std::max(1, static_cast<int>(std::lround(rgba->w * scale)));
    int h = std::max(1, static_cast<int>(std::lround(rgba->h * scale)));
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    // Captures are opaque: written without their alpha channel, a quarter smaller.
    SDL_Surface* rgb = nullptr;
    // The chain stops at the first step that fails, leaving later surfaces null, which the cleanup
    // below checks. The linear stretch needs source and target in the same 32-bit format, hence
    // RGBA32 for both.
    bool ok = dst && SDL_SoftStretchLinear(rgba, nullptr, dst, nullptr) == 0 &&
              (rgb = SDL_ConvertSurfaceFormat(dst, SDL_PIXELFORMAT_RGB24, 0)) != nullptr &&
              IMG_SavePNG(rgb, out.c_str()) == 0;
    if (!ok) std::fprintf(stderr, "artgen: cannot write %s (%s)\n", out.c_str(), SDL_GetError());
    SDL_FreeSurface(rgba);
    if (dst) SDL_FreeSurface(dst);
    if (rgb) SDL_FreeSurface(rgb);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // artgen --shrink IN OUT SCALE
    if (argc == 5 && std::string(argv[1]) == "--shrink")
        return shrink(argv[2], argv[3], std::atof(argv[4]));
    fs::path hand, svg_dir, out, sheet;
    std::string rsvg = "rsvg-convert";
    // hardware_concurrency() may return 0 when the count is unknown, so the default is kept
    // between 1 and 8. --jobs may go beyond 8 but not below 1.
    unsigned jobs_wanted = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the argument after the current option and moves `i` onto it, so the loop does not
        // read the value as an option.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "artgen: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--hand")
            hand = value();
        else if (a == "--svg")
            svg_dir = value();
        else if (a == "--out")
            out = value();
        else if (a == "--rsvg")
            rsvg = value();
        else if (a == "--sheet")
            sheet = value();
        else if (a == "--jobs")
            jobs_wanted = static_cast<unsigned>(std::max(1, std::stoi(value())));
        else if (a == "--list")
            list = true;
        else {
            std::fprintf(stderr, "artgen: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (list) {
        for (const Picture& p : all_pictures()) std::printf("%s\n", picture_file(p).c_str());
        return 0;
    }
    if (out.empty()) {
        std::fprintf(stderr, "artgen: --out is needed\n");
        return 2;
    }
    // The sheet is made from the pictures already in `out`; nothing is rendered or refreshed
    // first.
    if (!sheet.empty()) return contact_sheet(rsvg, out, sheet);
    if (svg_dir.empty()) svg_dir = out / "svg";

    auto started = std::chrono::steady_clock::now();
    std::vector<Job> jobs = hand_jobs(hand, out);
    // Output paths already spoken for. Authored jobs go in first, which gives them precedence, and
    // each generated picture adds its own path, so a second one with the same path is dropped
    // rather than rendered by two threads into one file.
    std::vector<std::string> seen;
    for (const Job& j : jobs) seen.push_back(j.out.string());
    for (const Picture& p : all_pictures()) {
        Job j = generated_job(p, svg_dir, out);
        // An authored SVG of the same path wins over the generated one.
        if (std::find(seen.begin(), seen.end(), j.out.string()) != seen.end()) continue;
        // Has to come before needs_render below, which compares the time of this file with that of
        // the picture.
        write_if_changed(j.svg, p.svg);
        seen.push_back(j.out.string());
        jobs.push_back(j);
    }
    std::vector<Job> todo;
    for (const Job& j : jobs)
        if (needs_render(j)) todo.push_back(j);

    std::atomic<size_t> next{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < jobs_wanted; ++t) {
        pool.emplace_back([&] {
            for (size_t i; (i = next++) < todo.size();)
                if (!render(rsvg, todo[i])) ++failed;
        });
    }
    for (std::thread& t : pool) t.join();
    // The sparkle is drawn in code; made again when this program is newer than it.
    {
        fs::path gif = out / ART_FOLDER / "特效" / "任意点击效果.gif";
        std::error_code ec;
        // The path of the running program. If it cannot be read, `self` stays empty and the GIF is
        // then made only when missing.
        fs::path self = fs::read_symlink("/proc/self/exe", ec);
        if (!fs::exists(gif, ec) ||
            (!self.empty() && fs::last_write_time(gif, ec) < fs::last_write_time(self, ec))) {
            if (!click_sparkle(gif)) {
                std::fprintf(stderr, "artgen: cannot write %s\n", gif.c_str());
                ++failed;
            }
        }
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("artgen: %zu pictures, %zu rendered in %.1f s%s\n", jobs.size(), todo.size(),
                seconds, failed ? " (some failed)" : "");
    return failed ? 1 : 0;
}
