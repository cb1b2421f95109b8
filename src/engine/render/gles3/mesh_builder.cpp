#include "engine/render/gles3/mesh_builder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tumble {

namespace {

constexpr float pi = std::numbers::pi_v<float>;

// One line of a shape's outline in the (radius, height) plane, turned about the y axis.
struct Outline_Point {
    float r, y;    // distance from the axis, height
    float nr, ny;  // outward normal in the same plane
};

void lathe(Mesh_Data& m, const std::vector<Outline_Point>& outline, int segments) {
    auto first = static_cast<std::uint32_t>(m.vertices.size());
    auto rows = static_cast<std::uint32_t>(outline.size());
    auto columns = static_cast<std::uint32_t>(segments) + 1;
    for (std::uint32_t i = 0; i < rows; ++i) {
        const Outline_Point& p = outline[i];
        Vector2 n = glm::normalize(Vector2(p.nr, p.ny));
        for (std::uint32_t j = 0; j < columns; ++j) {
            float u = static_cast<float>(j) / static_cast<float>(segments);
            float a = u * 2 * pi;
            float c = std::cos(a), s = std::sin(a);
            m.vertices.push_back({{p.r * c, p.y, p.r * s},
                                  {n.x * c, n.y, n.x * s},
                                  {u, static_cast<float>(i) / static_cast<float>(rows - 1)}});
        }
    }
    // Where a row lies on the axis (a disc's middle, a sphere's poles) its vertices are one
    // point: the band's triangle with two of them there would cover nothing, at the cost of
    // a triangle (a disc is half such triangles), and is left out.
    for (std::uint32_t i = 0; i + 1 < rows; ++i) {
        const bool here_on_axis = outline[i].r == 0, next_on_axis = outline[i + 1].r == 0;
        for (std::uint32_t j = 0; j + 1 < columns; ++j) {
            std::uint32_t a = first + i * columns + j, b = a + 1, c = a + columns, d = c + 1;
            if (!here_on_axis) m.indices.insert(m.indices.end(), {a, c, b});
            if (!next_on_axis) m.indices.insert(m.indices.end(), {b, c, d});
        }
    }
}

// A flat square face of the unit box with outward normal n.
void box_face(Mesh_Data& m, Vector n, Vector right, Vector up) {
    auto first = static_cast<std::uint32_t>(m.vertices.size());
    const Vector2 corners[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (Vector2 c : corners)
        m.vertices.push_back({n * 0.5f + right * (c.x - 0.5f) + up * (0.5f - c.y), n, c});
    m.indices.insert(m.indices.end(),
                     {first, first + 2, first + 1, first + 1, first + 2, first + 3});
}

std::vector<Outline_Point> arc(float r, float y0, float from, float to, int steps) {
    std::vector<Outline_Point> out;
    for (int i = 0; i <= steps; ++i) {
        float t = from + (to - from) * static_cast<float>(i) / static_cast<float>(steps);
        out.push_back({r * std::sin(t), y0 + r * std::cos(t), std::sin(t), std::cos(t)});
    }
    return out;
}

// Scales a unit shape to its size (normals follow the inverse scale) and, for shapes
// round about z, turns the lathe's y axis onto z.
void finish(Mesh_Data& m, Vector scale, bool axis_z) {
    for (Mesh_Vertex& v : m.vertices) {
        if (axis_z) {
            v.position = {v.position.x, -v.position.z, v.position.y};
            v.normal = {v.normal.x, -v.normal.z, v.normal.y};
        }
        v.position *= scale;
        Vector n = v.normal / glm::max(glm::abs(scale), Vector(1e-6f)) * glm::sign(scale);
        float len = glm::length(n);
        v.normal = len > 0 ? n / len : Vector(0, 0, -1);
    }
}

// Front faces are counter-clockwise as seen on screen. In this left-handed world that
// means the cross product of a front face's edges points away from its normal.
void orient(Mesh_Data& m) {
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const Mesh_Vertex& a = m.vertices[m.indices[i]];
        const Mesh_Vertex& b = m.vertices[m.indices[i + 1]];
        const Mesh_Vertex& c = m.vertices[m.indices[i + 2]];
        Vector face = glm::cross(b.position - a.position, c.position - a.position);
        if (glm::dot(face, a.normal + b.normal + c.normal) > 0)
            std::swap(m.indices[i + 1], m.indices[i + 2]);
    }
}

}  // namespace

bool is_known_shape(const std::string& shape) {
    static const char* known[] = {"box",   "sphere",  "cylinder", "disc", "ring",
                                  "torus", "capsule", "cone",     "quad"};
    return std::any_of(std::begin(known), std::end(known),
                       [&](const char* k) { return shape == k; });
}

namespace {
constexpr int own_segments_under = 24;  // a count under this is the shape's own
}  // namespace

bool has_detail_levels(const Mesh_Params& p) {
    return p.segments >= own_segments_under && (p.shape == "sphere" || p.shape == "capsule" ||
                                                p.shape == "cylinder" || p.shape == "torus");
}

int lower_detail_level(int segments, int fewest) {
    int below = 0;
    // 6, 8, 12, 16, 24, ...: by 4/3 from a multiple of three, by 3/2 from a power of two.
    for (int c = 6; c < segments; c = c % 3 == 0 ? c / 3 * 4 : c / 2 * 3) below = c;
    return below >= fewest ? below : 0;
}

int segments_for_radius(int segments, float radius_pixels, int fewest, bool halving) {
    // n sides of a circle of radius r stray from it by r (1 - cos(pi / n)) at most.
    const float needed = radius_pixels <= outline_tolerance
                             ? 0.0f
                             : pi / std::acos(1 - outline_tolerance / radius_pixels);
    if (!halving && segments < own_segments_under) return segments;
    for (;;) {
        const int lower = halving ? (segments / 2 >= fewest ? segments / 2 : 0)
                                  : lower_detail_level(segments, fewest);
        if (lower == 0 || static_cast<float>(lower) < needed) return segments;
        segments = lower;
    }
}

namespace {
// The largest eigenvalue of a symmetric 3 x 3 matrix (from the angle of its
// characteristic polynomial's roots).
float largest_eigenvalue(const glm::mat3& a) {
    const float off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
    const float q = (a[0][0] + a[1][1] + a[2][2]) / 3;
    const float spread = (a[0][0] - q) * (a[0][0] - q) + (a[1][1] - q) * (a[1][1] - q) +
                         (a[2][2] - q) * (a[2][2] - q) + 2 * off;
    if (spread <= 0) return q;
    const float p = std::sqrt(spread / 6);
    const glm::mat3 b = (a - glm::mat3(q)) / p;
    const float r = std::clamp(glm::determinant(b) / 2, -1.0f, 1.0f);
    return q + 2 * p * std::cos(std::acos(r) / 3);
}
}  // namespace

float round_radius(const Mesh_Params& p, const glm::mat3& axes) {
    // The outline's semi-axes in the shape's own frame: a shape round about z has its
    // circle in x and y, a capsule in x and z, a sphere is round every way.
    Vector half = glm::abs(p.size) / 2.0f;
    if (p.shape == "cylinder" || p.shape == "torus" || p.shape == "disc" || p.shape == "ring")
        half.z = 0;
    else if (p.shape == "capsule")
        half.y = 0;
    // The largest semi-axis once placed: the largest singular value of axes x half (its
    // columns' length when the node's axes stay square to each other).
    const glm::mat3 m =
        axes * glm::mat3(glm::vec3(half.x, 0, 0), glm::vec3(0, half.y, 0), glm::vec3(0, 0, half.z));
    return std::sqrt(std::max(0.0f, largest_eigenvalue(glm::transpose(m) * m)));
}

int torus_tube_segments(int segments, float inner) {
    // The tube's radius over the ring's outer one, the unit torus's tube and centre being
    // (0.5 - inner) / 2 and inner + tube (build_mesh).
    const float in = std::clamp(inner, 0.0f, 0.999f) * 0.5f;
    const float ratio = (0.5f - in) / 2 / 0.5f;
    const float ring_strays = 1 - std::cos(pi / static_cast<float>(segments));
    int tube = 3;
    while (tube < segments && ratio * (1 - std::cos(pi / static_cast<float>(tube))) > ring_strays)
        ++tube;
    return tube;
}

Mesh_Data build_mesh(const Mesh_Params& p) {
    Mesh_Data m;
    int seg = std::clamp(p.segments, 3, 256);
    float inner = std::clamp(p.inner, 0.0f, 0.999f) * 0.5f;
    const std::string& s = p.shape;
    if (s == "sphere") {
        lathe(m, arc(0.5f, 0, 0, pi, std::max(2, seg / 2)), seg);
        finish(m, p.size, false);
    } else if (s == "cylinder") {
        lathe(m, {{0, 0.5f, 0, 1}, {0.5f, 0.5f, 0, 1}}, seg);
        lathe(m, {{0.5f, 0.5f, 1, 0}, {0.5f, -0.5f, 1, 0}}, seg);
        lathe(m, {{0.5f, -0.5f, 0, -1}, {0, -0.5f, 0, -1}}, seg);
        finish(m, p.size, true);
    } else if (s == "disc") {
        lathe(m, {{0, 0, 0, -1}, {0.5f, 0, 0, -1}}, seg);
        m.double_sided = true;
        finish(m, {p.size.x, p.size.y, 1}, true);
    } else if (s == "ring") {
        lathe(m, {{inner, -0.5f, 0, -1}, {0.5f, -0.5f, 0, -1}}, seg);
        lathe(m, {{0.5f, -0.5f, 1, 0}, {0.5f, 0.5f, 1, 0}}, seg);
        lathe(m, {{0.5f, 0.5f, 0, 1}, {inner, 0.5f, 0, 1}}, seg);
        lathe(m, {{inner, 0.5f, -1, 0}, {inner, -0.5f, -1, 0}}, seg);
        finish(m, p.size, true);
    } else if (s == "torus") {
        float tube = (0.5f - inner) / 2, centre = inner + tube;
        const int around_tube = torus_tube_segments(seg, p.inner);
        std::vector<Outline_Point> circle;
        for (int i = 0; i <= around_tube; ++i) {
            float a = 2 * pi * static_cast<float>(i) / static_cast<float>(around_tube);
            circle.push_back(
                {centre + tube * std::cos(a), tube * std::sin(a), std::cos(a), std::sin(a)});
        }
        lathe(m, circle, seg);
        finish(m, {p.size.x, p.size.y, p.size.x}, true);
    } else if (s == "capsule") {
        // Round ends of the smaller diameter; the middle stretches to the height.
        float r = std::max(1e-4f, std::min({p.size.x, p.size.z, p.size.y}) / 2);
        float half = std::max(0.0f, p.size.y / 2 - r);
        auto top = arc(r, half, 0, pi / 2, std::max(2, seg / 4));
        auto bottom = arc(r, -half, pi / 2, pi, std::max(2, seg / 4));
        top.insert(top.end(), bottom.begin(), bottom.end());
        lathe(m, top, seg);
        finish(m, {p.size.x / (2 * r), 1, p.size.z / (2 * r)}, false);
    } else if (s == "cone") {
        lathe(m, {{0, 0.5f, 1, 0.5f}, {0.5f, -0.5f, 1, 0.5f}}, seg);
        lathe(m, {{0.5f, -0.5f, 0, -1}, {0, -0.5f, 0, -1}}, seg);
        finish(m, p.size, false);
    } else if (s == "quad") {
        box_face(m, {0, 0, -1}, {1, 0, 0}, {0, 1, 0});
        for (Mesh_Vertex& v : m.vertices) v.position.z = 0;
        m.double_sided = true;
        finish(m, {p.size.x, p.size.y, 1}, false);
    } else {  // box
        box_face(m, {0, 0, -1}, {1, 0, 0}, {0, 1, 0});
        box_face(m, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0});
        box_face(m, {1, 0, 0}, {0, 0, 1}, {0, 1, 0});
        box_face(m, {-1, 0, 0}, {0, 0, -1}, {0, 1, 0});
        box_face(m, {0, 1, 0}, {1, 0, 0}, {0, 0, 1});
        box_face(m, {0, -1, 0}, {1, 0, 0}, {0, 0, -1});
        finish(m, p.size, false);
    }
    orient(m);
    return m;
}

Mesh_Data apply_blend_shapes(const Mesh_Data& base, const Mesh_Params& params,
                             const std::vector<Blend_Shape>& shapes,
                             const std::vector<float>& weights) {
    Mesh_Data out;
    apply_blend_shapes(base, params, shapes, weights, out);
    return out;
}

void apply_blend_shapes(const Mesh_Data& base, const Mesh_Params& params,
                        const std::vector<Blend_Shape>& shapes, const std::vector<float>& weights,
                        Mesh_Data& out) {
    out.vertices.assign(base.vertices.begin(), base.vertices.end());
    out.indices.assign(base.indices.begin(), base.indices.end());
    out.double_sided = base.double_sided;
    float height = std::max(1e-6f, params.size.y);
    for (std::size_t i = 0; i < shapes.size() && i < weights.size(); ++i) {
        float w = weights[i] / 100;
        if (w == 0) continue;
        const Blend_Shape& b = shapes[i];
        Vector normal_scale = Vector(1) + (b.scale - Vector(1)) * w;
        for (std::size_t k = 0; k < out.vertices.size(); ++k) {
            Vector p = base.vertices[k].position;
            float t = std::clamp((p.y + height / 2) / height, 0.0f, 1.0f);
            Vector moved = p * b.scale + b.offset + b.bend * (t * t);
            out.vertices[k].position += (moved - p) * w;
            Vector n = out.vertices[k].normal / glm::max(glm::abs(normal_scale), Vector(1e-4f));
            float len = glm::length(n);
            if (len > 0) out.vertices[k].normal = n / len;
        }
    }
}

}  // namespace tumble
