#pragma once
// What a view can see, for leaving out on the CPU what would cost a draw and no pixel.
#include <algorithm>
#include <cmath>

#include "engine/math.h"

namespace tumble {

// The six planes of a view's frustum (inward normals), from its view-projection matrix.
struct Frustum {
    glm::vec4 planes[6];
    explicit Frustum(const Matrix& m) {
        const glm::mat4 t = glm::transpose(m);
        for (int i = 0; i < 3; ++i) {
            planes[2 * i] = t[3] + t[i];
            planes[2 * i + 1] = t[3] - t[i];
        }
        for (glm::vec4& p : planes) p /= glm::length(glm::vec3(p));
    }
    // True when the whole sphere lies outside one plane: nothing of it can be seen.
    bool outside(Vector centre, float radius) const {
        for (const glm::vec4& p : planes)
            if (glm::dot(glm::vec3(p), centre) + p.w < -radius) return true;
        return false;
    }
};

// Whether every vertex of a mesh drawn with this model matrix lands on one point (a part
// that grows in from nothing): then no triangle of it covers a pixel.
inline bool scaled_to_a_point(const Matrix& model) {
    return glm::mat3(model) == glm::mat3(0);
}

// Whether a mesh drawn with this model matrix lies wholly outside the view.
inline bool out_of_view(const Frustum& frustum, const Matrix& model, float radius) {
    const glm::mat3 m(model);
    const float scale =
        std::sqrt(std::max({glm::dot(m[0], m[0]), glm::dot(m[1], m[1]), glm::dot(m[2], m[2])}));
    return frustum.outside(Vector(model[3]), radius * scale);
}

}  // namespace tumble
