/*
 * Turns bracket-tagged text into spans, then wraps and places those spans as positioned runs and
 * clickable rectangles. The parser collects text in a buffer and cuts a span from it when a tag
 * opens or closes, taking the style from a stack of open tags; neighbours of equal style are
 * joined at the end. The layout spreads the spans into characters that remember their span by
 * index, breaks them into lines, and cuts each line back into runs. Because runs refer to spans by
 * index, a layout only makes sense beside the RichText it was made from.
 */
#include "engine/render/rich_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "core/utf8.h"

namespace veltmar {

namespace {

// One entry of the parser's stack. The name tells which field matters: color serves both colour
// tags, number both size tags.
struct OpenTag {
    std::string name;
    std::optional<Color> color;
    std::optional<int> number;
    std::string url;
    bool url_from_text = false;
    // Index of the first span made after the tag opened; a [url] without a target gathers its text
    // from here on.
    size_t first_span = 0;
};

// Accepts 0 to 512 and only when the whole string is digits: "12px" stops short of the end and is
// refused, as are an empty value and "600".
std::optional<int> parse_int(std::string_view s) {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v < 0 || v > 512) return std::nullopt;
    return v;
}

// Gives -1 for anything but a hex digit, which parse_color relies on to refuse a value before
// computing with it.
int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<Color> parse_color(std::string_view s) {
    static const std::pair<std::string_view, Color> NAMED[] = {
        {"white", Color(1, 1, 1)},         {"black", Color(0, 0, 0)},
        {"red", Color(1, 0, 0)},           {"green", Color(0, 1, 0)},
        {"blue", Color(0, 0, 1)},          {"yellow", Color(1, 1, 0)},
        {"gray", Color(0.5f, 0.5f, 0.5f)}, {"grey", Color(0.5f, 0.5f, 0.5f)},
        {"orange", Color(1, 0.65f, 0)},    {"purple", Color(0.63f, 0.13f, 0.94f)},
        {"aqua", Color(0, 1, 1)},          {"transparent", Color(0, 0, 0, 0)},
    };
    // Names are matched exactly and in lower case, before the optional '#' is removed, so "red" is
    // a colour and "#red" is not.
    for (const auto& [name, c] : NAMED)
        if (s == name) return c;
    if (!s.empty() && s[0] == '#') s.remove_prefix(1);
    for (char c : s)
        if (hex(c) < 0) return std::nullopt;
    auto two = [&](size_t at) { return (hex(s[at]) * 16 + hex(s[at + 1])) / 255.0f; };
    // A short digit stands for itself doubled, hence 17: "8" gives 8 * 17 = 136, the same as "88"
    // (8 * 16 + 8).
    auto one = [&](size_t at) { return hex(s[at]) * 17 / 255.0f; };
    if (s.size() == 3) return Color(one(0), one(1), one(2));
    if (s.size() == 4) return Color(one(0), one(1), one(2), one(3));
    if (s.size() == 6) return Color(two(0), two(2), two(4));
    if (s.size() == 8) return Color(two(0), two(2), two(4), two(6));
    return std::nullopt;
}

// Strips one pair of matching quotes. The size check keeps a lone quote character from counting as
// both ends.
std::string_view unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// A tag recognised as an opening tag, or nullopt when it is to be shown as text.
std::optional<OpenTag> parse_open(std::string_view body) {
    OpenTag t;
    // Without '=' the name is the whole body. Nothing is trimmed or lower-cased, so "[ b]" and
    // "[B]" stay text.
    size_t eq = body.find('=');
    std::string_view name = body.substr(0, eq);
    std::string_view value =
        eq == std::string_view::npos ? std::string_view{} : unquote(body.substr(eq + 1));
    bool has_value = eq != std::string_view::npos;
    t.name = std::string(name);
    if (name == "center" || name == "right" || name == "left" || name == "b" || name == "i" ||
        name == "u") {
        if (has_value) return std::nullopt;
        return t;
    }
    if (name == "color" || name == "outline_color") {
        t.color = parse_color(value);
        if (!t.color) return std::nullopt;
        return t;
    }
    if (name == "outline_size" || name == "font_size") {
        t.number = parse_int(value);
        // An outline size of 0 is allowed and turns the outline off for the span; a font size of 0
        // is refused.
        if (!t.number || (name == "font_size" && *t.number == 0)) return std::nullopt;
        return t;
    }
    if (name == "url") {
        if (has_value) {
            t.url = std::string(value);
            if (t.url.empty()) return std::nullopt;
        } else {
            t.url_from_text = true;
        }
        return t;
    }
    return std::nullopt;
}

// Compares everything but the text, so a style field added to RichSpan must be added here too, or
// spans that differ in it would be merged.
bool same_style(const RichSpan& a, const RichSpan& b) {
    return a.color == b.color && a.outline_size == b.outline_size &&
           a.outline_color == b.outline_color && a.font_size == b.font_size && a.align == b.align &&
           a.url == b.url;
}

}  // namespace

std::string RichText::plain_text() const {
    std::string out;
    for (const RichSpan& s : spans) out += s.text;
    return out;
}

RichText parse_rich_text(std::string_view src) {
    RichText rt;
    std::vector<OpenTag> stack;
    std::string buffer;

    // Walks the stack from the outermost tag inwards, so the innermost tag of a kind wins. A url
    // still waiting for its text gets "\x01" as a placeholder, replaced once the text is known.
    auto current_style = [&] {
        RichSpan s;
        for (const OpenTag& t : stack) {
            if (t.name == "center") s.align = HAlign::Center;
            if (t.name == "right") s.align = HAlign::Right;
            if (t.name == "left") s.align = HAlign::Left;
            if (t.name == "color") s.color = t.color;
            if (t.name == "outline_color") s.outline_color = t.color;
            if (t.name == "outline_size") s.outline_size = t.number;
            if (t.name == "font_size") s.font_size = t.number;
            if (t.name == "url") s.url = t.url.empty() ? std::string("\x01") : t.url;
        }
        return s;
    };
    // Must run before the stack changes, since the buffered text belongs to the tags open until
    // now. The clear puts the moved-from buffer back into a known state.
    auto flush = [&] {
        if (buffer.empty()) return;
        RichSpan s = current_style();
        s.text = std::move(buffer);
        buffer.clear();
        rt.spans.push_back(std::move(s));
    };

    size_t i = 0;
    while (i < src.size()) {
        char c = src[i];
        if (c != '[') {
            size_t next = src.find('[', i);
            if (next == std::string_view::npos) next = src.size();
            buffer.append(src.substr(i, next - i));
            i = next;
            continue;
        }
        // A '[' with no ']' after it, or with another '[' coming first, is plain text. In "[[b]x"
        // the first bracket is shown and the second opens the tag.
        size_t close = src.find(']', i + 1);
        size_t reopen = src.find('[', i + 1);
        if (close == std::string_view::npos ||
            (reopen != std::string_view::npos && reopen < close)) {
            buffer += '[';
            ++i;
            continue;
        }
        std::string_view body = src.substr(i + 1, close - i - 1);
        std::string_view whole = src.substr(i, close - i + 1);
        i = close + 1;
        if (body == "lb") {
            buffer += '[';
            continue;
        }
        if (body == "rb") {
            buffer += ']';
            continue;
        }
        if (!body.empty() && body[0] == '/') {
            std::string_view name = body.substr(1);
            // Searching from the top of the stack finds the innermost open tag of that name.
            auto it = std::find_if(stack.rbegin(), stack.rend(),
                                   [&](const OpenTag& t) { return t.name == name; });
            if (it == stack.rend()) {
                buffer.append(whole);
                continue;
            }
            // Flushing first puts the last of the link's text into the spans before the loop below
            // gathers it.
            flush();
            // The index of the tag being closed, which is also how many tags stay open. With
            // center, color and b open, [/color] gives 2 - 1 = 1, leaving only center.
            size_t keep = static_cast<size_t>(stack.rend() - it) - 1;
            // Closing a url named by its own text: the text becomes the target.
            for (size_t k = stack.size(); k-- > keep;) {
                const OpenTag& t = stack[k];
                if (t.name == "url" && t.url_from_text) {
                    std::string target;
                    // The target takes the text of every span inside, but only placeholders are
                    // overwritten, so a nested [url=x] keeps its own target.
                    for (size_t s = t.first_span; s < rt.spans.size(); ++s)
                        target += rt.spans[s].text;
                    for (size_t s = t.first_span; s < rt.spans.size(); ++s)
                        if (rt.spans[s].url == "\x01") rt.spans[s].url = target;
                }
            }
            stack.resize(keep);
            continue;
        }
        std::optional<OpenTag> tag = parse_open(body);
        if (!tag) {
            buffer.append(whole);
            continue;
        }
        flush();
        // Read after the flush, so that text before the tag is already a span of its own and is
        // not counted as inside.
        tag->first_span = rt.spans.size();
        stack.push_back(std::move(*tag));
    }
    flush();
    // An unclosed [url] without a target: its text is the target.
    for (const OpenTag& t : stack) {
        if (t.name != "url" || !t.url_from_text) continue;
        std::string target;
        for (size_t s = t.first_span; s < rt.spans.size(); ++s) target += rt.spans[s].text;
        for (size_t s = t.first_span; s < rt.spans.size(); ++s)
            if (rt.spans[s].url == "\x01") rt.spans[s].url = target;
    }
    // Merge neighbours of the same style.
    std::vector<RichSpan> merged;
    // Has to come last: first_span indexes the unmerged list, and placeholder urls would compare
    // equal for different links. "a[b]b[/b]c" arrives as three spans and leaves as one, "abc".
    for (RichSpan& s : rt.spans) {
        if (!merged.empty() && same_style(merged.back(), s)) {
            merged.back().text += s.text;
        } else {
            merged.push_back(std::move(s));
        }
    }
    rt.spans = std::move(merged);
    return rt;
}

// Works byte by byte, which is fine for UTF-8 because bracket bytes do not occur inside longer
// sequences. parse_rich_text turns the escapes back into the same brackets.
std::string escape_rich_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '[') {
            out += "[lb]";
        } else if (c == ']') {
            out += "[rb]";
        } else {
            out += c;
        }
    }
    return out;
}

// The pointer refers into this layout's urls and is valid only as long as they are unchanged.
const std::string* RichTextLayout::url_at(Vector2 p) const {
    for (const RichUrlHit& h : urls)
        if (h.rect.has_point(p)) return &h.url;
    return nullptr;
}

namespace {

struct RichChar {
    char32_t cp;
    int span;
    float advance;
};

bool blank(char32_t cp) {
    return cp == ' ' || cp == '\t';
}
// Characters that stick together as a word. From 0x2000 up, where the CJK scripts lie, each
// character can be wrapped on its own.
bool word_char(char32_t cp) {
    return cp < 0x2000 && cp != ' ' && cp != '\t' && cp != '\n';
}

}  // namespace

RichTextLayout layout_rich_text(const RichText& text, const TextStyle& base, float width) {
    RichTextLayout out;
    out.width = width;
    FontRef font = style_font(base);
    out.font = font;
    // Without a font the result has no runs, no lines and zero height, with only the width set.
    if (!font) return out;
    WrapMode mode = base.wrap;
    if (mode == WrapMode::None && width > 0) mode = WrapMode::Word;
    if (width <= 0) mode = WrapMode::None;

    auto span_size = [&](int s) { return text.spans[s].font_size.value_or(base.size); };

    // Every character with its span and advance; '\n' ends a paragraph.
    std::vector<std::vector<RichChar>> paragraphs(1);
    for (size_t s = 0; s < text.spans.size(); ++s) {
        const std::string& t = text.spans[s].text;
        const int size = span_size(static_cast<int>(s));
        for (size_t i = 0; i < t.size();) {
            char32_t cp = utf8_next(t, i);
            // Dropping '\r' makes "\r\n" a single line break.
            if (cp == '\r') continue;
            if (cp == '\n') {
                paragraphs.emplace_back();
                continue;
            }
            paragraphs.back().push_back({cp, static_cast<int>(s), font->char_advance(cp, size)});
        }
    }

    // Greedy wrapping into lines of characters.
    std::vector<std::vector<RichChar>> lines;
    std::vector<int> line_first_span;
    // The span of the last character seen in earlier paragraphs, so a blank line has an alignment
    // to follow.
    int last_span = 0;
    for (const std::vector<RichChar>& para : paragraphs) {
        std::vector<RichChar> line;
        float w = 0;
        bool wrapped = false;
        // Trailing blanks go before the line is stored, so they don't shift centred or
        // right-aligned text.
        auto finish = [&] {
            while (!line.empty() && blank(line.back().cp)) line.pop_back();
            line_first_span.push_back(line.empty() ? last_span : line.front().span);
            lines.push_back(std::move(line));
            line.clear();
            w = 0;
        };
        size_t i = 0;
        while (i < para.size()) {
            // The characters from i up to j are placed as one unit: a whole word in Word mode,
            // otherwise one character. Characters that may not start a line are joined to the unit
            // before them.
            size_t j = i + 1;
            if (mode == WrapMode::Word && word_char(para[i].cp))
                while (j < para.size() && word_char(para[j].cp)) ++j;
            if (mode == WrapMode::Word)
                while (j < para.size() && keeps_off_line_start(para[j].cp)) ++j;
            float uw = 0;
            for (size_t k = i; k < j; ++k) uw += para[k].advance;
            // Blanks at a wrap point vanish, while those at the start of a paragraph stay as
            // indentation.
            if (line.empty() && wrapped && j == i + 1 && blank(para[i].cp)) {
                i = j;
                continue;
            }
            // The 0.01 absorbs rounding in the summed advances. A single character wider than the
            // width is still placed on an empty line, otherwise the loop would not move on.
            if (mode == WrapMode::None || w + uw <= width + 0.01f || (line.empty() && j == i + 1)) {
                line.insert(line.end(), para.begin() + static_cast<std::ptrdiff_t>(i),
                            para.begin() + static_cast<std::ptrdiff_t>(j));
                w += uw;
                i = j;
                continue;
            }
            // Ends the line and tries the same unit again on an empty one. With width 50 and
            // advances of 10, "hello world" breaks at the space, which is then skipped, and
            // "world" starts the next line.
            if (!line.empty()) {
                finish();
                wrapped = true;
                continue;
            }
            // A unit too wide even for an empty line is split between characters: at width 30 and
            // advances of 10, "abcdefgh" gives "abc", "def" and "gh", and the text after it
            // continues behind "gh".
            for (size_t k = i; k < j; ++k) {
                if (!line.empty() && w + para[k].advance > width + 0.01f) {
                    finish();
                    wrapped = true;
                }
                line.push_back(para[k]);
                w += para[k].advance;
            }
            i = j;
        }
        if (!para.empty()) last_span = para.back().span;
        // An empty paragraph still makes a blank line, but blanks skipped after a wrap don't add
        // one.
        if (!line.empty() || !wrapped) finish();
    }

    // Place the lines and cut them into runs of one span each.
    float y = 0;
    const float base_lh = font->line_height(base.size);
    for (size_t li = 0; li < lines.size(); ++li) {
        const std::vector<RichChar>& line = lines[li];
        float lh = 0, asc = 0, lw = 0;
        // The tallest line height and ascent on the line apply to all its runs, so mixed font
        // sizes share one baseline.
        for (const RichChar& c : line) {
            lh = std::max(lh, font->line_height(span_size(c.span)));
            asc = std::max(asc, font->ascent(span_size(c.span)));
            lw += c.advance;
        }
        if (line.empty()) {
            lh = base_lh;
            asc = font->ascent(base.size);
        }
        // Lines outside [center] / [right] take the base alignment.
        HAlign align = text.spans.empty() ? base.h_align : text.spans[line_first_span[li]].align;
        if (align == HAlign::Left) align = base.h_align;
        float x = 0;
        // With no width there is nothing to align within and x stays 0. For width 200 and a line
        // of 80, centring gives 60 and right alignment 120.
        if (width > 0 && align == HAlign::Center) x = (width - lw) * 0.5f;
        if (width > 0 && align == HAlign::Right) x = width - lw;
        size_t k = 0;
        while (k < line.size()) {
            size_t e = k;
            RichRun run;
            run.span = line[k].span;
            while (e < line.size() && line[e].span == run.span) {
                utf8_append(run.text, line[e].cp);
                run.width += line[e].advance;
                ++e;
            }
            const RichSpan& sp = text.spans[run.span];
            run.position = {x, y};
            run.baseline = asc;
            run.size = span_size(run.span);
            run.color = sp.color.value_or(base.color);
            // A markup's outline size is the stroke's whole width, half of it on each side
            // of the glyph's edge: drawn as a full ring it fills a dense glyph's gaps.
            run.outline_size =
                sp.outline_size ? (std::max(0, *sp.outline_size) + 1) / 2 : base.outline_size;
            run.outline_color = sp.outline_color.value_or(base.outline_color);
            // The rectangle spans the full line height, even where the link's own font is smaller.
            if (!sp.url.empty()) out.urls.push_back({sp.url, {x, y, run.width, lh}});
            x += run.width;
            out.runs.push_back(std::move(run));
            k = e;
        }
        y += lh;
        // Spacing goes between lines only: three lines of 20 with a spacing of 4 come to 68.
        if (li + 1 < lines.size()) y += base.line_spacing;
    }
    out.line_count = static_cast<int>(lines.size());
    // Text without spans reports zero height although its one blank line is counted in line_count.
    out.content_height = text.spans.empty() ? 0.0f : y;
    return out;
}

// Does the whole layout each time, so a caller that also needs the runs is better served by
// calling layout_rich_text once.
float rich_text_height(const RichText& text, const TextStyle& base, float width) {
    return layout_rich_text(text, base, width).content_height;
}

}  // namespace veltmar
