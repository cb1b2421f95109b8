#include "Story_World.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <utility>

#include "Author_Math.h"
#include "Pose_Text_Writer.h"

namespace pose_author {
namespace {

// ---------------------------------------------------------------------------------------------
// The land: a cone-shaped mountain whose summit is the origin, on a valley floor.

constexpr double slope = 0.45;  // drop per unit of distance from the summit
constexpr double mountain_radius = 5.0;
constexpr double valley_y = -2.25;  // slope * mountain_radius below the summit

double ground_y(double x, double z) {
    const double r = std::sqrt(x * x + z * z);
    return r <= mountain_radius ? -slope * r : valley_y;
}

Vec3 on_ground(double x, double z, double lift = 0.0) {
    return {x, ground_y(x, z) + lift, z};
}

// Polar placement: `degrees` turns from +z towards +x.
Vec3 polar(double r, double degrees, double y) {
    double s, c;
    sin_cos_deg(degrees, s, c);
    return {r * s, y, r * c};
}
Vec3 polar_on_ground(double r, double degrees, double lift = 0.0) {
    const Vec3 p = polar(r, degrees, 0.0);
    return on_ground(p.x, p.z, lift);
}

// The rotation that stands a flat object on the slope at (x, z).
Quat lie_on_slope(double x, double z) {
    const double r = std::sqrt(x * x + z * z);
    if (r == 0.0 || r > mountain_radius) return Quat{};
    return rotation_between({0, 1, 0}, normalize(Vec3{slope * x / r, 1.0, slope * z / r}));
}

// ---------------------------------------------------------------------------------------------
// The monk's walk: key poses, straight between them, following the ground.

struct Walk_Key {
    double pose;
    double x, z;
    double lift;  // height above the ground at the key
};

double throne_top_lift(int pose);  // the lotus throne lifts the monk at the end

const std::vector<Walk_Key>& walk_keys() {
    // Keys whose exact heights matter are given as lifts that land on them.
    static const std::vector<Walk_Key> keys = [] {
        // clang-format off
        std::vector<Walk_Key> k = {
            {0, 0.0, 0.0, 0.0},        // meditating on the summit
            {1, 0.03, 0.15, 0.0},      // rises and takes the first step
            {5, 0.06, 0.72, 0.0},      // at the bell
            {9, 0.2356, 1.2586, 0.0},  // through the mountain gate
            {16, 0.95, 1.45, 0.0},
            {23, 1.25, 2.05, 0.0},     // by the bamboo and the pagoda site
            {30, 0.95, 2.65, 0.0},
            {37, 1.45, 3.05, 0.0},
            {44, 2.4, 2.72, 0.0},      // over the bridge
            {51, 2.2777, 3.029, 0.0},  // at the foot of the mountain
            {53, 2.65, 3.4, 0.0},
            {54, 2.98, 3.86, 0.0},     // seated on the lotus throne
            {55, 2.98, 3.86, 0.0},
            {56, 2.98, 3.86, 0.0},
        };
        // clang-format on
        for (Walk_Key& key : k) {
            if (key.pose == 9) key.lift = -0.5882 - ground_y(key.x, key.z);
            if (key.pose == 51) key.lift = -1.6577 - ground_y(key.x, key.z);
            if (key.pose >= 54) key.lift = throne_top_lift(static_cast<int>(key.pose));
        }
        return k;
    }();
    return keys;
}

Vec3 monk_position(double pose) {
    const auto& keys = walk_keys();
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        const Walk_Key& a = keys[i];
        const Walk_Key& b = keys[i + 1];
        if (pose < a.pose || pose > b.pose) continue;
        if (pose == a.pose) return on_ground(a.x, a.z, a.lift);
        const double t = (pose - a.pose) / (b.pose - a.pose);
        return on_ground(lerp(a.x, b.x, t), lerp(a.z, b.z, t), lerp(a.lift, b.lift, t));
    }
    const Walk_Key& last = keys.back();
    return on_ground(last.x, last.z, last.lift);
}

// A spot beside the walk at `pose`: `side` to the monk's left (negative: his right) and
// `ahead` along his way, on the ground. Things that appear or change at a pose stand there,
// so that the story camera, which frames the monk, sees them.
Vec3 beside_walk(double pose, double side, double ahead = 0.0) {
    const Vec3 a = monk_position(pose);
    const Vec3 b = monk_position(pose + 0.5);
    Vec3 d{b.x - a.x, 0, b.z - a.z};
    if (std::sqrt(d.x * d.x + d.z * d.z) < 1e-6) d = {0, 0, 1};
    d = normalize(d);
    return on_ground(a.x + d.z * side + d.x * ahead, a.z - d.x * side + d.z * ahead);
}

// Where the monk sits at the end, facing down into the valley.
constexpr double throne_x = 2.98, throne_z = 3.86;
constexpr double throne_height = 0.25;
double throne_rise(int pose) {
    return pose >= 56 ? 0.14 : pose == 55 ? 0.06 : 0.0;
}
double throne_top_lift(int pose) {
    return throne_height + throne_rise(pose);
}
const Quat seated_facing = yaw_facing(0.25, 1.0);

Quat monk_rotation(int pose) {
    if (pose == 0) return yaw(180.0);  // seated on the cushion, facing down the path
    if (pose >= 54) return seated_facing;
    const Vec3 here = monk_position(pose);
    const Vec3 next = monk_position(pose + 1);
    Quat q = yaw_facing(next.x - here.x, next.z - here.z);
    if (pose == 5 || pose == 39 || pose == 52)
        q = q * pitch(-18.0);  // bows: the bell, the spire, the pond
    return q;
}

// ---------------------------------------------------------------------------------------------
// Scales and sways.

// The recorded scale: 0 before the first stage, then each stage's scale from its pose on.
double staged(int pose, std::initializer_list<std::pair<int, double>> stages) {
    double scale = 0.0;
    for (const auto& [from, value] : stages) {
        if (pose >= from) scale = value;
    }
    return scale;
}

// A sway about the z axis, alternating from pose to pose; the author may send single sways
// the other way (a gust) to fit a clip's length.
double sway_degrees(int pose, int node, double amplitude) {
    const double swing = amplitude * (1.0 + 0.4 * sin_deg(47.0 * pose + 31.0 * node));
    return ((pose + node) % 2 == 0) ? swing : -swing;
}

struct Pose {
    Vec3 position;
    Quat rotation;
    double scale = 0.0;
};

struct Node_Def {
    std::string name;
    std::string shape;
    bool sways = false;  // rotation is a pure sway about z
    std::function<Pose(int)> at;
};

// ---------------------------------------------------------------------------------------------
// The nodes.

std::vector<Node_Def> build_nodes() {
    std::vector<Node_Def> n;
    n.reserve(story_node_count);
    const auto add = [&n](std::string name, std::string shape, std::function<Pose(int)> at,
                          bool sways = false) {
        n.push_back(Node_Def{std::move(name), std::move(shape), sways, std::move(at)});
    };

    // 0: the monk.
    add("monk", "the story's monk figure, about 0.5 tall, front towards -z, origin at the feet",
        [](int p) {
            return Pose{monk_position(p), monk_rotation(p), 1.0};
        });

    // 1, 2: the mountain and the meditation cushion on its summit.
    add("mountain", "cone, base radius 1, height 0.45, apex (the summit) at the origin", [](int) {
        return Pose{{0, 0, 0}, Quat{}, 5.0};
    });
    add("meditation cushion", "flat cylinder, radius 0.18, height 0.045, centred", [](int) {
        return Pose{{0.0, 0.02276, 0.0}, Quat{}, 1.0};
    });

    // 3-14: the stone path down from the summit, laid step by step.
    const int stone_appears[12] = {2, 2, 2, 3, 3, 3, 4, 4, 7, 7, 8, 8};
    for (int k = 0; k < 12; ++k) {
        add("path stone " + std::to_string(k + 1), "slab 1.0 x 0.12 x 0.7, centred",
            [k, appears = stone_appears[k]](int p) {
                // The last two wait by the gate and are laid on the lower path late on.
                const int laid = k == 10 ? 48 : k == 11 ? 50 : 0;
                const double along = laid ? laid + 0.6 : 1.0 + k * (7.6 / 11.0);
                Vec3 c = monk_position(along);
                if (p < laid) c = beside_walk(8.2, 0.35 + 0.1 * (k - 10));
                const double side = (k % 2 == 0) ? 0.04 : -0.04;
                const double x = c.x + side, z = c.z;
                return Pose{on_ground(x, z, 0.012), lie_on_slope(x, z) * yaw(23.0 + 41.0 * k),
                            staged(p, {{appears, 0.25}})};
            });
    }

    // 15-21: the summit shrine, facing the path.
    const Vec3 shrine = on_ground(-0.42, 0.30);
    const Quat shrine_yaw = yaw_facing(1.0, 0.1);
    const auto shrine_part = [shrine, shrine_yaw](Vec3 local) {
        return shrine + rotate(shrine_yaw, local);
    };
    add("shrine platform", "box 0.5 x 0.08 x 0.4, origin at the bottom centre",
        [shrine, shrine_yaw](int p) {
            return Pose{shrine, shrine_yaw, staged(p, {{3, 1.0}})};
        });
    const Vec3 pillar_corners[4] = {
        {0.21, 0.08, 0.16}, {-0.21, 0.08, 0.16}, {0.21, 0.08, -0.16}, {-0.21, 0.08, -0.16}};
    for (int k = 0; k < 4; ++k) {
        add("shrine pillar " + std::to_string(k + 1),
            "cylinder, radius 0.02, height 0.35, origin at the bottom", [=](int p) {
                return Pose{shrine_part(pillar_corners[k]), shrine_yaw, staged(p, {{4, 1.0}})};
            });
    }
    add("shrine roof", "hip roof 0.62 x 0.16 x 0.52, origin at the bottom centre", [=](int p) {
        return Pose{shrine_part({0, 0.43, 0}), shrine_yaw, staged(p, {{5, 1.0}})};
    });
    add("incense burner", "tripod bowl 0.36 wide, 0.3 tall, origin at the bottom", [=](int p) {
        const Vec3 front = shrine_part({0, 0, -0.34});
        return Pose{on_ground(front.x, front.z), shrine_yaw * yaw(60.0), staged(p, {{1, 1.0}})};
    });

    // 22, 23: the bell and its frame; the monk rings it on his way down.
    const Vec3 frame = on_ground(0.35, 0.25);
    const Quat frame_yaw = yaw_facing(-1.0, 0.2);
    add("bell frame", "two posts and a beam, 0.4 wide, 0.42 tall, origin at the bottom centre",
        [=](int p) {
            return Pose{frame, frame_yaw, staged(p, {{5, 1.0}})};
        });
    add("bell", "bronze bell 0.16 tall, 0.12 wide, origin at its hanging point", [=](int p) {
        const double swing = p < 5 ? 0.0 : ((p % 2 == 0) ? 9.0 : -9.0) * (p < 12 ? 1.0 : 0.4);
        return Pose{frame + Vec3{0, 0.40, 0}, frame_yaw * pitch(swing), staged(p, {{5, 1.0}})};
    });

    // 24-31: pines, planted as saplings and growing up as the story goes on.
    struct Pine {
        double r, degrees;
        int sapling, young, grown;
    };
    // The first is planted on the summit beside the monk as he rises; the others are planted as
    // saplings on the way down and grow up as the monk passes them (r: how far beside the walk, by
    // his side).
    const Pine pines[8] = {{0.6, 100, 1, 1, 26}, {0.5, 0, 6, 10, 12},   {-0.5, 0, 6, 13, 15},
                           {0.55, 0, 6, 16, 18}, {-0.55, 0, 6, 37, 40}, {0.5, 0, 9, 41, 43},
                           {-0.5, 0, 9, 45, 47}, {0.6, 0, 9, 49, 51}};
    for (int k = 0; k < 8; ++k) {
        add("pine " + std::to_string(k + 1), "pine tree 0.8 tall, origin at the foot of the trunk",
            [pine = pines[k], k](int p) {
                const Vec3 at = k == 0 ? polar_on_ground(pine.r, pine.degrees)
                                       : beside_walk(pine.grown, pine.r, 0.15);
                return Pose{
                    at, yaw(17.0 + 53.0 * k),
                    staged(p, {{pine.sapling, 0.1}, {pine.young, 0.25}, {pine.grown, 1.0}})};
            });
    }

    // 32-37: rocks.
    struct Rock {
        double r, degrees, tilt_x, tilt_z, scale;
        int appears;
    };
    // Quarried on the summit, then carried down one at a time and set beside the walk
    // (`carried`: the pose at which it stands in its new place; `side` beside the walk).
    struct Carried_Rock {
        double r, degrees, tilt_x, tilt_z, scale;
        int appears, carried;
        double side;
    };
    const Carried_Rock rocks[6] = {
        {0.75, 40, 12, -8, 0.25, 6, 19, -0.42}, {0.8, -45, -10, 14, 0.25, 6, 22, 0.42},
        {0.85, 95, 7, 11, 0.25, 6, 25, -0.45},  {0.7, -60, -15, -6, 0.25, 7, 28, 0.45},
        {0.9, 20, 9, -13, 0.25, 7, 29, -0.45},  {0.8, 110, -12, 10, 0.25, 7, 31, 0.45}};
    for (int k = 0; k < 6; ++k) {
        add("rock " + std::to_string(k + 1), "boulder about 1.2 across, centred",
            [rock = rocks[k], k](int p) {
                const Vec3 at =
                    p < rock.carried
                        ? polar_on_ground(rock.r, rock.degrees, 0.1 * rock.scale)
                        : beside_walk(rock.carried, rock.side, 0.1) + Vec3{0, 0.1 * rock.scale, 0};
                return Pose{at, yaw(31.0 + 67.0 * k) * pitch(rock.tilt_x) * roll(rock.tilt_z),
                            staged(p, {{rock.appears, rock.scale}})};
            });
    }

    // 38-43: a bamboo grove, swaying.
    const double bamboo[6][2] = {{1.95, -30}, {2.05, -38}, {2.2, -32},
                                 {2.1, -44},  {2.3, -40},  {1.9, -46}};
    for (int k = 0; k < 6; ++k) {
        const int node = 38 + k;
        add(
            "bamboo " + std::to_string(k + 1), "clump of stalks 0.9 tall, origin at the foot",
            [=](int p) {
                return Pose{polar_on_ground(bamboo[k][0], bamboo[k][1]),
                            roll(sway_degrees(p, node, 4.0)), staged(p, {{7, 1.0}})};
            },
            true);
    }

    // 44, 45: the waterfall and the stream that runs from it down to the pond.
    const Vec3 falls = on_ground(1.85, 1.3);
    const Vec3 stream_end{2.9, valley_y + 0.01, 4.6};
    add("stream", "water ribbon 0.18 wide, 3.7 long along local z, centred", [=](int p) {
        const Vec3 d = stream_end - falls;
        const double h = std::sqrt(d.x * d.x + d.z * d.z);
        const Quat q =
            yaw_facing(d.x, d.z) * rotation_between({0, 0, -1}, normalize(Vec3{0, d.y, -h}));
        const Vec3 middle = lerp(falls, stream_end, 0.5);
        return Pose{{middle.x, middle.y - 0.04, middle.z}, q, staged(p, {{8, 1.0}})};
    });
    add("waterfall", "water sheet 0.3 wide, 0.5 tall, origin at the top edge", [=](int p) {
        return Pose{falls + Vec3{0, 0.45, 0}, yaw_facing(falls.x, falls.z), staged(p, {{8, 1.0}})};
    });

    // 46-52: the lotus pond at the foot of the mountain; leaves and flowers open one by one.
    // A lotus pond dug beside the walk half way down; leaves and flowers open one by one
    // while the monk passes it.
    const Vec3 pond = beside_walk(19.0, -0.75) + Vec3{0, 0.01, 0};
    add("lotus pond", "water disc, radius 0.5, 0.02 thick, centred", [=](int p) {
        return Pose{pond, lie_on_slope(pond.x, pond.z) * yaw(12.0), staged(p, {{11, 1.0}})};
    });
    struct Lotus {
        double dx, dz;
        int opens;
    };
    const Lotus leaves[3] = {{0.15, -0.12, 14}, {-0.18, 0.08, 17}, {0.05, 0.2, 20}};
    for (int k = 0; k < 3; ++k) {
        add("lotus leaf " + std::to_string(k + 1), "flat leaf disc, radius 1, centred",
            [=, leaf = leaves[k]](int p) {
                const double bob = 0.004 * sin_deg(30.0 * p + 90.0 * k);
                return Pose{pond + Vec3{leaf.dx, 0.012 + bob - slope * 0.3 * leaf.dz, leaf.dz},
                            yaw(37.0 * k + 3.0 * sin_deg(30.0 * p)) * pitch(2.0),
                            staged(p, {{leaf.opens, 0.1}, {leaf.opens + 6, 0.25}})};
            });
    }
    const Lotus flowers[3] = {{0.2, 0.05, 21}, {-0.05, -0.2, 23}, {-0.2, 0.2, 26}};
    for (int k = 0; k < 3; ++k) {
        add("lotus flower " + std::to_string(k + 1),
            "pink lotus flower 1 across, origin at its base", [=, flower = flowers[k]](int p) {
                const double bob = 0.004 * sin_deg(30.0 * p + 90.0 * k + 45.0);
                return Pose{pond + Vec3{flower.dx, 0.03 + bob - slope * 0.3 * flower.dz, flower.dz},
                            yaw(71.0 * k - 4.0 * sin_deg(25.0 * p)) * roll(-3.0),
                            staged(p, {{flower.opens, 0.1}, {flower.opens + 9, 0.25}})};
            });
    }

    // 53: the footbridge over the stream.
    add("footbridge",
        "arched footbridge 0.5 long along local z, 0.18 wide, origin at the middle of the deck",
        [=](int p) {
            const Vec3 d = stream_end - falls;
            return Pose{on_ground(2.339, 2.872, 0.06), yaw_facing(d.z, -d.x),
                        staged(p, {{8, 1.0}})};
        });

    // 54-58: lantern poles along the path, swaying.
    // Made at the mountain gate, then carried down and planted beside the walk one by one.
    const int lantern_planted[5] = {34, 38, 42, 44, 46};
    const int lantern_appears[5] = {8, 8, 8, 9, 9};
    for (int k = 0; k < 5; ++k) {
        const int node = 54 + k;
        add(
            "lantern pole " + std::to_string(k + 1),
            "bamboo pole 1.4 tall with a red lantern at its top, origin at the foot",
            [=](int p) {
                const Vec3 at = p < lantern_planted[k]
                                    ? beside_walk(8.2, -0.3 - 0.06 * k)
                                    : beside_walk(lantern_planted[k], k % 2 ? -0.32 : 0.32);
                return Pose{at, roll(sway_degrees(p, node, 5.0)),
                            staged(p, {{lantern_appears[k], 0.25}})};
            },
            true);
    }

    // 59-63: clouds drifting east.
    struct Cloud {
        double r, degrees, y;
    };
    const Cloud clouds[5] = {
        {7, 30, 3.2}, {8, -40, 3.8}, {6.5, 120, 2.8}, {9, 200, 4.2}, {7.5, 280, 3.5}};
    for (int k = 0; k < 5; ++k) {
        add("cloud " + std::to_string(k + 1), "cloud puff about 0.6 x 0.25 x 0.4, centred",
            [cloud = clouds[k], k](int p) {
                const Vec3 base = polar(cloud.r, cloud.degrees, cloud.y);
                return Pose{base + Vec3{0.035 * p, 0.05 * sin_deg(25.0 * p + 70.0 * k), 0.0},
                            yaw(10.0 * k + 0.8 * p), staged(p, {{0, 5.0}, {10, 10.0}})};
            });
    }

    // 64, 65: the sun crossing the sky and setting; the moon rising at the end.
    add("sun", "glowing sphere, radius 0.6, centred", [](int p) {
        const double azimuth = -50.0 + 2.3 * p, elevation = 58.0 - 0.9 * p;
        const Vec3 at = polar(11.0 * cos_deg(elevation), azimuth, 11.0 * sin_deg(elevation));
        return Pose{at, yaw(azimuth + 180.0), 1.0};
    });
    add("moon", "pale sphere, radius 0.4, centred", [](int p) {
        const double azimuth = 200.0, elevation = p < 51 ? -30.0 : -30.0 + 9.0 * (p - 51);
        const Vec3 at = polar(11.0 * cos_deg(elevation), azimuth, 11.0 * sin_deg(elevation));
        return Pose{at, yaw(azimuth + 180.0), 1.0};
    });

    // 66-69: cranes circling the mountain.
    for (int k = 0; k < 4; ++k) {
        add("crane " + std::to_string(k + 1), "white crane, wingspan 2, front towards -z, centred",
            [k](int p) {
                const double a = 90.0 * k + 12.0 * p;
                const double r = 2.6 + 0.3 * k;
                double s, c;
                sin_cos_deg(a, s, c);
                return Pose{polar(r, a, 0.8 + 0.25 * k + 0.08 * sin_deg(40.0 * p)),
                            yaw_facing(c, -s) * roll(14.0), staged(p, {{9, 0.1}})};
            });
    }

    // 70-73: prayer flags on a line from the shrine roof to the bell frame, swaying.
    for (int k = 0; k < 4; ++k) {
        const int node = 70 + k;
        add(
            "prayer flag " + std::to_string(k + 1),
            "flag 0.12 x 0.16 facing z, origin at its top edge",
            [=](int p) {
                const double t = (k + 1) / 5.0;
                const Vec3 from = shrine_part({0, 0.55, 0});
                const Vec3 to = frame + Vec3{0, 0.42, 0};
                const Vec3 at = lerp(from, to, t) + Vec3{0, -0.2 * t * (1.0 - t), 0};
                return Pose{at, roll(sway_degrees(p, node, 9.0)), staged(p, {{6, 1.0}})};
            },
            true);
    }

    // 74-77: the mountain gate, the wooden fish, the stupa and the sky.
    add("mountain gate",
        "wooden gate 0.6 wide, 0.55 tall, origin at the bottom centre, passage along local z",
        [](int p) {
            const Vec3 a = monk_position(8.6), b = monk_position(9.0);
            return Pose{on_ground(a.x, a.z), yaw_facing(b.x - a.x, b.z - a.z),
                        staged(p, {{9, 1.0}})};
        });
    add("wooden fish", "wooden fish drum 0.5 long, origin at its base", [=](int p) {
        return Pose{shrine_part({0, 0.08, -0.06}), shrine_yaw * yaw(-90.0), staged(p, {{5, 0.25}})};
    });
    add("stupa", "white stupa 0.3 wide, 0.45 tall, origin at the bottom", [](int p) {
        return Pose{on_ground(-0.3, -0.32), yaw(45.0), staged(p, {{2, 1.0}})};
    });
    add("sky dome", "sphere of radius 0.5 seen from inside, centred", [](int p) {
        return Pose{{0, 0, 0}, yaw(175.7706 + 0.35 * p), 30.0};
    });

    // 78-83: the pagoda, built storey by storey.
    const Vec3 pagoda = beside_walk(31.0, 0.7);
    for (int k = 0; k < 6; ++k) {
        const bool spire = k == 5;
        const double widths[5] = {0.60, 0.52, 0.45, 0.38, 0.32};
        add(spire ? std::string("pagoda spire") : "pagoda storey " + std::to_string(k + 1),
            spire ? std::string("spire 0.08 wide, 0.35 tall, origin at the bottom")
                  : "storey with eaves, " + format_fixed(to_fixed(widths[k])).substr(0, 4) +
                        " wide, 0.28 tall, origin at the bottom centre",
            [=](int p) {
                return Pose{pagoda + Vec3{0, 0.28 * k, 0}, yaw(-160.0),
                            staged(p, {{24 + 3 * k, 1.0}})};
            });
    }

    // 84-91: the village and its rice terraces in the valley.
    const double houses[4][2] = {{6.4, -25}, {7.0, -45}, {6.1, -62}, {7.4, -12}};
    for (int k = 0; k < 4; ++k) {
        add("house " + std::to_string(k + 1),
            "farmhouse 0.5 x 0.35 x 0.4, door towards -z, origin at the bottom centre", [=](int) {
                const Vec3 at = polar(houses[k][0], houses[k][1], valley_y);
                return Pose{at, yaw_facing(-at.x, -at.z), 1.0};
            });
    }
    const double terraces[4][2] = {{5.6, -15}, {6.2, -28}, {5.9, 0}, {6.8, -8}};
    for (int k = 0; k < 4; ++k) {
        add("rice terrace " + std::to_string(k + 1), "flat field 1.2 x 0.05 x 0.8, centred",
            [=](int) {
                // The foothill fields lean a little towards the valley.
                return Pose{polar(terraces[k][0], terraces[k][1], valley_y + 0.01),
                            yaw(terraces[k][1]) * pitch(-3.0), 1.0};
            });
    }

    // 92-98: the water wheel, the boat, the far mountains, the valley and two butterflies.
    add("water wheel", "wheel, radius 0.25, 0.08 thick, axle along local x, centred", [](int p) {
        return Pose{{2.62, valley_y + 0.25, 4.35}, yaw(30.0) * pitch(-20.0 * p), 1.0};
    });
    add("boat", "small boat 0.45 long along local z, origin at the waterline", [](int p) {
        const double a = -70.0 + 4.0 * sin_deg(15.0 * p);
        double s, c;
        sin_cos_deg(a, s, c);
        const double heading = cos_deg(15.0 * p) >= 0.0 ? 1.0 : -1.0;
        return Pose{polar(7.6, a, valley_y - 0.01),
                    yaw_facing(heading * c, -heading * s) * roll(3.0 * sin_deg(50.0 * p)), 1.0};
    });
    add("far mountain 1", "cone, base radius 0.3, height 0.45, origin at the base centre", [](int) {
        return Pose{polar(11.0, 160.0, valley_y - 0.01), yaw(-165.0), 10.0};
    });
    add("far mountain 2", "cone, base radius 0.3, height 0.45, origin at the base centre", [](int) {
        return Pose{polar(11.5, 215.0, valley_y - 0.01), yaw(-140.0), 10.0};
    });
    add("valley", "disc, radius 0.5, meadow on one half and lake on the other, centred", [](int) {
        return Pose{{0, valley_y - 0.01, 0}, yaw(-90.0), 20.0};
    });
    for (int k = 0; k < 2; ++k) {
        add("butterfly " + std::to_string(k + 1), "butterfly 0.5 across, centred", [k](int p) {
            const double a = 35.0 * p + 180.0 * k;
            const Vec3 offset{0.3 * cos_deg(a), 0.35 + 0.1 * sin_deg(50.0 * p), 0.3 * sin_deg(a)};
            return Pose{monk_position(p) + offset,
                        yaw(70.0 * p + 100.0 * k) * roll(25.0 * sin_deg(80.0 * p)), 0.1};
        });
    }

    // 99-101: the lotus throne, the halo and the rainbow of the ending.
    add("lotus throne", "golden lotus seat, radius 0.28, 0.25 tall, origin at the bottom",
        [](int p) {
            return Pose{on_ground(throne_x, throne_z, throne_rise(p)), yaw(200.0),
                        staged(p, {{53, 1.0}})};
        });
    add("halo", "golden ring, radius 0.35, facing -z, centred", [](int p) {
        const Quat facing = monk_rotation(p);
        return Pose{monk_position(p) + Vec3{0, 0.5, 0} + rotate(facing, {0, 0, 0.08}), facing,
                    staged(p, {{55, 1.0}})};
    });
    add("rainbow",
        "half-ring arch, radius 1, band 0.12, across local x, origin at the middle of its base",
        [](int p) {
            return Pose{{-4.6, valley_y, 6.8}, yaw(-35.0), staged(p, {{56, 5.0}})};
        });

    if (n.size() != static_cast<std::size_t>(story_node_count))
        throw std::logic_error("story node count");
    return n;
}

// ---------------------------------------------------------------------------------------------
// Recording and fitting.

using Grid = std::vector<std::vector<Node_Record>>;  // [pose][node]

Grid record_timeline(const std::vector<Node_Def>& nodes) {
    Grid grid(story_pose_count, std::vector<Node_Record>(nodes.size()));
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        Quat previous{};
        for (int p = 0; p < story_pose_count; ++p) {
            const Pose pose = nodes[i].at(p);
            Quat q = normalize(pose.rotation);
            // Keep each node's rotations in one hemisphere so that blending two steps takes the
            // short way.
            if (p > 0 && dot(q, previous) < 0.0) q = negate(q);
            previous = q;
            grid[p][i] =
                Node_Record{to_fixed(pose.position), to_fixed_rotation(q), to_fixed(pose.scale)};
        }
    }
    return grid;
}

// The trailer value of a step (all its entries hold it); every value is written with seven
// characters, so only the number of entries changes a text's length.
Fixed timing_value(int step) {
    static constexpr double values[4] = {1.0, 1.5, 2.0, 5.0};
    return to_fixed(values[step % 4]);
}

Recording clip_recording(const Grid& grid, const Story_Clip_Figures& figures,
                         const std::vector<int>& trailer_counts) {
    Recording r;
    r.node_count = figures.node_count;
    for (int s = 0; s < figures.step_count; ++s) {
        const auto& row = grid[figures.first_pose + s];
        Step_Record step;
        step.nodes.assign(row.begin(), row.begin() + figures.node_count);
        step.timing.assign(trailer_counts[s], timing_value(s));
        r.steps.push_back(std::move(step));
    }
    return r;
}

// Fits one clip to its length: each free step's trailer grows by whole entries of ten
// characters, and the last few characters come from sways sent the other way (one "-" each),
// chosen evenly among the clip's inner steps so that its first and last steps stay shared.
std::string fit_clip(Grid& grid, const std::vector<Node_Def>& nodes, int clip) {
    const Story_Clip_Figures& figures = story_clips[clip];
    // Clip 0 opens with five equal timing entries; every other step starts from one.
    std::vector<int> counts(figures.step_count, 1);
    std::vector<bool> free(figures.step_count, true);
    if (clip == 0) {
        counts[0] = 5;
        free[0] = false;
    }
    const std::size_t base = write_text(clip_recording(grid, figures, counts)).size();
    if (base > figures.length) {
        throw std::runtime_error("clip " + std::to_string(clip) + " is " +
                                 std::to_string(base - figures.length) +
                                 " characters too long before its trailers grow");
    }
    const std::size_t missing = figures.length - base;
    const std::size_t flips = missing % 10;
    const std::size_t entries = missing / 10;

    std::vector<std::pair<int, int>> candidates;  // (pose, node)
    for (int s = 1; s + 1 < figures.step_count; ++s) {
        const int p = figures.first_pose + s;
        for (int i = 0; i < figures.node_count; ++i) {
            if (nodes[i].sways && grid[p][i].rotation.z > 0) candidates.emplace_back(p, i);
        }
    }
    if (flips > candidates.size())
        throw std::runtime_error("not enough sways to fit clip " + std::to_string(clip));
    for (std::size_t k = 0; k < flips; ++k) {
        const auto [p, i] = candidates[(2 * k + 1) * candidates.size() / (2 * flips)];
        grid[p][i].rotation.z = -grid[p][i].rotation.z;
    }

    std::vector<int> free_steps;
    for (int s = 0; s < figures.step_count; ++s) {
        if (free[s]) free_steps.push_back(s);
    }
    const std::size_t f = free_steps.size();
    if (entries > 4 * f) {
        throw std::runtime_error("clip " + std::to_string(clip) + " is " +
                                 std::to_string(figures.length - base - 40 * f) +
                                 " characters too short even with five timing entries per step");
    }
    for (std::size_t k = 0; k < f; ++k) {
        counts[free_steps[k]] += static_cast<int>(entries * (k + 1) / f - entries * k / f);
    }
    std::string text = write_text(clip_recording(grid, figures, counts));
    if (text.size() != figures.length)
        throw std::logic_error("clip " + std::to_string(clip) + " did not fit");
    return text;
}

std::string describe_scales(const Grid& grid, std::size_t node) {
    std::string out;
    Fixed last = -1;
    for (int p = 0; p < story_pose_count; ++p) {
        const Fixed s = grid[p][node].scale;
        if (s == last) continue;
        std::string value = format_fixed(s);
        while (value.back() == '0') value.pop_back();
        if (value.back() == '.') value.pop_back();
        out += out.empty() ? value : "; " + value + " from " + std::to_string(p);
        last = s;
    }
    return out;
}

}  // namespace

std::vector<Story_Node_Info> story_node_infos() {
    const std::vector<Node_Def> nodes = build_nodes();
    const Grid grid = record_timeline(nodes);
    std::vector<Story_Node_Info> infos;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        infos.push_back({nodes[i].name, nodes[i].shape, describe_scales(grid, i)});
    }
    return infos;
}

std::vector<std::string> write_story_clips() {
    const std::vector<Node_Def> nodes = build_nodes();
    Grid grid = record_timeline(nodes);
    std::vector<std::string> texts;
    for (int c = 0; c < 3; ++c) texts.push_back(fit_clip(grid, nodes, c));
    return texts;
}

}  // namespace pose_author
