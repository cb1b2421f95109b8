// The arm that reaches out of the hole in the sky: a chain of bones and its recorded poses.
#pragma once

#include <string>
#include <vector>

#include "Author_Math.h"

namespace pose_author {

struct Arm_Bone {
    std::string name;
    int parent;     // index of the parent bone; -1: child of the arm's own node, at its origin
    Vec3 joint;     // the bone's joint in its parent's frame (from the parent's joint)
    double length;  // the bone extends along its local -y from its joint
};

const std::vector<Arm_Bone>& arm_bones();
constexpr int arm_bone_count = 5;
constexpr int arm_step_count = 7;

// The arm pose text: step 0 the rest pose, steps 1 to 6 the poses the round requests.
std::string write_arm_text();

}  // namespace pose_author
