/*
 * Eases the main camera after an invisible delegate. Creation hangs the delegate under a root and
 * starts one coroutine, which reads cam_action_mark afresh on each pass, places the root and moves
 * the camera. Other code steers by writing that mark, and the coroutine runs until back_home has
 * added up one second.
 */
#include "Scripts/Cam_Ctrl.h"

#include "engine/render_components.h"
#include "engine/world.h"

namespace tumble {

void Cam_Ctrl::on_create() {
    if (Camera* camera = find_main_camera(world())) cam_trans = camera->node();

    cam_dele_root = world().create_object("cam_dele_root").node();
    cam_dele_root.set_position(aim_trans.position());
    // The delegate never turns: the camera settles looking along +z with +y up.
    cam_dele = world().create_object("cam_dele").node();
    // Starting at the camera's own position makes its initial distance from aim_trans the offset
    // that later root moves carry along.
    cam_dele.set_position(cam_trans.position());
    cam_dele.set_parent(cam_dele_root, true);
    cam_dele_root_origin_pos_rem = cam_dele_root.position();

    start(Action());
}

void Cam_Ctrl::ease_camera(float position_fraction, float rotation_fraction) {
    Vector p = cam_trans.position();
    // Covers a share of the gap still left, so the camera slows as it nears: a step of 0.02 s
    // gives 0.04, or 4% of it. The clamp stops a long frame from overshooting.
    cam_trans.set_position(p + (cam_dele.position() - p) * clamp01(position_fraction));
    cam_trans.set_rotation(nlerp(cam_trans.rotation(), cam_dele.rotation(), rotation_fraction));
}

// Places the delegate's root by the mode and eases the camera after it: with physics
// during the round, once per frame for the story view and the return.
Sequence Cam_Ctrl::Action() {
    float final_tim = 0;
    Vector final_dele_pos_rem = cam_dele.position();

    while (final_tim < 1) {
        int mark = cam_action_mark;
        if (mark >= 0) {
            Vector aim = aim_trans.position();
            if (mark == follow)
                cam_dele_root.set_position(Vector(aim.x, 0, aim.z));
            else if (mark == centred)
                cam_dele_root.set_position(Vector(0, 0, aim.z));
            float step = time().physics_step;
            ease_camera(2 * step, 3 * step);
            co_await next_physics_step();
        } else if (mark == story_view) {
            cam_dele_root.set_position(Vector(0, 0, 25));
            float dt = time().frame_time;
            ease_camera(2 * dt, 3 * dt);
            // The return interpolates from this remembered point, so it must be refreshed while
            // the story view lasts.
            final_dele_pos_rem = cam_dele.position();
            co_await end_of_frame();
        } else if (mark == back_home) {
            final_tim += time().frame_time;
            cam_dele_root.set_position(cam_dele_root_origin_pos_rem);
            Vector dele = cam_dele.position();
            cam_trans.set_position(final_dele_pos_rem +
                                   (dele - final_dele_pos_rem) * clamp01(final_tim));
            cam_trans.set_rotation(nlerp(cam_trans.rotation(), cam_dele.rotation(), final_tim));
            co_await end_of_frame();
        } else {
            // An unknown negative mark still has to wait here, or the loop would spin without ever
            // yielding.
            co_await end_of_frame();
        }
    }
    finished_ = true;
}

}  // namespace tumble
