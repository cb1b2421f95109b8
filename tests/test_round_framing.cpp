// Recorded rounds, frame by frame: the monk, his gourd, both holes and the two signs
// (「逃」 and 「回」) stay whole inside the view and clear of every screen text and badge,
// wherever the camera follows the roaming stack: in an escape, in a catch, and while the
// half-back's offer waits for an answer.
#include <gtest/gtest.h>

#include <map>

#include "Scripts/Player_Ctrl.h"
#include "Scripts/Super_Manager.h"
#include "Scripts/stored_keys.h"
#include "engine/component_types.h"
#include "engine/scene_file.h"
#include "engine/touch_script.h"
#include "game.h"
#include "recorded_round.h"
#include "round_framing.h"

namespace tumble {
namespace {

using namespace framing;

struct Watched {
    const char* path;
    const char* what;
    bool while_fighting_only;  // the monk leaves the view on purpose as the round ends
};

// A recorded round and what it must show on its way.
struct Play {
    const char* what;
    const char* touches;  // under tests/data/rounds; null: the notes' round
    bool guide_done;      // a later round: the monk is not held for the escape
    enum class Shows { escape, catch_, half_back_offer } shows;
    bool rewarded = false;  // the advert's reward granted as soon as the offer shows
};

std::ostream& operator<<(std::ostream& out, const Play& p) {
    return out << p.what;
}

struct Round_Framing : ::testing::TestWithParam<Play> {};

TEST_P(Round_Framing, WhatThePlayerWatchesStaysInViewAndClearOfTheScreenTexts) {
    const Play& play = GetParam();
    register_game_components();
    auto opened = Font::open_game_font({}, TUMBLE_ASSET_DIR);
    ASSERT_TRUE(opened) << opened.error().text();
    auto font = std::move(*opened);
    World world{7};
    register_scene_folders(world, TUMBLE_ASSET_DIR);
    if (play.guide_done) world.store().set_int(stored::has_tutorial_info_finished_2, 1);
    world.load_scene_now("0");
    auto* player = world.find_single<Player_Ctrl>().get();
    auto* manager = world.find_single<Super_Manager>().get();
    ASSERT_TRUE(player && manager);
    const Watched watched[] = {
        {"Monk", "the monk", true},           {"Monk/Hulu", "the gourd", true},
        {"Hole_Up", "the upper hole", false}, {"Hole_Down", "the lower hole", false},
        {"Targets/Escape", "「逃」", false},  {"Targets/Half_Back", "「回」", false},
    };
    // The first frame of each fault, so a failure says where to look.
    std::map<std::string, std::string> faults;
    Touch_Script_Player touches(recorded_round(play.touches));
    bool fought = false, offered = false;
    int frames_checked = 0;
    for (std::int64_t frame = 1; frame <= 60 * 60; ++frame) {
        touches.feed(world.input(), frame);
        world.run_frame(1.0f / 60);
        if (manager->settle_board_trans.object().active_self()) break;
        fought = fought || player->is_start_fighting;
        offered = offered || player->dis_ads_btn_obj.active_self();
        if (play.rewarded && offered && player->fly_up_mark == 0) {
            // What the reward does: the offer's panel goes and the monk rises.
            world.find_object("UI/Ads_Btn").set_active(false);
            player->fly_up_mark = 1;
        }
        if (!fought) continue;  // the entrance: the monk comes through the hole
        ++frames_checked;
        auto over = screen_things(world, *font);
        for (const Watched& w : watched) {
            if (w.while_fighting_only && !player->is_start_fighting) continue;
            Obj o = world.find_object(w.path);
            ASSERT_TRUE(o.valid()) << w.path;
            // Opening or closing holes and growing signs are checked once grown.
            if (!o.active_in_hierarchy() || o.node().local_scale().x < 0.9f) continue;
            Rect box = screen_box(world, o.node());
            if (box.empty()) continue;
            std::string at = "frame " + std::to_string(frame);
            if (!box.inside(whole_view))
                faults.try_emplace(std::string(w.what) + " leaves the view", at);
            for (const Screen_Thing& t : over)
                if (box.overlaps(t.rect))
                    faults.try_emplace(std::string(w.what) + " lies under " + t.name, at);
        }
    }
    EXPECT_TRUE(fought) << "the round never began";
    EXPECT_GT(frames_checked, 600);
    switch (play.shows) {
        case Play::Shows::escape:
            EXPECT_TRUE(manager->settle_board_trans.object().active_self() &&
                        manager->is_success_escape)
                << "the round did not end in an escape";
            break;
        case Play::Shows::catch_:
            EXPECT_TRUE(manager->settle_board_trans.object().active_self() &&
                        !manager->is_success_escape)
                << "the round did not end in a catch";
            break;
        case Play::Shows::half_back_offer:
            EXPECT_TRUE(offered) << "the half-back's offer never showed";
            break;
    }
    for (const auto& [fault, first] : faults) ADD_FAILURE() << fault << ", first at " << first;
}

// The settlement, frame by frame from the board's arrival until the story button is live:
// none of its texts and badges (the result, the count, the score, the title, the rank and
// grade, the next round's multiplier, the story button) lies over another, in an escape
// and in a catch, and at the end the result stands on the board.
struct Settlement_Framing : ::testing::TestWithParam<Play> {};

TEST_P(Settlement_Framing, TheSettlementsTextsNeverLieOverOneAnother) {
    const Play& play = GetParam();
    register_game_components();
    auto opened = Font::open_game_font({}, TUMBLE_ASSET_DIR);
    ASSERT_TRUE(opened) << opened.error().text();
    auto font = std::move(*opened);
    World world{7};
    register_scene_folders(world, TUMBLE_ASSET_DIR);
    if (play.guide_done) {
        world.store().set_int(stored::has_tutorial_info_finished_2, 1);
        world.store().set_int(stored::this_time_beishu, 3);
    }
    world.load_scene_now("0");
    auto* manager = world.find_single<Super_Manager>().get();
    ASSERT_TRUE(manager);
    Node settlement = world.find_object("Settlement").node();
    auto under = [](Node n, Node root) {
        for (; n.valid(); n = n.parent())
            if (n == root) return true;
        return false;
    };
    struct Thing {
        std::string name;
        Node node;
        Rect box;
    };
    std::map<std::string, std::string> faults;
    Touch_Script_Player touches(recorded_round(play.touches));
    bool settling = false;
    Rect board_at_end;
    std::vector<Thing> at_end;
    for (std::int64_t frame = 1; frame <= 60 * 60 && !manager->can_do_anim; ++frame) {
        touches.feed(world.input(), frame);
        world.run_frame(1.0f / 60);
        settling = settling || manager->settle_board_trans.object().active_self();
        if (!settling) continue;
        std::vector<Thing> things;
        for (Text_Mesh* t : world.find_all<Text_Mesh>()) {
            if (!t->is_active() || t->text.empty() || t->colour.a < 0.05f) continue;
            if (!t->on_screen && !under(t->node(), settlement)) continue;  // the trail's
            things.push_back({t->object().name() + " 「" + t->text + "」", t->node(),
                              text_box(world, *font, *t)});
        }
        for (const char* badge : {"Settlement/Title", "Settlement/Rank", "Settlement/Grade"}) {
            Obj o = world.find_object(badge);
            auto* r = o.get<Mesh_Renderer>();
            if (!o.active_in_hierarchy() || !r || r->material.colour.a < 0.05f) continue;
            if (!r->material.main_texture) continue;
            things.push_back({o.name(), o.node(), screen_box(world, o.node())});
        }
        // The story button's face, as one thing with its label.
        Obj button = world.find_object("Settlement_UI/Story_Btn");
        if (button.active_in_hierarchy() && button.node().local_scale().x > 0.05f) {
            Rect b;
            Vector2 c(button.node().position());
            Vector2 half = Vector2(110, 32) * button.node().local_scale().x;
            b.add(c - half);
            b.add(c + half);
            things.push_back({"the story button", button.node(), b});
        }
        std::erase_if(things, [](const Thing& t) { return t.box.empty(); });
        for (std::size_t i = 0; i < things.size(); ++i)
            for (std::size_t j = i + 1; j < things.size(); ++j) {
                const Thing &a = things[i], &b = things[j];
                // A label on its own badge or button.
                if (under(a.node, b.node) || under(b.node, a.node)) continue;
                if (a.box.overlaps(b.box))
                    faults.try_emplace(a.name + " over " + b.name,
                                       "frame " + std::to_string(frame));
            }
        at_end = things;
        board_at_end = screen_box(world, manager->settle_board_trans);
    }
    EXPECT_TRUE(manager->can_do_anim) << "the settlement never ended";
    for (const auto& [fault, first] : faults) ADD_FAILURE() << fault << ", first at " << first;
    // The result screen: the result (or the record) on the board.
    const Thing* result = nullptr;
    for (const Thing& t : at_end)
        if (t.node == manager->settle_board_txt->node()) result = &t;
    ASSERT_TRUE(result) << "no result shows at the end";
    EXPECT_TRUE(result->box.inside(board_at_end)) << result->name << " is not on the board";
}

// The round's first second: the upper hole opens in an empty sky, and the monk is first
// seen coming out of it, the top of his figure still behind the hole.
TEST(Round_Entrance, TheMonkIsFirstSeenComingOutOfTheOpenHole) {
    register_game_components();
    World world{7};
    register_scene_folders(world, TUMBLE_ASSET_DIR);
    world.load_scene_now("0");
    auto* player = world.find_single<Player_Ctrl>().get();
    ASSERT_TRUE(player);
    Node hole = world.find_object("Hole_Up").node();
    Node monk = world.find_object("Monk").node();
    bool seen = false;
    for (int frame = 0; frame <= 150 && !player->is_start_fighting; ++frame) {
        if (frame > 0) world.run_frame(1.0f / 60);
        SCOPED_TRACE("frame " + std::to_string(frame));
        Rect monk_box = screen_box(world, monk);
        if (monk_box.empty()) {
            ASSERT_FALSE(seen) << "the monk vanished during his entrance";
            continue;
        }
        Rect hole_box = screen_box(world, hole);
        if (!seen) {
            // The first sight: the hole is open and his top is still inside its disc.
            EXPECT_GE(hole.local_scale().x, 8 - 1e-3f) << "seen before the hole is open";
            EXPECT_GE(monk_box.y1, hole_box.y0) << "first seen below the hole";
        }
        seen = true;
        // Never in the sky above the hole.
        ASSERT_LE(monk_box.y1, hole_box.y1);
    }
    EXPECT_TRUE(seen);
    EXPECT_TRUE(player->is_start_fighting);
}

INSTANTIATE_TEST_SUITE_P(Rounds, Round_Framing,
                         ::testing::Values(Play{"escape", nullptr, false, Play::Shows::escape},
                                           Play{"catch", nullptr, true, Play::Shows::catch_},
                                           Play{"half_back", "half-back-declined.txt", false,
                                                Play::Shows::half_back_offer},
                                           Play{"half_back_rise", "half-back-declined.txt", false,
                                                Play::Shows::half_back_offer, true}),
                         [](const auto& info) { return std::string(info.param.what); });

INSTANTIATE_TEST_SUITE_P(Rounds, Settlement_Framing,
                         ::testing::Values(Play{"escape", nullptr, false, Play::Shows::escape},
                                           Play{"catch", nullptr, true, Play::Shows::catch_}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace tumble
