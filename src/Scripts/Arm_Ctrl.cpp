/*
 * Moves the arm between poses read from a text and closes the hole when its work ends. Init_Data
 * fills the pose lists at creation, and Action reads them later. Anim replaces the running blend,
 * and some blends start the next by themselves: 2 goes on to 3, 5 to 6, and 6 ends in Close_Hole.
 * Back_Hole_Action reaches the same end after moving the arm away, and Close_Hole then tells
 * Super_Manager to settle.
 */
#include "Scripts/Arm_Ctrl.h"

#include "Scripts/Baked_Pose_Text.h"
#include "Scripts/Super_Manager.h"
#include "engine/log.h"
#include "engine/world.h"

namespace tumble {

void Arm_Ctrl::on_create() {
    Init_Data();
}

void Arm_Ctrl::Init_Data() {
    bones_trans_Length = static_cast<int>(bones_trans.size());
    auto poses = read_arm(pose_str, bones_trans_Length);
    if (!poses) {
        log::error("the arm pose text cannot be read (" + poses.error().text() +
                   "); the arm keeps its rest pose");
        has_said_missing_pose_ = true;
        return;
    }
    // Two numberings: positions count from 0, rotations from 1. Step 0 goes to root_pos_list[0]
    // and bones_rot_dic[1], so has_pose and Action add 1 to look up rotations.
    for (std::size_t s = 0; s < poses->steps.size(); ++s) {
        root_pos_list.push_back(poses->steps[s].root_position);
        bones_rot_dic[static_cast<int>(s) + 1] = poses->steps[s].bone_rotations;
    }
    step_index = static_cast<int>(poses->steps.size());
}

bool Arm_Ctrl::has_pose(int index) const {
    return index >= 0 && index < step_index && bones_rot_dic.count(index + 1) != 0;
}

void Arm_Ctrl::Anim(int index, float tim_length) {
    if (is_stop_anim) return;
    stop_all_sequences();
    start(Action(index, tim_length));
}

void Arm_Ctrl::Stop_Anim() {
    // Blocks later Anim calls, also the chained ones; Back_Hole does not look at the flag and
    // still runs.
    is_stop_anim = true;
    stop_all_sequences();
}

void Arm_Ctrl::Back_Hole() {
    start(Back_Hole_Action());
}

Sequence Arm_Ctrl::Action(int index, float tim_length) {
    Vector origin_pos = node().position();
    std::vector<Rotation> origin_rot_list;
    for (const Node& bone : bones_trans) origin_rot_list.push_back(bone.rotation());
    // A pose the text does not hold is kept as it is: the arm waits out the change and
    // the round goes on.
    Vector aim_pos = origin_pos;
    std::vector<Rotation> aim_rot_list = origin_rot_list;
    if (has_pose(index)) {
        aim_pos = root_pos_list[static_cast<std::size_t>(index)];
        aim_rot_list = bones_rot_dic.at(index + 1);
    } else if (!has_said_missing_pose_) {
        has_said_missing_pose_ = true;
        log::error("the arm pose text has no step " + std::to_string(index) +
                   "; the arm holds its pose");
    }
    float tim = 0;
    do {
        // A length of 0 or less finishes in one pass and avoids a division by zero. With a length
        // of 0.45 and frames of 0.09 s, tim grows by 0.2 a frame.
        tim = tim_length > 0 ? tim + time().frame_time / tim_length : 1;
        node().set_position(lerp_clamped(origin_pos, aim_pos, tim));
        for (std::size_t i = 0; i < bones_trans.size(); ++i)
            bones_trans[i].set_rotation(nlerp(origin_rot_list[i], aim_rot_list[i], tim));
        co_await end_of_frame();
    } while (tim < 1);

    if (index == 2) {
        Anim(3, 0.45f);
    } else if (index == 5) {
        // The grab: the monk goes with the arm from here on, without a jump.
        player_trans.set_parent(node(), true);
        // Comes after the parenting because Anim stops all sequences, this one included.
        Anim(6, 1.25f);
    } else if (index == 6) {
        co_await Close_Hole();
    }
}

Sequence Arm_Ctrl::Back_Hole_Action() {
    Vector origin_pos = node().position();
    Vector aim_pos(0, 35, 0);
    float tim = 0;
    do {
        tim += time().frame_time;
        node().set_position(lerp_clamped(origin_pos, aim_pos, tim));
        co_await end_of_frame();
    } while (tim < 1);
    co_await Close_Hole();
}

Sequence Arm_Ctrl::Close_Hole() {
    // The hole shrinks by the same fraction every frame for a second, nearly to nothing.
    float closing_time = 0;
    do {
        float frame_time = time().frame_time;
        closing_time += frame_time;
        // With 0.02 s frames each step removes a tenth, and about 50 steps leave some 0.5 % of the
        // size. A frame of 0.2 s or more takes it to zero in one step.
        hole_trans.set_local_scale(
            lerp_clamped(hole_trans.local_scale(), Vector(0), 5 * frame_time));
        co_await end_of_frame();
    } while (closing_time < 1);
    object().set_active(false);
    hole_trans.object().set_active(false);
    if (auto manager = find_single<Super_Manager>()) manager->Settle_Action();
}

}  // namespace tumble
