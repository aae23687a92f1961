/*
 * Turns a Value tree into JSON text and back. Writing walks the tree recursively into one string;
 * reading follows the parser's events and keeps the open containers on a stack, each moved into
 * its parent when it ends. Kinds JSON has no form for (vectors, rectangles, colours, non-finite
 * reals) travel as one-key objects under a $ tag, so the writer's shapes and the reader's checks
 * must change together. Both directions count nesting against RECORD_MAX_DEPTH alike. A failed
 * read returns a reason, a tree too deep to write an empty string.
 */
#include "core/record_io.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/utf8.h"
#include "core/value_parts.h"

// JSON text; the CBOR half is in record_cbor.cpp.

namespace veltmar {

namespace {

// Shared by the writer and the reader. typed_value turns away a key without a leading $ before it
// compares tags, so a new tag needs that first character too.
constexpr std::string_view JSON_TAG_VECTOR2 = "$Vector2";
constexpr std::string_view JSON_TAG_RECT2 = "$Rect2";
constexpr std::string_view JSON_TAG_COLOR = "$Color";
constexpr std::string_view JSON_TAG_FLOAT = "$Float";

// ---------------------------------------------------------------- shared helpers

// Shortest text that reads back as the same double, always with a decimal point so that
// it reads back as a real: 1.0, 0.1, 1.0e+20.
void append_real(std::string& out, double d) {
    // The longest shortest-form double, such as -2.2250738585072014e-308, takes 24 characters, so
    // the conversion fits and its error code is not looked at. Callers pass finite values only:
    // nan would come out as nan.0.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
    std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
    const size_t e = text.find('e');
    if (text.find('.') != std::string_view::npos) {
        out.append(text);
    } else if (e == std::string_view::npos) {
        out.append(text);
        out.append(".0");
    } else {
        out.append(text.substr(0, e));
        out.append(".0");
        out.append(text.substr(e));
    }
}

// A float component: its own shortest text when that reads back to the same float through
// a double (as the reader does), else the exact double text.
void append_component(std::string& out, float f) {
    // JSON has no number for these, so they go out as strings that component() knows. A NaN's sign
    // and payload are not kept.
    if (std::isnan(f)) {
        out.append("\"nan\"");
        return;
    }
    if (std::isinf(f)) {
        out.append(f > 0 ? "\"inf\"" : "\"-inf\"");
        return;
    }
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, f);
    double back = 0.0;
    // The text is the shortest for a float, but the reader parses it as a double and then narrows
    // it, and two roundings can end on a neighbouring float. So the same path is tried here: 0.1f
    // gives 0.1, which narrows back to 0.1f and is kept, instead of 0.10000000149011612.
    auto parsed = std::from_chars(buffer, result.ptr, back);
    if (parsed.ec == std::errc() && static_cast<float>(back) == f &&
        std::signbit(static_cast<float>(back)) == std::signbit(f)) {
        out.append(buffer, result.ptr);
    } else {
        append_real(out, static_cast<double>(f));
    }
}

// The result is valid UTF-8 even when `s` is not, because the parser refuses a text with
// ill-formed bytes. Such bytes are replaced, so they do not read back as they were.
void append_json_string(std::string& out, std::string_view s) {
    static const char HEX[] = "0123456789abcdef";
    out.push_back('"');
    size_t pos = 0;
    while (pos < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[pos]);
        if (c >= 0x80) {
            const size_t start = pos;
            // utf8_next moves pos past what it read, so this branch goes on without the ++pos
            // below. A returned U+FFFD means a malformed sequence, unless the source itself holds
            // its three bytes.
            const char32_t cp = utf8_next(s, pos);
            if (cp == UTF8_REPLACEMENT &&
                !(pos - start == 3 && s.substr(start, 3) == "\xEF\xBF\xBD"))
                utf8_append(out, UTF8_REPLACEMENT);
            else
                out.append(s.substr(start, pos - start));
            continue;
        }
        ++pos;
        switch (c) {
            case '"':
                out.append("\\\"");
                break;
            case '\\':
                out.append("\\\\");
                break;
            case '\b':
                out.append("\\b");
                break;
            case '\f':
                out.append("\\f");
                break;
            case '\n':
                out.append("\\n");
                break;
            case '\r':
                out.append("\\r");
                break;
            case '\t':
                out.append("\\t");
                break;
            default:
                // The remaining control characters may not stand raw in a JSON string. 0x1f gets
                // the digits 1 (0x1f >> 4) and f (0x1f & 15).
                if (c < 0x20) {
                    out.append("\\u00");
                    out.push_back(HEX[c >> 4]);
                    out.push_back(HEX[c & 15]);
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    out.push_back('"');
}

// ---------------------------------------------------------------- JSON writing

class JsonWriter {
  public:
    explicit JsonWriter(bool pretty) : pretty_(pretty) {}

    // False when the tree passed the depth cap; out_ then holds a text cut short, to be dropped.
    // Neither is reset, so a writer serves one value.
    bool write(const Value& v) {
        value(v);
        return !too_deep_;
    }
    std::string take() { return std::move(out_); }

  private:
    void newline() {
        if (!pretty_) return;
        out_.push_back('\n');
        out_.append(static_cast<size_t>(level_) * 2, ' ');
    }

    // Raises level_ even when it refuses, so tagged() can lower it either way after its inner
    // bracket. After a true return the caller writes the closing bracket and lowers level_. The
    // container at level RECORD_MAX_DEPTH still opens; the next one is refused.
    bool open(char bracket) {
        if (++level_ > RECORD_MAX_DEPTH) {
            too_deep_ = true;
            return false;
        }
        out_.push_back(bracket);
        return true;
    }

    // One-key objects of the typed values, always on one line.
    template <size_t N>
    void tagged(std::string_view tag, const float (&parts)[N]) {
        // Takes two levels, the object and its array, just as the reader spends two frames on it.
        // With only one level left, the inner bracket is refused.
        if (!open('{')) return;
        append_json_string(out_, tag);
        out_.push_back(':');
        if (open('[')) {
            for (size_t i = 0; i < N; ++i) {
                if (i) out_.push_back(',');
                append_component(out_, parts[i]);
            }
            out_.push_back(']');
        }
        --level_;
        out_.push_back('}');
        --level_;
    }

    void value(const Value& v) {
        if (too_deep_) return;
        switch (v.type()) {
            case Value::Type::Null:
                out_.append("null");
                break;
            case Value::Type::Bool:
                out_.append(v.as_bool() ? "true" : "false");
                break;
            case Value::Type::Int: {
                char buffer[24];
                auto result = std::to_chars(buffer, buffer + sizeof buffer, v.as_int());
                out_.append(buffer, result.ptr);
                break;
            }
            case Value::Type::Float: {
                const double d = v.as_float();
                if (std::isfinite(d)) {
                    append_real(out_, d);
                    break;
                }
                if (!open('{')) return;
                append_json_string(out_, JSON_TAG_FLOAT);
                out_.append(std::isnan(d) ? ":\"nan\"}" : (d > 0 ? ":\"inf\"}" : ":\"-inf\"}"));
                --level_;
                break;
            }
            case Value::Type::String:
                append_json_string(out_, v.str());
                break;
            case Value::Type::Array: {
                const Array a = v.as_array();
                if (!open('[')) return;
                bool first = true;
                for (const Value& item : a) {
                    if (!first) out_.push_back(',');
                    first = false;
                    newline();
                    value(item);
                    if (too_deep_) return;
                }
                // Lowered before the line break, so the closing bracket is indented like the line
                // that opened it. An empty array gets no break and stays [].
                --level_;
                if (!first) newline();
                out_.push_back(']');
                break;
            }
            case Value::Type::Dict: {
                const Dict d = v.as_dict();
                if (!open('{')) return;
                bool first = true;
                for (const auto& [key, item] : d) {
                    if (!first) out_.push_back(',');
                    first = false;
                    newline();
                    append_json_string(out_, key);
                    out_.append(pretty_ ? ": " : ":");
                    value(item);
                    if (too_deep_) return;
                }
                --level_;
                if (!first) newline();
                out_.push_back('}');
                break;
            }
            case Value::Type::Vector2: {
                const Vector2 p = v.as_vector2();
                const float parts[2] = {p.x, p.y};
                tagged(JSON_TAG_VECTOR2, parts);
                break;
            }
            case Value::Type::Rect2: {
                const Rect2 r = v.as_rect2();
                const float parts[4] = {r.position.x, r.position.y, r.size.x, r.size.y};
                tagged(JSON_TAG_RECT2, parts);
                break;
            }
            case Value::Type::Color: {
                const Color c = v.as_color();
                const float parts[4] = {c.r, c.g, c.b, c.a};
                tagged(JSON_TAG_COLOR, parts);
                break;
            }
        }
    }

    std::string out_;
    bool pretty_;
    int level_ = 0;
    bool too_deep_ = false;
};

// ---------------------------------------------------------------- JSON reading

// Builds the Value straight from the parser's events; refuses to go deeper than the cap,
// so a hostile text cannot make the tree (or its destruction) exhaust the stack.
class JsonBuilder {
  public:
    using json = nlohmann::json;

    // The result of a handler tells the parser whether to go on: false ends the parse, with the
    // reason kept by fail().
    bool null() { return add(Value()); }
    bool boolean(bool b) { return add(Value(b)); }
    bool number_integer(json::number_integer_t i) { return add(Value(static_cast<int64_t>(i))); }
    bool number_unsigned(json::number_unsigned_t u) {
        // Integers without a minus sign arrive here. 9223372036854775807 is kept;
        // 9223372036854775808 would turn negative in the cast, so it is refused.
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return fail("integer out of range: " + std::to_string(u));
        return add(Value(static_cast<int64_t>(u)));
    }
    bool number_float(json::number_float_t d, const std::string& token) {
        // The parser turns an integer too long for 64 bits into a real; ours stay integers.
        if (token.find_first_of(".eE") == std::string::npos)
            return fail("integer out of range: " + token);
        if (!std::isfinite(d)) return fail("number out of range: " + token);
        return add(Value(static_cast<double>(d)));
    }
    bool string(std::string& s) { return add(Value(std::move(s))); }
    bool binary(json::binary_t&) { return fail("binary data in JSON"); }

    bool start_object(std::size_t) {
        if (!deeper()) return false;
        stack_.push_back(Frame{Dict(), {}});
        return true;
    }
    bool key(std::string& k) {
        // Waits in the object's own frame until its value is complete. A nested container has a
        // frame of its own, so its keys do not overwrite this one.
        stack_.back().key = std::move(k);
        return true;
    }
    bool end_object() {
        // Popped first, so that add() puts the finished dict into its parent and not into itself.
        // The typed shapes are checked only now, when the dict has its entries.
        Frame frame = std::move(stack_.back());
        stack_.pop_back();
        Dict& dict = std::get<Dict>(frame.container);
        Value typed;
        if (typed_value(dict, typed)) return add(std::move(typed));
        return add(Value(std::move(dict)));
    }
    bool start_array(std::size_t) {
        if (!deeper()) return false;
        stack_.push_back(Frame{Array(), {}});
        return true;
    }
    bool end_array() {
        Frame frame = std::move(stack_.back());
        stack_.pop_back();
        return add(Value(std::move(std::get<Array>(frame.container))));
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
        return fail(ex.what());
    }

    const std::string& reason() const { return reason_; }
    Value take_root() { return std::move(root_); }

  private:
    struct Frame {
        std::variant<Dict, Array> container;
        std::string key;
    };

    bool deeper() {
        // Checked before the push, so the stack holds at most RECORD_MAX_DEPTH frames, the same
        // number of levels the writer allows.
        if (static_cast<int>(stack_.size()) >= RECORD_MAX_DEPTH)
            return fail("nested deeper than " + std::to_string(RECORD_MAX_DEPTH) + " levels");
        return true;
    }

    bool fail(std::string reason) {
        if (reason_.empty()) reason_ = std::move(reason);
        return false;
    }

    bool add(Value v) {
        if (stack_.empty()) {
            root_ = std::move(v);
            return true;
        }
        Frame& top = stack_.back();
        if (auto* dict = std::get_if<Dict>(&top.container))
            dict->set(top.key, std::move(v));
        else
            std::get<Array>(top.container).push_back(std::move(v));
        return true;
    }

    // Takes the forms append_component writes, a number or one of three strings, and narrows the
    // double just as the writer's trial did.
    static bool component(const Value& v, float& out) {
        if (v.is_number()) {
            out = static_cast<float>(v.as_float());
            return true;
        }
        if (v.is_string()) {
            const std::string& s = v.str();
            if (s == "nan")
                out = std::numeric_limits<float>::quiet_NaN();
            else if (s == "inf")
                out = std::numeric_limits<float>::infinity();
            else if (s == "-inf")
                out = -std::numeric_limits<float>::infinity();
            else
                return false;
            return true;
        }
        return false;
    }

    template <size_t N>
    static bool components(const Value& v, float (&out)[N]) {
        if (!v.is_array()) return false;
        const Array a = v.as_array();
        // The count must match exactly: three numbers under the $Color tag leave a plain dict, not
        // a colour with a part made up.
        if (a.size() != N) return false;
        for (size_t i = 0; i < N; ++i)
            if (!component(a[i], out[i])) return false;
        return true;
    }

    // {"$Vector2":[x,y]} and its kin; any other shape stays a plain dict.
    static bool typed_value(const Dict& d, Value& out) {
        // `out` is set only on the way to a true return and the dict is left unchanged, so after a
        // false end_object can still store it as it is.
        if (d.size() != 1) return false;
        const auto& [key, v] = *d.begin();
        if (key.empty() || key[0] != '$') return false;
        if (key == JSON_TAG_VECTOR2) {
            float p[2];
            if (!components(v, p)) return false;
            out = Value(Vector2(p[0], p[1]));
            return true;
        }
        if (key == JSON_TAG_RECT2) {
            float p[4];
            if (!components(v, p)) return false;
            out = Value(Rect2(p[0], p[1], p[2], p[3]));
            return true;
        }
        if (key == JSON_TAG_COLOR) {
            float p[4];
            if (!components(v, p)) return false;
            out = Value(Color(p[0], p[1], p[2], p[3]));
            return true;
        }
        // Only the three non-finite values have this form; a number under the tag leaves a plain
        // dict.
        if (key == JSON_TAG_FLOAT && v.is_string()) {
            const std::string& s = v.str();
            if (s == "nan")
                out = Value(std::numeric_limits<double>::quiet_NaN());
            else if (s == "inf")
                out = Value(std::numeric_limits<double>::infinity());
            else if (s == "-inf")
                out = Value(-std::numeric_limits<double>::infinity());
            else
                return false;
            return true;
        }
        return false;
    }

    std::vector<Frame> stack_;
    Value root_;
    std::string reason_;
};

RecordResult record_failure(std::string reason) {
    RecordResult r;
    r.reason = std::move(reason);
    return r;
}

}  // namespace

RecordResult parse_json(std::string_view text) {
    JsonBuilder builder;
    bool ok = false;
    try {
        // The text must be one value, with nothing but whitespace after it. Syntax errors come
        // back as false through parse_error; the catches below turn what is thrown while building,
        // such as std::bad_alloc, into a failed result.
        ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const std::exception& e) {
        return record_failure(std::string("JSON: ") + e.what());
    } catch (...) {
        return record_failure("JSON: unreadable text");
    }
    if (!ok) {
        return record_failure("JSON: " + (builder.reason().empty() ? std::string("unreadable text")
                                                                   : builder.reason()));
    }
    RecordResult r;
    r.ok = true;
    r.value = builder.take_root();
    return r;
}

std::string to_json(const Value& v, bool pretty) {
    JsonWriter writer(pretty);
    // Empty text is a clear sign of failure here, as even a null value writes four characters. The
    // part written before the cap was met is dropped.
    if (!writer.write(v)) return {};
    return writer.take();
}
}  // namespace veltmar
