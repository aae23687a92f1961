/*
 * Counts the pixels in which two pictures differ noticeably and reduces that count to a pass or to
 * a sentence saying why not. shot_difference decodes the picture on disk, has compare_images fill
 * an ImageDifference, then asks that result for its verdict and its wording. The sizes must match
 * before a pixel is read; otherwise the counts stay zero and same_size alone fails the verdict.
 */
#include "engine/render/image_compare.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace veltmar {

bool ImageDifference::within_bound() const {
    if (!same_size) return false;
    // The share is taken of the whole picture, border included: 1280 x 720 is 921600 pixels, so
    // 1843 may differ and 1844 fail.
    const double total = static_cast<double>(width) * height;
    return differing <= total * MAX_SHARE;
}

std::string ImageDifference::describe() const {
    char text[160];
    if (!same_size) {
        std::snprintf(text, sizeof text, "the sizes differ");
        return text;
    }
    const double total = static_cast<double>(width) * height;
    std::snprintf(text, sizeof text,
                  "%d of %.0f pixels (%.2f %%) differ by more than %d (up to %d), in %d, %d, "
                  "%d x %d",
                  differing, total, total > 0 ? 100.0 * differing / total : 0.0, PIXEL_TOLERANCE,
                  largest, where.x, where.y, where.w, where.h);
    return text;
}

ImageDifference compare_images(const Image& a, const Image& b, int border) {
    ImageDifference d;
    d.width = a.width;
    d.height = a.height;
    d.same_size = !a.empty() && a.width == b.width && a.height == b.height;
    if (!d.same_size) return d;
    int x0 = a.width, y0 = a.height, x1 = -1, y1 = -1;
    // At most half the shorter side, so that the loops never start past the middle; a 1 x 1
    // picture gets border 0 and is still compared.
    border = std::clamp(border, 0, std::min(a.width, a.height) / 2);
    for (int y = border; y < a.height - border; ++y) {
        const uint8_t* p = a.pixel(border, y);
        const uint8_t* q = b.pixel(border, y);
        for (int x = border; x < a.width - border; ++x, p += 4, q += 4) {
            const int diff =
                std::max({std::abs(p[0] - q[0]), std::abs(p[1] - q[1]), std::abs(p[2] - q[2])});
            d.largest = std::max(d.largest, diff);
            if (diff <= ImageDifference::PIXEL_TOLERANCE) continue;
            ++d.differing;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    }
    // Both extremes are inclusive, hence the + 1: columns 10 to 12 make a width of 3.
    if (d.differing > 0) d.where = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    return d;
}

std::string shot_difference(const Image& shot, const std::string& like) {
    const Image other = image_decode_file(like);
    if (other.empty()) return "differs from " + like + ": no such picture";
    const ImageDifference d = compare_images(shot, other);
    return d.within_bound() ? std::string() : "differs from " + like + ": " + d.describe();
}

}  // namespace veltmar
