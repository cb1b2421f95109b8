/*
 * Advances bodies by one time step and finds where a ray first meets a box, sphere or cylinder.
 * The shape tests share one convention: an origin inside the shape gives 0, a miss gives the
 * negative none, and otherwise the result is the ray parameter t. Since d may have any length, t
 * counts multiples of d and is not a distance.
 */
#include "engine/physics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tumble {

void Rigid_Body::integrate(float step, Vector gravity, float drag) {
    if (is_kinematic) return;
    if (use_gravity) velocity += gravity * step;
    // Dividing keeps the factor between 0 and 1, so strong drag cannot reverse the velocity: drag
    // 2 with step 0.5 halves it. The position below then uses the updated velocity.
    if (drag > 0) velocity *= 1.0f / (1.0f + drag * step);
    Node n = node();
    n.set_position(n.position() + velocity * step);
}

namespace {
constexpr float none = -1.0f;

// Slab test against an axis-aligned box.
float ray_box(Vector o, Vector d, Vector lo, Vector hi) {
    float t0 = 0, t1 = std::numeric_limits<float>::max();
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces never crosses them, and dividing by d[i] would blow
        // up, so the origin itself must lie between them.
        if (std::abs(d[i]) < 1e-12f) {
            if (o[i] < lo[i] || o[i] > hi[i]) return none;
            continue;
        }
        float a = (lo[i] - o[i]) / d[i];
        float b = (hi[i] - o[i]) / d[i];
        if (a > b) std::swap(a, b);
        // t0 is the latest entry and t1 the earliest exit over the axes so far. With o = -2, d = 2
        // and faces at -0.5 and 0.5, this axis gives 0.75 to 1.25. Because t0 starts at 0, a box
        // wholly behind the origin ends with t1 below t0 and misses.
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return none;
    }
    return t0;
}
}  // namespace

float Box_Collider::intersect_local(Vector o, Vector d) const {
    return ray_box(o, d, center - size * 0.5f, center + size * 0.5f);
}

float Sphere_Collider::intersect_local(Vector o, Vector d) const {
    Vector oc = o - center;
    float a = glm::dot(d, d);
    float b = 2 * glm::dot(oc, d);
    float c = glm::dot(oc, oc) - radius * radius;
    if (c <= 0) return 0;  // starts inside
    float disc = b * b - 4 * a * c;
    if (disc < 0 || a <= 0) return none;
    float t = (-b - std::sqrt(disc)) / (2 * a);
    // The origin is outside here, so both roots have the same sign: a negative nearer root means
    // the whole sphere lies behind.
    return t >= 0 ? t : none;
}

float Cylinder_Collider::intersect_local(Vector o, Vector d) const {
    Vector p = o - center;
    float half = height * 0.5f;
    float r2 = radius * radius;
    float best = std::numeric_limits<float>::max();
    auto inside_disc = [&](Vector q) { return q.x * q.x + q.y * q.y <= r2; };
    if (std::abs(p.z) <= half && inside_disc(p)) return 0;
    // Caps.
    if (std::abs(d.z) > 1e-12f) {
        for (float cap : {-half, half}) {
            float t = (cap - p.z) / d.z;
            if (t >= 0 && inside_disc(p + d * t)) best = std::min(best, t);
        }
    }
    // Side.
    float a = d.x * d.x + d.y * d.y;
    if (a > 1e-12f) {
        float b = 2 * (p.x * d.x + p.y * d.y);
        float c = p.x * p.x + p.y * p.y - r2;
        float disc = b * b - 4 * a * c;
        if (disc >= 0) {
            float s = std::sqrt(disc);
            for (float t : {(-b - s) / (2 * a), (-b + s) / (2 * a)}) {
                // The roots are for an endless cylinder, so a hit counts only within the height.
                // The caps cover rays that enter through an end.
                if (t >= 0 && std::abs(p.z + d.z * t) <= half) best = std::min(best, t);
            }
        }
    }
    return best == std::numeric_limits<float>::max() ? none : best;
}

}  // namespace tumble
