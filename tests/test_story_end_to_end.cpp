// The story in the shipped game scene, headless, with touches only: a round that escapes
// (the notes' recorded round), the story button held until the story has played the new
// total, continue and replay into the next round; a total near the end of the story that
// the round completes, opening the box; a caught round that plays the story backward.
#include <gtest/gtest.h>

#include <functional>

#include "Scripts/Super_Manager.h"
#include "Scripts/Treasure_Manager.h"
#include "Scripts/stored_keys.h"
#include "engine/component_types.h"
#include "engine/log.h"
#include "engine/render_components.h"
#include "engine/scene_file.h"
#include "engine/touch_script.h"
#include "engine/world.h"
#include "game.h"
#include "headless_record.h"
#include "recorded_round.h"

namespace tumble {
namespace {

constexpr float frame_time = 1.0f / 60.0f;

struct Story_End_To_End : ::testing::Test {
    World world{7};
    std::int64_t frame = 0;
    Super_Manager* manager = nullptr;
    Treasure_Manager* story = nullptr;
    int knocks_while_held = 0;

    void SetUp() override {
        register_game_components();
        register_scene_folders(world, TUMBLE_ASSET_DIR);
    }
    // Opens scene "0" on the stored settings as they stand.
    void open_round() {
        world.load_scene_now("0");
        frame = 0;
        manager = world.find_single<Super_Manager>().get();
        story = world.find_single<Treasure_Manager>().get();
        ASSERT_NE(manager, nullptr);
        ASSERT_NE(story, nullptr);
    }
    void step() {
        world.run_frame(frame_time);
        ++frame;
    }
    bool run_until(const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit && !done(); ++i) step();
        return done();
    }
    Vector2 button_at() const {
        Vector p = manager->do_anim_btn_trans.position();
        return {p.x, p.y};
    }
    void press(bool down) {
        world.input().push(
            {down ? Input_Event::Kind::finger_down : Input_Event::Kind::finger_up, 5, button_at()});
        step();
    }
    void click() {
        press(true);
        press(false);
    }
    // Plays a round with `script` until the settlement offers the story; true when the
    // round ended as `escape` says.
    bool play_round(Touch_Script script, bool escape) {
        Touch_Script_Player touches(std::move(script));
        bool settled = run_until(
            [&] {
                touches.feed(world.input(), frame + 1);
                return manager->can_do_anim;
            },
            60 * 90);
        return settled && manager->is_success_escape == escape;
    }
    // The notes' recorded round: an escape.
    void play_recorded_round() { ASSERT_TRUE(play_round(recorded_round(), true)); }
    // The recorded round without its last throw (the one at the escape target): the arm
    // catches the monk.
    void let_the_arm_catch() {
        Touch_Script script = recorded_round();
        while (!script.touches.empty() && script.touches.back().frame > 1000)
            script.touches.pop_back();
        ASSERT_TRUE(play_round(std::move(script), false));
    }
    // Opens the story and holds its button until the continue is offered.
    void watch_the_story() {
        click();
        ASSERT_TRUE(run_until([&] { return manager->do_anim_action_index == 888; }, 120));
        const int sounds = headless_record(world).sounds_started();
        press(true);
        ASSERT_TRUE(run_until([&] { return manager->do_anim_action_index == 1; }, 60 * 60));
        knocks_while_held = headless_record(world).sounds_started() - sounds;
        EXPECT_EQ(story->now_score, manager->now_total_score);
        press(false);
        ASSERT_TRUE(run_until([&] { return manager->do_anim_action_index == 2; }, 5));
    }
    std::int64_t stored_total() {
        return parse_total_score(world.store().get_text(stored::total_score));
    }
};

TEST_F(Story_End_To_End, AnEscapeOpensTheStoryWhichPlaysForwardThenTheNextRoundBegins) {
    open_round();
    EXPECT_EQ(story->now_score, 0);
    EXPECT_EQ(story->now_index_in_all_clip, 0);
    play_recorded_round();
    const std::int64_t total = stored_total();
    ASSERT_GT(total, 0);
    watch_the_story();
    // A first round pays into the first step: the incense burner and the first pine grow.
    EXPECT_GT(story->progress, 0);
    EXPECT_GT(story->animed_trans[21].local_scale().x, 0);
    EXPECT_GT(knocks_while_held, 0) << "the story's wooden fish knocks while the button is held";
    EXPECT_EQ(story->score_text->text, "0");
    EXPECT_EQ(story->story_title_text->text, story->step_title());
    // Replay: the scene loads again and the new story starts where the last one ended.
    Ref<Super_Manager> old_round = world.find_single<Super_Manager>();
    click();
    ASSERT_TRUE(run_until([&] { return !old_round.valid(); }, 180));
    manager = world.find_single<Super_Manager>().get();
    story = world.find_single<Treasure_Manager>().get();
    EXPECT_EQ(story->now_score, total);
    EXPECT_FALSE(story->is_treasure_box_action);
    EXPECT_EQ(manager->do_anim_action_index, 0);
}

TEST_F(Story_End_To_End, ARoundThatReachesTheEndCompletesTheStoryAndOpensTheBox) {
    // The shipped tables, from a scene of their own (the round needs a fresh world).
    World probe{1};
    register_scene_folders(probe, TUMBLE_ASSET_DIR);
    probe.load_scene_now("0");
    const int near_end =
        probe.find_single<Treasure_Manager>()->all_clip_step_tatal_score_list[56] - 50;
    world.store().set_text(stored::total_score, std::to_string(near_end));
    open_round();
    EXPECT_EQ(story->now_index_in_all_clip, 55);
    Obj seal = story->box;
    play_recorded_round();
    const std::int64_t total = stored_total();
    watch_the_story();
    EXPECT_TRUE(story->is_finish_all_anim);
    EXPECT_EQ(story->story_title_text->text, "功成名就");
    EXPECT_FALSE(seal.active_self());
    EXPECT_EQ(story->gongde_txt->text,
              "功德量\n" + std::to_string(total - story->all_clip_step_tatal_score_list[56]));
    run_until([] { return false; }, 60);
    EXPECT_EQ(story->gongde_txt->node().local_scale(), Vector(0.2f));
}

TEST_F(Story_End_To_End, ACatchPlaysTheStoryBackward) {
    world.store().set_int(stored::has_tutorial_info_finished_2, 1);
    world.store().set_text(stored::total_score, "1000");
    open_round();
    const int g_before = story->now_index_in_all_clip;
    let_the_arm_catch();
    ASSERT_LT(stored_total(), 1000);
    watch_the_story();
    EXPECT_EQ(story->sign_mark, -1);
    EXPECT_EQ(story->now_score, stored_total());
    EXPECT_LE(story->now_index_in_all_clip, g_before);
}

}  // namespace
}  // namespace tumble
