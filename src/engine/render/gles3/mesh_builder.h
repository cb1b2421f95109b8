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

// A run of a mesh's index list: triangles that face about the same way, close together.
struct Index_Range {
    std::uint32_t first = 0, count = 0;  // in indices
};

struct Mesh_Data {
    std::vector<Mesh_Vertex> vertices;
    std::vector<std::uint32_t> indices;  // triangles, front faces counter-clockwise on screen
    bool double_sided = false;           // flat shapes are seen from both sides
    // The index list in patches, one after another (empty: the mesh is one patch), so
    // that a large mesh seen in part can leave out the patches outside the view or facing
    // away (see patch_min_triangles).
    std::vector<Index_Range> patches;
};

// A mesh of this many triangles or more comes in patches: a backdrop sphere shows a
// fraction of its triangles (the rest are off the screen or face away), and each costs
// its set-up on llvmpipe's one thread whether it shows or not.
constexpr std::size_t patch_min_triangles = 512;
// Orders the index list of a mesh of patch_min_triangles or more into patches by the
// way its faces point (the six directions of a cube, each in four), each patch's
// triangles in the order they had; a smaller mesh is left as it is.
void order_in_patches(Mesh_Data& m);

// What a patch covers, from its vertices where they are (a morphed mesh's own).
struct Patch_Bounds {
    Index_Range range;
    Vector centre{0};
    float radius = 0;
    // The patch's faces' outward directions lie within this cone (can_face_away false
    // when they spread over a half-space or more: then it always shows some face).
    Vector axis{0, 0, 1};
    float cos_spread = 0, sin_spread = 1;
    bool can_face_away = false;
};
// Into `out`, whose storage is kept (a mesh that morphs every frame allocates nothing).
void patch_bounds(const Mesh_Data& m, std::vector<Patch_Bounds>& out);
// Whether every face of the patch turns its back on an eye at this point (in the mesh's
// own space): then culling leaves none of them.
bool faces_away_from(const Patch_Bounds& patch, Vector eye);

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
