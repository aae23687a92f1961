#pragma once

// Shared bits of the drawing-layer tests: a fresh temporary folder and small PNG fixtures.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/render/texture.h"

namespace veltmar::test {

class TempDir {
  public:
    TempDir() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "veltmar-render-XXXXXX").string();
        path_ = mkdtemp(tmpl.data()) ? tmpl : std::string();
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& rel) const {
        std::filesystem::path p = std::filesystem::path(path_) / rel;
        std::filesystem::create_directories(p.parent_path());
        return p.string();
    }

  private:
    std::string path_;
};

// Writes a w x h PNG of one colour under `root`/rel; returns its file path.
inline std::string write_png(const TempDir& dir, const std::string& rel, int w, int h, Color c) {
    std::string path = dir.file(rel);
    image_write_png(Image::create(w, h, c), path);
    return path;
}

// Colour channels within `tol` (0..255 units).
inline bool near_color(Color a, Color b, float tol = 3.0f) {
    auto d = [&](float x, float y) { return std::abs(x - y) * 255.0f <= tol; };
    return d(a.r, b.r) && d(a.g, b.g) && d(a.b, b.b) && d(a.a, b.a);
}

}  // namespace veltmar::test
