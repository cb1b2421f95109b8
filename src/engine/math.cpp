#include "engine/math.h"

#include <algorithm>
#include <cmath>

#include "engine/portable_math.h"

namespace tumble {

namespace {
constexpr float degrees_per_radian = 57.29577951308232f;

float wrap_360(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0) d += 360.0f;
    if (d >= 360.0f) d -= 360.0f;
    return d;
}
}  // namespace

Rotation angle_axis(float degrees, Vector axis) {
    // glm::angleAxis, with the engine's sine and cosine (the same bits in every build).
    const float half = glm::radians(degrees) * 0.5f;
    const Vector v = glm::normalize(axis) * portable::sin(half);
    return {portable::cos(half), v.x, v.y, v.z};
}

Rotation euler_to_rotation(Vector d) {
    return angle_axis(d.y, {0, 1, 0}) * angle_axis(d.x, {1, 0, 0}) * angle_axis(d.z, {0, 0, 1});
}

Vector rotation_to_euler(Rotation r) {
    // R = Ry(y) Rx(x) Rz(z), so R[1][2] = -sin x and (R[0][2], R[2][2]) = cos x (sin y,
    // cos y). Worked in double from the quaternion's matrix.
    const double w = r.w, qx = r.x, qy = r.y, qz = r.z;
    const double m00 = 1 - 2 * (qy * qy + qz * qz), m02 = 2 * (qx * qz + w * qy);
    const double m10 = 2 * (qx * qy + w * qz), m12 = 2 * (qy * qz - w * qx);
    const double m20 = 2 * (qx * qz - w * qy), m22 = 1 - 2 * (qx * qx + qy * qy);
    const double cos_x = portable::hypot(m02, m22);
    const double x = portable::atan2(-m12, cos_x);
    // Within 0.0006 degrees of straight up or down, y and z turn about one axis (and a
    // float rotation cannot tell them apart): the turn takes it all, z what is left.
    const double y = cos_x > 1e-5 ? portable::atan2(m02, m22) : portable::atan2(-m20, m00);
    // z from what is left once y and x are undone, Rz(z) = Rx(-x) Ry(-y) R: its entries
    // do not shrink with cos x, so z stays exact near the poles and fits the y taken.
    const double sx = portable::sin(x), cx = portable::cos(x), sy = portable::sin(y),
                 cy = portable::cos(y);
    const double z = portable::atan2(cx * m10 + sx * (sy * m00 + cy * m20), cy * m00 - sy * m20);
    constexpr double degrees = 57.29577951308232;
    return {wrap_360(static_cast<float>(x * degrees)), wrap_360(static_cast<float>(y * degrees)),
            wrap_360(static_cast<float>(z * degrees))};
}

Rotation look_rotation(Vector forward, Vector up_hint) {
    if (glm::length(forward) <= 1e-6f) return identity_rotation;
    Vector z = glm::normalize(forward);
    Vector x = glm::cross(up_hint, z);
    if (glm::length(x) <= 1e-6f) {
        // Up hint parallel to forward: any perpendicular will do.
        x = glm::cross(std::abs(z.y) < 0.99f ? Vector(0, 1, 0) : Vector(1, 0, 0), z);
    }
    x = glm::normalize(x);
    Vector y = glm::cross(z, x);
    glm::mat3 m(x, y, z);  // columns
    return glm::normalize(glm::quat_cast(m));
}

Rotation nlerp(Rotation a, Rotation b, float t) {
    t = clamp01(t);
    if (glm::dot(a, b) < 0) b = -b;
    Rotation r(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
               a.z + (b.z - a.z) * t);
    return glm::normalize(r);
}

Vector lerp(Vector a, Vector b, float t) {
    return a + (b - a) * t;
}
Vector lerp_clamped(Vector a, Vector b, float t) {
    return t >= 1 ? b : lerp(a, b, clamp01(t));
}
Colour lerp(Colour a, Colour b, float t) {
    return a + (b - a) * t;
}
Colour lerp_clamped(Colour a, Colour b, float t) {
    return t >= 1 ? b : lerp(a, b, clamp01(t));
}
float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

Hsv rgb_to_hsv(Colour c) {
    float mx = std::max({c.r, c.g, c.b});
    float mn = std::min({c.r, c.g, c.b});
    float delta = mx - mn;
    Hsv out;
    out.v = mx;
    out.s = mx > 0 ? delta / mx : 0;
    if (delta <= 0) return out;
    float h;
    if (mx == c.r)
        h = (c.g - c.b) / delta + (c.g < c.b ? 6.0f : 0.0f);
    else if (mx == c.g)
        h = (c.b - c.r) / delta + 2.0f;
    else
        h = (c.r - c.g) / delta + 4.0f;
    out.h = h / 6.0f;
    return out;
}

Colour hsv_to_rgb(float h, float s, float v) {
    if (s <= 0) return {v, v, v, 1};
    float hh = h * 6.0f;
    int sector = static_cast<int>(std::floor(hh));
    float f = hh - static_cast<float>(sector);
    sector = ((sector % 6) + 6) % 6;
    float p = v * (1 - s);
    float q = v * (1 - s * f);
    float t = v * (1 - s * (1 - f));
    switch (sector) {
        case 0:
            return {v, t, p, 1};
        case 1:
            return {q, v, p, 1};
        case 2:
            return {p, v, t, 1};
        case 3:
            return {p, q, v, 1};
        case 4:
            return {t, p, v, 1};
        default:
            return {v, p, q, 1};
    }
}

float relative_luminance(Colour c) {
    auto linear = [](float v) {
        v = std::clamp(v, 0.0f, 1.0f);
        return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
}

float contrast_ratio(Colour a, Colour b) {
    float la = relative_luminance(a), lb = relative_luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

Colour contrasting_black_or_white(Colour c) {
    const Colour black{0, 0, 0, 1}, white{1, 1, 1, 1};
    return contrast_ratio(c, black) >= contrast_ratio(c, white) ? black : white;
}

}  // namespace tumble
