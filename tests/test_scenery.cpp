// The stage scenery's opening: a wait, the first piece growing with physics, then the
// second piece unfolding; each piece switched through the object above its bone root.
#include <gtest/gtest.h>

#include "Scripts/BG_Ctrl.h"
#include "engine/component_types.h"
#include "engine/world.h"
#include "game.h"

using namespace tumble;

namespace {

// A scenery piece: its object, the armature, the bone root, and the mesh beside them.
struct Piece {
    Obj object, armature, bone_root, mesh;
    Skinned_Mesh_Renderer* rend = nullptr;
};

Piece make_piece(World& world, const char* name, bool active) {
    Piece p;
    p.object = world.create_object(name);
    p.armature = world.create_object("Armature", p.object.node());
    p.bone_root = world.create_object("Root", p.armature.node());
    p.mesh = world.create_object("Mesh", p.object.node());
    p.rend = &p.mesh.add<Skinned_Mesh_Renderer>();
    p.rend->blend_weights = {100, 100};
    p.object.set_active(active);
    return p;
}

struct Scenery_World {
    World world{1};
    Piece first, second;
    double clock = 0;
    Scenery_World() {
        register_game_components();
        world.begin_build();
        first = make_piece(world, "Stage_0", true);
        second = make_piece(world, "Stage_1", false);
        auto& bg = world.create_object("Scenery").add<BG_Ctrl>();
        bg.stage_0_rend = Ref<Skinned_Mesh_Renderer>(first.rend);
        bg.stage_0_bone_root = first.bone_root.node();
        bg.stage_1_rend = Ref<Skinned_Mesh_Renderer>(second.rend);
        bg.stage_1_bone_root = second.bone_root.node();
        world.end_build();
    }
    void run_until(double t, float dt) {
        while (clock + dt / 2 < t) {
            world.run_frame(dt);
            clock += dt;
        }
    }
};

TEST(Scenery, GrowsThenUnfoldsInPhysicsTimeAtAnyFrameRate) {
    for (float dt : {1.0f / 60, 1.0f / 100, 1.0f / 30}) {
        SCOPED_TRACE(dt);
        Scenery_World s;

        s.run_until(0.95, dt);  // waiting: untouched
        EXPECT_EQ(s.first.bone_root.node().local_scale(), Vector(1));
        EXPECT_EQ(s.first.rend->get_blend_shape_weight(0), 100);

        // Half a second into the growth: about a quarter of full size.
        s.run_until(1.5, dt);
        EXPECT_EQ(s.first.rend->get_blend_shape_weight(0), 0);
        EXPECT_NEAR(s.first.bone_root.node().local_scale().x, 0.25f, 0.025f);

        // After a second of growth the first piece gives way to the second.
        s.run_until(2.1, dt);
        EXPECT_FALSE(s.first.object.active_self());
        EXPECT_TRUE(s.first.mesh.active_self());  // the piece's object, not the renderer's
        EXPECT_GE(s.first.bone_root.node().local_scale().x, 0.5f);
        EXPECT_TRUE(s.second.object.active_self());
        EXPECT_EQ(s.second.bone_root.node().local_scale(), Vector(0.5f));

        // The unfolding runs down from 100 over a second and stops a little above 0.
        float last = 100;
        while (s.clock < 3.3) {
            s.run_until(s.clock + dt, dt);
            float w = s.second.rend->get_blend_shape_weight(1);
            EXPECT_LE(w, last);
            last = w;
        }
        EXPECT_GT(last, 0);
        EXPECT_LE(last, 2.01f);
        EXPECT_EQ(s.second.rend->get_blend_shape_weight(0), 100);
    }
}

}  // namespace
