#pragma once

// Records to and from JSON text and CBOR bytes, at the I/O boundary only.
//
// Both ways are exact: integers stay integers and reals stay reals (1.0 included), dict key
// order is kept, text keeps its bytes, and reals round-trip bit for bit (CBOR) or through
// the shortest text that reads back to the same double (JSON).
//
// Engine value types:
//   JSON  {"$Vector2":[x,y]}  {"$Rect2":[x,y,w,h]}  {"$Color":[r,g,b,a]}
//         and a real that is not finite: {"$Float":"nan"}, {"$Float":"inf"}, {"$Float":"-inf"}.
//         A one-key object of that exact shape reads back as the typed value.
//   CBOR  tag 0x56454C01 Vector2, 0x56454C02 Rect2, 0x56454C03 Color, each over an array of
//         float32. Reals are written as float32 when that is exact, else float64.
//
// A repeated key in a map keeps its first place and its last value.
//
// Reading never throws and never crashes on hostile input: bad syntax, truncation, trailing
// bytes, integers beyond int64, map keys that are not text, unknown tags, byte strings,
// `undefined` and nesting deeper than RECORD_MAX_DEPTH all give ok = false and a reason.

#include <span>
#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar {

// Arrays and objects nested deeper than this are refused when reading, and not written.
inline constexpr int RECORD_MAX_DEPTH = VALUE_MAX_DEPTH;

struct RecordResult {
    bool ok = false;
    Value value;
    std::string reason;
};

RecordResult parse_json(std::string_view text);
// Compact, or `pretty` with two-space indents. Text that is not valid UTF-8 is written with
// U+FFFD in place of the bad bytes.
// Returns "" (never valid JSON) when the value nests deeper than RECORD_MAX_DEPTH, as a
// record that holds itself does.
std::string to_json(const Value& v, bool pretty = false);

RecordResult decode_cbor(std::string_view bytes);  // bytes as a string of raw octets
// Raw octets; "" (never valid CBOR) when the value nests deeper than RECORD_MAX_DEPTH.
std::string encode_cbor(const Value& v);
// The same octets appended to `out`, with room for `slack` bytes more; false, with `out`
// unchanged, when nested too deep.
bool append_cbor(const Value& v, std::string& out, size_t slack = 0);

// Where a streamed CBOR writer puts its octets: buffers it fills one after the other, so
// the octets can be encrypted or hashed while the rest of the record is still written.
class CborSink {
  public:
    virtual ~CborSink() = default;
    // `filled`: the octets written into the last buffer handed out (empty at the start).
    // Returns the next buffer, at least `need` bytes long (`need` is never above 32).
    virtual std::span<char> next(std::string_view filled, size_t need) = 0;
    // The octets written into the last buffer, once the whole value is written.
    virtual void finish(std::string_view filled) = 0;
};
// The octets of encode_cbor in order; false, without `finish`, when nested too deep (the
// parts handed out before are then not a record).
bool write_cbor(const Value& v, CborSink& sink);

}  // namespace veltmar
