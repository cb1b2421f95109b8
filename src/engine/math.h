#pragma once
// The game's maths on top of glm.
//
// Coordinate conventions (everything in the game follows them):
// - The world is left-handed: +x right, +y up, +z forward, away from the viewer.
//   The projection maps +z into the screen.
// - Angles at the component level are in degrees; glm works in radians inside.
// - Euler angles (x, y, z) mean Ry(y) * Rx(x) * Rz(z): applied to a vector, z first,
//   then x, then y. Each axis rotation is the standard right-hand-rule matrix.
// - A node's forward is its +z, up its +y, right its +x.
#include <algorithm>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace tumble {

using Vector = glm::vec3;
using Vector2 = glm::vec2;
using Rotation = glm::quat;  // glm's constructor order is (w, x, y, z)
using Colour = glm::vec4;    // r, g, b, a in 0..1
using Matrix = glm::mat4;

inline constexpr Rotation identity_rotation{1.0f, 0.0f, 0.0f, 0.0f};

inline float clamp01(float t) {
    return std::clamp(t, 0.0f, 1.0f);
}

// Rotation from Euler angles in degrees (see the conventions above).
Rotation euler_to_rotation(Vector degrees);
// Euler angles in degrees, each in 0..360, of a rotation.
Vector rotation_to_euler(Rotation r);

// z axis along f, x along cross(up, z), y = cross(z, x); the identity for a zero f.
Rotation look_rotation(Vector forward, Vector up_hint = Vector(0, 1, 0));

Rotation angle_axis(float degrees, Vector axis);

// Normalised linear interpolation along the shorter arc, t clamped to 0..1.
Rotation nlerp(Rotation a, Rotation b, float t);

// start + (end - start) * t; the _clamped forms clamp t to 0..1 first and give `end`
// itself once t reaches 1 (the sum can miss it by a rounding), so a change that runs
// to its end lands exactly there.
Vector lerp(Vector a, Vector b, float t);
Vector lerp_clamped(Vector a, Vector b, float t);
Colour lerp(Colour a, Colour b, float t);
Colour lerp_clamped(Colour a, Colour b, float t);
float lerp(float a, float b, float t);

struct Hsv {
    float h = 0;  // hue, 0..1
    float s = 0;
    float v = 0;
};
Hsv rgb_to_hsv(Colour c);

// How bright a colour looks (sRGB relative luminance, 0 black to 1 white), and how well
// two colours stand apart as text and background: (lighter + 0.05) / (darker + 0.05),
// from 1 (the same) to 21 (black on white); text wants 4.5 or more.
float relative_luminance(Colour c);
float contrast_ratio(Colour a, Colour b);
// Black or white, whichever stands out more from c (always 4.5 : 1 or better).
Colour contrasting_black_or_white(Colour c);
// Alpha is 1; values above 1 are kept (not clamped).
Colour hsv_to_rgb(float h, float s, float v);
// The colour with its HSV value set to v, hue and saturation kept, alpha 1: the round trip
// through rgb_to_hsv and hsv_to_rgb, as one scaling (the trail recolours hundreds of rings
// a frame; inline, so that its result stays in registers).
inline Colour with_hsv_value(Colour c, float v) {
    // The value is the largest channel, and hue and saturation depend only on the ratios
    // of the channels: scaling all three by v / max keeps them. No colour (max 0 or less)
    // has no hue: it becomes the grey of value v, as the round trip makes it.
    const float mx = std::max({c.r, c.g, c.b});
    if (mx <= 0) return {v, v, v, 1};
    const float k = v / mx;
    return {c.r * k, c.g * k, c.b * k, 1};
}

}  // namespace tumble
