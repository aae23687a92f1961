#pragma once

// A small GIF89a writer for the one animation of the game (the click sparkle): 8-bit
// indexed frames over one global colour table, LZW coded.

#include <cstdint>
#include <string>
#include <vector>

namespace artgen {

struct GifFrame {
    std::vector<uint8_t> indices;  // width * height palette indices
};

// `palette` holds 256 RGB triples. False when the file cannot be written.
bool write_gif(const std::string& path, int width, int height, const std::vector<uint8_t>& palette,
               const std::vector<GifFrame>& frames, int delay_centiseconds);

}  // namespace artgen
