#include "Arm_Rig.h"

#include <array>
#include <stdexcept>

#include "Pose_Text_Writer.h"

namespace pose_author {

const std::vector<Arm_Bone>& arm_bones() {
    static const std::vector<Arm_Bone> bones = {
        {"upper arm", -1, {0, 0, 0}, 4.0},   {"forearm", 0, {0, -4.0, 0}, 4.0},
        {"hand", 1, {0, -4.0, 0}, 1.2},      {"fingers", 2, {0, -1.2, 0}, 1.0},
        {"thumb", 2, {0.35, -0.45, 0}, 0.8},
    };
    return bones;
}

namespace {

// A bend of a bone relative to its parent: pitch about x, then roll about z, in degrees.
struct Bend {
    double pitch_degrees = 0.0;
    double roll_degrees = 0.0;
};

struct Arm_Pose {
    const char* what;
    Vec3 root;  // world position of the arm's node (the shoulder)
    std::array<Bend, arm_bone_count> bends;
    double seconds;  // how long the round takes to reach it (written as timing)
};

// The monk falls along the world's y axis at x = z = 0; the hole in the sky is at about
// (0, 35, 0). With every bend zero the arm hangs straight down and the palm (middle of the
// hand) is 8.6 below the shoulder.
const std::array<Arm_Pose, arm_step_count> poses = {{
    {"rest, hidden above the hole",
     {0, 45.0, 0},
     {{{0, 0}, {0, 0}, {0, 0}, {20, 0}, {0, -25}}},
     1.0},
    {"reaches out of the hole",
     {0, 38.5, 0},
     {{{0, 8}, {0, -12}, {10, 0}, {-10, 0}, {0, -35}}},
     1.0},
    {"reaches further down",
     {0, 33.0, 0.4},
     {{{0, -6}, {0, 14}, {0, 10}, {-20, 0}, {0, -45}}},
     0.5},
    {"snatches and misses",
     {0.6, 31.0, 0.4},
     {{{0, 10}, {0, 25}, {0, 20}, {60, 0}, {0, 30}}},
     0.45},
    {"reaches close, hand wide open",
     {0, 24.0, 0.2},
     {{{0, 2}, {0, -3}, {0, 0}, {-25, 0}, {0, -50}}},
     0.6},
    {"grabs the monk at the ground",
     {0, 9.2, 0},
     {{{0, 0}, {0, 0}, {0, 0}, {75, 0}, {0, 55}}},
     0.2},
    {"pulls him up into the hole",
     {0, 44.0, 0},
     {{{0, 4}, {0, -6}, {0, 0}, {75, 0}, {0, 55}}},
     1.25},
}};

}  // namespace

std::string write_arm_text() {
    const auto& bones = arm_bones();
    Recording recording;
    recording.node_count = arm_bone_count;
    for (const Arm_Pose& pose : poses) {
        std::array<Quat, arm_bone_count> world{};
        std::array<Vec3, arm_bone_count> joint{};
        Step_Record step;
        for (int i = 0; i < arm_bone_count; ++i) {
            const Arm_Bone& bone = bones[i];
            const Quat bend = pitch(pose.bends[i].pitch_degrees) * roll(pose.bends[i].roll_degrees);
            if (bone.parent < 0) {
                world[i] = bend;
                joint[i] = pose.root + bone.joint;
            } else {
                world[i] = world[bone.parent] * bend;
                joint[i] = joint[bone.parent] + rotate(world[bone.parent], bone.joint);
            }
            step.nodes.push_back(
                Node_Record{to_fixed(joint[i]), to_fixed_rotation(world[i]), to_fixed(1.0)});
        }
        step.timing.push_back(to_fixed(pose.seconds));
        recording.steps.push_back(std::move(step));
    }
    return write_text(recording);
}

}  // namespace pose_author
