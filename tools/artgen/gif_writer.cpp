/*
 * Builds a whole animation in memory as one byte string and writes it to disk in a single call.
 * write_gif lays down the header and colour table, then for each frame a delay block, an image
 * header and the compressed pixels cut into length-prefixed blocks. lzw turns a frame's indices
 * into codes of 9 to 12 bits, starting each frame with a fresh table, and BitPacker joins those
 * codes into bytes.
 */
#include "gif_writer.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace artgen {

namespace {

class BitPacker {
  public:
    void put(uint32_t code, int size) {
        // Codes are packed lowest bit first, behind at most 7 bits left from earlier calls:
        // put(256, 9) on an empty packer emits 0x00 and keeps a single 1 bit.
        bits_ |= code << count_;
        count_ += size;
        while (count_ >= 8) {
            bytes.push_back(static_cast<uint8_t>(bits_ & 0xff));
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    void flush() {
        if (count_ > 0) bytes.push_back(static_cast<uint8_t>(bits_ & 0xff));
        bits_ = 0;
        count_ = 0;
    }
    std::vector<uint8_t> bytes;

  private:
    uint32_t bits_ = 0;
    int count_ = 0;
};

// LZW with 8-bit roots; the table is cleared when it fills (4096 codes).
std::vector<uint8_t> lzw(const std::vector<uint8_t>& pixels) {
    const int min_code = 8;
    const uint32_t clear = 1u << min_code;
    // table[code * 256 + v] is the code of string `code` followed by pixel v. 0 can mean "not yet
    // known" because new codes start at 258.
    auto table = std::make_unique<uint16_t[]>(4096 * 256);
    std::memset(table.get(), 0, 4096 * 256 * sizeof(uint16_t));
    BitPacker out;
    int size = min_code + 1;
    uint32_t max_code = clear + 1;
    out.put(clear, size);
    int32_t current = -1;
    for (uint8_t v : pixels) {
        if (current < 0) {
            current = v;
            continue;
        }
        uint16_t& next = table[static_cast<size_t>(current) * 256 + v];
        if (next != 0) {
            current = next;
            continue;
        }
        out.put(static_cast<uint32_t>(current), size);
        next = static_cast<uint16_t>(++max_code);
        // Once entry 512 is added, codes are 10 bits wide; the code just sent still had 9.
        if (max_code >= (1u << size)) ++size;
        // Codes have at most 12 bits. `current = v` below still carries the pending pixel into the
        // new table.
        if (max_code == 4095) {
            out.put(clear, size);
            std::memset(table.get(), 0, 4096 * 256 * sizeof(uint16_t));
            size = min_code + 1;
            max_code = clear + 1;
        }
        current = v;
    }
    out.put(static_cast<uint32_t>(current), size);
    out.put(clear, size);
    out.put(clear + 1, min_code + 1);
    out.flush();
    return out.bytes;
}

void put16(std::vector<uint8_t>& b, int v) {
    b.push_back(static_cast<uint8_t>(v & 0xff));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
}

}  // namespace

bool write_gif(const std::string& path, int width, int height, const std::vector<uint8_t>& palette,
               const std::vector<GifFrame>& frames, int delay_centiseconds) {
    std::vector<uint8_t> b = {'G', 'I', 'F', '8', '9', 'a'};
    put16(b, width);
    put16(b, height);
    b.push_back(0xF7);  // a global table of 256 colours
    b.push_back(0);
    b.push_back(0);
    for (int i = 0; i < 256 * 3; ++i)
        b.push_back(i < static_cast<int>(palette.size()) ? palette[i] : 0);
    for (const GifFrame& f : frames) {
        // Graphic control: no disposal, no transparency, the delay.
        b.insert(b.end(), {0x21, 0xF9, 0x04, 0x04});
        put16(b, delay_centiseconds);
        b.insert(b.end(), {0x00, 0x00});
        b.push_back(0x2C);
        put16(b, 0);
        put16(b, 0);
        put16(b, width);
        put16(b, height);
        b.push_back(0);
        b.push_back(8);  // minimum code size
        std::vector<uint8_t> data = lzw(f.indices);
        for (size_t at = 0; at < data.size(); at += 255) {
            size_t n = std::min<size_t>(255, data.size() - at);
            b.push_back(static_cast<uint8_t>(n));
            b.insert(b.end(), data.begin() + static_cast<long>(at),
                     data.begin() + static_cast<long>(at + n));
        }
        b.push_back(0);
    }
    b.push_back(0x3B);
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    // fclose stands on the left so that the file is closed after a short write too, and its own
    // failure counts.
    bool ok = std::fwrite(b.data(), 1, b.size(), out) == b.size();
    return std::fclose(out) == 0 && ok;
}

}  // namespace artgen
