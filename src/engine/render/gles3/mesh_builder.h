#pragma once
// Meshes generated from a renderer's parameters. Every shape is centred on its node:
//   box       extents size.x, size.y, size.z
//   sphere    an ellipsoid with diameters size
//   cylinder  round about local z (like the cylinder collider): diameters size.x, size.y,
//             length size.z
//   disc      a flat circle in the xy plane facing -z, diameters size.x, size.y
//   ring      a flat washer about local z: outer diameters size.x, size.y, the hole
//             `inner` of that, thickness size.z (a target ring)
//   torus     a round tube about local z between the outer and inner diameters
//   capsule   standing along y: total height size.y, diameters size.x, size.z
//   cone      standing along y, tip up: height size.y, base diameters size.x, size.z
//   quad      a flat rectangle in the xy plane facing -z, size.x by size.y
// Texture coordinates: (0, 0) is the top-left of a picture.
#include <cstdint>
#include <vector>

#include "engine/render_components.h"

namespace tumble {

struct Mesh_Vertex {
    Vector position;
    Vector normal;
    Vector2 uv;
};

struct Mesh_Data {
    std::vector<Mesh_Vertex> vertices;
    std::vector<std::uint32_t> indices;  // triangles, front faces counter-clockwise on screen
    bool double_sided = false;           // flat shapes are seen from both sides
};

bool is_known_shape(const std::string& shape);

// Round shapes (sphere, capsule, cylinder, torus) come in levels of detail: the segments
// asked for, then halved while at least min_detail_segments remain (a count under 24 is
// the shape's own: a five-sided prism stays one).
constexpr int min_detail_segments = 12;
bool has_detail_levels(const Mesh_Params& params);
// The fewest segments of those levels whose outline stays within outline_tolerance
// pixels of the true circle, for a circle of this radius on the screen, in pixels (halved
// while at least `fewest` remain).
constexpr float outline_tolerance = 0.3f;
int segments_for_radius(int segments, float radius_pixels, int fewest = min_detail_segments);
// The radius of the shape's round outline, in its own units (before its node's scale).
float round_radius(const Mesh_Params& params);
// An unknown shape gives a box.
Mesh_Data build_mesh(const Mesh_Params& params);

// The base mesh moved by weighted blend shapes (weights 0..100, see Blend_Shape).
Mesh_Data apply_blend_shapes(const Mesh_Data& base, const Mesh_Params& params,
                             const std::vector<Blend_Shape>& shapes,
                             const std::vector<float>& weights);
// The same into `out`, whose vectors are kept (a mesh that bends every frame allocates
// nothing once they have grown).
void apply_blend_shapes(const Mesh_Data& base, const Mesh_Params& params,
                        const std::vector<Blend_Shape>& shapes, const std::vector<float>& weights,
                        Mesh_Data& out);

}  // namespace tumble
