#pragma once
// Whether a flat thing drawn late (a world text, blended after the opaque meshes) can
// touch a pixel at all, for leaving out on the CPU the draws that would change none: a
// text scaled to nothing or outside the view, or one lying wholly behind an opaque disc
// or quad (a ring's number under the smaller rings nested in front of it). Exact, not a
// guess: each answer holds for every point of the text, with a margin over the depth
// buffer's and the rasteriser's rounding.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <vector>

#include "engine/math.h"

namespace tumble {

// An opaque flat mesh already drawn into the depth buffer: a disc (a polygon of
// `segments` sides about an ellipse of half axes `half`) or a quad (a rectangle of half
// sides `half`), in its node's plane z = 0.
struct Flat_Cover {
    Matrix model_view_projection{1};
    Vector2 half{0, 0};
    int segments = 0;  // 0: a quad
};

namespace flat_cover_detail {

// How far inside a cover's edge, as a share of its size, and how much nearer in depth
// (normalised device units) a covered point must be: far above float rounding and the
// depth buffer's steps (2^-24 of the range), far below anything one could see.
constexpr float edge_margin = 1e-3f;
constexpr float depth_margin = 1e-5f;

inline glm::vec4 corner(const Matrix& m, Vector2 p) {
    return m * glm::vec4(p.x, p.y, 0, 1);
}

}  // namespace flat_cover_detail

// Whether no point of the rectangle min..max (in the plane z = 0 of a text drawn with
// `model_view_projection`) can land on a pixel: the rectangle is of no area, or its four
// corners lie outside one plane of the view.
inline bool covers_no_pixel(const Matrix& model_view_projection, Vector2 min, Vector2 max) {
    const Matrix& m = model_view_projection;
    if (Vector(m[0]) == Vector(0) && m[0][3] == 0) return true;  // no width
    if (Vector(m[1]) == Vector(0) && m[1][3] == 0) return true;  // no height
    if (!(min.x < max.x && min.y < max.y)) return true;
    const Vector2 at[4] = {{min.x, min.y}, {max.x, min.y}, {max.x, max.y}, {min.x, max.y}};
    for (int axis = 0; axis < 3; ++axis) {
        for (const float side : {-1.0f, 1.0f}) {
            bool all_outside = true;
            for (const Vector2 p : at) {
                const glm::vec4 c = flat_cover_detail::corner(m, p);
                if (side * c[axis] <= c.w) all_outside = false;
            }
            if (all_outside) return true;
        }
    }
    return false;
}

// Whether a text drawn with `model_view_projection`, every vertex of it inside the convex
// `outline` (corners in its plane z = 0), lies wholly behind `cover` on the screen, so that
// the depth test refuses every fragment of it. Both are flat, so on the screen each one's
// depth is an affine function of the position, and their difference too: it is positive
// over the text's whole convex outline if it is at the corners. And the cover, wholly in
// front of the eye, maps its convex shape onto the screen one to one: the text's outline
// lies within the cover's if its corners do. So the corners decide, each seen along its
// own ray onto the cover's plane.
inline bool hidden_behind(const Flat_Cover& cover, const Matrix& model_view_projection,
                          std::span<const Vector2> outline) {
    using namespace flat_cover_detail;
    const Matrix& c = cover.model_view_projection;
    // Every point of the cover in front of the eye and inside the depth range (its clip w
    // is affine in its plane: the corners of its box decide).
    const Vector2 h = cover.half;
    for (const Vector2 p :
         {Vector2(-h.x, -h.y), Vector2(h.x, -h.y), Vector2(h.x, h.y), Vector2(-h.x, h.y)}) {
        const glm::vec4 q = corner(c, p);
        if (!(q.w > 0) || !(std::abs(q.z) < q.w)) return false;
    }
    // A polygon of n sides about an ellipse holds the ellipse shrunk by cos(pi / n).
    const float inside =
        (cover.segments > 0
             ? std::cos(std::numbers::pi_v<float> / static_cast<float>(cover.segments))
             : 1.0f) *
        (1 - edge_margin);
    if (!(h.x > 0 && h.y > 0)) return false;
    const glm::vec4 ux = c[0], uy = c[1], o = c[3];  // clip = ux u + uy v + o on the plane
    if (outline.empty()) return false;
    for (const Vector2 p : outline) {
        const glm::vec4 t = corner(model_view_projection, p);
        if (!(t.w > 0)) return false;
        const float x = t.x / t.w, y = t.y / t.w, z = t.z / t.w;
        // The point (u, v) of the cover's plane seen at (x, y): (row_x - x row_w) . p = 0
        // and (row_y - y row_w) . p = 0, two equations in u and v.
        const float a = ux.x - x * ux.w, b = uy.x - x * uy.w, e = o.x - x * o.w;
        const float d = ux.y - y * ux.w, f = uy.y - y * uy.w, g = o.y - y * o.w;
        const float det = a * f - b * d;
        if (!(std::abs(det) > 1e-12f)) return false;
        const float u = (b * g - e * f) / det, v = (e * d - a * g) / det;
        const float su = u / h.x, sv = v / h.y;
        if (cover.segments > 0 ? !(su * su + sv * sv < inside * inside)
                               : !(std::abs(su) < inside && std::abs(sv) < inside))
            return false;
        const glm::vec4 q = ux * u + uy * v + o;
        if (!(q.w > 0) || !(z - q.z / q.w > depth_margin)) return false;
    }
    return true;
}

// The convex hull of `points` (reordered), counter-clockwise, into `hull` (its room reused).
inline void convex_hull(std::vector<Vector2>& points, std::vector<Vector2>& hull) {
    std::sort(points.begin(), points.end(),
              [](Vector2 a, Vector2 b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    hull.clear();
    if (points.size() < 3) {
        hull.assign(points.begin(), points.end());
        return;
    }
    const auto turn = [](Vector2 o, Vector2 a, Vector2 b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    for (int pass = 0; pass < 2; ++pass) {  // the lower chain, then the upper
        const std::size_t start = hull.size();
        for (std::size_t k = 0; k < points.size(); ++k) {
            const Vector2 p = pass == 0 ? points[k] : points[points.size() - 1 - k];
            while (hull.size() >= start + 2 && turn(hull[hull.size() - 2], hull.back(), p) <= 0)
                hull.pop_back();
            hull.push_back(p);
        }
        hull.pop_back();  // the next chain's first point
    }
}

}  // namespace tumble
