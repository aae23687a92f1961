/*
 * Does the float arithmetic for 2D points, rectangles, colours and affine maps, each a plain value
 * that is copied freely. Rect2 is built from two Vector2, and Transform2D carries points through
 * two basis columns and an origin, so composing, inverting and bounding all reduce to xform and
 * basis_xform. The operators and lerps do not clamp, so negative sizes and colour channels outside
 * 0..1 pass through.
 */
#pragma once

#include <cmath>

namespace veltmar {

// The few engine value types that records carry. Plain floats, as the screens use them.
struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator*(Vector2 o) const { return {x * o.x, y * o.y}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    Vector2& operator+=(Vector2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vector2& operator-=(Vector2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vector2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    // Exact float comparison, with no tolerance: results reached by different arithmetic may
    // differ in the last bit, and a NaN component makes a vector unequal to itself.
    constexpr bool operator==(const Vector2&) const = default;

    float length() const { return std::sqrt(x * x + y * y); }
    float length_squared() const { return x * x + y * y; }
    float distance_to(Vector2 o) const { return (*this - o).length(); }
    float dot(Vector2 o) const { return x * o.x + y * o.y; }
    float angle() const { return std::atan2(y, x); }
    Vector2 normalized() const {
        float l = length();
        // A zero vector, or one whose length is NaN, gives the zero vector instead of a division
        // by zero, so the result is not always of length 1.
        return l > 0.0f ? Vector2{x / l, y / l} : Vector2{};
    }
    Vector2 rotated(float radians) const {
        float c = std::cos(radians), s = std::sin(radians);
        return {x * c - y * s, x * s + y * c};
    }
    // t is not limited to 0..1: from 0 to 10, t = 1.5 gives 15.
    Vector2 lerp(Vector2 to, float t) const { return {x + (to.x - x) * t, y + (to.y - y) * t}; }
};

struct Rect2 {
    Vector2 position;
    Vector2 size;

    constexpr Rect2() = default;
    constexpr Rect2(Vector2 p, Vector2 s) : position(p), size(s) {}
    constexpr Rect2(float x, float y, float w, float h) : position(x, y), size(w, h) {}
    constexpr bool operator==(const Rect2&) const = default;

    constexpr Vector2 end() const { return position + size; }
    constexpr Vector2 center() const { return position + size * 0.5f; }
    // The near edges belong to the rectangle and the far ones do not: with x 0 and width 10, 0 is
    // inside and 10 is outside, so neighbours sharing an edge never both claim a point.
    constexpr bool has_point(Vector2 p) const {
        return p.x >= position.x && p.y >= position.y && p.x < position.x + size.x &&
               p.y < position.y + size.y;
    }
    // Strict comparisons: rectangles that only touch, such as 0..10 and 10..20, do not intersect,
    // yet one of zero size strictly inside another does.
    constexpr bool intersects(const Rect2& o) const {
        return position.x < o.position.x + o.size.x && o.position.x < position.x + size.x &&
               position.y < o.position.y + o.size.y && o.position.y < position.y + size.y;
    }
    Rect2 intersection(const Rect2& o) const;
    Rect2 merge(const Rect2& o) const;
    // A negative amount shrinks, and can turn the size negative: width 10 grown by -6 becomes -2,
    // which has_area then refuses.
    Rect2 grow(float by) const {
        return {position - Vector2{by, by}, size + Vector2{by * 2, by * 2}};
    }
    constexpr bool has_area() const { return size.x > 0.0f && size.y > 0.0f; }
};

struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;

    // "#rrggbb" or "#rrggbbaa" (the hash is optional); anything else gives `fallback`.
    static Color from_html(const char* text, Color fallback);
    static Color from_html(const char* text);  // white on bad input
    static constexpr Color from_rgba8(int r, int g, int b, int a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    constexpr Color with_alpha(float alpha) const { return {r, g, b, alpha}; }
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    Color lerp(const Color& to, float t) const {
        return {r + (to.r - r) * t, g + (to.g - g) * t, b + (to.b - b) * t, a + (to.a - a) * t};
    }
    // The weights add up to 1, so white gives 1. Alpha plays no part, and the channels are used as
    // stored.
    float luminance() const { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }
};

// A 2D affine transform: columns x, y (basis) and origin, as screens compose them.
struct Transform2D {
    Vector2 x{1.0f, 0.0f};
    Vector2 y{0.0f, 1.0f};
    Vector2 origin{0.0f, 0.0f};

    constexpr Transform2D() = default;
    constexpr Transform2D(Vector2 x_, Vector2 y_, Vector2 o) : x(x_), y(y_), origin(o) {}

    // Scale, then rotate (radians), then translate.
    static Transform2D make(Vector2 position, float rotation = 0.0f, Vector2 scale = {1.0f, 1.0f}) {
        // Each basis column is a rotated axis times its own scale, which is what puts the scaling
        // first. A quarter turn with scale (2, 3) gives about x = (0, 2) and y = (-3, 0).
        float c = std::cos(rotation), s = std::sin(rotation);
        return {{c * scale.x, s * scale.x}, {-s * scale.y, c * scale.y}, position};
    }
    static constexpr Transform2D translation(Vector2 offset) { return {{1, 0}, {0, 1}, offset}; }

    constexpr Vector2 xform(Vector2 p) const {
        return {x.x * p.x + y.x * p.y + origin.x, x.y * p.x + y.y * p.y + origin.y};
    }
    // Leaves the origin out, for directions and offsets, which a translation must not move.
    constexpr Vector2 basis_xform(Vector2 v) const {
        return {x.x * v.x + y.x * v.y, x.y * v.x + y.y * v.y};
    }
    // The axis-aligned bounds of a transformed rectangle.
    Rect2 xform_rect(const Rect2& r) const {
        // All four corners are needed, since a rotation can make any of them the extreme one. The
        // bounds come out with a size of zero or more even when r has a negative size.
        Vector2 pts[4] = {xform(r.position), xform({r.end().x, r.position.y}), xform(r.end()),
                          xform({r.position.x, r.end().y})};
        Vector2 lo = pts[0], hi = pts[0];
        for (const Vector2& p : pts) {
            lo = {p.x < lo.x ? p.x : lo.x, p.y < lo.y ? p.y : lo.y};
            hi = {p.x > hi.x ? p.x : hi.x, p.y > hi.y ? p.y : hi.y};
        }
        return {lo, hi - lo};
    }
    // this * o: apply o first, then this.
    constexpr Transform2D operator*(const Transform2D& o) const {
        // Only the origin goes through xform, as it is a point; the columns are directions. A
        // scale by 2 times a translation by (5, 0) has its origin at (10, 0).
        return {basis_xform(o.x), basis_xform(o.y), xform(o.origin)};
    }
    constexpr float determinant() const { return x.x * y.y - x.y * y.x; }
    Transform2D affine_inverse() const {
        float det = determinant();
        // A transform that flattens the plane has no inverse and gives the identity, so a caller
        // that must tell the two apart has to check the determinant first.
        if (det == 0.0f) return Transform2D();
        float idet = 1.0f / det;
        Transform2D inv({y.y * idet, -x.y * idet}, {-y.x * idet, x.x * idet}, {});
        // Needs the inverse basis already in place: the old origin is carried through it and
        // negated. With scale 2 and origin (10, 0) the new origin is (-5, 0), which sends (10, 0)
        // back to zero.
        inv.origin = -inv.basis_xform(origin);
        return inv;
    }
    // A mirrored transform is always reported as a negative y scale, so one made with scale (-1,
    // 1) reads back as (1, -1) and get_rotation shows a half turn.
    Vector2 get_scale() const { return {x.length(), determinant() < 0 ? -y.length() : y.length()}; }
    float get_rotation() const { return std::atan2(x.y, x.x); }
    constexpr bool operator==(const Transform2D&) const = default;
};

}  // namespace veltmar
