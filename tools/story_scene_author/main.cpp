// story_scene_author: writes the story's part of the game scene, assets/scenes/0/60_story.json.
//
//     story_scene_author POSE_DIR OUT_FILE
//
// The story model of 102 nodes (each node an empty with the meshes that make it look like
// what it is, at the size "at scale 1" of assets/poses/README.md), placed at the first pose
// the story drives it with, read from the clip texts in POSE_DIR; the story manager with
// its score tables and step titles; the story camera, its orbit reference and the wooden
// fish in front of it; the treasure box; the props; the story's screen texts.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "Scripts/Baked_Pose_Text.h"

namespace {

using json = nlohmann::ordered_json;

// Turns three pose texts and the tables below into one JSON scene description. Control runs from
// main, which parses the clips, through build, which assembles the whole json tree in memory, to
// write, which prints it. In build a node takes its transform from a recorded pose and its meshes
// from look_of, while step_framings works out the camera views from the same poses. The node index
// ties the parts together: it selects the name, the look, the clip and the entry in a pose step.
// Objects find one another by path strings, so a name set in one function is repeated in others.
struct V3 {
    double x = 0, y = 0, z = 0;
};

// Keeps five decimals, which hides float noise from the poses in the written text. A value such as
// -0.000004 scales to -0.4 and rounds to negative zero; since that compares equal to 0, the last
// line replaces it with plain 0.
double round5(double v) {
    double r = std::round(v * 100000.0) / 100000.0;
    return r == 0 ? 0.0 : r;  // never "-0"
}
json vec(V3 v) {
    return json::array({round5(v.x), round5(v.y), round5(v.z)});
}

// One mesh of a node's look: a child object with a renderer.
struct Part {
    // The looks fill this struct by position, so the order of the fields is part of every
    // initialiser below; a new field belongs at the end, with a default. An empty {} for euler
    // means no turn.
    std::string shape;
    V3 size;
    V3 at;
    V3 euler;
    // Hash and six hex digits, or eight when the part is partly see-through, as in the clouds'
    // "#ffffffd8".
    std::string colour;
    bool unlit = false;
    int segments = 0;   // 0: the default roundness
    double inner = -1;  // ring and torus: the inner size; -1: the default
};

// Writes segments, inner, unlit and euler only when they differ from the defaults in Part, so a
// reader has to supply the same defaults for a missing key. The test on inner is >= 0 because 0 is
// a real inner size and only a negative value means unset.
json part_object(const std::string& name, const Part& p) {
    json mesh = {{"shape", p.shape}, {"size", vec(p.size)}};
    if (p.segments > 0) mesh["segments"] = p.segments;
    if (p.inner >= 0) mesh["inner"] = round5(p.inner);
    json material = {{"colour", p.colour}};
    if (p.unlit) material["unlit"] = true;
    json transform = {{"position", vec(p.at)}};
    if (p.euler.x != 0 || p.euler.y != 0 || p.euler.z != 0) transform["euler"] = vec(p.euler);
    return {{"name", name},
            {"transform", transform},
            {"components",
             json::array({{{"type", "Mesh_Renderer"}, {"mesh", mesh}, {"material", material}}})}};
}

// The child names come from the position in the list, Mesh_0, Mesh_1 and so on, so inserting a
// part in the middle of a look renames those after it.
json parts_of(const std::vector<Part>& parts) {
    json children = json::array();
    for (std::size_t i = 0; i < parts.size(); ++i)
        children.push_back(part_object("Mesh_" + std::to_string(i), parts[i]));
    return children;
}

// Shapes stood up: cylinders and discs are round about their local z, so a quarter turn
// about x makes them stand on (or lie flat on) the ground.
constexpr V3 upright{90, 0, 0};

// The centre goes to `at`, so a cylinder that stands on the ground needs half its height as y: the
// pine trunk is 0.26 high and placed at 0.13. The radius is doubled because size holds full
// widths.
Part standing_cylinder(double radius, double height, V3 at, const std::string& colour,
                       int segments = 0) {
    return {"cylinder", {2 * radius, 2 * radius, height}, at, upright, colour, false, segments};
}
// Same turn and doubling as standing_cylinder, with the default roundness; `at` is the middle of
// the thickness, not its top face.
Part flat_disc(double radius, double thickness, V3 at, const std::string& colour) {
    return {"cylinder", {2 * radius, 2 * radius, thickness}, at, upright, colour};
}

// --------------------------------------------------------------------------------------------
// The looks, node by node (sizes at scale 1, front towards -z, origins as the README says).

std::vector<Part> monk() {
    // The head is 0.14 high around y 0.41, so it ends at 0.48. step_framings reserves 0.55 above
    // the monk's position, which leaves a little air over it; a taller look needs that number
    // raised too.
    return {
        {"cone", {0.3, 0.3, 0.26}, {0, 0.15, 0}, {}, "#d9822b"},              // robe
        {"sphere", {0.2, 0.14, 0.16}, {0, 0.3, 0}, {}, "#c8641e"},            // shoulders
        {"sphere", {0.13, 0.14, 0.13}, {0, 0.41, 0}, {}, "#f1c9a0"},          // head
        {"sphere", {0.03, 0.03, 0.03}, {-0.03, 0.42, -0.06}, {}, "#3a2a20"},  // eyes
        {"sphere", {0.03, 0.03, 0.03}, {0.03, 0.42, -0.06}, {}, "#3a2a20"},
        {"box", {0.03, 0.16, 0.03}, {0.08, 0.21, -0.07}, {0, 0, 20}, "#8a5a2b"},  // staff hand
        {"box", {0.14, 0.02, 0.02}, {0, 0.26, -0.06}, {}, "#6b3a17"},             // prayer beads
    };
}

std::vector<Part> pine() {
    // The cones overlap so that no gap shows between them: the first spans y 0.19 to 0.49, the
    // second 0.365 to 0.635, the third 0.54 to 0.78. The trunk ends at 0.26, inside the lowest
    // one.
    return {
        standing_cylinder(0.035, 0.26, {0, 0.13, 0}, "#6b4423"),
        {"cone", {0.5, 0.3, 0.5}, {0, 0.34, 0}, {}, "#2f6b3a", false, 9},
        {"cone", {0.4, 0.27, 0.4}, {0, 0.5, 0}, {}, "#357a40", false, 9},
        {"cone", {0.28, 0.24, 0.28}, {0, 0.66, 0}, {}, "#3f8a47", false, 9},
    };
}

std::vector<Part> bamboo() {
    std::vector<Part> p;
    const double spots[5][2] = {{0, 0}, {0.07, 0.04}, {-0.06, 0.05}, {0.03, -0.07}, {-0.05, -0.04}};
    // Stems get shorter by 0.08 each, from 0.9 down to 0.58. Placing a stem at h / 2 keeps its
    // foot on y 0 whatever its height, and the leaf ball sits at its tip, y = h.
    for (int k = 0; k < 5; ++k) {
        const double h = 0.9 - 0.08 * k;
        p.push_back(standing_cylinder(0.012, h, {spots[k][0], h / 2, spots[k][1]}, "#6fa83c", 8));
        p.push_back(
            {"sphere", {0.16, 0.1, 0.16}, {spots[k][0], h, spots[k][1]}, {}, "#4f8f2e", false, 8});
    }
    return p;
}

std::vector<Part> lantern_pole() {
    return {
        standing_cylinder(0.04, 1.4, {0, 0.7, 0}, "#b89b5e", 8),
        {"box", {0.3, 0.04, 0.04}, {0.12, 1.36, 0}, {}, "#b89b5e"},
        {"sphere", {0.3, 0.4, 0.3}, {0.25, 1.12, 0}, {}, "#e0402a", true, 12},
        {"box", {0.12, 0.05, 0.12}, {0.25, 0.9, 0}, {}, "#f2c14e", true},
    };
}

std::vector<Part> crane() {
    return {
        {"sphere", {0.3, 0.26, 0.8}, {0, 0, 0}, {}, "#f7f7f2"},
        {"box", {0.95, 0.03, 0.36}, {-0.55, 0.03, 0.02}, {0, 0, 8}, "#f7f7f2"},
        {"box", {0.95, 0.03, 0.36}, {0.55, 0.03, 0.02}, {0, 0, -8}, "#f7f7f2"},
        {"box", {0.18, 0.035, 0.3}, {-1.0, 0.1, 0.05}, {0, 0, 8}, "#20201e"},
        {"box", {0.18, 0.035, 0.3}, {1.0, 0.1, 0.05}, {0, 0, -8}, "#20201e"},
        {"capsule", {0.06, 0.06, 0.45}, {0, 0.1, -0.5}, {70, 0, 0}, "#f7f7f2"},
        {"sphere", {0.1, 0.1, 0.12}, {0, 0.19, -0.72}, {}, "#f7f7f2"},
        {"sphere", {0.05, 0.03, 0.05}, {0, 0.24, -0.72}, {}, "#d8262d"},
        {"cone", {0.04, 0.16, 0.04}, {0, 0.18, -0.83}, {-90, 0, 0}, "#e8b43a"},
        {"box", {0.02, 0.02, 0.5}, {0.05, -0.05, 0.55}, {}, "#20201e"},
        {"box", {0.02, 0.02, 0.5}, {-0.05, -0.05, 0.55}, {}, "#20201e"},
    };
}

// w widens the walls, window and roof but not their heights, so storeys of different w are equally
// tall: walls up to 0.19, roof from there to 0.29. The window's centre at -0.355 w lies just
// beyond the front wall face at -0.35 w, otherwise the wall would cover it. The four-sided roof is
// turned 45 degrees to line its edges up with the walls.
std::vector<Part> pagoda_storey(double w) {
    return {
        {"box", {0.7 * w, 0.19, 0.7 * w}, {0, 0.095, 0}, {}, "#b5352a"},
        {"box", {0.12 * w, 0.1, 0.01}, {0, 0.09, -0.355 * w}, {}, "#f2d16b", true},  // window
        {"cone", {1.5 * w, 0.1, 1.5 * w}, {0, 0.24, 0}, {0, 45, 0}, "#3d3f47", false, 4},
    };
}

std::vector<Part> house() {
    return {
        {"box", {0.5, 0.22, 0.4}, {0, 0.11, 0}, {}, "#efe6d2"},
        {"cone", {0.74, 0.14, 0.58}, {0, 0.29, 0}, {0, 45, 0}, "#7a4a2a", false, 4},
        {"box", {0.1, 0.15, 0.01}, {0, 0.075, -0.2}, {}, "#5a3a22"},
        {"box", {0.08, 0.06, 0.01}, {0.15, 0.13, -0.2}, {}, "#f2d16b", true},
    };
}

// Unlit and a little see-through: seen from below, lit clouds would turn grey.
std::vector<Part> cloud() {
    return {
        {"sphere", {0.34, 0.22, 0.3}, {0, 0, 0}, {}, "#ffffffd8", true},
        {"sphere", {0.26, 0.18, 0.24}, {-0.2, -0.03, 0.03}, {}, "#eef2f6d8", true},
        {"sphere", {0.26, 0.2, 0.26}, {0.19, -0.02, -0.02}, {}, "#f3f5f8d8", true},
        {"sphere", {0.2, 0.14, 0.2}, {0.05, 0.09, 0.05}, {}, "#ffffffd8", true},
    };
}

std::vector<Part> lotus_flower() {
    std::vector<Part> p;
    // Six petals stand 60 degrees apart on a circle of radius 0.225. The same angle is used for
    // the place and for the turn about y, so each petal leans the same way relative to the centre.
    // For k = 1 the place is x 0.195, z 0.1125.
    for (int k = 0; k < 6; ++k) {
        const double a = k * 60.0 * 3.14159265358979 / 180;
        p.push_back({"sphere",
                     {0.25, 0.4, 0.125},
                     {0.225 * std::sin(a), 0.2, 0.225 * std::cos(a)},
                     {-25, k * 60.0, 0},
                     "#f28cb4"});
    }
    p.push_back({"sphere", {0.3, 0.25, 0.3}, {0, 0.175, 0}, {}, "#f2c14e"});
    return p;
}

// The quads are turned a quarter about x so that the wings lie flat, and the body is turned
// likewise to point along z. The wings are unlit, the body is lit.
std::vector<Part> butterfly(const std::string& colour) {
    return {
        {"capsule", {0.03, 0.03, 0.22}, {0, 0, 0}, {90, 0, 0}, "#302018"},
        {"quad", {0.22, 0.2, 1}, {-0.12, 0, 0}, {90, 0, 0}, colour, true},
        {"quad", {0.22, 0.2, 1}, {0.12, 0, 0}, {90, 0, 0}, colour, true},
    };
}

std::vector<Part> prayer_flag(const std::string& colour) {
    // The flag is 0.16 high and centred at -0.08, so its top edge lies on the node's origin and a
    // turn of the node swings it from there.
    return {{"quad", {0.12, 0.16, 1}, {0, -0.08, 0}, {}, colour}};
}

// The case numbers are the indices used by node_names, is_scenery and the pose steps, so all of
// them have to change together. Nodes in one group share a look; their place, turn and size come
// from the node's own transform. Parts are given in the node's frame at scale 1.
std::vector<Part> look_of(int node) {
    const std::string stone = "#9a948a";
    switch (node) {
        case 0:
            return monk();
        case 1:
            // Half the height, 0.225, is taken off y so that the summit, not the base, lies at the
            // node's origin.
            return {{"cone", {2, 0.45, 2}, {0, -0.225, 0}, {}, "#6f8f4e", false, 40}};
        case 2:
            return {standing_cylinder(0.18, 0.045, {0, 0, 0}, "#c0392b")};
        case 15:
            return {{"box", {0.5, 0.08, 0.4}, {0, 0.04, 0}, {}, "#8d8478"}};
        case 16:
        case 17:
        case 18:
        case 19:
            return {standing_cylinder(0.02, 0.35, {0, 0.175, 0}, "#b5352a", 10)};
        case 20:
            return {{"box", {0.5, 0.04, 0.4}, {0, 0.02, 0}, {}, "#5a3a22"},
                    {"cone", {0.88, 0.12, 0.74}, {0, 0.1, 0}, {0, 45, 0}, "#3d3f47", false, 4}};
        case 21:
            return {{"sphere", {0.36, 0.18, 0.36}, {0, 0.18, 0}, {}, "#8c6d3f"},
                    standing_cylinder(0.018, 0.12, {0.12, 0.06, 0}, "#6b522e"),
                    standing_cylinder(0.018, 0.12, {-0.06, 0.06, 0.1}, "#6b522e"),
                    standing_cylinder(0.018, 0.12, {-0.06, 0.06, -0.1}, "#6b522e"),
                    standing_cylinder(0.009, 0.12, {0, 0.3, 0}, "#e0402a", 6)};
        case 22:
            return {{"box", {0.04, 0.42, 0.04}, {-0.18, 0.21, 0}, {}, "#6b4423"},
                    {"box", {0.04, 0.42, 0.04}, {0.18, 0.21, 0}, {}, "#6b4423"},
                    {"box", {0.48, 0.045, 0.06}, {0, 0.42, 0}, {}, "#5a3a22"}};
        case 23:
            // The bell hangs below its origin: the cone is 0.14 high around -0.08 and so begins at
            // -0.01. Turning the node therefore swings the bell instead of spinning it about its
            // middle.
            return {{"cone", {0.12, 0.14, 0.12}, {0, -0.08, 0}, {}, "#b8862e", false, 16},
                    standing_cylinder(0.065, 0.02, {0, -0.15, 0}, "#a67524", 16)};
        case 24:
        case 25:
        case 26:
        case 27:
        case 28:
        case 29:
        case 30:
        case 31:
            return pine();
        case 32:
        case 33:
        case 34:
        case 35:
        case 36:
        case 37:
            return {{"sphere", {1.2, 0.76, 1.0}, {0, 0, 0}, {}, "#8a857c", false, 7}};
        case 38:
        case 39:
        case 40:
        case 41:
        case 42:
        case 43:
            return bamboo();
        case 44:
            return {{"box", {0.18, 0.012, 3.7}, {0, 0, 0}, {}, "#5fa8d3", true}};
        case 45:
            return {{"box", {0.3, 0.5, 0.02}, {0, -0.25, 0}, {}, "#cfe8f5", true}};
        case 46:
            return {flat_disc(0.5, 0.02, {0, 0, 0}, "#3f8fc0")};
        case 47:
        case 48:
        case 49:
            return {flat_disc(1.0, 0.04, {0, 0, 0}, "#4c9a3a")};
        case 50:
        case 51:
        case 52:
            return lotus_flower();
        case 53:
            return {{"box", {0.18, 0.03, 0.5}, {0, 0, 0}, {-8, 0, 0}, "#b5352a"},
                    {"box", {0.02, 0.06, 0.5}, {-0.09, 0.045, 0}, {}, "#8e2a20"},
                    {"box", {0.02, 0.06, 0.5}, {0.09, 0.045, 0}, {}, "#8e2a20"}};
        case 54:
        case 55:
        case 56:
        case 57:
        case 58:
            return lantern_pole();
        case 59:
        case 60:
        case 61:
        case 62:
        case 63:
            return cloud();
        case 64:
            return {{"sphere", {1.2, 1.2, 1.2}, {0, 0, 0}, {}, "#ffb347", true, 24},
                    {"sphere", {1.5, 1.5, 1.5}, {0, 0, 0.3}, {}, "#ffd89a", true, 24}};
        case 65:
            return {{"sphere", {0.8, 0.8, 0.8}, {0, 0, 0}, {}, "#f3f1e4", true, 24}};
        case 66:
        case 67:
        case 68:
        case 69:
            return crane();
        case 70:
            return prayer_flag("#2e6fb5");
        case 71:
            return prayer_flag("#f2f2f2");
        case 72:
            return prayer_flag("#c0392b");
        case 73:
            return prayer_flag("#3f9a4c");
        case 74:
            return {{"box", {0.05, 0.55, 0.05}, {-0.26, 0.275, 0}, {}, "#b5352a"},
                    {"box", {0.05, 0.55, 0.05}, {0.26, 0.275, 0}, {}, "#b5352a"},
                    {"box", {0.72, 0.05, 0.07}, {0, 0.55, 0}, {}, "#2c2c2c"},
                    {"box", {0.62, 0.04, 0.05}, {0, 0.46, 0}, {}, "#b5352a"}};
        case 75:
            return {{"sphere", {0.5, 0.3, 0.34}, {0, 0.15, 0}, {}, "#a0452a"},
                    {"box", {0.3, 0.02, 0.01}, {0, 0.17, -0.17}, {}, "#3a1d10"}};
        case 76:
            return {{"box", {0.3, 0.1, 0.3}, {0, 0.05, 0}, {}, "#f4f1ea"},
                    {"sphere", {0.24, 0.2, 0.24}, {0, 0.19, 0}, {}, "#ffffff"},
                    {"cone", {0.06, 0.16, 0.06}, {0, 0.37, 0}, {}, "#e8c15a"}};
        case 77:
            return {};  // the sky: the story camera's clear colour seen from inside
        case 78:
            return pagoda_storey(0.60);
        case 79:
            return pagoda_storey(0.52);
        case 80:
            return pagoda_storey(0.45);
        case 81:
            return pagoda_storey(0.38);
        case 82:
            return pagoda_storey(0.32);
        case 83:
            return {standing_cylinder(0.012, 0.35, {0, 0.175, 0}, "#d4a73a", 8),
                    {"sphere", {0.08, 0.06, 0.08}, {0, 0.1, 0}, {}, "#d4a73a"},
                    {"sphere", {0.06, 0.05, 0.06}, {0, 0.2, 0}, {}, "#d4a73a"},
                    {"sphere", {0.05, 0.05, 0.05}, {0, 0.35, 0}, {}, "#f2d16b", true}};
        case 84:
        case 85:
        case 86:
        case 87:
            return house();
        case 88:
        case 89:
        case 90:
        case 91:
            // Odd and even numbers alternate between two greens, so 88 and 90 differ from 89 and
            // 91.
            return {{"box", {1.2, 0.05, 0.8}, {0, 0, 0}, {}, node % 2 ? "#9cc25a" : "#b8cf62"}};
        case 92:
            return {{"torus", {0.5, 0.5, 0.08}, {0, 0, 0}, {0, 90, 0}, "#7a5230", false, 20, 0.75},
                    {"box", {0.06, 0.48, 0.03}, {0, 0, 0}, {}, "#6b4423"},
                    {"box", {0.06, 0.03, 0.48}, {0, 0, 0}, {}, "#6b4423"}};
        case 93:
            return {{"box", {0.16, 0.06, 0.45}, {0, 0.02, 0}, {}, "#7a5230"},
                    {"box", {0.12, 0.08, 0.14}, {0, 0.08, 0.05}, {}, "#c9a96e"}};
        case 94:
        case 95:
            return {{"cone", {0.6, 0.45, 0.6}, {0, 0.225, 0}, {}, "#7d93ad", false, 24}};
        case 96:
            return {flat_disc(0.5, 0.004, {0, 0, 0}, "#86b85a"),
                    {"cylinder", {0.45, 0.7, 0.002}, {-0.22, 0.003, 0}, upright, "#6fb0d6"}};
        case 97:
            return butterfly("#f2a33a");
        case 98:
            return butterfly("#8fc7f2");
        case 99:
            return {standing_cylinder(0.2, 0.08, {0, 0.04, 0}, "#c99a2e", 24),
                    {"cone", {0.56, 0.2, 0.56}, {0, 0.15, 0}, {180, 0, 0}, "#f2c14e", false, 8},
                    standing_cylinder(0.22, 0.03, {0, 0.24, 0}, "#f28cb4", 24)};
        case 100:
            return {{"ring", {0.7, 0.7, 0.02}, {0, 0, 0}, {}, "#f7d774", true, 40, 0.86}};
        case 101: {
            const char* bands[4] = {"#e8544e", "#f2c14e", "#5fbf6a", "#5a8fd8"};
            std::vector<Part> p;
            for (int k = 0; k < 4; ++k) {
                const double r = 1.0 - 0.03 * k;
                // `inner` is a share of the outer radius, so a band of constant width 0.03 needs
                // (r - 0.03) / r. Band 0 runs from 1.0 in to 0.97, which is where band 1 begins;
                // the last one ends at 0.88. Bands thus touch without overlapping.
                p.push_back({"torus",
                             {2 * r, 2 * r, 1},
                             {0, 0, 0},
                             {},
                             bands[k],
                             true,
                             48,
                             (r - 0.03) / r});
            }
            return p;
        }
        // This also catches a number without a case of its own, so a node added without a look
        // shows up as a path stone rather than failing.
        default:  // 3..14: the path stones
            return {{"box", {1.0, 0.12, 0.7}, {0, 0, 0}, {}, stone}};
    }
}

// --------------------------------------------------------------------------------------------
// The score tables and the titles of the 56 steps.

// The total at which each step begins, chosen from measured play (docs/balance.md: three
// autoplayed players of a thousand rounds each): step 0 from 0, step 1 from 500, then each
// step about 21 % dearer than the one before, up to 20 000 000 for the whole story. Every
// player sees the story move after a round or two; an average one reaches the middle in an
// evening and the end after a few hundred rounds.
const int step_totals[57] = {
    0,       500,     606,     735,      891,      1081,     1310,     1589,    1926,    2335,
    2832,    3433,    4163,    5047,     6120,     7420,     8997,     10908,   13226,   16036,
    19443,   23575,   28584,   34657,    42021,    50950,    61775,    74901,   90816,   110113,
    133509,  161877,  196272,  237975,   288540,   349848,   424183,   514313,  623593,  756093,
    916746,  1111534, 1347710, 1634069,  1981272,  2402249,  2912674,  3531552, 4281929, 5191744,
    6294875, 7632396, 9254111, 11220405, 13604493, 16495147, 20000000,
};

// Differences of neighbouring totals: 500, then 606 - 500 = 106, then 129, up to 3504853 for the
// last. The totals must keep rising, or a step would cost nothing or less. The opening step is
// dearer than the next few because the total jumps straight to 500.
std::vector<int> step_costs() {
    std::vector<int> need;
    for (int g = 0; g < 56; ++g) need.push_back(step_totals[g + 1] - step_totals[g]);
    return need;
}

// One title for each transition, in timeline order. The array has a fixed size, so leaving one out
// would put a null pointer at the end instead of causing a compile error.
const char* const step_titles[56] = {
    "出定起身，点一炉香",
    "白塔初立，铺下石阶",
    "石阶向下，庙基初成",
    "竖起四根庙柱",
    "盖上庙顶，挂起铜钟",
    "一声钟响，经幡随风",
    "乱石之间，竹林青青",
    "飞瀑成溪，小桥横架",
    "穿过山门，白鹤来朝",
    "云海翻涌，新松抽枝",
    "路旁挖出一方莲池",
    "路旁松树长高",
    "又一棵小松长高",
    "第一片莲叶浮出水面",
    "松树亭亭",
    "坡上小松渐高",
    "第二片莲叶",
    "山风过松",
    "搬来第一块石头",
    "莲叶田田",
    "第一朵莲花含苞",
    "搬石垒路",
    "又一朵莲花含苞",
    "宝塔第一层",
    "搬砖运木",
    "莲叶满池，三朵花苞",
    "宝塔第二层",
    "汗滴石阶",
    "搬石不停",
    "宝塔第三层",
    "石头堆满路旁",
    "莲花初放",
    "宝塔第四层",
    "挂起第一盏灯笼",
    "莲开三朵",
    "宝塔第五层",
    "松苗又高一截",
    "又挂一盏灯笼",
    "塔刹高悬，宝塔落成",
    "戴笠佩剑，再下山去",
    "松间小路",
    "灯笼照路",
    "青松长成",
    "第四盏灯笼",
    "小松抽枝",
    "五盏灯笼连成一路",
    "松林郁郁",
    "铺下新的石阶",
    "暮色渐浓",
    "石阶铺到山脚",
    "来到山脚",
    "月上东山",
    "莲池边礼拜，莲台现出",
    "登上莲台",
    "头顶佛光",
    "彩虹横空，修成正果",
};

// --------------------------------------------------------------------------------------------

const char* const node_names[102] = {
    "monk",
    "mountain",
    "cushion",
    "stone_1",
    "stone_2",
    "stone_3",
    "stone_4",
    "stone_5",
    "stone_6",
    "stone_7",
    "stone_8",
    "stone_9",
    "stone_10",
    "stone_11",
    "stone_12",
    "shrine_platform",
    "shrine_pillar_1",
    "shrine_pillar_2",
    "shrine_pillar_3",
    "shrine_pillar_4",
    "shrine_roof",
    "incense_burner",
    "bell_frame",
    "bell",
    "pine_1",
    "pine_2",
    "pine_3",
    "pine_4",
    "pine_5",
    "pine_6",
    "pine_7",
    "pine_8",
    "rock_1",
    "rock_2",
    "rock_3",
    "rock_4",
    "rock_5",
    "rock_6",
    "bamboo_1",
    "bamboo_2",
    "bamboo_3",
    "bamboo_4",
    "bamboo_5",
    "bamboo_6",
    "stream",
    "waterfall",
    "lotus_pond",
    "lotus_leaf_1",
    "lotus_leaf_2",
    "lotus_leaf_3",
    "lotus_flower_1",
    "lotus_flower_2",
    "lotus_flower_3",
    "footbridge",
    "lantern_1",
    "lantern_2",
    "lantern_3",
    "lantern_4",
    "lantern_5",
    "cloud_1",
    "cloud_2",
    "cloud_3",
    "cloud_4",
    "cloud_5",
    "sun",
    "moon",
    "crane_1",
    "crane_2",
    "crane_3",
    "crane_4",
    "flag_1",
    "flag_2",
    "flag_3",
    "flag_4",
    "mountain_gate",
    "wooden_fish",
    "stupa",
    "sky",
    "pagoda_1",
    "pagoda_2",
    "pagoda_3",
    "pagoda_4",
    "pagoda_5",
    "pagoda_spire",
    "house_1",
    "house_2",
    "house_3",
    "house_4",
    "terrace_1",
    "terrace_2",
    "terrace_3",
    "terrace_4",
    "water_wheel",
    "boat",
    "far_mountain_1",
    "far_mountain_2",
    "valley",
    "butterfly_1",
    "butterfly_2",
    "lotus_throne",
    "halo",
    "rainbow",
};

// Has to match the parent and the name that build gives the mountain object, since the paths in
// story_manager start with it.
const std::string story_root = "Story/Mountain";

// Pads the index to three digits, giving "000_monk" or "101_rainbow". story_manager spells out
// "000_monk" by hand in its prop paths, so a change of this format has to be made there as well.
std::string node_name(int i) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%03d_%s", i, node_names[i]);
    return buffer;
}

// The prop objects ride on the monk.
json props() {
    // `active` is written only when false, so a prop without the key counts as shown. The prop
    // itself has no transform: its parts are placed directly in the monk's frame.
    auto prop = [](const char* name, bool active, std::vector<Part> parts) {
        json o = {{"name", name}};
        if (!active) o["active"] = false;
        o["children"] = parts_of(parts);
        return o;
    };
    return json::array({
        // A sword across his back.
        prop("Sword", false,
             {{"box", {0.02, 0.3, 0.006}, {0.05, 0.27, 0.09}, {0, 0, -35}, "#d9dde2"},
              {"box", {0.07, 0.012, 0.02}, {-0.04, 0.15, 0.09}, {0, 0, -35}, "#c99a2e"},
              {"box", {0.015, 0.06, 0.015}, {-0.06, 0.12, 0.09}, {0, 0, -35}, "#5a3a22"}}),
        // A wide bamboo hat for the walk down.
        prop("Hat", false,
             {{"cone", {0.34, 0.09, 0.34}, {0, 0.5, 0}, {}, "#d8b86a", false, 20},
              standing_cylinder(0.17, 0.008, {0, 0.46, 0}, "#b8954a", 20)}),
        // The golden crown of the ending, on the throne (shown by the scene so that a
        // story loaded complete wears it).
        prop("Hat1", true,
             {{"cone", {0.14, 0.08, 0.14}, {0, 0.5, 0}, {}, "#f2c14e", false, 5},
              standing_cylinder(0.075, 0.02, {0, 0.465, 0}, "#d4a73a", 16)}),
    });
}

// Takes the scale from x alone, so the recorded scale is treated as the same on all three axes.
// The rotation is written x, y, z, w, while glm's quaternion constructor takes w first. The index
// must be within the step's node count; build picks the clip accordingly.
json transform_of(const tumble::Pose_Step& step, std::size_t i) {
    const glm::vec3 p = step.positions[i];
    const glm::quat r = step.rotations[i];
    return {{"position", vec({p.x, p.y, p.z})},
            {"rotation", json::array({round5(r.x), round5(r.y), round5(r.z), round5(r.w)})},
            {"scale", round5(step.scales[i].x)}};
}

// The wooden fish in front of the story camera: knocks while the story button is held.
json story_fish() {
    // The mallet draws back to -40 degrees by 0.1, swings through to 8 by 0.16 and returns to 0 at
    // 0.34. It starts and ends at the same angle, so one knock can follow another without a jump.
    json knock_keys = json::array({{{"time", 0}, {"value", vec({0, 0, 0})}},
                                   {{"time", 0.1}, {"value", vec({0, 0, -40})}},
                                   {{"time", 0.16}, {"value", vec({0, 0, 8})}},
                                   {{"time", 0.34}, {"value", vec({0, 0, 0})}}});
    // Timed to the mallet: the fish keeps its shape until 0.15, just before the swing ends at
    // 0.16, and is flattest at 0.19. Changing the swing times means moving these keys too.
    json squash = json::array({{{"time", 0}, {"value", vec({1, 1, 1})}},
                               {{"time", 0.15}, {"value", vec({1, 1, 1})}},
                               {{"time", 0.19}, {"value", vec({1.1, 0.88, 1.1})}},
                               {{"time", 0.34}, {"value", vec({1, 1, 1})}}});
    // The channels name "Mallet" and "Fish", the children built below, so those names have to
    // agree. Both states name "knock" as what follows while settle_knock is true and "rest"
    // otherwise. The knock's length of 0.34 equals its last key time; a shorter one would cut off
    // the return.
    json states = json::array({
        {{"name", "rest"},
         {"length", 0.05},
         {"next", "rest"},
         {"next_if_bool", "settle_knock"},
         {"next_when_true", "knock"}},
        {{"name", "knock"},
         {"length", 0.34},
         {"channels",
          json::array({{{"node", "Mallet"}, {"property", "euler"}, {"keys", knock_keys}},
                       {{"node", "Fish"}, {"property", "scale"}, {"keys", squash}}})},
         {"next", "rest"},
         {"next_if_bool", "settle_knock"},
         {"next_when_true", "knock"},
         {"on_begin",
          json::array({{{"target", "Knock_Sound"}, {"method", "Qiao_Sound_Ctrl.Qiao_Sound"}}})}},
    });
    json fish = {
        {"name", "Fish"},
        {"children", parts_of({{"sphere", {0.34, 0.2, 0.24}, {0, 0, 0}, {}, "#a0452a"},
                               {"box", {0.2, 0.015, 0.01}, {0, 0.01, -0.12}, {}, "#3a1d10"}})}};
    // The node's origin is the pivot of the swing. The stick and head are offset from it, so
    // turning the node carries the head along an arc.
    json mallet = {{"name", "Mallet"},
                   {"transform", {{"position", vec({0.2, 0.05, 0})}}},
                   {"children",
                    parts_of({{"box", {0.2, 0.018, 0.018}, {-0.08, 0.1, 0}, {0, 0, -50}, "#6b4423"},
                              {"sphere", {0.05, 0.05, 0.05}, {-0.15, 0.17, 0}, {}, "#3a1d10"}})}};
    // The position is relative to Story_Camera, under which build hangs this object, so the fish
    // stays in the same place in the picture as the camera moves. story_manager refers to it as
    // "Muyu".
    return {
        {"name", "Muyu"},
        {"transform",
         {{"position", vec({-0.52, -0.62, 2.3})}, {"euler", vec({-15, 20, 0})}, {"scale", 0.8}}},
        {"components",
         json::array({{{"type", "Animator"}, {"default_state", "rest"}, {"states", states}}})},
        {"children", json::array({fish, mallet})}};
}

// Where the treasure box stands: beside the lotus throne at the foot, so that the ending
// shows the seated monk and the open box with its merit side by side.
const glm::vec3 box_at{3.85f, -2.25f, 3.55f};

// The treasure box at the foot of the mountain, facing the camera; its lid on a hinge at
// the back, closed at -90 degrees about x; the seal on its front is hidden when it opens;
// the merit text rises out of it.
json treasure_box() {
    // The origin is the hinge, at the top of the back wall. The -90 degree turn sends the lid's
    // local +y to -z, so its 0.5 length runs from z 0.25 to -0.25, exactly the depth of the box,
    // and its thickness lies above y 0.45. The parts start at local y 0 for this reason; centring
    // them on the origin would make the lid turn about its middle.
    json lid = {
        {"name", "Lid"},
        {"transform", {{"position", vec({0, 0.45, 0.25})}, {"euler", vec({-90, 0, 0})}}},
        {"children", parts_of({{"box", {0.74, 0.5, 0.06}, {0, 0.25, 0.03}, {}, "#8e2a20"},
                               {"box", {0.76, 0.06, 0.07}, {0, 0.47, 0.03}, {}, "#d4a73a"}})}};
    // The box's front face is at z -0.25, and both parts sit in front of it, facing -z like the
    // other looks. They are a separate object from the body so that they can be hidden alone.
    json seal = {
        {"name", "Seal"},
        {"children",
         parts_of({{"box", {0.14, 0.16, 0.03}, {0, 0.36, -0.26}, {}, "#f2c14e"},
                   {"ring", {0.08, 0.08, 0.02}, {0, 0.3, -0.28}, {}, "#c99a2e", false, 16, 0.5}})}};
    // Scale 0 makes the text invisible at the start. The 1.0 height is above the lid, and
    // step_framings leaves room up to 1.3 above box_at for it in the ending view.
    json merit = {
        {"name", "Merit"},
        {"transform", {{"position", vec({0, 1.0, 0})}, {"euler", vec({15, 0, 0})}, {"scale", 0}}},
        {"components", json::array({{{"type", "Text_Mesh"},
                                     {"text", "功德量\n0"},
                                     {"size", 1.1},
                                     {"colour", "#ffd54a"},
                                     {"outline_contrast", true}}})}};
    json body = parts_of({{"box", {0.7, 0.45, 0.5}, {0, 0.225, 0}, {}, "#a8322a"},
                          {"box", {0.72, 0.05, 0.52}, {0, 0.05, 0}, {}, "#d4a73a"},
                          {"box", {0.72, 0.05, 0.52}, {0, 0.42, 0}, {}, "#d4a73a"},
                          {"box", {0.6, 0.02, 0.4}, {0, 0.445, 0}, {}, "#f7d774", true}});
    // The body's meshes hang directly on the box, while the three parts that change on their own
    // are added as named children. story_manager finds them by the names Lid, Seal and Merit.
    json children = body;
    children.push_back(lid);
    children.push_back(seal);
    children.push_back(merit);
    return {{"name", "Treasure_Box"},
            {"transform",
             {{"position", vec({box_at.x, box_at.y, box_at.z})},
              {"euler", vec({0, -130, 0})},
              {"scale", 0.9}}},
            {"children", children}};
}

json screen_text(const char* name, V3 at, double size, const char* colour, const char* text) {
    return {{"name", name},
            {"transform", {{"position", vec(at)}}},
            {"components", json::array({{{"type", "Text_Mesh"},
                                         {"text", text},
                                         {"size", size},
                                         {"colour", colour},
                                         {"on_screen", true}}})}};
}

// A screen text on a dark badge of its own, hidden with it.
json with_badge(json text_object, V3 size) {
    // The object is taken by value, so the caller's copy is not changed. The badge goes in as the
    // first component, ahead of the text. Only x and y of size are used, which is why a call can
    // give two numbers.
    json badge = {{"type", "Sprite_Renderer"},
                  {"size", json::array({size.x, size.y})},
                  {"colour", "#2a1a0cb0"},
                  {"on_screen", true}};
    text_object["components"].insert(text_object["components"].begin(), badge);
    return text_object;
}

// Rebuilds the running totals from the costs: 0, 500, 606 and so on to 20000000, so `total` has
// one entry more than `need`. Both come from step_totals through step_costs and cannot drift
// apart.
json story_manager(const std::vector<int>& need) {
    std::vector<int> total{0};
    for (int c : need) total.push_back(total.back() + c);
    json animed = json::array();
    // List position equals node index, the same order as the nodes in the clips, so the entries
    // must not be sorted or skipped.
    for (int i = 0; i < 102; ++i) animed.push_back(story_root + "/" + node_name(i));
    // The title placed in front makes 57 entries, so the title of step g stands at index g + 1.
    json titles = json::array({"山中修行"});
    for (const char* t : step_titles) titles.push_back(t);
    // total_ref starts with an extra 0 and then takes total[0] to total[55], giving 0, 0, 500, 606
    // up to 16495147. Entry g + 1 is therefore the total at which step g begins, and the final
    // 20000000 is not in this list, though it is in `total`.
    json score_ref = json::array(), total_ref = json::array({0});
    for (int g = 0; g < 56; ++g) {
        score_ref.push_back(need[g]);
        total_ref.push_back(total[g]);
    }
    auto text_ref = [](const std::string& path) {
        return json{{"ref", path}, {"component", "Text_Mesh"}};
    };
    // The paths repeat names set in props, story_fish, treasure_box and build. Nothing here checks
    // them against the objects, so a rename has to be made on both sides.
    json m = {
        {"type", "Treasure_Manager"},
        {"animed_trans", animed},
        {"score_text", text_ref("Story/Story_UI/Score")},
        {"story_title_text", text_ref("Story/Story_UI/Title")},
        {"progress_text", text_ref("Story/Story_UI/Progress")},
        {"stroy_title_names", titles},
        {"muyu_anim", {{"ref", story_root + "/Story_Camera/Muyu"}, {"component", "Animator"}}},
        {"sword", story_root + "/000_monk/Sword"},
        {"hat", story_root + "/000_monk/Hat"},
        {"hat1", story_root + "/000_monk/Hat1"},
        {"all_clip_step_Need_score_list", need},
        {"all_clip_step_tatal_score_list", total},
        {"all_clip_story_score_ref_list", score_ref},
        {"all_clip_story_total_score_ref_list", total_ref},
        {"treasure_cam_trans", story_root + "/Story_Camera"},
        {"cam_trans_ref", story_root + "/Cam_Pivot/Cam_Ref"},
        {"treasure_box_cover_trans", story_root + "/Treasure_Box/Lid"},
        {"gongde_txt", text_ref(story_root + "/Treasure_Box/Merit")},
        {"box", story_root + "/Treasure_Box/Seal"}};
    return m;
}

// A camera's rotation looking from `eye` at `at` (a camera looks along its +z, +y up).
glm::quat looking(glm::vec3 eye, glm::vec3 at) {
    // Builds three perpendicular unit axes and uses them as matrix columns. Looking along +z gives
    // x (1, 0, 0) and y (0, 1, 0), which is no rotation. `eye` and `at` must differ and must not
    // lie straight above one another, or a zero vector is normalised; frame_points ensures this
    // with its fixed 26 degree rise.
    const glm::vec3 f = glm::normalize(at - eye);
    const glm::vec3 x = glm::normalize(glm::cross(glm::vec3(0, 1, 0), f));
    const glm::vec3 y = glm::cross(f, x);
    return glm::quat_cast(glm::mat3(x, y, f));
}

// --------------------------------------------------------------------------------------------
// The story camera's framing of each step: the monk at the step's start and end and what
// the step builds, grows or carries near him, seen from down the slope and a little above,
// as close as shows it all and never so far that the monk is small.

struct Framing {
    // Position and rotation are in the mountain's frame, like the recorded poses they are worked
    // out from.
    glm::vec3 eye;
    glm::quat rotation;
};

// Nodes that always move (sky, clouds, sun and moon, birds, the far valley) or sway in
// place; a step's work is what else changes.
bool is_scenery(int node) {
    // By index: the mountain, then clouds, sun, moon and cranes (59 to 69), the sky, and the water
    // wheel through the butterflies (92 to 98). Leaving one of these out would let its constant
    // motion pull the camera's framing towards it.
    return node == 1 || (node >= 59 && node <= 69) || node == 77 || (node >= 92 && node <= 98);
}

// build writes the camera's field_of_view as a separate 40; the two must stay equal for the
// distances worked out here to fit the picture.
constexpr float story_fov_degrees = 40;
constexpr float nearest = 2.2f, farthest = 2.8f;  // the monk about 70 pixels tall at least

// Fits a box around the points and backs off far enough for its half diagonal plus 0.25. The
// distance is about 2.47 times that radius, then clamped: a monk standing alone gives a radius of
// 0.525, hence 1.30, raised to 2.2. Above a radius of about 1.13 the cap of 2.8 applies and
// outlying points may fall outside the view. The list must not be empty.
Framing frame_points(const std::vector<glm::vec3>& points, float azimuth_degrees) {
    glm::vec3 low = points.front(), high = points.front();
    for (const glm::vec3& p : points) {
        low = glm::min(low, p);
        high = glm::max(high, p);
    }
    const glm::vec3 centre = (low + high) * 0.5f;
    const float radius = glm::length(high - low) * 0.5f + 0.25f;
    const float distance = std::clamp(
        radius / std::tan(glm::radians(story_fov_degrees * 0.5f)) * 0.9f, nearest, farthest);
    const float a = glm::radians(azimuth_degrees), e = glm::radians(26.0f);
    // A unit vector from the centre to the camera. The azimuth is measured from +z towards +x, the
    // same sense as atan2(x, z) in azimuth_for; at 0 degrees it is roughly (0, 0.44, 0.90).
    const glm::vec3 back{std::sin(a) * std::cos(e), std::sin(e), std::cos(a) * std::cos(e)};
    const glm::vec3 eye = centre + back * distance;
    return {eye, looking(eye, centre)};
}

// From down the slope: the camera stands out from the summit beyond the action, turned a
// little to see the monk's face as he walks down.
float azimuth_for(glm::vec3 centre) {
    // Distance from the mountain's axis, ignoring height. Close to the axis the outward direction
    // would swing wildly with tiny moves, so a fixed 32 degrees is used there. A centre at x 1, z
    // 1 gives 45 degrees, and 65 after the turn.
    const float r = std::sqrt(centre.x * centre.x + centre.z * centre.z);
    const float outward = r < 0.3f ? 32.0f : glm::degrees(std::atan2(centre.x, centre.z));
    return outward + 20.0f;
}

// Makes one view for each pair of neighbouring poses and one more for the ending, so 57 poses give
// 56 + 1 views. The timeline must hold at least one pose, because the ending reads its last entry.
std::vector<Framing> step_framings(const std::vector<const tumble::Pose_Step*>& timeline) {
    std::vector<Framing> out;
    for (std::size_t g = 0; g + 1 < timeline.size(); ++g) {
        const tumble::Pose_Step& a = *timeline[g];
        const tumble::Pose_Step& b = *timeline[g + 1];
        const glm::vec3 monk = b.positions[0];
        // Feet and a point above the head, at the start and end of the step. These four are
        // present even when nothing else changes, so frame_points gets a filled list.
        std::vector<glm::vec3> points = {a.positions[0], a.positions[0] + glm::vec3(0, 0.55f, 0),
                                         monk, monk + glm::vec3(0, 0.55f, 0)};
        // The two poses can have different node counts where one clip gives way to the next, for
        // example 78 and 100. Testing both sizes keeps the reads in range; nodes new in the later
        // clip are not compared in that one step.
        for (std::size_t i = 1; i < b.positions.size() && i < a.positions.size(); ++i) {
            if (is_scenery(static_cast<int>(i))) continue;
            const bool grew = a.scales[i] != b.scales[i];
            // A node at scale 0 is invisible, so its shifts do not count. Shifts of up to 0.05 are
            // taken as swaying, not work. Any change of scale counts, including shrinking.
            const bool moved =
                b.scales[i].x > 0 && glm::length(b.positions[i] - a.positions[i]) > 0.05f;
            if (!grew && !moved) continue;
            const glm::vec3 p = b.positions[i];
            // Measured from where the monk ends the step. Without this limit a change elsewhere on
            // the mountain would drag the centre away from him.
            if (glm::length(p - monk) > 1.6f) continue;  // out of his reach: not his work
            points.push_back(p);
            // A rough top for the node, so that it is not framed by its origin alone: half its
            // scale, capped at 0.5. A node at scale 0.1 adds 0.05, one at scale 3 adds 0.5.
            points.push_back(p + glm::vec3(0, 0.5f * std::min(b.scales[i].x, 1.0f), 0));
        }
        out.push_back(frame_points(points, azimuth_for(monk)));
    }
    // The ending: the monk on his throne under the halo, the box open beside him and the
    // merit rising out of it.
    const tumble::Pose_Step& last = *timeline.back();
    const glm::vec3 monk = last.positions[0];
    // The points cover the halo above the monk, the merit text over the box and one corner beside
    // it. The 10 degrees taken off leave half of the usual 20 degree turn.
    out.push_back(frame_points({monk, monk + glm::vec3(0, 0.9f, 0), box_at,
                                box_at + glm::vec3(0, 1.3f, 0), box_at + glm::vec3(0.6f, 0, 0.6f)},
                               azimuth_for(monk) - 10.0f));
    return out;
}

// The two lists run in parallel: entry g of each belongs to the same view, and rotations are
// written x, y, z, w.
json framing_component(const std::vector<Framing>& framings) {
    json positions = json::array(), rotations = json::array();
    for (const Framing& f : framings) {
        positions.push_back(vec({f.eye.x, f.eye.y, f.eye.z}));
        const glm::quat& q = f.rotation;
        rotations.push_back(json::array({round5(q.x), round5(q.y), round5(q.z), round5(q.w)}));
    }
    return {
        {"type", "Story_Framing_Ctrl"}, {"step_pos_list", positions}, {"step_rot_list", rotations}};
}

json build(const std::vector<tumble::Clip>& clips) {
    json nodes = json::array();
    for (int i = 0; i < 102; ++i) {
        // Each node starts at the first pose the story drives it with.
        const int clip = i < 78 ? 0 : i < 100 ? 1 : 2;
        // The limits 78 and 100 are the node counts of the first two clips, so a node is looked up
        // in the first clip that contains it. Node 80 starts from clip 1's first step, timeline
        // pose 9. Using clip 0 for it would read past the end of its lists.
        json node = {{"name", node_name(i)}, {"transform", transform_of(clips[clip].steps[0], i)}};
        json children = parts_of(look_of(i));
        if (i == 0)
            for (json& p : props()) children.push_back(p);
        // The sky has no parts, so it gets no children key at all.
        if (!children.empty()) node["children"] = children;
        nodes.push_back(node);
    }
    // The timeline of 57 poses: clip 0's steps, then clip 1's and clip 2's after the pose
    // each shares with the clip before.
    std::vector<const tumble::Pose_Step*> timeline;
    // The first step of the later clips repeats the last pose of the clip before and is skipped:
    // 10 + 42 + 5 makes 57. Keeping it would add a view in which nothing happens and shift the
    // ones after it. The entries point into `clips`, which must stay alive and unchanged while
    // they are used.
    for (std::size_t c = 0; c < clips.size(); ++c)
        for (std::size_t k = c == 0 ? 0 : 1; k < clips[c].steps.size(); ++k)
            timeline.push_back(&clips[c].steps[k]);
    const std::vector<Framing> framings = step_framings(timeline);
    const Framing& first = framings.front();
    const glm::quat q = first.rotation;
    json rotation = json::array({round5(q.x), round5(q.y), round5(q.z), round5(q.w)});
    json at = vec({first.eye.x, first.eye.y, first.eye.z});
    // The pivot starts at the same place as the camera, on the view of step 0. Cam_Ref has no
    // transform of its own, so it lies exactly at the pivot and follows it; story_manager hands
    // this path to cam_trans_ref.
    nodes.push_back({{"name", "Cam_Pivot"},
                     {"transform", {{"position", at}, {"rotation", rotation}}},
                     {"components", json::array({framing_component(framings)})},
                     {"children", json::array({{{"name", "Cam_Ref"}}})}});
    nodes.push_back(
        {{"name", "Story_Camera"},
         {"transform", {{"position", at}, {"rotation", rotation}}},
         {"components",
          json::array({{{"type", "Camera"},
                        {"field_of_view", 40},
                        {"near_plane", 0.1},
                        {"far_plane", 60},
                        {"clear_colour", "#a9cde6"},
                        {"target_rend",
                         {{"ref", "Settlement/Board/Story_Img"}, {"component", "Mesh_Renderer"}}}},
                       {{"type", "Treasure_Scene_Cam_Ctrl"}}})},
         {"children", json::array({story_fish()})}});
    nodes.push_back(treasure_box());

    // Title and Progress share the band's x and sit 13 above and 20 below its y, so the three have
    // to be moved together. Their texts start out empty. story_manager refers to Title, Progress
    // and Score by name.
    json ui = json::array({
        // Above the story picture (whose top is 110 pixels under the view's), beside the
        // sound button.
        {{"name", "Band"},
         {"transform", {{"position", vec({208, 894, 0})}}},
         {"components", json::array({{{"type", "Sprite_Renderer"},
                                      {"size", json::array({386, 72})},
                                      {"colour", "#2a1a0cb0"},
                                      {"on_screen", true}}})}},
        screen_text("Title", {208, 907, 0}, 28, "#fff4d6", ""),
        screen_text("Progress", {208, 874, 0}, 22, "#f2d9a6", ""),
        // The points still to play, under the round's score (which stands below the story
        // picture while the story plays), clear of the stack's keeper on the ground.
        with_badge(screen_text("Score", {270, 440, 0}, 34, "#fff4d6", ""), {170, 50}),
    });
    // The object Story is only named as a parent here and has to come from another part of the
    // scene. The mountain is set 300 below it; camera, box and nodes are its children, so their
    // positions do not include that offset.
    return {{"objects", json::array({
                            {{"name", "Story_Manager"},
                             {"components", json::array({story_manager(step_costs())})}},
                            {{"parent", "Story"},
                             {"name", "Mountain"},
                             {"transform", {{"position", vec({0, -300, 0})}}},
                             {"children", nodes}},
                            {{"parent", "Story"}, {"name", "Story_UI"}, {"children", ui}},
                        })}};
}

// JSON with arrays of numbers and short strings on one line, everything else indented.
void write(std::ostream& out, const json& j, int depth) {
    // The caller has already written the indent before the value, so only the lines that follow
    // need one: `inner` for the members, `pad` for the closing bracket. This lets the same
    // function print a value after a key or as an array element.
    const std::string pad(static_cast<std::size_t>(depth) * 2, ' ');
    const std::string inner(static_cast<std::size_t>(depth + 1) * 2, ' ');
    // True when no element is itself an array or object. A position stays on one line, while a
    // list of positions is broken up with one position to each line.
    auto is_flat = [](const json& a) {
        for (const json& e : a)
            if (e.is_structured()) return false;
        return true;
    };
    if (j.is_object()) {
        if (j.empty()) {
            out << "{}";
            return;
        }
        out << "{\n";
        bool first = true;
        // ordered_json keeps keys in the order they were inserted, so the text follows the order
        // in the builders above and stays the same from run to run.
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (!first) out << ",\n";
            first = false;
            out << inner << json(it.key()).dump() << ": ";
            write(out, it.value(), depth + 1);
        }
        out << "\n" << pad << "}";
    } else if (j.is_array() && (j.empty() || is_flat(j))) {
        out << "[";
        for (std::size_t i = 0; i < j.size(); ++i) out << (i ? ", " : "") << j[i].dump();
        out << "]";
    } else if (j.is_array()) {
        out << "[\n";
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (i) out << ",\n";
            out << inner;
            write(out, j[i], depth + 1);
        }
        out << "\n" << pad << "]";
    } else {
        out << j.dump();
    }
}

// A file that cannot be opened gives an empty string and no error here; main leaves it to
// read_clip to judge the text. Binary mode keeps the bytes as they are on every platform.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: story_scene_author POSE_DIR OUT_FILE\n";
        return 2;
    }
    // The index in this list is the clip number that build relies on, so the files are read in
    // order and none may be skipped. All three are parsed before the output is opened, so a text
    // that fails to parse leaves an existing OUT_FILE as it was.
    std::vector<tumble::Clip> clips;
    for (int c = 0; c < 3; ++c) {
        const std::string file = std::string(argv[1]) + "/clip_" + std::to_string(c) + ".txt";
        auto clip = tumble::read_clip(read_file(file));
        if (!clip) {
            std::cerr << "story_scene_author: " << file << ": " << clip.error().text() << "\n";
            return 1;
        }
        clips.push_back(std::move(clip).value());
    }
    std::ofstream out(argv[2], std::ios::binary);
    // Plain JSON has no comments, so whatever reads this file has to accept lines that start with
    // two slashes.
    out << "// The story: the mountain of 102 animated nodes, its camera, the treasure box and "
           "the\n"
           "// story manager with its score tables. Written by tools/story_scene_author from the\n"
           "// pose texts; change the tool and run it again instead of editing this file.\n";
    write(out, build(clips), 0);
    out << "\n";
    // A stream keeps its error state, so a failed open further up also ends here with exit code 1.
    return out ? 0 : 1;
}
