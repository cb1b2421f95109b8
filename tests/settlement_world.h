#pragma once
// A small world for the end of a round: the round manager with its settlement board,
// texts, pictures, story button and loading notice built in code; a trail of targets
// handed to it; the player and the round camera on inactive objects (their own start-up
// never runs), so a test sees only what the round manager does to them. Scene "0" is a
// stand-in that counts its loads.
#include <functional>
#include <string>
#include <vector>

#include "Scripts/Cam_Ctrl.h"
#include "Scripts/Player_Ctrl.h"
#include "Scripts/Super_Manager.h"
#include "Scripts/Treasure_Manager.h"
#include "engine/engine_fixture.h"
#include "engine/render_components.h"
#include "game.h"
#include "story_tables.h"

namespace tumble::testing {

inline Texture named_picture(const std::string& name) {
    auto t = std::make_shared<Texture_Data>();
    t->name = name;
    return t;
}

inline std::vector<Texture> named_pictures(const std::string& prefix, int n) {
    std::vector<Texture> out;
    for (int i = 0; i < n; ++i) out.push_back(named_picture(prefix + std::to_string(i)));
    return out;
}

struct Settlement_World : World_Fixture {
    Settlement_World() { register_game_components(); }
    Super_Manager* manager = nullptr;
    Player_Ctrl* player = nullptr;
    Cam_Ctrl* cam = nullptr;
    Treasure_Manager* story = nullptr;
    Text_Mesh* board_txt = nullptr;
    Text_Mesh* score_txt = nullptr;
    Text_Mesh* bei_shu_txt = nullptr;
    Text_Mesh* deng_ji_txt = nullptr;
    Text_Mesh* btn_txt = nullptr;
    Mesh_Renderer* title = nullptr;
    Mesh_Renderer* rank = nullptr;
    Mesh_Renderer* grade = nullptr;
    Mesh_Renderer* overlay = nullptr;
    Node board, btn, btn_aim, shrinking, beishu;
    Obj story_root, loading;
    int loads = 0;

    Text_Mesh& text_at(const char* name, Vector at, Node parent = {}) {
        Obj o = world.create_object(name, parent);
        o.node().set_position(at);
        return o.add<Text_Mesh>();
    }
    Mesh_Renderer& picture_at(const char* name, Vector at) {
        Obj o = world.create_object(name);
        o.node().set_position(at);
        auto& r = o.add<Mesh_Renderer>();
        r.material.colour = {1, 1, 1, 0};
        return r;
    }

    // The stored settings are set before the build, as a round finds them.
    void build(bool with_story = false) {
        world.register_scene("0", [this](World& w) {
            ++loads;
            w.create_object("next round");
        });
        world.begin_build();
        Obj round = world.create_object("Round");
        manager = &round.add<Super_Manager>();

        Obj player_obj = world.create_object("Player");
        player_obj.set_active(false);
        player = &player_obj.add<Player_Ctrl>();
        Obj cam_obj = world.create_object("Camera_Rig");
        cam_obj.set_active(false);
        cam = &cam_obj.add<Cam_Ctrl>();
        player->m_Cam_Ctrl = Ref<Cam_Ctrl>(cam);
        if (with_story) {
            Obj s = world.create_object("Story_Manager");
            story = &s.add<Treasure_Manager>();
            // A story that can play: the animated nodes and regular tables.
            for (int i = 0; i < 102; ++i)
                story->animed_trans.push_back(
                    world.create_object("N" + std::to_string(i), s.node()).node());
            fill_tables(*story, {});
        }

        Obj board_obj = world.create_object("Board");
        board_obj.set_active(false);
        board = board_obj.node();
        board.set_position({0, 12, 0});
        Obj img = world.create_object("Story_Img", board);
        overlay = &img.add<Mesh_Renderer>();
        overlay->material.set_float("_alpha_strength", 0);

        board_txt = &text_at("Board_Text", {0, 18, -1});
        score_txt = &text_at("Score", {0, 5, -1});
        bei_shu_txt = &text_at("Bei_Shu", {100, 900, 0});
        beishu = bei_shu_txt->node();  // destroyed by the settlement
        deng_ji_txt = &text_at("Deng_Ji", {0, -6, -1});
        title = &picture_at("Title", {0, 23, -0.5f});
        rank = &picture_at("Rank", {-5, 0, -0.5f});
        grade = &picture_at("Grade", {5, 0, -0.5f});
        Obj beishu_aim = world.create_object("Bei_Shu_Aim");
        beishu_aim.node().set_position({70, 930, 0});

        Obj btn_obj = world.create_object("Story_Btn");
        btn = btn_obj.node();
        btn.set_position({270, 195, 0});
        btn.set_local_scale(Vector(0));
        btn_txt = &text_at("Label", {270, 195, 0}, btn);
        // Bound as the scene binds it.
        auto& button = btn_obj.add<Button>();
        button.size = {220, 64};
        button.on_down = {{round, "Super_Manager.Anim_Action_Btn(true)"}};
        button.on_up = {{round, "Super_Manager.Anim_Action_Btn(false)"}};
        button.on_click = {{round, "Super_Manager.Big_Btn_Action"}};
        btn_aim = world.create_object("Story_Btn_Aim").node();
        btn_aim.set_position({270, 110, 0});
        story_root = world.create_object("Story");
        story_root.set_active(false);
        loading = world.create_object("Loading");
        loading.set_active(false);

        Super_Manager& m = *manager;
        m.settle_board_trans = board;
        m.settle_board_txt = Ref<Text_Mesh>(board_txt);
        m.settle_board_txt_aim_pos = {0, 12, -1};
        m.title_rend = Ref<Mesh_Renderer>(title);
        m.title_rend_texs = named_pictures("title ", 2);
        m.title_rend_aim_pos = {0, 34, -0.5f};
        m.title_rend_aim_size = {1, 1, 1};
        m.bei_shu_txt = Ref<Text_Mesh>(bei_shu_txt);
        m.beishu_aim_pos_trans = beishu_aim.node();
        m.score_txt = Ref<Text_Mesh>(score_txt);
        m.score_txt_aim_pos = {0, 26.5f, -1};
        m.score_txt_aim_size = {1.5f, 1.5f, 1.5f};
        m.Cheng_Wei_texs = named_pictures("rank ", 10);
        m.Ji_Bie_texs = named_pictures("grade ", 11);
        m.Cheng_Wei_rend = Ref<Mesh_Renderer>(rank);
        m.Ji_Bie_rend = Ref<Mesh_Renderer>(grade);
        m.deng_ji_txt = Ref<Text_Mesh>(deng_ji_txt);
        m.do_anim_btn_trans = btn;
        m.do_anim_btn_aim_pos_trans = btn_aim;
        m.do_anim_btn_txt = Ref<Text_Mesh>(btn_txt);
        shrinking = board_txt->node();
        m.txt_scal_to_zero_transs = {board_txt->node(), title->node(), rank->node(), grade->node(),
                                     deng_ji_txt->node()};
        m.anim_scene_obj = story_root;
        m.treasure_img_rend = Ref<Mesh_Renderer>(overlay);
        m.load_info = loading;
        world.end_build();
    }

    // Hands n trail targets to the round manager, spread along the depth as a trail is.
    void join(int n) {
        for (int i = 0; i < n; ++i) {
            Obj o = world.create_object("trail target");
            o.node().set_position(
                {4.0f + 0.1f * static_cast<float>(i), 2, 20.0f + static_cast<float>(i)});
            o.node().set_local_scale({3, 3, 1});
            o.add<Mesh_Renderer>().material.colour =
                hsv_to_rgb(0.1f * static_cast<float>(i % 10), 0.8f, 0.5f);
            manager->New_Bg_Target(o.node(), Obj());
        }
    }

    // Runs frames until `done` or the limit; true when done.
    bool run_until(const std::function<bool()>& done, int limit = 60 * 60, float dt = sixtieth) {
        for (int i = 0; i < limit && !done(); ++i) world.run_frame(dt);
        return done();
    }
    // Runs frames until `done`, calling `each` after every frame.
    bool watch_until(const std::function<bool()>& done, const std::function<void()>& each,
                     int limit = 60 * 60, float dt = sixtieth) {
        for (int i = 0; i < limit && !done(); ++i) {
            world.run_frame(dt);
            each();
        }
        return done();
    }
    // A round that ends: its bookkeeping, then the arm's call.
    void end_round(bool escape) {
        manager->Save_Scoree_Data(escape);
        manager->Settle_Action();
    }
    bool settle(int limit = 60 * 60) {
        return run_until([&] { return manager->can_do_anim; }, limit);
    }
    // The story button as the user interface drives it: press, then release (a click).
    void click() {
        manager->Anim_Action_Btn(true);
        manager->Anim_Action_Btn(false);
        manager->Big_Btn_Action();
    }
};

}  // namespace tumble::testing
