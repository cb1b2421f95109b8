#pragma once
// An unlit sphere of one colour shows nothing but its outline: seen from a point outside
// it, an ellipsoid's outline is where the rays from that point graze it, and those points
// lie in one plane (the eye's polar plane) on an ellipse. A flat disc on that ellipse
// covers the very pixels the ellipsoid does, with a few dozen triangles instead of a
// thousand, and lies between the ellipsoid's near and far sides: anything wholly in front
// of the ellipsoid stays in front of the disc, anything behind it behind. Only a thing
// reaching inside the ellipsoid could tell them apart (the scene says which spheres
// nothing enters).
#include <cmath>
#include <optional>

#include "engine/math.h"

namespace tumble {

// The model matrix that lays the unit disc (radius 0.5 in its xy plane, the disc mesh of
// size 1) onto the outline of the ellipsoid `sphere` maps the unit ball onto (a sphere
// mesh's node matrix times half its size), seen from `eye` through `view_projection`.
// Empty when the disc would not cover the same pixels: the eye inside or close to the
// ellipsoid, or the ellipsoid reaching over the near or the far plane (each would be
// clipped there differently).
inline std::optional<Matrix> outline_disc(const Matrix& sphere, Vector eye,
                                          const Matrix& view_projection) {
    const glm::mat3 axes(sphere);
    const Vector centre(sphere[3]);
    // Wholly between the near and far planes: the ellipsoid's nearest point to each plane
    // is the centre less |axesᵀ n| along the plane's normal n.
    const glm::mat4 rows = glm::transpose(view_projection);
    for (const glm::vec4& plane : {rows[3] + rows[2], rows[3] - rows[2]}) {
        const Vector n(plane);
        if (glm::dot(n, centre) + plane.w - glm::length(glm::transpose(axes) * n) <= 0)
            return std::nullopt;
    }
    const float det = glm::determinant(axes);
    if (!(std::abs(det) > 0)) return std::nullopt;
    const Vector e = glm::inverse(axes) * (eye - centre);  // the eye in the unit ball's space
    const float d2 = glm::dot(e, e);
    // A margin of a hundredth of the radius: the disc then grazes the outline at a slant
    // the depth buffer resolves, and a camera at the surface keeps the sphere.
    if (!(d2 > 1.0201f)) return std::nullopt;
    // In the unit ball's space the outline is the circle of radius sqrt(1 - 1/d²) about
    // e / d², square to e.
    const Vector n = e / std::sqrt(d2);
    const float radius = std::sqrt(1 - 1 / d2);
    const Vector across = std::abs(n.y) < 0.9f ? Vector(0, 1, 0) : Vector(1, 0, 0);
    const Vector u = glm::normalize(glm::cross(across, n));
    const Vector v = glm::cross(n, u);
    Matrix disc(1.0f);
    disc[0] = glm::vec4(u * (2 * radius), 0);
    disc[1] = glm::vec4(v * (2 * radius), 0);
    disc[2] = glm::vec4(n, 0);
    disc[3] = glm::vec4(e / d2, 1);
    return sphere * disc;
}

}  // namespace tumble
