/*
 * Turns the head bone toward a target through two helper nodes. The parent stands at the bone and
 * is aimed within limits; its child adds the half-turn roll and gives the rotation that the bone
 * eases toward in update.
 */
#include "Scripts/Mr_Tovik_Ctrl.h"

#include "Scripts/Shot_Target.h"
#include "engine/time.h"
#include "engine/world.h"

namespace tumble {

void Mr_Tovik_Ctrl::on_create() {
    head_dele_trans = world().create_object("Watcher_Head_Dele").node();
    head_dele_parent_trans = world().create_object("Watcher_Head_Dele_Parent").node();
    head_dele_trans.set_parent(head_dele_parent_trans);
    head_dele_parent_trans.set_position_and_rotation(head_bone_trans.position(),
                                                     head_bone_trans.rotation());
    // The head bone's own frame is rolled half a turn against its looking direction.
    head_dele_trans.set_local_euler_angles(Vector(0, 0, 180));
    init_rot_rem = head_bone_trans.rotation();
    if (auto target = find_single<Shot_Target>()) look_at_trans = target->node();
}

void Mr_Tovik_Ctrl::update() {
    head_dele_parent_trans.set_position(head_bone_trans.position());
    Head_Rot_Action();
    // A share of the turn still left: at 0.02 s per frame, a tenth of it.
    float fraction = 5 * time().frame_time;
    head_bone_trans.set_rotation(
        nlerp(head_bone_trans.rotation(), head_dele_trans.rotation(), fraction));
}

// The delegate is re-aimed only every fifth frame; the head eases after it every frame.
void Mr_Tovik_Ctrl::Head_Rot_Action() {
    if (time().frame_count % 5 != 0) return;
    if (stop_look_at) {
        // This overwrites the child's half-turn, which is why the looking branch sets it again
        // after aiming.
        head_dele_trans.set_rotation(init_rot_rem);
        return;
    }
    // Without a target the delegate keeps its last rotation.
    if (!look_at_trans.valid()) return;
    head_dele_parent_trans.look_at(look_at_trans, Vector(0, 1, 0));
    head_dele_parent_trans.set_euler_angles(Euler_Fix(head_dele_parent_trans.euler_angles()));
    head_dele_trans.set_local_euler_angles(Vector(0, 0, 180));
}

Vector Mr_Tovik_Ctrl::Euler_Fix(Vector euler) {
    float x = euler.x;
    // Angles wrap at 360, so the allowed range runs through zero: 350 passes, 60 becomes 40 and
    // 300 becomes 335.
    if (x > 40 && x < 180)
        x = 40;
    else if (x > 180 && x < 335)
        x = 335;
    return Vector(x, euler.y, 0);
}

}  // namespace tumble
