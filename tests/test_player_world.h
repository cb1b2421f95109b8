#pragma once
// A small round scene built in code: the monk (up pointing down) with his gourd and the
// axe's start node, the holes, the guide hints, the advert buttons, the axe template,
// the round manager, the knock sound and a round camera. Tests add what else they need
// (targets, a spawner) and step the world frame by frame.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Scripts/Active_And_Des.h"
#include "Scripts/Ads_Ctrl.h"
#include "Scripts/Axe_Ctrl.h"
#include "Scripts/Cam_Ctrl.h"
#include "Scripts/Player_Ctrl.h"
#include "Scripts/Qiao_Sound_Ctrl.h"
#include "Scripts/Super_Manager.h"
#include "engine/component_types.h"
#include "engine/physics.h"
#include "engine/render_components.h"
#include "engine/world.h"
#include "game.h"
#include "headless_record.h"

namespace tumble::round_testing {

inline constexpr float sixtieth = 1.0f / 60.0f;
inline const Colour hulu_busy_colour{0.4f, 0.3f, 0.2f, 1};
inline const Colour hulu_ready_colour{1.0f, 0.8f, 0.2f, 1};
inline const Colour axe_colour{0.9f, 0.2f, 0.1f, 1};

// The axe template: Axe_Ctrl on the root, ten parts, two rows of five points, the head.
inline Template make_axe_template(World& w) {
    Template t = w.create_template("Axe");
    Obj root = t.root;
    auto& axe = root.add<Axe_Ctrl>();
    for (int i = 0; i < 10; ++i) {
        Obj part = w.create_object("Part_" + std::to_string(i), root.node());
        auto& r = part.add<Mesh_Renderer>();
        r.material.colour = i == 0 ? axe_colour : Colour(1);
        axe.rends.push_back(Ref<Mesh_Renderer>(&r));
    }
    for (int i = 0; i < 5; ++i) {
        axe.points_r_trans.push_back(w.create_object("R_" + std::to_string(i), root.node()).node());
        axe.points_l_trans.push_back(w.create_object("L_" + std::to_string(i), root.node()).node());
    }
    axe.head_trans = w.create_object("Head", root.node()).node();
    return t;
}

struct Round_World : ::testing::Test {
    World world{1};
    Obj monk, player_obj, hulu, axe_start, hole_up, hole_down, info0, info1, ads_btn, dis_btn,
        san_qiao, camera, aim;
    Player_Ctrl* player = nullptr;
    Super_Manager* manager = nullptr;
    Cam_Ctrl* cam = nullptr;
    // Run inside the build, before the scene's creation steps.
    std::function<void(World&)> extra;

    Round_World() {
        register_game_components();
        world.input().set_screen_size(540, 960);
    }

    void build() {
        world.begin_build();
        hole_up = world.create_object("Hole_Up");
        hole_down = world.create_object("Hole_Down");
        hole_down.node().set_local_scale(Vector(0));
        monk = world.create_object("Monk");
        monk.node().set_position({0, 32, 0});       // already where the entrance takes him
        monk.node().set_euler_angles({0, 0, 180});  // up points down the world's y
        hulu = world.create_object("Hulu", monk.node());
        auto& hulu_rend = hulu.add<Mesh_Renderer>();
        axe_start = world.create_object("Axe_Start", monk.node());
        // The monk hangs below his node: local +y is down, so the gourd is 8 below him.
        axe_start.node().set_local_position({0, 8, 0});

        info0 = world.create_object("Info_0");
        info0.set_active(false);
        info1 = world.create_object("Info_1");
        info1.set_active(false);
        ads_btn = world.create_object("Ads_Btn");
        ads_btn.set_active(false);
        dis_btn = world.create_object("Dis_Ads_Btn");
        dis_btn.set_active(false);
        san_qiao = world.create_object("San_Qiao");
        san_qiao.set_active(false);

        Obj round = world.create_object("Round");
        manager = &round.add<Super_Manager>();
        Obj knock = world.create_object("Knock_Sound");
        auto& source = knock.add<Audio_Source>();
        auto clip = std::make_shared<Audio_Clip_Data>();
        clip->samples.assign(100, 0.1f);
        source.clip = clip;
        knock.add<Qiao_Sound_Ctrl>().qs = Ref<Audio_Source>(&source);
        world.create_object("Ads").add<Ads_Ctrl>();

        aim = world.create_object("Aim");
        camera = world.create_object("Main_Camera");
        camera.add<Camera>();
        camera.node().set_position({0, 16, -30});
        cam = &world.create_object("Camera_Rig").add<Cam_Ctrl>();
        cam->aim_trans = aim.node();

        player_obj = world.create_object("Player");
        player = &player_obj.add<Player_Ctrl>();
        player->player_trans = monk.node();
        player->hole_trans = hole_up.node();
        player->hole_down_trans = hole_down.node();
        player->hulu_rend = Ref<Mesh_Renderer>(&hulu_rend);
        player->hulu_clrs = {hulu_busy_colour, hulu_ready_colour};
        player->axe_start_pos_trans = axe_start.node();
        player->axe_prefab = make_axe_template(world);
        player->info_objs = {info0, info1};
        player->ads_btn_obj = ads_btn;
        player->dis_ads_btn_obj = dis_btn;
        player->san_qiao_txt = san_qiao;
        if (extra) extra(world);
        world.end_build();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world.run_frame(sixtieth);
    }
    // Steps until `done` holds; false if it never did within `limit` frames.
    bool run_until(const std::function<bool()>& done, int limit = 6000) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            world.run_frame(sixtieth);
        }
        return done();
    }
    // Through the entrance until the fall sequence hovers.
    void enter() {
        ASSERT_TRUE(run_until([&] { return player->is_start_fighting; }));
    }
    // What the round manager does at the end of the trail animation.
    void release_hover() {
        player->hold_on_in_air = false;
        player->slow_in_air = false;
    }
    float monk_y() const { return monk.node().position().y; }
    int knocks() const { return headless_record(const_cast<World&>(world)).sounds_started(); }

    // One finger, one event per frame: pixels, origin bottom-left.
    void touch(Input_Event::Kind kind, Vector2 at, int finger = 0) {
        world.input().push(Input_Event{kind, finger, at});
        frames(1);
    }
    void down(Vector2 at, int finger = 0) { touch(Input_Event::Kind::finger_down, at, finger); }
    void move(Vector2 at, int finger = 0) { touch(Input_Event::Kind::finger_move, at, finger); }
    void up(Vector2 at, int finger = 0) { touch(Input_Event::Kind::finger_up, at, finger); }
    // A drag from `from` by `by`, then the release.
    void throw_axe(Vector2 from, Vector2 by) {
        down(from);
        move(from + by);
        up(from + by);
    }

    Axe_Ctrl* axe() const { return player->m_Axe_Ctrl.get(); }
    Colour hulu_colour() const { return player->hulu_rend->material.colour; }
};

// An effect target with a collider, as the escape and half-back targets are.
inline Active_And_Des& make_target(World& w, const std::string& name, const std::string& tag,
                                   Vector at, bool active) {
    Obj o = w.create_object(name);
    o.set_tag(tag);
    o.node().set_position(at);
    auto& collider = o.add<Box_Collider>();
    collider.size = {6, 6, 0.2f};
    auto& effect = o.add<Active_And_Des>();
    o.set_active(active);
    return effect;
}

}  // namespace tumble::round_testing
