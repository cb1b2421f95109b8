#pragma once
// A small game world for the targets: the round manager, the player it steers, the
// spawner with its rigid body and the gourd's mouth, and the ring template, built the
// way the game scene has them.
//
// The player, the knock sound and the watcher sit on inactive objects: their own
// start-up never runs, so these tests see only what the targets and the round manager
// do to their fields.
#include <vector>

#include "Scripts/Mr_Tovik_Ctrl.h"
#include "Scripts/Player_Ctrl.h"
#include "Scripts/Qiao_Sound_Ctrl.h"
#include "Scripts/Shot_Target.h"
#include "Scripts/Super_Manager.h"
#include "Scripts/Target_Ring_Ctrl.h"
#include "engine/engine_fixture.h"
#include "engine/physics.h"
#include "engine/render_components.h"
#include "game.h"

namespace tumble::testing {

// Root: ring renderer, collider, Target_Ring_Ctrl; child 0 the number; its child 0 a sprite.
inline Template make_ring_template(World& w) {
    Template t = w.create_template("Target_Ring");
    auto& rend = t.root.add<Mesh_Renderer>();
    rend.mesh.shape = "ring";
    auto& col = t.root.add<Cylinder_Collider>();
    col.radius = 0.5f;
    col.height = 0.05f;
    t.root.add<Target_Ring_Ctrl>();
    Obj number = w.create_object("Number", t.root.node());
    number.add<Text_Mesh>();
    Obj sprite = w.create_object("Sprite", number.node());
    sprite.add<Sprite_Renderer>();
    return t;
}

// Sets the spawner's ring template, an editor-only field, the way the scene loader does.
struct Prefab_Setter {
    Template t;
    void operator()(const char* name, Template& field) {
        if (std::string(name) == "target_prefab") field = t;
    }
    template <class X>
    void operator()(const char*, X&) {}
};

struct Target_World : World_Fixture {
    Target_World() { register_game_components(); }
    Ref<Super_Manager> manager;
    Ref<Shot_Target> spawner;
    Ref<Player_Ctrl> player;
    Ref<Mr_Tovik_Ctrl> watcher;
    Ref<Qiao_Sound_Ctrl> knock;
    Node mouth;
    Template ring;

    // Builds the round manager alone (with_spawner false) or the whole target set-up.
    void build(bool with_spawner = true, float mouth_height = 20) {
        world.begin_build();
        Obj round = world.create_object("Round");
        manager = Ref<Super_Manager>(&round.add<Super_Manager>());
        Obj player_obj = world.create_object("Player");
        player_obj.set_active(false);
        player = Ref<Player_Ctrl>(&player_obj.add<Player_Ctrl>());
        player->hold_on_in_air = true;
        Obj knock_obj = world.create_object("Knock_Sound");
        knock_obj.set_active(false);
        knock = Ref<Qiao_Sound_Ctrl>(&knock_obj.add<Qiao_Sound_Ctrl>());
        Obj watcher_obj = world.create_object("Watcher");
        watcher_obj.set_active(false);
        watcher = Ref<Mr_Tovik_Ctrl>(&watcher_obj.add<Mr_Tovik_Ctrl>());
        Obj mouth_obj = world.create_object("Mouth");
        mouth = mouth_obj.node();
        mouth.set_position({0, mouth_height, 0});
        if (with_spawner) {
            ring = make_ring_template(world);
            Obj st = world.create_object("Shot_Target");
            st.add<Rigid_Body>();
            auto& s = st.add<Shot_Target>();
            s.m_Super_Manager = manager;
            s.hulu_mouth_trans = mouth;
            set_prefab(s, ring);
            spawner = Ref<Shot_Target>(&s);
        }
        world.end_build();
    }

    static void set_prefab(Shot_Target& s, Template t) {
        Prefab_Setter setter{t};
        s.fields(setter);
    }

    void seconds_of_frames(float s) { frames(static_cast<int>(s * 60 + 0.5f)); }

    // Runs until the stack manager idles on a full stack with nothing queued or flying.
    void settle(int max_frames = 60 * 30) {
        for (int i = 0; i < max_frames; ++i) {
            frames(1);
            if (spawner->target_index_Count == 10 && spawner->queued_hit_count() == 0 &&
                world.find_all<Target_Ring_Ctrl>().size() == 10 && all_grown())
                return;
        }
        ADD_FAILURE() << "the stack never settled";
    }
    bool all_grown() {
        for (auto* r : world.find_all<Target_Ring_Ctrl>())
            if (r->is_scaling) return false;
        return true;
    }

    // Numbers of the stack, slot 0 (outermost) first; -1 for an empty slot.
    std::vector<int> stack_numbers() const {
        std::vector<int> out;
        for (auto& r : spawner->m_target_Ring_Ctrls) out.push_back(r ? r->score : -1);
        return out;
    }
};

}  // namespace tumble::testing
