// The monk's round: hover, the fall and its knocks, the first-play guide, the half-back,
// the escape and the catch.
#include <gtest/gtest.h>

#include "Scripts/Arm_Ctrl.h"
#include "engine/log.h"
#include "test_player_world.h"

namespace tumble::round_testing {
namespace {

constexpr const char* guide_key = "has_tutorial_info_finished_2";

struct Player_Round : Round_World {
    void guide_done() { world.store().set_int(guide_key, 1); }
    // A ring landing in the trail: the round manager restarts its 1.5 s animation.
    void ring_lands() {
        Obj ring = world.create_object("Trail_Ring");
        ring.add<Mesh_Renderer>();
        manager->New_Bg_Target(ring.node(), Obj());
    }
    // Falls (with the hover released) until the stage mark reaches `mark`.
    void fall_to_mark(int mark) {
        release_hover();
        ASSERT_TRUE(run_until([&] { return player->fall_down_stage_mark >= mark; }));
    }
    // The fall speed of the last frame, from the height it moved.
    float speed_over_a_frame() {
        float y = monk_y();
        frames(1);
        return (y - monk_y()) / sixtieth;
    }
};

TEST_F(Player_Round, TheMonkHoversUntilTheTrailsMoveBackEnds) {
    build();
    enter();
    float y = monk_y();
    EXPECT_FLOAT_EQ(y, Player_Ctrl::entrance_y);
    EXPECT_EQ(hulu_colour(), hulu_ready_colour);
    frames(120);
    EXPECT_TRUE(info0.active_self());  // first play: the guide shows

    // A hit during the hover slows nothing and moves nothing by itself.
    manager->Old_Target_Change_Display();
    ring_lands();
    frames(84);  // 1.4 s of the 1.5 s animation
    EXPECT_TRUE(player->hold_on_in_air);
    EXPECT_EQ(monk_y(), y);
    frames(8);
    EXPECT_FALSE(player->hold_on_in_air);
    EXPECT_LT(monk_y(), y);
}

TEST_F(Player_Round, TheFallStartsAtOneGrowsAndEasesBackToOneAfterAHit) {
    guide_done();
    build();
    enter();
    release_hover();
    EXPECT_NEAR(speed_over_a_frame(), 1 + 0.5f * sixtieth, 1e-3f);
    frames(119);
    EXPECT_NEAR(speed_over_a_frame(), 2, 0.02f);  // two seconds in

    player->slow_in_air = true;  // a hit
    frames(29);
    EXPECT_NEAR(speed_over_a_frame(), 1.5f, 0.02f);
    frames(60);
    EXPECT_NEAR(speed_over_a_frame(), 1, 1e-3f);  // never below the base speed

    player->slow_in_air = false;  // the hit's trail animation has ended
    frames(59);
    EXPECT_NEAR(speed_over_a_frame(), 1.5f, 0.02f);
}

TEST_F(Player_Round, EachStageHeightKnocksOnceAndTheBottomCatches) {
    guide_done();
    build();
    enter();
    release_hover();
    struct Change {
        int mark;
        float y, previous_y;
        int knocks;
    };
    std::vector<Change> changes;
    int mark = player->fall_down_stage_mark;
    float y = monk_y();
    for (int i = 0; i < 6000 && player->is_start_fighting; ++i) {
        frames(1);
        if (player->fall_down_stage_mark != mark) {
            mark = player->fall_down_stage_mark;
            changes.push_back({mark, monk_y(), y, knocks()});
        }
        y = monk_y();
    }
    const struct {
        int mark;
        float height;
        int knocks;
    } expected[] = {{1, 99, 0},
                    {2, Player_Ctrl::first_knock_y, 1},
                    {3, Player_Ctrl::second_knock_y, 2},
                    {4, Player_Ctrl::third_knock_y, 3},
                    {5, Player_Ctrl::catch_y, 3}};
    ASSERT_EQ(changes.size(), std::size(expected));
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(expected[i].mark);
        EXPECT_EQ(changes[i].mark, expected[i].mark);
        EXPECT_EQ(changes[i].knocks, expected[i].knocks);
        if (expected[i].mark == 1) continue;  // the first frame of the fall
        EXPECT_LE(changes[i].y, expected[i].height);
        EXPECT_GT(changes[i].previous_y, expected[i].height);  // on the crossing frame
    }
    EXPECT_FALSE(player->is_start_fighting);
    EXPECT_TRUE(san_qiao.active_self());
    EXPECT_EQ(cam->cam_action_mark, Cam_Ctrl::centred);
    EXPECT_EQ(hulu_colour(), hulu_busy_colour);
    frames(300);
    EXPECT_EQ(knocks(), 3);
}

TEST_F(Player_Round, TheGuideHoldsTheMonkAfterTheThirdKnockUntilTheEscape) {
    build();  // first play
    enter();
    EXPECT_TRUE(info0.active_self());
    fall_to_mark(4);
    EXPECT_FALSE(info0.active_self());
    EXPECT_TRUE(info1.active_self());
    float y = monk_y();
    frames(600);  // ten seconds: he waits, and no catch comes
    EXPECT_EQ(monk_y(), y);
    EXPECT_EQ(player->fall_down_stage_mark, 4);
    EXPECT_TRUE(player->is_start_fighting);

    player->Escape_Success();
    EXPECT_FALSE(info1.active_self());
    EXPECT_EQ(world.store().get_int(guide_key), 1);
    EXPECT_TRUE(player->has_tutorial_info_finished);
}

TEST_F(Player_Round, TheCatchStoresTheRoundAndRemovesTheAxeStillOut) {
    guide_done();
    world.store().set_text("total_score", "100");
    build();
    enter();
    for (int i = 0; i < 4; ++i) ring_lands();  // n = 4, m = 1: s = 10
    fall_to_mark(4);
    down({270, 480});
    move({270, 380});  // an axe aimed at the moment of the catch
    ASSERT_TRUE(player->axe_trans.valid());
    ASSERT_TRUE(run_until([&] { return !player->is_start_fighting; }));
    EXPECT_EQ(player->fall_down_stage_mark, 5);
    frames(2);
    EXPECT_FALSE(player->axe_trans.valid());
    EXPECT_EQ(world.store().get_text("total_score"), "90");
    EXPECT_EQ(world.store().get_int("this_time_beishu"), 0);
    EXPECT_EQ(hulu_colour(), hulu_busy_colour);
}

struct Escape_Case {
    int stored_bonus;  // this round's multiplier is one more
    int hits;
    const char* old_total;
    const char* new_total;
    int next_bonus, best_level;
};

struct Player_Escape : Player_Round, ::testing::WithParamInterface<Escape_Case> {};

TEST_P(Player_Escape, TheEscapeStoresTheRoundAndDropsTheMonkThroughTheLowerHole) {
    const Escape_Case& c = GetParam();
    log::Capture logged;  // this arm has no pose text, and says so once
    guide_done();
    world.store().set_int("this_time_beishu", c.stored_bonus);
    world.store().set_text("total_score", c.old_total);
    Arm_Ctrl* arm = nullptr;
    extra = [&](World& w) {
        Obj o = w.create_object("Arm");
        o.node().set_position({3, 30, 0});
        arm = &o.add<Arm_Ctrl>();
        arm->hole_trans = hole_up.node();
    };
    build();
    enter();
    for (int i = 0; i < c.hits; ++i) ring_lands();
    fall_to_mark(2);
    down({270, 480});
    move({370, 480});  // an axe aimed at the moment of the escape
    player->Escape_Success();
    player->Escape_Success();  // a round ends once
    EXPECT_EQ(world.store().get_text("total_score"), c.new_total);
    EXPECT_EQ(world.store().get_int("this_time_beishu"), c.next_bonus);
    EXPECT_EQ(world.store().get_int("dengji"), c.best_level);
    EXPECT_EQ(world.store().get_int(guide_key), 1);
    EXPECT_EQ(cam->cam_action_mark, Cam_Ctrl::centred);
    EXPECT_TRUE(arm->is_stop_anim);
    frames(2);
    EXPECT_FALSE(player->axe_trans.valid());

    // The lower hole opens in a second, the monk drops to -18 in 1.25 s, the hole closes.
    frames(60);
    EXPECT_NEAR(hole_down.node().local_scale().x, 6, 1e-3f);
    ASSERT_TRUE(run_until([&] { return !monk.active_self(); }, 90));
    EXPECT_NEAR(monk_y(), -18, 1e-4f);
    EXPECT_TRUE(hole_down.active_self());
    ASSERT_TRUE(run_until([&] { return !hole_down.active_self(); }, 70));
    EXPECT_LT(hole_down.node().local_scale().x, 0.05f);  // eased, nearly closed
    // The arm goes back into its hole.
    frames(61);
    EXPECT_NEAR(arm->node().position().y, 35, 1e-4f);
    EXPECT_EQ(logged.lines().size(), 1u);
    EXPECT_TRUE(logged.contains("the arm holds its pose"));
}

INSTANTIATE_TEST_SUITE_P(Player, Player_Escape,
                         ::testing::Values(Escape_Case{0, 4, "5", "15", 0, 0},
                                           Escape_Case{1, 12, "0", "156", 1, 1},
                                           Escape_Case{0, 0, "x", "0", 0, 0}));

struct Half_Back_Case {
    const char* what;
    bool take_reward;
};

struct Player_Half_Back : Player_Round, ::testing::WithParamInterface<Half_Back_Case> {};

TEST_P(Player_Half_Back, TheFallPausesForTheAdvertsAnswer) {
    guide_done();
    build();
    enter();
    fall_to_mark(2);
    player->Half_Back();
    frames(1);
    ASSERT_TRUE(player->wait_watch_ads);
    EXPECT_TRUE(player->cannot_throw_axe);
    EXPECT_EQ(cam->cam_action_mark, Cam_Ctrl::centred);
    float y = monk_y();

    frames(57);  // the buttons come one second after the half-back began
    EXPECT_FALSE(ads_btn.active_self());
    frames(3);
    EXPECT_TRUE(ads_btn.active_self());
    EXPECT_TRUE(dis_btn.active_self());

    throw_axe({270, 480}, {0, -100});  // touches are ignored meanwhile
    frames(600);                       // and the wait has no limit
    EXPECT_FALSE(player->axe_trans.valid());
    EXPECT_EQ(monk_y(), y);

    if (GetParam().take_reward) {
        player->fly_up_mark = 1;
        frames(30);
        EXPECT_NEAR(monk_y(), y + (Player_Ctrl::half_back_rise_y - y) * 0.5f, 1e-3f);
        y = Player_Ctrl::half_back_rise_y;
    } else {
        world.find_single<Ads_Ctrl>()->Dis_Ads_Panel();  // the decline button
    }
    ASSERT_TRUE(run_until([&] { return !player->is_in_half_back(); }, 70));
    // Play resumed within this frame: one frame's fall at speed 1 from the end height.
    EXPECT_NEAR(monk_y(), y - sixtieth, 1e-4f);
    EXPECT_FALSE(player->wait_watch_ads);
    EXPECT_FALSE(ads_btn.active_self());
    EXPECT_FALSE(dis_btn.active_self());
    EXPECT_FALSE(player->cannot_throw_axe);
    EXPECT_EQ(cam->cam_action_mark, Cam_Ctrl::follow);
    EXPECT_TRUE(player->slow_in_air);
    EXPECT_NEAR(speed_over_a_frame(), 1, 1e-3f);

    // A second hit of the half-back target does nothing.
    player->Half_Back();
    frames(2);
    EXPECT_FALSE(player->wait_watch_ads);
    EXPECT_NEAR(speed_over_a_frame(), 1, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Player, Player_Half_Back,
                         ::testing::Values(Half_Back_Case{"reward", true},
                                           Half_Back_Case{"decline", false}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(Player_Round, KnocksAreNotRepeatedAfterARiseAbovePassedHeights) {
    guide_done();
    build();
    enter();
    fall_to_mark(3);
    ASSERT_EQ(knocks(), 2);
    player->Half_Back();
    frames(61);
    player->fly_up_mark = 1;
    ASSERT_TRUE(run_until([&] { return !player->is_in_half_back(); }));
    EXPECT_GT(monk_y(), Player_Ctrl::first_knock_y);
    ASSERT_TRUE(run_until([&] { return monk_y() < Player_Ctrl::second_knock_y; }));
    frames(1);
    EXPECT_EQ(knocks(), 2);
    EXPECT_EQ(player->fall_down_stage_mark, 3);
    fall_to_mark(4);
    EXPECT_EQ(knocks(), 3);
}

// The half-back's axe still shrinks and makes the gourd ready, but no axe can be drawn
// until play resumes, not even during the rise.
TEST_F(Player_Round, NoThrowDuringTheHalfBacksRise) {
    guide_done();
    extra = [](World& w) {
        Active_And_Des& half_back = make_target(w, "Half_Back", "halfback", {0, 0, 5}, false);
        (void)half_back;
    };
    build();
    enter();
    fall_to_mark(2);
    Obj target = world.find_object("Half_Back");
    target.set_active(true);
    target.node().set_position(axe_start.node().position() + Vector(0, 0, 5));
    target.node().set_local_scale(Vector(1));
    throw_axe({270, 480}, {0, 10});  // the weakest throw: it stops right by the gourd
    ASSERT_TRUE(run_until([&] { return player->wait_watch_ads; }, 120));
    ASSERT_TRUE(run_until([&] { return !player->axe_trans.valid(); }, 60));
    EXPECT_EQ(hulu_colour(), hulu_ready_colour);

    player->fly_up_mark = 1;
    ASSERT_TRUE(run_until([&] { return !player->wait_watch_ads; }, 70));
    ASSERT_TRUE(player->is_in_half_back());  // rising
    down({270, 480});
    move({270, 380});
    EXPECT_FALSE(player->axe_trans.valid());
    up({270, 380});
    ASSERT_TRUE(run_until([&] { return !player->is_in_half_back(); }));
    down({270, 480});
    move({270, 380});
    EXPECT_TRUE(player->axe_trans.valid());
}

}  // namespace
}  // namespace tumble::round_testing
