#pragma once
// A trail of n knocked-out rings in the loaded game scene, as the stack's rings land there
// after hits: for benchmarks of the game's busiest frames.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Scripts/Super_Manager.h"
#include "Scripts/Target_Ring_Ctrl.h"
#include "engine/scene_file.h"
#include "engine/world.h"

namespace tumble {

inline Super_Manager& add_long_trail(World& world, int n) {
    Super_Manager* manager = world.find_single<Super_Manager>().get();
    if (!manager) {
        std::fprintf(stderr, "the game scene has no round manager\n");
        std::exit(1);
    }
    Template ring_template = load_template_file(world, "target_ring", TUMBLE_ASSET_DIR);
    for (int i = 0; i < n; ++i) {
        Obj ring = world.instantiate(ring_template);
        float a = static_cast<float>(i) * 2.4f;
        ring.node().set_position({std::cos(a) * 6, 20 + std::sin(a) * 6, 10});
        ring.node().child(0).object().destroy();
        if (auto* c = ring.get<Target_Ring_Ctrl>()) c->destroy();
        manager->New_Bg_Target(ring.node(), Obj());
    }
    return *manager;
}

}  // namespace tumble
