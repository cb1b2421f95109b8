#pragma once
// The arm that reaches out of the upper hole toward the falling monk. Each pose change
// moves the arm's root in the world and turns its bones to recorded world rotations,
// linearly over a given time; the poses come from the arm pose text.
#include <map>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace tumble {

class Arm_Ctrl : public Component {
  public:
    // The monk; made a child of the arm when the arm grabs him.
    Node player_trans;
    // The hole the arm reaches out of; shrunk and hidden at the end.
    Node hole_trans;
    // The arm pose text: steps of the root position and the bones' world rotations.
    std::string pose_str;
    // The arm's bones, in the order of the pose text's rotation entries.
    std::vector<Node> bones_trans;

    template <class V>
    void fields(V& v) {
        v("player_trans", player_trans);
        v("hole_trans", hole_trans);
        v("pose_str", pose_str);
        v("bones_trans", bones_trans);
    }

    void on_create() override;

    // Turns the arm to pose `index` over tim_length seconds, replacing a running change.
    // Ignored after Stop_Anim.
    void Anim(int index, float tim_length);
    // Holds the current pose and refuses further pose requests.
    void Stop_Anim();
    // Sends the arm back up into its hole, closes the hole and starts the settlement.
    void Back_Hole();

    // After reading: the bones' world rotations per step, keyed by step + 1.
    std::map<int, std::vector<Rotation>> bones_rot_dic;
    // After reading: the root's world position per step.
    std::vector<Vector> root_pos_list;
    int step_index = 0;          // number of steps read
    int bones_trans_Length = 0;  // number of bones
    bool is_stop_anim = false;

  private:
    void Init_Data();
    Sequence Action(int index, float tim_length);
    Sequence Back_Hole_Action();
    Sequence Close_Hole();
    bool has_pose(int index) const;

    bool has_said_missing_pose_ = false;
};

}  // namespace tumble
