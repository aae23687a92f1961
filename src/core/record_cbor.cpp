#include "core/record_io.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "core/value_parts.h"

// CBOR bytes, as the saves hold them; the JSON half is in record_io.cpp.

namespace veltmar {

namespace {

// CBOR tags of the engine value types. Picked far above the registered low ranges, spelling
// "VEL" in the top three bytes; each tags an array of float32 components.
constexpr uint64_t CBOR_TAG_VECTOR2 = 0x56454C01;  // [x, y]
constexpr uint64_t CBOR_TAG_RECT2 = 0x56454C02;    // [x, y, w, h]
constexpr uint64_t CBOR_TAG_COLOR = 0x56454C03;    // [r, g, b, a]

// ---------------------------------------------------------------- CBOR writing

// Appends to a string, doubling it as it fills.
class StringSink : public CborSink {
  public:
    StringSink(std::string& out, size_t slack)
        : out_(out), start_(out.size()), at_(out.size()), slack_(slack) {}

    std::span<char> next(std::string_view filled, size_t need) override {
        at_ += filled.size();
        size_t size = std::max<size_t>(out_.size() * 2, 256);
        while (size < at_ + need) size *= 2;
        out_.resize(size);
        return {out_.data() + at_, size - at_};
    }
    void finish(std::string_view filled) override {
        at_ += filled.size();
        if (out_.capacity() < at_ + slack_) out_.reserve(at_ + slack_);
        out_.resize(at_);
    }
    void drop() { out_.resize(start_); }

  private:
    std::string& out_;
    size_t start_;
    size_t at_;  // where the buffer last handed out begins
    size_t slack_;
};

// Joins whatever share threads were started, however the sharing ends.
template <class Share>
struct JoinShares {
    std::vector<Share>& shares;
    ~JoinShares() {
        for (Share& share : shares)
            if (share.thread.joinable()) share.thread.join();
    }
};

// One pass over the record: every head and float is one store into the sink's current
// buffer, which is asked for the next one only when the room left is short. A record nested
// too deep stops the writer part-way; the caller drops what was written.
//
// A large array may be written in shares: once an array has written PARALLEL_MIN_BYTES, the
// rest of its items are split between this thread, which goes on writing into the sink, and
// workers writing into buffers of their own, copied after it in order. The octets are the
// same.
class CborWriter {
  public:
    explicit CborWriter(CborSink& sink, bool parallel = true) : sink_(sink), parallel_(parallel) {}

    bool write(const Value& v) {
        value(v, 0);
        if (too_deep_) return false;
        sink_.finish(std::string_view(base_, static_cast<size_t>(p_ - base_)));
        return true;
    }

  private:
    static constexpr size_t MAX_HEAD = 9;
    // A tag head, an array head of N and N float32.
    static constexpr size_t tagged_size(size_t n) { return 5 + 1 + 5 * n; }

    static uint64_t int_argument(int64_t i) {
        return i >= 0 ? static_cast<uint64_t>(i) : ~static_cast<uint64_t>(i);  // -1 - i
    }
    static bool fits_float32(double d) {
        return !std::isnan(d) && static_cast<double>(static_cast<float>(d)) == d;
    }

    // At least `n` bytes free at p_.
    void room(size_t n) {
        if (static_cast<size_t>(end_ - p_) >= n) return;
        std::span<char> next =
            sink_.next(std::string_view(base_, static_cast<size_t>(p_ - base_)), n);
        handed_ += static_cast<size_t>(p_ - base_);
        base_ = p_ = next.data();
        end_ = next.data() + next.size();
    }

    template <class T>
    void big_endian(T n) {
        if constexpr (std::endian::native == std::endian::little) {
            if constexpr (sizeof(T) == 2) n = __builtin_bswap16(n);
            if constexpr (sizeof(T) == 4) n = __builtin_bswap32(n);
            if constexpr (sizeof(T) == 8) n = __builtin_bswap64(n);
        }
        std::memcpy(p_, &n, sizeof(T));
        p_ += sizeof(T);
    }

    // Needs MAX_HEAD bytes of room.
    void head(uint8_t major, uint64_t n) {
        const auto m = static_cast<char>(major << 5);
        if (n < 24) {
            *p_++ = static_cast<char>(m | static_cast<char>(n));
        } else if (n <= 0xFF) {
            p_[0] = static_cast<char>(m | 24);
            p_[1] = static_cast<char>(n);
            p_ += 2;
        } else if (n <= 0xFFFF) {
            *p_++ = static_cast<char>(m | 25);
            big_endian(static_cast<uint16_t>(n));
        } else if (n <= 0xFFFFFFFF) {
            *p_++ = static_cast<char>(m | 26);
            big_endian(static_cast<uint32_t>(n));
        } else {
            *p_++ = static_cast<char>(m | 27);
            big_endian(n);
        }
    }

    void float32(float f) {
        *p_++ = static_cast<char>(0xFA);
        big_endian(std::bit_cast<uint32_t>(f));
    }

    // The shortest of float32 and float64 that keeps the value exactly.
    void real(double d) {
        if (fits_float32(d)) {
            float32(static_cast<float>(d));
            return;
        }
        *p_++ = static_cast<char>(0xFB);
        big_endian(std::bit_cast<uint64_t>(d));
    }

    void text(std::string_view s) {
        if (static_cast<size_t>(end_ - p_) >= MAX_HEAD + s.size()) {
            head(3, s.size());
            std::memcpy(p_, s.data(), s.size());
            p_ += s.size();
            return;
        }
        room(MAX_HEAD);
        head(3, s.size());
        raw(s);  // a text longer than the room left goes in pieces
    }

    template <size_t N>
    void tagged(uint64_t tag, const float (&parts)[N]) {
        room(tagged_size(N));
        head(6, tag);
        head(4, N);
        for (float f : parts) float32(f);
    }

    void value(const Value& v, int depth) {
        switch (v.type()) {
            case Value::Type::Null:
                room(1);
                *p_++ = static_cast<char>(0xF6);
                return;
            case Value::Type::Bool:
                room(1);
                *p_++ = static_cast<char>(v.as_bool() ? 0xF5 : 0xF4);
                return;
            case Value::Type::Int: {
                room(MAX_HEAD);
                const int64_t i = v.as_int();
                head(i >= 0 ? 0 : 1, int_argument(i));
                return;
            }
            case Value::Type::Float:
                room(MAX_HEAD);
                real(v.as_float());
                return;
            case Value::Type::String:
                text(v.str());
                return;
            default:
                break;
        }
        if (depth + 1 > RECORD_MAX_DEPTH) {
            too_deep_ = true;
            return;
        }
        switch (v.type()) {
            case Value::Type::Array: {
                const Array& a = *v.if_array();
                room(MAX_HEAD);
                head(4, a.size());
                const size_t begin = written();
                const size_t n = a.size();
                size_t i = 0;
                for (const Value& item : a) {
                    if (parallel_ && n - i >= PARALLEL_MIN_ITEMS &&
                        written() - begin >= PARALLEL_MIN_BYTES) {
                        write_in_shares(a, i, depth, written() - begin);
                        return;
                    }
                    value(item, depth + 1);
                    if (too_deep_) return;
                    ++i;
                }
                return;
            }
            case Value::Type::Dict: {
                const Dict& d = *v.if_dict();
                room(MAX_HEAD);
                head(5, d.size());
                for (const auto& [key, item] : d) {
                    text(key);
                    value(item, depth + 1);
                    if (too_deep_) return;
                }
                return;
            }
            case Value::Type::Vector2: {
                const Vector2 p = v.as_vector2();
                const float parts[2] = {p.x, p.y};
                tagged(CBOR_TAG_VECTOR2, parts);
                return;
            }
            case Value::Type::Rect2: {
                const Rect2 r = v.as_rect2();
                const float parts[4] = {r.position.x, r.position.y, r.size.x, r.size.y};
                tagged(CBOR_TAG_RECT2, parts);
                return;
            }
            case Value::Type::Color: {
                const Color c = v.as_color();
                const float parts[4] = {c.r, c.g, c.b, c.a};
                tagged(CBOR_TAG_COLOR, parts);
                return;
            }
            default:
                return;
        }
    }

    // ------------------------------------------------ writing in shares

    static constexpr size_t PARALLEL_MIN_ITEMS = 64;
    static constexpr size_t PARALLEL_MIN_BYTES = 256 * 1024;
    static constexpr unsigned MAX_WORKERS = 4;

    size_t written() const { return handed_ + static_cast<size_t>(p_ - base_); }

    // A worker's share: items [first, last) written into `out`.
    struct Share {
        size_t first = 0;
        size_t last = 0;
        std::string out;
        bool ok = false;
        std::thread thread;
    };

    static void write_share(const Array& a, Share& share, int depth, size_t expected) {
        try {
            share.out.reserve(expected);
            StringSink sink(share.out, 0);
            CborWriter writer(sink, false);
            for (size_t i = share.first; i < share.last && !writer.too_deep_; ++i)
                writer.value(a[i], depth + 1);
            if (writer.too_deep_) return;
            sink.finish(
                std::string_view(writer.base_, static_cast<size_t>(writer.p_ - writer.base_)));
            share.ok = true;
        } catch (...) {
            share.ok = false;
        }
    }

    // The items from `from` on, `so_far` bytes having gone into the first `from`.
    void write_in_shares(const Array& a, size_t from, int depth, size_t so_far) {
        const unsigned cores = std::thread::hardware_concurrency();
        const unsigned parts = 1 + std::min(MAX_WORKERS, cores > 1 ? cores - 1 : 0u);
        const size_t left = a.size() - from;
        // A little more room than the items so far suggest, so the buffers rarely regrow.
        const size_t per_item = so_far / from + 1;
        std::vector<Share> shares(parts);
        for (unsigned t = 0; t < parts; ++t) {
            shares[t].first = from + left * t / parts;
            shares[t].last = from + left * (t + 1) / parts;
        }
        const JoinShares<Share> join{shares};
        for (unsigned t = 1; t < parts; ++t) {
            Share& share = shares[t];
            const size_t expected = (share.last - share.first) * per_item * 9 / 8;
            try {
                share.thread = std::thread(
                    [&a, &share, depth, expected] { write_share(a, share, depth, expected); });
            } catch (...) {
                // Written here, in its turn.
            }
        }
        for (unsigned t = 0; t < parts; ++t) {
            Share& share = shares[t];
            if (share.thread.joinable()) share.thread.join();
            if (t == 0 || !share.ok) {
                for (size_t i = share.first; i < share.last; ++i) {
                    value(a[i], depth + 1);
                    if (too_deep_) return;
                }
                continue;
            }
            raw(share.out);
            std::string().swap(share.out);
        }
    }

    // Octets written elsewhere, copied in as the room allows.
    void raw(std::string_view s) {
        while (!s.empty()) {
            if (p_ == end_) room(1);
            const size_t n = std::min(s.size(), static_cast<size_t>(end_ - p_));
            std::memcpy(p_, s.data(), n);
            p_ += n;
            s.remove_prefix(n);
        }
    }

    CborSink& sink_;
    char* base_ = nullptr;
    char* p_ = nullptr;
    char* end_ = nullptr;
    size_t handed_ = 0;  // octets in the buffers handed back to the sink
    bool too_deep_ = false;
    bool parallel_ = true;
};

// ---------------------------------------------------------------- CBOR reading

// A big-endian word as read from the bytes into a native one.
uint64_t swap_bytes(uint16_t w) {
    return __builtin_bswap16(w);
}
uint64_t swap_bytes(uint32_t w) {
    return __builtin_bswap32(w);
}
uint64_t swap_bytes(uint64_t w) {
    return __builtin_bswap64(w);
}

double half_to_double(uint16_t h) {
    const int exponent = (h >> 10) & 0x1F;
    const int mantissa = h & 0x3FF;
    double magnitude;
    if (exponent == 0)
        magnitude = std::ldexp(mantissa, -24);
    else if (exponent == 31)
        magnitude = mantissa ? std::numeric_limits<double>::quiet_NaN()
                             : std::numeric_limits<double>::infinity();
    else
        magnitude = std::ldexp(mantissa + 1024, exponent - 25);
    return (h & 0x8000) ? -magnitude : magnitude;
}

// Recursive descent, bounded by the depth cap. Every length is checked against the bytes
// left before anything is allocated, so a short hostile input cannot ask for gigabytes.
//
// A large input may read the members of its large arrays on workers: a skip over the bytes
// finds where each run of members lies, workers read the runs, and the array takes them in
// order. Any failure there is not reported from the parallel read: the caller reads the
// input again on one thread, which gives the exact error.
class CborReader {
  public:
    explicit CborReader(std::string_view bytes, bool parallel = false)
        : in_(bytes), parallel_(parallel) {}

    bool read_root(Value& out) {
        if (!item(out, 0)) return false;
        if (pos_ != in_.size()) return fail("trailing bytes after the value");
        return true;
    }
    const std::string& reason() const { return reason_; }
    // Members were read on workers: a failure's reason may not be the first fault.
    bool went_parallel() const { return went_parallel_; }

    // Inputs from this size on may be read in parallel.
    static constexpr size_t PARALLEL_FROM = 512 * 1024;

  private:
    static constexpr uint64_t INDEFINITE = ~uint64_t{0};
    static constexpr size_t NPOS = static_cast<size_t>(-1);
    // Containers are sized from their stated length up to this; a hostile length beyond it
    // grows only as real items arrive.
    static constexpr size_t RESERVE_CAP = 65536;

    // Room for a container of `n` stated items. Every item of a real record takes a byte,
    // so the items stated in all its containers together never exceed its bytes: rooms
    // beyond that are not made, and a hostile nest of large stated lengths grows only as
    // its items arrive.
    size_t reservation(uint64_t n) {
        const size_t room =
            std::min<size_t>({static_cast<size_t>(n), RESERVE_CAP, reserve_budget_});
        reserve_budget_ -= room;
        return room;
    }

    // Stores a value read into `out`: a fresh slot (null, nothing to release) is built in
    // place, without the assignment's dispatch on what it held.
    template <class T>
    static void put(Value& out, T&& v) {
        if (out.is_null())
            new (&out) Value(std::forward<T>(v));
        else
            out = Value(std::forward<T>(v));
    }

    bool fail(std::string reason) {
        if (reason_.empty()) reason_ = "CBOR byte " + std::to_string(pos_) + ": " + reason;
        return false;
    }

    size_t left() const { return in_.size() - pos_; }

    bool byte(uint8_t& b) {
        if (pos_ >= in_.size()) return fail("truncated input");
        b = static_cast<uint8_t>(in_[pos_++]);
        return true;
    }

    bool big_endian(int bytes, uint64_t& n) {
        if (left() < static_cast<size_t>(bytes)) return fail("truncated input");
        const char* p = in_.data() + pos_;
        pos_ += static_cast<size_t>(bytes);
        switch (bytes) {
            case 1:
                n = static_cast<uint8_t>(*p);
                return true;
            case 2: {
                uint16_t w;
                std::memcpy(&w, p, 2);
                n = swap_bytes(w);
                return true;
            }
            case 4: {
                uint32_t w;
                std::memcpy(&w, p, 4);
                n = swap_bytes(w);
                return true;
            }
            default: {
                uint64_t w;
                std::memcpy(&w, p, 8);
                n = swap_bytes(w);
                return true;
            }
        }
    }

    // The argument of a head: a count, a number or INDEFINITE (additional info 31).
    bool argument(uint8_t info, uint64_t& n) {
        if (info < 24) {
            n = info;
            return true;
        }
        switch (info) {
            case 24:
                return big_endian(1, n);
            case 25:
                return big_endian(2, n);
            case 26:
                return big_endian(4, n);
            case 27:
                return big_endian(8, n);
            case 31:
                n = INDEFINITE;
                return true;
            default:
                return fail("reserved additional information");
        }
    }

    bool at_break() const { return pos_ < in_.size() && static_cast<uint8_t>(in_[pos_]) == 0xFF; }

    bool text(uint8_t info, std::string& out) {
        uint64_t n = 0;
        if (!argument(info, n)) return false;
        if (n != INDEFINITE) {
            if (n > left()) return fail("truncated text");
            out.append(in_.substr(pos_, static_cast<size_t>(n)));
            pos_ += static_cast<size_t>(n);
            return true;
        }
        // Indefinite text: definite text chunks up to a break.
        while (true) {
            if (at_break()) {
                ++pos_;
                return true;
            }
            uint8_t ib = 0;
            if (!byte(ib)) return false;
            if ((ib >> 5) != 3 || (ib & 31) == 31) return fail("bad chunk in indefinite text");
            if (!text(ib & 31, out)) return false;
        }
    }

    bool number(float& out, int depth) {
        Value v;
        if (!item(v, depth)) return false;
        if (!v.is_number()) return fail("typed value component is not a number");
        out = static_cast<float>(v.as_float());
        return true;
    }

    template <size_t N>
    bool components(float (&out)[N], int depth) {
        if (depth + 1 > RECORD_MAX_DEPTH) return fail("nested too deep");
        uint8_t ib = 0;
        if (!byte(ib)) return false;
        uint64_t n = 0;
        if ((ib >> 5) != 4 || !argument(ib & 31, n) || n != N)
            return fail("typed value is not an array of " + std::to_string(N) + " numbers");
        for (size_t i = 0; i < N; ++i)
            if (!number(out[i], depth + 1)) return false;
        return true;
    }

    bool item(Value& out, int depth) {
        uint8_t ib = 0;
        if (!byte(ib)) return false;
        const uint8_t major = ib >> 5;
        const uint8_t info = ib & 31;
        switch (major) {
            case 0: {
                uint64_t n = 0;
                if (!argument(info, n)) return false;
                if (n == INDEFINITE && info == 31) return fail("indefinite integer");
                if (n > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                    return fail("integer out of range");
                put(out, static_cast<int64_t>(n));
                return true;
            }
            case 1: {
                uint64_t n = 0;
                if (!argument(info, n)) return false;
                if (info == 31) return fail("indefinite integer");
                if (n > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                    return fail("integer out of range");
                put(out, -1 - static_cast<int64_t>(n));
                return true;
            }
            case 2:
                return fail("byte strings are not record values");
            case 3: {
                std::string s;
                if (!text(info, s)) return false;
                put(out, std::move(s));
                return true;
            }
            case 4:
                return array(info, out, depth);
            case 5:
                return map(info, out, depth);
            case 6:
                return tagged(info, out, depth);
            default:
                return simple(info, out);
        }
    }

    bool array(uint8_t info, Value& out, int depth) {
        if (depth + 1 > RECORD_MAX_DEPTH) return fail("nested too deep");
        uint64_t n = 0;
        if (!argument(info, n)) return false;
        if (n != INDEFINITE && n > left()) return fail("truncated array");  // an item a byte
        const bool shared_out =
            n != INDEFINITE && parallel_ && n >= PARALLEL_MIN_ITEMS && left() >= PARALLEL_MIN_BYTES;
        if (n != INDEFINITE && !shared_out) {
            Array a = slab_.make_array(reservation(n));
            if (!array_items(n, a, depth)) return false;
            put(out, std::move(a));
            return true;
        }
        Array a;
        if (n == INDEFINITE) {
            while (!at_break()) {
                Value v;
                if (!item(v, depth + 1)) return false;
                a.push_back(std::move(v));
            }
            ++pos_;
            put(out, std::move(a));
            return true;
        }
        switch (parallel_array(n, a, depth)) {
            case Split::DONE:
                put(out, std::move(a));
                return true;
            case Split::FAILED:
                return false;
            case Split::SMALL:
                break;
        }
        // Too small to share out: read on this thread, and its members too.
        parallel_ = false;
        a = slab_.make_array(reservation(n));
        const bool ok = array_items(n, a, depth);
        parallel_ = true;
        if (!ok) return false;
        put(out, std::move(a));
        return true;
    }

    // The `n` items of a definite array into `a`, a fresh one with room made for them.
    bool array_items(uint64_t n, Array& a, int depth) {
        for (uint64_t i = 0; i < n; ++i) {
            a.push_back(Value());
            if (!item(a.back(), depth + 1)) return false;
        }
        return true;
    }

    // ------------------------------------------------ reading members on workers

    static constexpr uint64_t PARALLEL_MIN_ITEMS = 64;
    static constexpr size_t PARALLEL_MIN_BYTES = 256 * 1024;  // an array's members at least
    // Reading a share is mostly first writes to fresh memory, so it scales further than the
    // writing: seven shares take about a fifth less time than five for a few per cent more
    // CPU; nine cost a sixth more CPU for little more.
    static constexpr unsigned MAX_WORKERS = 6;

    // Walks one item without building it: a loop over its heads, `owed` counting the items
    // still due in each open container. Checks lengths and nesting only, so a hostile input
    // can neither run past the end nor nest without bound; the members' own reads check the
    // rest (refusing more than the reader does only costs a reading on one thread).
    bool skip() {
        uint64_t owed[RECORD_MAX_DEPTH + 1];
        int top = -1;
        const auto* in = reinterpret_cast<const uint8_t*>(in_.data());
        const size_t size = in_.size();
        while (true) {
            if (pos_ >= size) return fail("truncated input");
            const uint8_t ib = in[pos_++];
            const uint8_t major = ib >> 5;
            const uint8_t info = ib & 31;
            uint64_t n = info;
            if (ib == 0xFF) {
                if (top < 0 || owed[top] != INDEFINITE) return fail("unexpected break");
                --top;  // the indefinite container is complete
            } else {
                if (info >= 24) {
                    if (info <= 27) {
                        if (!big_endian(1 << (info - 24), n)) return false;
                    } else if (info == 31 && major >= 2 && major <= 5) {
                        n = INDEFINITE;
                    } else {
                        return fail("bad head");
                    }
                }
                if (major == 2 || major == 3) {
                    if (n != INDEFINITE) {
                        if (n > size - pos_) return fail("truncated text");
                        pos_ += static_cast<size_t>(n);
                    } else if (!skip_chunks(major)) {
                        return false;
                    }
                } else if (major == 4 || major == 5) {
                    if (n != 0) {
                        if (top + 1 >= RECORD_MAX_DEPTH) return fail("nested too deep");
                        if (n != INDEFINITE) {
                            const uint64_t per = major == 5 ? 2 : 1;
                            if (n > (size - pos_) / per) return fail("truncated container");
                            n *= per;
                        }
                        owed[++top] = n;
                        continue;
                    }
                } else if (major == 6) {
                    continue;  // the tagged item follows
                }
            }
            // An item is complete; so is every container it completes.
            while (top >= 0 && owed[top] != INDEFINITE && --owed[top] == 0) --top;
            if (top < 0) return true;
        }
    }

    // The chunks of an indefinite text, up to its break.
    bool skip_chunks(uint8_t major) {
        while (!at_break()) {
            uint8_t cb = 0;
            uint64_t n = 0;
            if (!byte(cb)) return false;
            if ((cb >> 5) != major || (cb & 31) == 31) return fail("bad chunk");
            if (!argument(cb & 31, n) || !skip_bytes(n)) return false;
        }
        ++pos_;
        return true;
    }

    bool skip_bytes(uint64_t n) {
        if (n > left()) return fail("truncated input");
        pos_ += static_cast<size_t>(n);
        return true;
    }

    // One thread's share of the members: from `begin` (a member's start, or a guess at one)
    // up to the first member that ends at or past `until`.
    struct Share {
        size_t begin = 0;
        size_t until = 0;
        size_t budget = 0;  // of reservations, its part of the reader's
        std::vector<Value> items;
        std::vector<size_t> ends;  // where each item read whole ends, in order
        std::thread thread;
    };

    void read_share(Share& share, int depth, size_t per_item) const {
        try {
            CborReader reader(in_);
            reader.pos_ = share.begin;
            reader.reserve_budget_ = share.budget;
            const size_t expected = (share.until - share.begin) / per_item + 16;
            share.items.reserve(expected);
            share.ends.reserve(expected);
            while (reader.pos_ < share.until) {
                share.items.emplace_back();
                if (!reader.item(share.items.back(), depth + 1)) return;
                share.ends.push_back(reader.pos_);
            }
        } catch (...) {
            // The items read whole so far stand; the rest is read again on one thread.
        }
    }

    // The item of `share` that starts at `at`, or NPOS when no item of it starts there.
    static size_t item_at(const Share& share, size_t at) {
        if (at == share.begin) return 0;
        const auto it = std::lower_bound(share.ends.begin(), share.ends.end(), at);
        if (it == share.ends.end() || *it != at) return NPOS;
        return static_cast<size_t>(it - share.ends.begin()) + 1;
    }
    static size_t last_boundary(const Share& share) {
        return share.ends.empty() ? share.begin : share.ends.back();
    }

    // The bytes every member of a kind opens with: a map's head and first key (records of
    // one kind are made alike), or nothing for other members.
    std::string_view opening(size_t start, size_t first_end) const {
        CborReader probe(in_);
        probe.pos_ = start;
        // A definite head of `major` at the probe, its argument in `n`.
        auto definite = [&probe, first_end](uint8_t major, uint64_t& n) {
            if (probe.pos_ >= first_end) return false;
            const auto ib = static_cast<uint8_t>(probe.in_[probe.pos_]);
            if ((ib >> 5) != major || (ib & 31) == 31) return false;
            ++probe.pos_;
            return probe.argument(ib & 31, n);
        };
        uint64_t count = 0;
        uint64_t key_size = 0;
        if (!definite(5, count) || count == 0 || !definite(3, key_size)) return {};
        const size_t end = probe.pos_ + std::min<uint64_t>(key_size, first_end - probe.pos_);
        return in_.substr(start, std::min(end, first_end) - start);
    }

    // Whether a run of members can be skipped from `at`: a plausible place for one to begin.
    bool members_follow(size_t at) const {
        CborReader probe(in_);
        probe.pos_ = at;
        for (int k = 0; k < 8; ++k)
            if (probe.pos_ >= in_.size() || !probe.skip()) return probe.pos_ >= in_.size();
        return true;
    }

    // Where a share of the members likely begins, from `target` on: the next place within
    // `window` bytes where `open` recurs and members follow, else the first of the next few
    // bytes where members follow, else `target` itself. A guess only: a share read from a
    // wrong place is caught when the members before it do not end where it began.
    size_t share_start(std::string_view open, size_t target, size_t window) const {
        if (target >= in_.size()) return in_.size();
        const std::string_view ahead = in_.substr(target, window);
        if (open.size() >= 4) {
            size_t found = ahead.find(open);
            for (int tries = 0; found != std::string_view::npos && tries < 16; ++tries) {
                if (members_follow(target + found)) return target + found;
                found = ahead.find(open, found + 1);
            }
        }
        for (size_t at = target; at < target + std::min<size_t>(ahead.size(), 64); ++at)
            if (members_follow(at)) return at;
        return target;
    }

    enum class Split { DONE, SMALL, FAILED };

    // How long members are, and how they open.
    struct Measure {
        size_t per_item = 1;
        std::string_view open;
    };

    // The `n` members of a definite array at pos_, read into `a` in as many shares as there
    // are threads to read them, when they span PARALLEL_MIN_BYTES or more; SMALL leaves pos_
    // where it was. The first members are skipped to measure them; the shares then split
    // the bytes the array likely spans, each started where a member likely begins, and all
    // are read at once, this thread reading the last. Joined in order from the array's
    // start, a share is taken from the first of its members that starts where the members
    // taken so far end, so a wrong guess costs only a reading here, never a wrong member;
    // members no share holds are read here, or in another round when they lie past the
    // likely end. The array is marked as made in about equal shares, so that releasing it
    // can split the same way (each thread's records were allocated together).
    Split parallel_array(uint64_t n, Array& a, int depth, const Measure* earlier = nullptr) {
        const size_t start = pos_;
        Measure measure;
        double span_estimate = 0;
        if (earlier) {
            // Members after a round of shares: sized as the round's were, no skip needed.
            measure = *earlier;
            span_estimate = static_cast<double>(measure.per_item) * static_cast<double>(n);
            if (span_estimate < PARALLEL_MIN_BYTES) return Split::SMALL;
        } else {
            uint64_t measured = 0;
            size_t first_end = start;
            while (measured < n && pos_ - start < PARALLEL_MIN_BYTES) {
                if (!skip()) {
                    went_parallel_ = true;
                    return Split::FAILED;
                }
                if (++measured == 1) first_end = pos_;
            }
            if (measured == n) {
                pos_ = start;
                return Split::SMALL;
            }
            const size_t known = pos_ - start;
            measure.per_item = std::max<size_t>(1, known / static_cast<size_t>(measured));
            measure.open = opening(start, first_end);
            span_estimate =
                static_cast<double>(known) * static_cast<double>(n) / static_cast<double>(measured);
        }
        went_parallel_ = true;
        const size_t per_item = measure.per_item;
        const std::string_view open = measure.open;
        const size_t span = static_cast<size_t>(
            std::min<double>(static_cast<double>(in_.size() - start), span_estimate));
        const size_t estimated_end = start + span;

        const unsigned cores = std::thread::hardware_concurrency();
        const unsigned parts = 1 + std::min(MAX_WORKERS, cores > 1 ? cores - 1 : 0u);
        std::vector<Share> shares(parts);
        const size_t budget = reserve_budget_ / parts;
        reserve_budget_ -= budget * parts;
        for (unsigned t = 0; t < parts; ++t) {
            Share& share = shares[t];
            share.budget = budget;
            share.begin =
                t == 0 ? start
                       : std::max(shares[t - 1].begin,
                                  share_start(open, start + span / parts * t, span / parts / 2));
            if (t > 0) shares[t - 1].until = share.begin;
        }
        shares.back().until = estimated_end;
        const JoinShares<Share> join{shares};
        for (unsigned t = 0; t + 1 < parts; ++t) start_share(shares[t], depth, per_item);
        read_share(shares.back(), depth, per_item);
        bool threaded = true;
        for (Share& share : shares) {
            if (share.thread.joinable()) {
                share.thread.join();
            } else if (&share != &shares.back()) {
                threaded = false;  // no thread could be made: read it here
                read_share(share, depth, per_item);
            }
        }

        a.reserve(static_cast<size_t>(n));
        pos_ = start;
        const bool was_parallel = parallel_;
        parallel_ = false;
        unsigned t = 0;
        while (a.size() < n) {
            while (t < parts && last_boundary(shares[t]) < pos_) ++t;
            if (t < parts) {
                Share& share = shares[t];
                const size_t from = item_at(share, pos_);
                if (from != NPOS) {
                    for (size_t k = from; k < share.ends.size() && a.size() < n; ++k) {
                        a.push_back(std::move(share.items[k]));
                        pos_ = share.ends[k];
                    }
                    ++t;
                    continue;
                }
            }
            if (t == parts && was_parallel) {
                // Members past the likely end: another round of shares, or read here when few.
                parallel_ = true;
                Array rest;
                const uint64_t left_over = n - a.size();
                const Measure sized{
                    std::max<size_t>(1, (pos_ - start) / std::max<size_t>(1, a.size())), open};
                switch (parallel_array(left_over, rest, depth, &sized)) {
                    case Split::DONE:
                        break;
                    case Split::FAILED:
                        return Split::FAILED;
                    case Split::SMALL:
                        parallel_ = false;
                        rest = slab_.make_array(reservation(left_over));
                        const bool ok = array_items(left_over, rest, depth);
                        parallel_ = true;
                        if (!ok) return Split::FAILED;
                        break;
                }
                for (Value& v : rest) a.push_back(std::move(v));
                rest.clear();
                break;
            }
            a.push_back(Value());
            if (!item(a.back(), depth + 1)) {
                parallel_ = was_parallel;
                return Split::FAILED;
            }
        }
        parallel_ = was_parallel;
        if (threaded) ArrayParts::made_in(a, parts);
        return Split::DONE;
    }

    void start_share(Share& share, int depth, size_t per_item) const {
        try {
            share.thread = std::thread(
                [this, &share, depth, per_item] { read_share(share, depth, per_item); });
        } catch (...) {
            // Read on this thread once the rest is done.
        }
    }

    bool entry(DictFill& d, int depth) {
        uint8_t ib = 0;
        if (!byte(ib)) return false;
        if ((ib >> 5) != 3) {
            --pos_;
            return fail("map key is not text");
        }
        // A definite key is read in place; only a chunked one is gathered first.
        std::string gathered;
        std::string_view key;
        if ((ib & 31) == 31) {
            if (!text(ib & 31, gathered)) return false;
            key = gathered;
        } else {
            uint64_t n = 0;
            if (!argument(ib & 31, n)) return false;
            if (n > left()) return fail("truncated text");
            key = in_.substr(pos_, static_cast<size_t>(n));
            pos_ += static_cast<size_t>(n);
        }
        return item(d.entry(key), depth + 1);
    }

    bool map(uint8_t info, Value& out, int depth) {
        if (depth + 1 > RECORD_MAX_DEPTH) return fail("nested too deep");
        uint64_t n = 0;
        if (!argument(info, n)) return false;
        if (n != INDEFINITE && n > left() / 2)
            return fail("truncated map");  // every entry takes two bytes
        Dict d = n == INDEFINITE ? Dict() : slab_.make(reservation(n));
        std::optional<Dict>* models = models_[std::min(depth, MODEL_DEPTHS - 1)];
        DictFill fill(d, {models[0] ? &*models[0] : nullptr, models[1] ? &*models[1] : nullptr});
        if (n == INDEFINITE) {
            while (!at_break())
                if (!entry(fill, depth)) return false;
            ++pos_;
        } else {
            for (uint64_t i = 0; i < n; ++i)
                if (!entry(fill, depth)) return false;
        }
        // The next dict at this depth is likely of the kind of this one.
        switch (fill.finish()) {
            case 0:
                break;
            case 1:
                std::swap(models[0], models[1]);
                break;
            default:
                if (d.empty()) break;
                models[1] = std::move(models[0]);
                models[0] = d;
        }
        put(out, std::move(d));
        return true;
    }

    bool tagged(uint8_t info, Value& out, int depth) {
        uint64_t tag = 0;
        if (!argument(info, tag)) return false;
        if (info == 31) return fail("indefinite tag");
        if (tag == CBOR_TAG_VECTOR2) {
            float p[2];
            if (!components(p, depth)) return false;
            put(out, Vector2(p[0], p[1]));
            return true;
        }
        if (tag == CBOR_TAG_RECT2 || tag == CBOR_TAG_COLOR) {
            float p[4];
            if (!components(p, depth)) return false;
            if (tag == CBOR_TAG_RECT2)
                put(out, Rect2(p[0], p[1], p[2], p[3]));
            else
                put(out, Color(p[0], p[1], p[2], p[3]));
            return true;
        }
        return fail("unknown tag " + std::to_string(tag));
    }

    bool simple(uint8_t info, Value& out) {
        uint64_t bits = 0;
        switch (info) {
            case 20:
                put(out, false);
                return true;
            case 21:
                put(out, true);
                return true;
            case 22:
                out = Value();
                return true;
            case 23:
                return fail("undefined is not a record value");
            case 25:
                if (!big_endian(2, bits)) return false;
                put(out, half_to_double(static_cast<uint16_t>(bits)));
                return true;
            case 26:
                if (!big_endian(4, bits)) return false;
                put(out, static_cast<double>(std::bit_cast<float>(static_cast<uint32_t>(bits))));
                return true;
            case 27:
                if (!big_endian(8, bits)) return false;
                put(out, std::bit_cast<double>(bits));
                return true;
            case 31:
                return fail("break outside an indefinite item");
            default:
                return fail("unsupported simple value");
        }
    }

    std::string_view in_;
    size_t pos_ = 0;
    size_t reserve_budget_ = in_.size();
    std::string reason_;
    bool parallel_ = false;
    bool went_parallel_ = false;
    DictSlab slab_;  // the maps this reader makes, carved in turn from large chunks
    // The last two kinds of dict read at each depth (the newer first), as models for the
    // next: records of one kind are made alike.
    static constexpr int MODEL_DEPTHS = 8;
    std::optional<Dict> models_[MODEL_DEPTHS][2];
};

RecordResult failure(std::string reason) {
    RecordResult r;
    r.reason = std::move(reason);
    return r;
}

}  // namespace

RecordResult decode_cbor(std::string_view bytes) {
    RecordResult r;
    try {
        CborReader reader(bytes, bytes.size() >= CborReader::PARALLEL_FROM);
        if (!reader.read_root(r.value)) {
            if (!reader.went_parallel()) return failure(reader.reason());
            // The exact error, as one thread meets it first.
            r.value = Value();
            CborReader serial(bytes);
            if (!serial.read_root(r.value)) return failure(serial.reason());
        }
    } catch (const std::exception& e) {
        return failure(std::string("CBOR: ") + e.what());
    } catch (...) {
        return failure("CBOR: unreadable bytes");
    }
    r.ok = true;
    return r;
}

std::string encode_cbor(const Value& v) {
    std::string out;
    if (!append_cbor(v, out)) return {};
    return out;
}

bool append_cbor(const Value& v, std::string& out, size_t slack) {
    StringSink sink(out, slack);
    CborWriter writer(sink);
    if (writer.write(v)) return true;
    sink.drop();
    return false;
}

bool write_cbor(const Value& v, CborSink& sink) {
    CborWriter writer(sink);
    return writer.write(v);
}
}  // namespace veltmar
