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

// Round shapes (sphere, capsule, cylinder, torus) of 24 segments or more come in levels of
// detail: the segments asked for, then every count of the ladder 6, 8, 12, 16, 24, 32, 48,
// 64, ... (the powers of two and the counts halfway between) below it (a count under 24 is
// the shape's own: a five-sided prism stays one).
constexpr int fewest_detail_segments = 6;
bool has_detail_levels(const Mesh_Params& params);
// The next level under `segments` on that ladder, 0 when it would be under `fewest`.
int lower_detail_level(int segments, int fewest = fewest_detail_segments);
// The fewest segments of those levels whose outline stays within outline_tolerance
// pixels of the true circle, for a circle of this radius on the screen, in pixels (none
// under `fewest`). With `halving`, the levels are the count halved again and again instead
// (fewer levels, for copies drawn in one call a level).
constexpr float outline_tolerance = 0.3f;
int segments_for_radius(int segments, float radius_pixels, int fewest = fewest_detail_segments,
                        bool halving = false);
// The largest radius of the shape's round outline once placed by `axes` (the linear part of
// its node's matrix, rotation and scale), in world units: the largest semi-axis of the
// ellipse the outline becomes.
float round_radius(const Mesh_Params& params, const glm::mat3& axes);
// The segments about a torus's tube for this many about its ring: the fewest whose
// outline strays from the tube's circle no more than the ring's does from its own.
int torus_tube_segments(int segments, float inner);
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
