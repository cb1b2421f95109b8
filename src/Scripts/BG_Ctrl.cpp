#include "Scripts/BG_Ctrl.h"

#include "engine/world.h"

namespace tumble {

namespace {

// A scenery piece is switched as a whole: the object above its bone root's parent.
Obj piece_object(Node bone_root) {
    return bone_root.parent().parent().object();
}

}  // namespace

void BG_Ctrl::on_create() {
    start(Stage_0());
}

// Both stages step with physics, by the physics step time.
Sequence BG_Ctrl::Stage_0() {
    co_await seconds(1);
    stage_0_bone_root.set_local_scale(Vector(0));
    if (auto* rend = stage_0_rend.get()) rend->set_blend_shape_weight(0, 0);
    float time_length = 0;
    do {
        time_length += 2 * time().physics_step;
        stage_0_bone_root.set_local_scale(Vector(1) * time_length * 0.25f);
        co_await next_physics_step();
    } while (time_length < 2);
    piece_object(stage_0_bone_root).set_active(false);
    start(Stage_1());
}

Sequence BG_Ctrl::Stage_1() {
    stage_1_bone_root.set_local_scale(Vector(0.5f));
    piece_object(stage_1_bone_root).set_active(true);
    float time_length = 0;
    do {
        if (auto* rend = stage_1_rend.get())
            rend->set_blend_shape_weight(1, 100 - 50 * time_length);
        time_length += 2 * time().physics_step;
        co_await next_physics_step();
    } while (time_length < 2);
}

}  // namespace tumble
