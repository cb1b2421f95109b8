// One whole round of the shipped game scene, played headless with touches only: throws
// at the target stack while the monk hovers and falls past all three knocks (first play:
// the guide then holds him), then a throw at the escape target. The stored settings must be
// the round's score by the score formula.
//
// The throws are aimed from the scene as it stands (the stack's place and speed), so the
// test does not depend on where the stack happens to fly. With TUMBLE_ROUND_TOUCHES_OUT
// set to a folder, each case writes the touches it played there as a touch script, for
// `tumble --scene 0 --seed 7 --touches FILE` (docs/round.md): the rounds kept under
// tests/data/rounds were written so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "Scripts/Ads_Ctrl.h"
#include "Scripts/Axe_Ctrl.h"
#include "Scripts/Player_Ctrl.h"
#include "Scripts/Qiao_Sound_Ctrl.h"
#include "Scripts/Shot_Target.h"
#include "Scripts/Super_Manager.h"
#include "advert_world.h"
#include "engine/ads/sim_network.h"
#include "engine/ads/sim_video_screen.h"
#include "engine/component_types.h"
#include "engine/physics.h"
#include "engine/render_components.h"
#include "engine/scene_file.h"
#include "engine/touch_script.h"
#include "engine/world.h"
#include "game.h"
#include "recorded_round.h"

namespace tumble {
namespace {

constexpr float frame_time = 1.0f / 60.0f;
constexpr std::uint32_t seed = 7;
// A flight closes in by 5 frame times of the rest each frame for 40 frames.
const float flight_cover = 1 - std::pow(1 - 5 * frame_time, 40.0f);

struct Round_End_To_End : ::testing::Test {
    World world{seed};
    std::int64_t frame = 0;  // frames run so far
    std::ostringstream script;
    Player_Ctrl* player = nullptr;
    Super_Manager* manager = nullptr;
    int knocks = 0;
    std::vector<int> marks;

    void SetUp() override {
        register_game_components();
        register_scene_folders(world, TUMBLE_ASSET_DIR);
        deploy_as_shipped(world);
        world.load_scene_now("0");
        player = world.find_single<Player_Ctrl>().get();
        manager = world.find_single<Super_Manager>().get();
        ASSERT_NE(player, nullptr);
        ASSERT_NE(manager, nullptr);
        script << "# One round of scene 0 (seed " << seed << "), from the end-to-end test.\n";
    }
    void TearDown() override {
        if (const char* out = std::getenv("TUMBLE_ROUND_TOUCHES_OUT")) {
            const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
            std::ofstream(std::string(out) + "/" + test->name() + ".txt") << script.str();
        }
    }

    // One frame. The monk is looked up each time: a replay reloads the scene, and the
    // round before it is gone.
    void step() {
        auto stage_mark = [&] {
            auto p = world.find_single<Player_Ctrl>();
            return p ? p->fall_down_stage_mark : -1;
        };
        int mark = stage_mark();
        world.run_frame(frame_time);
        ++frame;
        if (auto sound = world.find_single<Qiao_Sound_Ctrl>()) knocks = sound->qs->times_started();
        if (int now = stage_mark(); now != mark && now != -1) marks.push_back(now);
    }
    bool run_until(const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit && !done(); ++i) step();
        return done();
    }
    void touch(Input_Event::Kind kind, const char* phase, Vector2 at) {
        world.input().push(Input_Event{kind, 0, at});
        script << frame + 1 << ' ' << phase << ' ' << at.x << ' ' << at.y << '\n';
        step();
    }
    void tap(Vector2 at) {
        touch(Input_Event::Kind::finger_down, "down", at);
        touch(Input_Event::Kind::finger_up, "up", at);
    }

    bool axe_ready() const { return !player->cannot_throw_axe && !player->axe_trans.valid(); }
    // A drag from the middle of the screen that throws the axe onto `aim` (x, y).
    void throw_at(Vector aim) {
        Vector from = world.find_object("Monk/Axe_Start").node().position();
        Vector2 way(aim.x - from.x, aim.y - from.y);
        float strength = glm::length(way) / flight_cover / Axe_Ctrl::reach_per_strength;
        strength = std::clamp(strength, 0.03f, 0.55f);
        Vector2 start(270, 480);
        Vector2 end = start + glm::normalize(way) * (strength / player->touch_scal_fix);
        touch(Input_Event::Kind::finger_down, "down", start);
        touch(Input_Event::Kind::finger_move, "move", end);
        touch(Input_Event::Kind::finger_up, "up", end);
        run_until([&] { return axe_ready() || !player->is_start_fighting; }, 120);
    }
    // Where the stack will be when an axe thrown now stops (its flight and the frames
    // of the drag), from its place and speed.
    Vector stack_when_hit() const {
        Obj stack = world.find_object("Shot_Target");
        Vector v = stack.get<Rigid_Body>()->velocity;
        return stack.node().position() + v * (44 * frame_time);
    }
    void frames_for_the_escape_target_to_grow() {
        for (int i = 0; i < 60; ++i) step();
    }
    // Throws at the stack until the first ring is in the trail (or the frame limit).
    void throw_until_a_ring_joins(std::int64_t until_frame) {
        while (manager->bg_target_trans_list_count == 0 && frame < until_frame) {
            if (axe_ready() && world.find_object("Shot_Target").active_in_hierarchy())
                throw_at(stack_when_hit());
            else
                step();
        }
    }
    // tests/data/rounds/first-round.txt, to be fed frame by frame.
    std::optional<Touch_Script_Player> recorded_round() {
        Touch_Script script = tumble::recorded_round();
        if (script.touches.empty()) return std::nullopt;
        return Touch_Script_Player(std::move(script));
    }
    // The advert's decline button, if a throw struck the half-back target.
    void decline_the_advert_if_offered() {
        if (!player->wait_watch_ads) return;
        ASSERT_TRUE(run_until([&] { return player->dis_ads_btn_obj.active_self(); }, 90));
        Vector p = player->dis_ads_btn_obj.node().position();
        tap({p.x, p.y});
        ASSERT_TRUE(run_until([&] { return !player->is_in_half_back(); }, 10));
    }
};

TEST_F(Round_End_To_End, AFirstRoundFromTheEntranceToTheEscapeIsStoredByTheScoreFormula) {
    ASSERT_TRUE(run_until([&] { return player->is_start_fighting; }, 300));
    ASSERT_TRUE(world.find_object("UI/Guide_Drag").active_self());

    // Throw at the stack until some twenty rings have gone to the trail, then watch the
    // monk fall past the three knocks.
    int throws = 0;
    while (player->fall_down_stage_mark < 4 && frame < 60 * 120) {
        bool stack_there = world.find_object("Shot_Target").active_in_hierarchy();
        if (manager->bg_target_trans_list_count < 20 && stack_there && axe_ready()) {
            throw_at(stack_when_hit());
            ++throws;
        } else {
            step();
        }
        decline_the_advert_if_offered();
        ASSERT_TRUE(player->is_start_fighting) << "the round ended before the third knock";
    }
    ASSERT_EQ(player->fall_down_stage_mark, 4) << "after " << throws << " throws";
    EXPECT_EQ(marks, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(knocks, 3);
    const int hits = manager->bg_target_trans_list_count;
    EXPECT_GE(hits, 1);

    // The guide holds the monk; the escape target has grown. Throw at it.
    ASSERT_TRUE(world.find_object("UI/Guide_Escape").active_self());
    Obj escape = world.find_object("Targets/Escape");
    ASSERT_TRUE(run_until([&] { return axe_ready(); }, 300));
    frames_for_the_escape_target_to_grow();
    throws = 0;
    while (player->is_start_fighting && throws < 5) {
        ASSERT_TRUE(run_until([&] { return axe_ready() || !player->is_start_fighting; }, 300));
        if (!player->is_start_fighting) break;
        throw_at(escape.node().position());
        ++throws;
    }
    ASSERT_FALSE(player->is_start_fighting) << "the escape target was never struck";
    EXPECT_TRUE(manager->is_success_escape);
    EXPECT_EQ(knocks, 3);

    // The monk drops through the lower hole, the arm goes back, the settlement shows.
    ASSERT_TRUE(run_until([&] { return manager->settle_board_trans.object().active_self(); }, 600));
    EXPECT_FALSE(world.find_object("Monk").active_self());

    // n rings in the trail, multiplier 1 (a fresh store): the triangular number of n.
    const int n = manager->bg_target_trans_list_count;
    EXPECT_GE(n, hits);
    Store& store = world.store();
    EXPECT_EQ(store.get_text("total_score"), std::to_string(n * (n + 1) / 2));
    EXPECT_EQ(store.get_int("this_time_beishu"), n / 10);
    EXPECT_EQ(store.get_int("dengji"), n / 10);
    EXPECT_EQ(store.get_int("has_tutorial_info_finished_2"), 1);
}

TEST_F(Round_End_To_End, AThrowAtTheHalfBackTargetPausesTheFallAndATapOnDeclineResumesIt) {
    // The monk hovers until a first ring has gone to the trail.
    ASSERT_TRUE(run_until([&] { return player->is_start_fighting; }, 300));
    throw_until_a_ring_joins(frame + 60 * 60);
    ASSERT_TRUE(run_until([&] { return player->fall_down_stage_mark == 2; }, 60 * 60));
    Obj half_back = world.find_object("Targets/Half_Back");
    ASSERT_TRUE(half_back.active_self());
    for (int i = 0; i < 30; ++i) step();  // it grows in

    for (int throws = 0; !player->wait_watch_ads && throws < 5; ++throws) {
        ASSERT_TRUE(run_until([&] { return axe_ready(); }, 120));
        ASSERT_EQ(player->fall_down_stage_mark, 2) << "the monk passed the target's stage";
        throw_at(half_back.node().position());
    }
    ASSERT_TRUE(player->wait_watch_ads) << "the half-back target was never struck";
    const float paused_at = world.find_object("Monk").node().position().y;

    // The answer is offered after a second; until then the monk hangs where he is.
    ASSERT_TRUE(run_until([&] { return player->dis_ads_btn_obj.active_self(); }, 90));
    EXPECT_TRUE(player->ads_btn_obj.active_self());
    EXPECT_FLOAT_EQ(world.find_object("Monk").node().position().y, paused_at);
    Vector p = player->dis_ads_btn_obj.node().position();
    tap({p.x, p.y});
    ASSERT_TRUE(run_until([&] { return !player->is_in_half_back(); }, 10));
    EXPECT_EQ(player->fly_up_mark, -1);
    EXPECT_FALSE(player->dis_ads_btn_obj.active_self());

    // He falls on from there, and the round goes on to its knocks.
    step();
    EXPECT_LT(world.find_object("Monk").node().position().y, paused_at);
    ASSERT_TRUE(run_until([&] { return player->fall_down_stage_mark == 4; }, 60 * 60));
    EXPECT_EQ(knocks, 3);
}

// The half-back's advert watched to its reward with taps only: the offer, the simulated
// network's video and its close button. The monk rises above the white line, falls on
// through the knocks and escapes; the round is stored as any other.
TEST_F(Round_End_To_End, TheAdvertWatchedToItsRewardLiftsTheMonkAndTheRoundGoesOnToItsEnd) {
    Secret_Environment secrets;
    log::Capture log_lines;  // the advert controller's debug lines
    deploy_as_shipped(world);
    ads::Network_Behaviour quick = *ads::network_profile("good");
    quick.init_delay = 0.01;
    quick.load_delay_min = quick.load_delay_max = 0.01;
    quick.event_gap = 0.001;
    quick.video_seconds = 2;
    world.set_ad_sdk(std::make_unique<ads::Sim_Network>(world, quick));
    // The network answers in real time: let its threads run between frames.
    auto run_with_network = [&](const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit && !done(); ++i) {
            step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    auto tap_object = [&](const char* path) {
        Vector p = world.find_object(path).node().position();
        tap({p.x, p.y});
    };

    ASSERT_TRUE(run_until([&] { return player->is_start_fighting; }, 300));
    while (manager->bg_target_trans_list_count == 0 && frame < 60 * 60) {
        if (axe_ready() && world.find_object("Shot_Target").active_in_hierarchy())
            throw_at(stack_when_hit());
        else
            step();
    }
    ASSERT_TRUE(run_until([&] { return player->fall_down_stage_mark == 2; }, 60 * 60));
    Obj half_back = world.find_object("Targets/Half_Back");
    for (int i = 0; i < 30; ++i) step();
    for (int throws = 0; !player->wait_watch_ads && throws < 5; ++throws) {
        ASSERT_TRUE(run_until([&] { return axe_ready(); }, 120));
        throw_at(half_back.node().position());
    }
    ASSERT_TRUE(player->wait_watch_ads) << "the half-back target was never struck";
    const float paused_at = world.find_object("Monk").node().position().y;

    // The offer: once the network has its video, the button says so.
    auto* label = world.find_object("UI/Ads_Btn/Label").get<Text_Mesh>();
    ASSERT_TRUE(run_with_network([&] { return player->ads_btn_obj.active_self(); }, 120));
    ASSERT_TRUE(run_with_network([&] { return label->text == Ads_Ctrl::ready_text; }, 3000));
    tap_object("UI/Ads_Btn/Button");

    // The video plays over the round; its close button comes at the end.
    ASSERT_TRUE(world.find_object("Advert_Video").valid());
    ASSERT_TRUE(run_with_network(
        [&] { return world.find_object("Advert_Video/Close").active_self(); }, 60 * 5));
    EXPECT_FALSE(world.find_single<Ads_Ctrl>()->Ads_Btn->interactable);
    EXPECT_FLOAT_EQ(world.find_object("Monk").node().position().y, paused_at);
    tap_object("Advert_Video/Close");
    ASSERT_TRUE(run_with_network([&] { return player->fly_up_mark != 0; }, 3000));
    EXPECT_EQ(player->fly_up_mark, 1);
    EXPECT_FALSE(player->ads_btn_obj.active_self());  // the panel went with the reward
    EXPECT_FALSE(world.find_object("Advert_Video").valid());

    // He rises to 19.25, above the white line, then falls on from there.
    float highest = paused_at;
    ASSERT_TRUE(run_until(
        [&] {
            highest = std::max(highest, world.find_object("Monk").node().position().y);
            return !player->is_in_half_back();
        },
        120));
    EXPECT_NEAR(highest, Player_Ctrl::half_back_rise_y, 1e-3);
    ASSERT_TRUE(run_until([&] { return player->fall_down_stage_mark == 4; }, 60 * 60));
    EXPECT_EQ(knocks, 3);

    // The escape, as in a round without an advert.
    Obj escape = world.find_object("Targets/Escape");
    ASSERT_TRUE(run_until([&] { return axe_ready(); }, 300));
    frames_for_the_escape_target_to_grow();
    for (int throws = 0; player->is_start_fighting && throws < 5; ++throws) {
        ASSERT_TRUE(run_until([&] { return axe_ready() || !player->is_start_fighting; }, 300));
        if (!player->is_start_fighting) break;
        throw_at(escape.node().position());
    }
    ASSERT_FALSE(player->is_start_fighting) << "the escape target was never struck";
    ASSERT_TRUE(run_until([&] { return manager->settle_board_trans.object().active_self(); }, 600));
    const int n = manager->bg_target_trans_list_count;
    Store& store = world.store();
    EXPECT_EQ(store.get_text("total_score"), std::to_string(n * (n + 1) / 2));
    EXPECT_EQ(store.get_int("this_time_beishu"), n / 10);
    EXPECT_EQ(store.get_int("has_tutorial_info_finished_2"), 1);
    EXPECT_TRUE(log_lines.contains("OnRewardVerify rewardVerify: True"));
}

// Each throw of the script squeezed into fewer frames: its move (and, with the release
// too, its up) arrives in the frame of its down, as on a slow renderer's 50 ms frames.
Touch_Script squeezed(Touch_Script script, bool release_too) {
    std::int64_t down_frame = 0;
    for (auto& t : script.touches) {
        using K = Input_Event::Kind;
        if (t.event.kind == K::finger_down) down_frame = t.frame;
        if (t.event.kind == K::finger_move || (release_too && t.event.kind == K::finger_up))
            t.frame = down_frame;
    }
    return script;
}

// tests/data/rounds/first-round.txt is the first case's touches, for people to replay and
// watch. It must still play that round: after a change to the scene, write it again
// (docs/round.md).
TEST_F(Round_End_To_End, TheRecordedRoundInTheNotesStillEndsInAnEscape) {
    std::optional<Touch_Script_Player> touches = recorded_round();
    ASSERT_TRUE(touches);
    bool shown = run_until(
        [&] {
            touches->feed(world.input(), frame + 1);
            return manager->settle_board_trans.object().active_self();
        },
        60 * 60);
    ASSERT_TRUE(shown)
        << "the recorded round no longer ends: write tests/data/rounds/first-round.txt again";
    EXPECT_TRUE(touches->finished());
    EXPECT_TRUE(manager->is_success_escape)
        << "the recorded round no longer escapes: write tests/data/rounds/first-round.txt again";
    const int n = manager->bg_target_trans_list_count;
    EXPECT_GE(n, 20);
    EXPECT_EQ(world.store().get_text("total_score"), std::to_string(n * (n + 1) / 2));
}

// Quick flicks lose nothing: the same round, each throw's touches arriving in fewer
// frames, plays out exactly as recorded.
TEST_F(Round_End_To_End, TheRecordedRoundPlaysTheSameWhenEachThrowArrivesInOneFrame) {
    struct Case {
        const char* name;
        bool release_too;
    };
    const Case cases[] = {{"the move in the down's frame", false},
                          {"move and release in the down's frame", true}};
    std::vector<std::string> totals;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        World w{seed};
        register_scene_folders(w, TUMBLE_ASSET_DIR);
        w.load_scene_now("0");
        auto* m = w.find_single<Super_Manager>().get();
        ASSERT_NE(m, nullptr);
        Touch_Script_Player touches(squeezed(tumble::recorded_round(), k.release_too));
        for (std::int64_t f = 1; f <= 60 * 60 && !m->settle_board_trans.object().active_self();
             ++f) {
            touches.feed(w.input(), f);
            w.run_frame(frame_time);
        }
        ASSERT_TRUE(m->settle_board_trans.object().active_self());
        EXPECT_TRUE(m->is_success_escape);
        totals.push_back(w.store().get_text("total_score"));
    }
    // The round as recorded, for comparison (it is the fixture's world).
    std::optional<Touch_Script_Player> touches = recorded_round();
    ASSERT_TRUE(touches);
    ASSERT_TRUE(run_until(
        [&] {
            touches->feed(world.input(), frame + 1);
            return manager->settle_board_trans.object().active_self();
        },
        60 * 60));
    const std::string recorded = world.store().get_text("total_score");
    EXPECT_EQ(totals, std::vector<std::string>(std::size(cases), recorded));
}

// The loop a player lives in: the recorded round's escape, its settlement, the story
// button (press, hold through the story, release, click), the replay, and a second round
// that runs with the multiplier the first one stored and ends in a catch.
TEST_F(Round_End_To_End, TwoRoundsThroughTheSettlementTheStoryButtonAndTheReplay) {
    std::optional<Touch_Script_Player> touches = recorded_round();
    ASSERT_TRUE(touches);
    ASSERT_TRUE(run_until(
        [&] {
            touches->feed(world.input(), frame + 1);
            return manager->can_do_anim;
        },
        60 * 60));
    ASSERT_TRUE(manager->is_success_escape);
    const int n = manager->bg_target_trans_list_count;
    const std::int64_t first_total = n * (n + 1) / 2;
    Text_Mesh* caption = manager->do_anim_btn_txt.get();
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text, "幻 境");

    auto button_at = [&] {
        Vector p = manager->do_anim_btn_trans.position();
        return Vector2(p.x, p.y);
    };
    tap(button_at());  // opens the story
    EXPECT_EQ(manager->do_anim_action_index, -99);
    ASSERT_TRUE(run_until([&] { return manager->do_anim_action_index != -99; }, 120));
    // Hold the button while the story plays, and past its end.
    touch(Input_Event::Kind::finger_down, "down", button_at());
    EXPECT_TRUE(manager->is_hold_on_btnn);
    ASSERT_TRUE(run_until([&] { return caption->text == "继 续"; }, 60 * 60));
    for (int i = 0; i < 30; ++i) step();
    EXPECT_EQ(manager->do_anim_action_index, 1) << "a held press does not count";
    touch(Input_Event::Kind::finger_up, "up", button_at());  // this click is ignored
    ASSERT_TRUE(run_until([&] { return manager->do_anim_action_index == 2; }, 2));
    tap(button_at());  // replays

    // The scene loads again: a new round with the stored multiplier.
    // (Frames run bare here: step() reads the player, which the reload takes away.)
    const Ref<Super_Manager> first = world.find_single<Super_Manager>();
    for (int i = 0; i < 120 && first.valid(); ++i, ++frame) world.run_frame(frame_time);
    ASSERT_FALSE(first.valid()) << "the scene was not loaded again";
    manager = world.find_single<Super_Manager>().get();
    player = world.find_single<Player_Ctrl>().get();
    ASSERT_NE(player, nullptr);
    const int m = 1 + n / 10;
    EXPECT_EQ(world.store().get_int("this_time_beishu"), n / 10);
    EXPECT_EQ(manager->this_time_beishu, m);
    EXPECT_EQ(manager->bei_shu_txt->text, "此局总分\nx" + std::to_string(m) + "倍");
    EXPECT_FALSE(manager->can_do_anim);

    // A few rings, then no more throws: the arm catches him.
    ASSERT_TRUE(run_until([&] { return player->is_start_fighting; }, 300));
    throw_until_a_ring_joins(frame + 60 * 60);
    ASSERT_TRUE(run_until([&] { return manager->can_do_anim; }, 60 * 90));
    EXPECT_FALSE(manager->is_success_escape);
    const std::int64_t n2 = manager->bg_target_trans_list_count;
    const std::int64_t second_total =
        std::max<std::int64_t>(0, first_total - n2 * (n2 + 1) / 2 * m);
    EXPECT_EQ(world.store().get_text("total_score"), std::to_string(second_total));
    EXPECT_EQ(world.store().get_int("this_time_beishu"), 0);
    EXPECT_EQ(manager->settle_board_txt->text, "逃脱\n失败");
}

}  // namespace
}  // namespace tumble
