#include "Scripts/Shrink_Des.h"

#include "engine/physics.h"
#include "engine/world.h"

namespace tumble {

void Shrink_Des::on_create() {
    // Nothing may hit the object while it shrinks.
    while (auto* collider = object().get<Collider>()) collider->destroy();
    start(Action());
}

Sequence Shrink_Des::Action() {
    float time_length = 0;
    Vector my_scal = node().local_scale();
    while (true) {
        if (time_length >= 1) {
            object().destroy();
            co_return;
        }
        // The first step runs at creation (a frame's time), the rest at physics steps.
        time_length += 2 * time().delta();
        node().set_local_scale(lerp_clamped(my_scal, Vector(0), time_length));
        co_await next_physics_step();
    }
}

}  // namespace tumble
