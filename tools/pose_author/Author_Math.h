// Small double-precision math for the pose author. Everything here is plain IEEE arithmetic
// (no libm transcendental functions), so the written texts are the same on every machine.
#pragma once

#include <cmath>

namespace pose_author {

constexpr double pi = 3.14159265358979323846;

struct Vec3 {
    double x = 0.0, y = 0.0, z = 0.0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(Vec3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline double dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(Vec3 a) {
    return std::sqrt(dot(a, a));
}
inline Vec3 normalize(Vec3 a) {
    return a * (1.0 / length(a));
}
inline Vec3 lerp(Vec3 a, Vec3 b, double t) {
    return a + (b - a) * t;
}
inline double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

// Quaternion x, y, z, w.
struct Quat {
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
};

inline Quat operator*(Quat a, Quat b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
inline double dot(Quat a, Quat b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline Quat negate(Quat q) {
    return {-q.x, -q.y, -q.z, -q.w};
}
inline Quat normalize(Quat q) {
    const double n = std::sqrt(dot(q, q));
    return {q.x / n, q.y / n, q.z / n, q.w / n};
}
inline Vec3 rotate(Quat q, Vec3 v) {
    const Vec3 u{q.x, q.y, q.z};
    const Vec3 t = cross(u, v) * 2.0;
    return v + t * q.w + cross(u, t);
}

// sin and cos of an angle in degrees: exact quadrant reduction, then Taylor series on
// [-45, 45] degrees (error far below the 0.00001 the texts keep).
inline void sin_cos_deg(double degrees, double& s, double& c) {
    double d = std::fmod(degrees, 360.0);
    if (d < 0.0) d += 360.0;
    int quadrant = 0;
    while (d > 45.0) {
        d -= 90.0;
        ++quadrant;
    }
    const double x = d * (pi / 180.0);
    const double x2 = x * x;
    double ts = 0.0, tc = 0.0, term_s = x, term_c = 1.0;
    for (int k = 1; k <= 10; ++k) {
        ts += term_s;
        tc += term_c;
        term_s *= -x2 / ((2.0 * k) * (2.0 * k + 1.0));
        term_c *= -x2 / ((2.0 * k - 1.0) * (2.0 * k));
    }
    switch (quadrant % 4) {
        case 0:
            s = ts;
            c = tc;
            break;
        case 1:
            s = tc;
            c = -ts;
            break;
        case 2:
            s = -ts;
            c = -tc;
            break;
        default:
            s = -tc;
            c = ts;
            break;
    }
}
inline double sin_deg(double d) {
    double s, c;
    sin_cos_deg(d, s, c);
    return s;
}
inline double cos_deg(double d) {
    double s, c;
    sin_cos_deg(d, s, c);
    return c;
}

// Rotation by `degrees` about a unit axis.
inline Quat axis_angle(Vec3 axis, double degrees) {
    double s, c;
    sin_cos_deg(degrees * 0.5, s, c);
    return {axis.x * s, axis.y * s, axis.z * s, c};
}
inline Quat yaw(double degrees) {
    return axis_angle({0, 1, 0}, degrees);
}
inline Quat pitch(double degrees) {
    return axis_angle({1, 0, 0}, degrees);
}
inline Quat roll(double degrees) {
    return axis_angle({0, 0, 1}, degrees);
}

// The shortest rotation that turns unit vector a onto unit vector b (not opposite).
inline Quat rotation_between(Vec3 a, Vec3 b) {
    const Vec3 c = cross(a, b);
    return normalize(Quat{c.x, c.y, c.z, 1.0 + dot(a, b)});
}

// The yaw that turns a model whose front is -z to face the horizontal direction (dx, dz),
// without an angle: cos(yaw) = -dz, sin(yaw) = -dx, then the half-angle formulas.
inline Quat yaw_facing(double dx, double dz) {
    const double n = std::sqrt(dx * dx + dz * dz);
    const double c = -dz / n;
    const double s = -dx / n;
    const double half_sin = std::sqrt(std::fmax(0.0, (1.0 - c) * 0.5));
    const double half_cos = std::sqrt(std::fmax(0.0, (1.0 + c) * 0.5));
    return {0.0, s < 0.0 ? -half_sin : half_sin, 0.0, half_cos};
}

}  // namespace pose_author
