#pragma once
// The watcher's head: it follows the flying target stack within limits, and turns back
// to its rest pose while told to stop looking.
#include "engine/component.h"
#include "engine/math.h"

namespace tumble {

class Mr_Tovik_Ctrl : public Component {
  public:
    // While true the head turns back to its rest pose instead of looking at the target.
    bool stop_look_at = false;
    // The watcher's head bone.
    Node head_bone_trans;

    template <class V>
    void fields(V& v) {
        v("stop_look_at", stop_look_at);
        v("head_bone_trans", head_bone_trans);
    }

    void on_create() override;
    void update() override;

    // Limits a looking direction given as Euler angles (each 0..360): the tilt x is held
    // between 335 and 40 degrees (exactly 180 is left alone), the turn y is free and the
    // roll is dropped.
    static Vector Euler_Fix(Vector euler);

    // What the head looks at (the target stack); found at creation.
    Node look_at_trans;

  private:
    void Head_Rot_Action();

    Node head_dele_trans;         // the rotation the head bone eases toward
    Node head_dele_parent_trans;  // stands at the head bone and is aimed at the target
    Rotation init_rot_rem = identity_rotation;  // the head bone's rest pose
};

}  // namespace tumble
