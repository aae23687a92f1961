/*
 * Builds SVG pictures as text. Svg collects definitions and body fragments in two strings, and
 * str() joins them into a document. The free functions return fragments for def() (filters and
 * gradients, which take an id) or for add() (shapes and text); a shape refers to a definition by
 * url(#id). Strings given as ids, colours, attributes or text are inserted as they are, so the
 * caller must supply valid, already escaped markup. Randomness comes only from an Rng handed in by
 * the caller or from a filter's seed number.
 */
#pragma once

// Small helpers for writing the game's SVG pictures: a seeded generator, number
// formatting, the palette of docs/art.md and the shared filters and motifs (paper grain,
// brushed ink edges, clouds, mountains, gems). Everything is plain text; rsvg-convert
// rasterises it.

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace artgen {

// splitmix64: the same seed always draws the same picture.
class Rng {
  public:
    explicit Rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    // Each call moves the state on by one step, so adding or removing a draw anywhere changes the
    // draws after it from the same generator. The arithmetic relies on unsigned overflow wrapping
    // round.
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The top 53 bits, as many as a double holds exactly, times 2 to the power -53: the result is
    // at least 0 and always below 1.
    double uni() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    double range(double a, double b) { return a + (b - a) * uni(); }
    // A result in 0..n-1. For n <= 0 it is 0 and no number is drawn, so the state does not move.
    int pick(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<uint64_t>(n)); }
    bool chance(double p) { return uni() < p; }

  private:
    uint64_t state_;
};

// Rounds to one decimal and leaves out a zero one: 12.34 gives "12.3" and 12.96 gives "13".
inline std::string num(double v) {
    char buf[32];
    double r = std::round(v * 10.0) / 10.0;
    if (std::fabs(r - std::round(r)) < 1e-9)
        std::snprintf(buf, sizeof buf, "%.0f", r);
    else
        std::snprintf(buf, sizeof buf, "%.1f", r);
    return buf;
}

// printf into a string; the format attribute lets the compiler check every call.
std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
inline std::string fmt(const char* f, ...) {
    va_list a, b;
    va_start(a, f);
    // The first vsnprintf only measures and uses up `a`, so the real print needs its own copy.
    va_copy(b, a);
    int n = std::vsnprintf(nullptr, 0, f, a);
    va_end(a);
    // One extra byte takes the terminating zero that vsnprintf writes; pop_back removes it again.
    // A formatting error (negative n) gives an empty string.
    std::string out(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), f, b);
    va_end(b);
    out.pop_back();
    return out;
}

// ---- palette (docs/art.md)
namespace ink {
inline const char* const PAPER = "#f3e6c8";
inline const char* const PAPER_LIGHT = "#fbf4e2";
inline const char* const PAPER_DEEP = "#e2cc9e";
inline const char* const PAPER_SHADOW = "#c9ad78";
inline const char* const INK = "#221b14";
inline const char* const INK_SOFT = "#4a3b2c";
inline const char* const INK_WASH = "#7d7266";
inline const char* const JADE = "#2f8a68";
inline const char* const JADE_DEEP = "#1a5a45";
inline const char* const JADE_DARK = "#0f3b2e";
inline const char* const JADE_LIGHT = "#9fd6bb";
inline const char* const GOLD = "#c99a3c";
inline const char* const GOLD_LIGHT = "#f2d98e";
inline const char* const GOLD_DEEP = "#8a6220";
inline const char* const CINNABAR = "#b3382a";
inline const char* const CINNABAR_DEEP = "#7c2117";
inline const char* const NIGHT = "#151c25";
inline const char* const NIGHT_BLUE = "#23344a";
inline const char* const GREY = "#8b9098";
}  // namespace ink

// The eight level colours, grey .. rainbow (the last is drawn as a gradient).
inline const char* const LEVEL[8] = {"#8B9098", "#F2F2E8", "#2b8f4c", "#186bae",
                                     "#49158c", "#e16211", "#c4233e", "#e16211"};
inline const char* const LEVEL_DEEP[8] = {"#4f535a", "#8f8a78", "#155a2d", "#0d3f6b",
                                          "#2a0a55", "#8a3a08", "#7a1024", "#49158c"};

// Light, middle and deep tones of tiers 1..7 for bodies drawn in their tier's colour; the top
// tier is the rainbow of `tier_body_gradient`.
inline const char* const TIER_TONES[7][3] = {
    {"#eeeeee", "#a4a4a4", "#5c5c5c"}, {"#ffffff", "#e8e0cc", "#9a8f76"},
    {"#d6fbe2", "#43c87a", "#1d6b3e"}, {"#d8edff", "#3f9be8", "#1b4f8a"},
    {"#f3e0ff", "#b46ee8", "#5a2a8a"}, {"#fff0c8", "#f2a23a", "#8a4f12"},
    {"#ffd8cc", "#e2432f", "#7c1a12"}};

struct Rgb {
    double r, g, b;
};
// Accepts the digits with or without '#'. Six are needed: they are read as one number and split by
// bytes, so "#c99a3c" gives 201/255, 154/255 and 60/255. Text that is no hex number gives black.
inline Rgb parse_hex(const std::string& hex) {
    unsigned v = 0;
    std::sscanf(hex.c_str() + (hex[0] == '#' ? 1 : 0), "%x", &v);
    return {((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0};
}
inline std::string to_hex(Rgb c) {
    auto b = [](double x) {
        return static_cast<int>(std::round(std::fmin(1, std::fmax(0, x)) * 255));
    };
    return fmt("#%02x%02x%02x", b(c.r), b(c.g), b(c.b));
}
// t = 0 gives a, 1 gives b.
inline std::string mix(const std::string& a, const std::string& b, double t) {
    // Works channel by channel: black and white at t = 0.5 give 127.5, rounded to 128, so
    // "#808080". A t outside 0..1 is caught by the clamp in to_hex.
    Rgb x = parse_hex(a), y = parse_hex(b);
    return to_hex({x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t});
}

// ---- document
class Svg {
  public:
    Svg(int w, int h) : w_(w), h_(h) {}
    int w() const { return w_; }
    int h() const { return h_; }
    // Definitions are kept apart from the body, so def() may be called after the add() that uses
    // it; str() still puts it in front. Within the body the order of calls is the order of
    // painting, later on top.
    Svg& def(const std::string& s) {
        defs_ += s;
        defs_ += '\n';
        return *this;
    }
    Svg& add(const std::string& s) {
        body_ += s;
        body_ += '\n';
        return *this;
    }
    std::string str() const {
        std::string out =
            fmt("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                "viewBox=\"0 0 %d %d\">\n",
                w_, h_, w_, h_);
        if (!defs_.empty()) out += "<defs>\n" + defs_ + "</defs>\n";
        out += body_;
        out += "</svg>\n";
        return out;
    }

  private:
    int w_, h_;
    std::string defs_, body_;
};

// ---- filters
// Warm paper fibres laid over whatever the filtered shape covers, inside its alpha.
inline std::string paper_grain_filter(const std::string& id, int seed, double strength = 0.22,
                                      double frequency = 0.8) {
    // The noise has a lower frequency in y than in x, which stretches the grain vertically. The
    // colour matrix puts a fixed brown in place of its colour and derives the opacity from its
    // alpha a: with strength 0.22 that is 0.9a - 0.3, so a = 0.5 gives 0.15 and a below a third
    // gives nothing. The "in" composite then cuts the fibres to the shape.
    return fmt(
        "<filter id=\"%s\" x=\"0\" y=\"0\" width=\"100%%\" height=\"100%%\">"
        "<feTurbulence type=\"fractalNoise\" baseFrequency=\"%s %s\" numOctaves=\"3\" "
        "seed=\"%d\" result=\"n\"/>"
        "<feColorMatrix in=\"n\" type=\"matrix\" values=\"0 0 0 0 0.42  0 0 0 0 0.30  0 0 0 0 "
        "0.16  0 0 0 %s -%s\" result=\"g\"/>"
        "<feComposite in=\"g\" in2=\"SourceAlpha\" operator=\"in\" result=\"gi\"/>"
        "<feMerge><feMergeNode in=\"SourceGraphic\"/><feMergeNode in=\"gi\"/></feMerge>"
        "</filter>",
        id.c_str(), num(frequency).c_str(), num(frequency * 0.55).c_str(), seed,
        num(strength * 4).c_str(), num(strength * 1.4).c_str());
}
// Brush edges: the shape's outline wanders a little, like ink on rough paper.
inline std::string ink_edge_filter(const std::string& id, int seed, double scale = 3.0,
                                   double frequency = 0.06) {
    // The red and green channels of the noise push each point sideways and up or down by scale *
    // (value - 0.5), so scale 3 moves an edge by at most 1.5 units. The region reaches 5% past the
    // shape on each side to leave room for moved edges.
    return fmt(
        "<filter id=\"%s\" x=\"-5%%\" y=\"-5%%\" width=\"110%%\" height=\"110%%\">"
        "<feTurbulence type=\"fractalNoise\" baseFrequency=\"%s\" numOctaves=\"2\" seed=\"%d\" "
        "result=\"t\"/>"
        "<feDisplacementMap in=\"SourceGraphic\" in2=\"t\" scale=\"%s\" xChannelSelector=\"R\" "
        "yChannelSelector=\"G\"/></filter>",
        id.c_str(), num(frequency).c_str(), seed, num(scale).c_str());
}
inline std::string blur_filter(const std::string& id, double deviation) {
    return fmt(
        "<filter id=\"%s\" x=\"-50%%\" y=\"-50%%\" width=\"200%%\" height=\"200%%\">"
        "<feGaussianBlur stdDeviation=\"%s\"/></filter>",
        id.c_str(), num(deviation).c_str());
}
inline std::string shadow_filter(const std::string& id, double dy, double deviation,
                                 double opacity) {
    // Primitives without `in` take the result before them: blurred alpha, moved by dy, faded, then
    // the untouched shape on top. The region has 30% to spare below against 20% above, for a
    // shadow that falls downwards.
    return fmt(
        "<filter id=\"%s\" x=\"-20%%\" y=\"-20%%\" width=\"140%%\" height=\"150%%\">"
        "<feGaussianBlur in=\"SourceAlpha\" stdDeviation=\"%s\"/>"
        "<feOffset dy=\"%s\" result=\"o\"/>"
        "<feComponentTransfer><feFuncA type=\"linear\" slope=\"%s\"/></feComponentTransfer>"
        "<feMerge><feMergeNode/><feMergeNode in=\"SourceGraphic\"/></feMerge></filter>",
        id.c_str(), num(deviation).c_str(), num(dy).c_str(), num(opacity).c_str());
}
inline std::string linear(const std::string& id,
                          const std::vector<std::pair<double, std::string>>& stops, double x1 = 0,
                          double y1 = 0, double x2 = 0, double y2 = 1) {
    std::string s =
        fmt("<linearGradient id=\"%s\" x1=\"%s\" y1=\"%s\" x2=\"%s\" y2=\"%s\">", id.c_str(),
            num(x1).c_str(), num(y1).c_str(), num(x2).c_str(), num(y2).c_str());
    for (auto& [o, c] : stops) {
        std::string colour = c, opacity = "1";
        size_t at = c.find('@');
        if (at != std::string::npos) {
            colour = c.substr(0, at);
            opacity = c.substr(at + 1);
        }
        s += fmt("<stop offset=\"%s\" stop-color=\"%s\" stop-opacity=\"%s\"/>", num(o).c_str(),
                 colour.c_str(), opacity.c_str());
    }
    return s + "</linearGradient>";
}
// Same stop notation as linear(). Centre and radius are fractions of the painted shape's box, so
// on a box that is not square the circles become ellipses.
inline std::string radial(const std::string& id,
                          const std::vector<std::pair<double, std::string>>& stops, double cx = 0.5,
                          double cy = 0.5, double r = 0.5) {
    std::string s = fmt("<radialGradient id=\"%s\" cx=\"%s\" cy=\"%s\" r=\"%s\">", id.c_str(),
                        num(cx).c_str(), num(cy).c_str(), num(r).c_str());
    for (auto& [o, c] : stops) {
        std::string colour = c, opacity = "1";
        size_t at = c.find('@');
        if (at != std::string::npos) {
            colour = c.substr(0, at);
            opacity = c.substr(at + 1);
        }
        s += fmt("<stop offset=\"%s\" stop-color=\"%s\" stop-opacity=\"%s\"/>", num(o).c_str(),
                 colour.c_str(), opacity.c_str());
    }
    return s + "</radialGradient>";
}

// A diagonal gradient `id` in the tier's tones (1..7), or the rainbow for the top tier.
inline std::string tier_body_gradient(const std::string& id, int tier) {
    if (tier >= 8)
        return linear(id,
                      {{0, "#ffb4b4"},
                       {0.25, "#ffe08a"},
                       {0.5, "#a4ecb8"},
                       {0.75, "#8ccaff"},
                       {1, "#c79cff"}},
                      0, 0, 1, 1);
    // Tier 1 is row 0; anything below 1 uses that row too, and 8 or more has already returned
    // above, so the index stays in 0..6.
    const auto& c = TIER_TONES[std::max(1, tier) - 1];
    return linear(id, {{0, c[0]}, {0.55, c[1]}, {1, c[2]}}, 0, 0, 0.6, 1);
}

// ---- motifs
// An auspicious cloud: a row of puffs on a flat foot with an inner curl, centred on (x, y),
// `w` wide. Stroke and fill as given.
inline std::string cloud(double x, double y, double w, const std::string& fill,
                         const std::string& stroke, double stroke_width, double opacity = 1.0) {
    // The outline is drawn on a grid 100 wide with its middle at (50, 20), and P maps it to the
    // picture. With w = 50 at (100, 100) the grid point (0, 30) becomes "75,105". The stroke width
    // is not scaled along.
    double s = w / 100.0;
    auto P = [&](double px, double py) {
        return num(x + (px - 50) * s) + "," + num(y + (py - 20) * s);
    };
    std::string d = "M" + P(0, 30) + " C" + P(-4, 18) + " " + P(10, 8) + " " + P(20, 14) + " C" +
                    P(22, 0) + " " + P(42, -4) + " " + P(48, 8) + " C" + P(56, -6) + " " +
                    P(80, -2) + " " + P(80, 12) + " C" + P(94, 8) + " " + P(106, 22) + " " +
                    P(100, 30) + " Z";
    std::string curl = "M" + P(40, 24) + " C" + P(34, 14) + " " + P(46, 8) + " " + P(52, 14) +
                       " C" + P(56, 19) + " " + P(50, 24) + " " + P(46, 20);
    std::string curl2 = "M" + P(66, 24) + " C" + P(62, 16) + " " + P(72, 12) + " " + P(76, 17);
    return fmt(
        "<g opacity=\"%s\"><path d=\"%s\" fill=\"%s\" stroke=\"%s\" stroke-width=\"%s\" "
        "stroke-linejoin=\"round\"/><path d=\"%s %s\" fill=\"none\" stroke=\"%s\" "
        "stroke-width=\"%s\" stroke-linecap=\"round\"/></g>",
        num(opacity).c_str(), d.c_str(), fill.c_str(), stroke.c_str(), num(stroke_width).c_str(),
        curl.c_str(), curl2.c_str(), stroke.c_str(), num(stroke_width * 0.8).c_str());
}

// A cloud-scroll corner curl (for frame corners), at (x, y) facing by (sx, sy) = +-1.
inline std::string corner_curl(double x, double y, double size, int sx, int sy,
                               const std::string& stroke, double width) {
    // The curl is drawn in a unit square whose corner (0, 0) sits at (x, y); sx or sy = -1 mirrors
    // it, so one path serves all four corners of a frame.
    auto P = [&](double px, double py) {
        return num(x + px * size * sx) + "," + num(y + py * size * sy);
    };
    std::string d = "M" + P(0, 1) + " C" + P(0, 0.35) + " " + P(0.35, 0) + " " + P(1, 0) + " M" +
                    P(0.18, 0.62) + " C" + P(0.18, 0.3) + " " + P(0.48, 0.2) + " " + P(0.56, 0.42) +
                    " C" + P(0.6, 0.56) + " " + P(0.42, 0.62) + " " + P(0.36, 0.5);
    return fmt(
        "<path d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"%s\" "
        "stroke-linecap=\"round\"/>",
        d.c_str(), stroke.c_str(), num(width).c_str());
}

// A ridge of mountains across [x0, x1] with its foot at `base` and peaks up to `height`
// above: rounded shoulders, steep ink-wash faces, seeded. Filled with `fill` (a colour or
// url(#id)).
inline std::string mountains(Rng& rng, double x0, double x1, double base, double height, int peaks,
                             const std::string& fill, double opacity = 1.0,
                             const std::string& extra = "") {
    // Draws one number for the start and three for each peak, each in its own statement, so the
    // order of draws is fixed and a call moves `rng` on by 1 + 3 * peaks steps. `peaks` has to be
    // at least 1.
    double step = (x1 - x0) / peaks;
    double y = base - height * rng.range(0.2, 0.4);
    std::string d = "M" + num(x0) + "," + num(base) + " L" + num(x0) + "," + num(y);
    double x = x0;
    for (int i = 0; i < peaks; ++i) {
        // Peaks reach at least 0.6 of the height and valleys at most 0.42, so a peak always stands
        // above its neighbours. With steps of 100 the first peak falls 35 to 65 from x0.
        double peak_x = x + step * rng.range(0.35, 0.65);
        double peak_y = base - height * rng.range(0.6, 1.0);
        double nx = x + step;
        double ny = base - height * rng.range(0.15, 0.42);
        // up the shoulder, a rounded top, down the far face
        d += " C" + num(x + (peak_x - x) * 0.5) + "," + num(y) + " " + num(peak_x - step * 0.16) +
             "," + num(peak_y) + " " + num(peak_x) + "," + num(peak_y);
        // Control points level with the peak and the valley make the curve flat at both, so
        // neighbouring pieces join without a kink.
        d += " C" + num(peak_x + step * 0.16) + "," + num(peak_y) + " " +
             num(peak_x + (nx - peak_x) * 0.5) + "," + num(ny) + " " + num(nx) + "," + num(ny);
        x = nx;
        y = ny;
    }
    d += " L" + num(x1) + "," + num(base) + " Z";
    return fmt("<path d=\"%s\" fill=\"%s\" opacity=\"%s\" %s/>", d.c_str(), fill.c_str(),
               num(opacity).c_str(), extra.c_str());
}

// A faceted gem (lozenge), centre (x, y), half sizes rx, ry.
inline std::string gem(double x, double y, double rx, double ry, const std::string& light,
                       const std::string& deep, const std::string& edge, double edge_width) {
    // The whole lozenge is filled with the deep tone; a facet from the top to the right corner and
    // a point just below the centre is then laid over it in the light tone.
    std::string outer = "M" + num(x) + "," + num(y - ry) + " L" + num(x + rx) + "," + num(y) +
                        " L" + num(x) + "," + num(y + ry) + " L" + num(x - rx) + "," + num(y) +
                        " Z";
    std::string facet = "M" + num(x) + "," + num(y - ry) + " L" + num(x + rx) + "," + num(y) +
                        " L" + num(x) + "," + num(y + ry * 0.2) + " Z";
    return fmt(
        "<path d=\"%s\" fill=\"%s\" stroke=\"%s\" stroke-width=\"%s\" "
        "stroke-linejoin=\"round\"/><path d=\"%s\" fill=\"%s\" opacity=\"0.55\"/>",
        outer.c_str(), deep.c_str(), edge.c_str(), num(edge_width).c_str(), facet.c_str(),
        light.c_str());
}

// A rounded rectangle path.
inline std::string rrect(double x, double y, double w, double h, double r,
                         const std::string& attrs) {
    return fmt("<rect x=\"%s\" y=\"%s\" width=\"%s\" height=\"%s\" rx=\"%s\" %s/>", num(x).c_str(),
               num(y).c_str(), num(w).c_str(), num(h).c_str(), num(r).c_str(), attrs.c_str());
}

// y is the baseline and x the middle of the line. `s` is put in unescaped, so characters such as &
// and < must come as entities.
inline std::string text(double x, double y, double size, const std::string& s,
                        const std::string& attrs) {
    return fmt(
        "<text x=\"%s\" y=\"%s\" font-size=\"%s\" font-family=\"AR PL UKai CN, AR PL UKai "
        "TW, serif\" text-anchor=\"middle\" %s>%s</text>",
        num(x).c_str(), num(y).c_str(), num(size).c_str(), attrs.c_str(), s.c_str());
}

}  // namespace artgen
