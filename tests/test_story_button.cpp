// The story button after the settlement: open the story, continue, replay; what it
// ignores; the camera modes and the story picture on the way.
#include "settlement_world.h"

using namespace tumble;
using namespace tumble::testing;

namespace {

struct Story_Button : Settlement_World {
    void settled(bool with_story, bool escape = true) {
        build(with_story);
        world.run_frame(sixtieth);  // the scene's creation step: the story reads the total
        join(4);
        end_round(escape);
        ASSERT_TRUE(settle());
    }
    int index() const { return manager->do_anim_action_index; }
};

TEST_F(Story_Button, ClicksBeforeTheSettlementHasEndedDoNothing) {
    build();
    join(4);
    click();  // before the round has even ended
    end_round(true);
    for (int i = 0; i < 240; ++i) {
        world.run_frame(sixtieth);
        click();
    }
    ASSERT_FALSE(manager->can_do_anim) << "the settlement ended sooner than a short trail takes";
    EXPECT_EQ(index(), 0);
    EXPECT_FALSE(story_root.active_self());
    ASSERT_TRUE(settle());
    EXPECT_EQ(btn_txt->text, "幻 境");
    EXPECT_EQ(btn.local_scale(), Vector(1));
}

// The loop a player lives in, without a story in the scene: the story's place passes
// straight on to continue.
TEST_F(Story_Button, WithoutAStoryTheButtonLeadsToContinueAndReplay) {
    settled(/*with_story=*/false);
    click();
    EXPECT_EQ(index(), -99);
    EXPECT_EQ(cam->cam_action_mark, Cam_Ctrl::story_view);
    EXPECT_TRUE(story_root.active_self());
    // The caption says what holding the button will do from the click on: a blank button
    // for the second of the opening looked broken.
    EXPECT_EQ(btn_txt->text, "收获成果");

    ASSERT_TRUE(run_until([&] { return index() != -99; }, 90));
    EXPECT_EQ(index(), 1);
    EXPECT_EQ(btn_txt->text, "继 续");
    EXPECT_FLOAT_EQ(overlay->material.get_float("_alpha_strength"), 1);
    EXPECT_EQ(shrinking.local_scale(), Vector(0));
    EXPECT_EQ(score_txt->node().position(), Vector(0, 16, 0));
    EXPECT_EQ(btn.position(), btn_aim.position());

    ASSERT_TRUE(run_until([&] { return index() == 2; }, 2));
    click();
    EXPECT_EQ(index(), -99);
    EXPECT_EQ(cam->cam_action_mark, Cam_Ctrl::back_home);
    ASSERT_TRUE(run_until([&] { return loading.valid() && loading.active_self(); }, 90));
    EXPECT_FLOAT_EQ(overlay->material.get_float("_alpha_strength"), 0);
    EXPECT_EQ(board.local_scale(), Vector(0));
    EXPECT_EQ(btn.local_scale(), Vector(0));
    EXPECT_EQ(loads, 0);
    ASSERT_TRUE(run_until([&] { return loads == 1; }, 3));
    EXPECT_TRUE(world.find_object("next round").valid());
}

TEST_F(Story_Button, TheStoryGetsTheResultAndTheHoldsWhileItPlays) {
    // A total the catch can take something from, so the story has steps to play back.
    world.store().set_text(stored::total_score, "1000");
    settled(/*with_story=*/true, /*escape=*/false);
    story->is_hold_on_btn = true;  // stale: the opening clears it
    click();
    ASSERT_TRUE(run_until([&] { return index() == 888; }, 90));
    EXPECT_EQ(btn_txt->text, "进退舍得");
    EXPECT_FALSE(story->is_hold_on_btn);

    manager->Anim_Action_Btn(true);
    EXPECT_TRUE(story->is_hold_on_btn);
    manager->Big_Btn_Action();  // a click while the story plays
    manager->Anim_Action_Btn(false);
    EXPECT_FALSE(story->is_hold_on_btn);
    run_until([] { return false; }, 30);
    EXPECT_EQ(index(), 888);
    EXPECT_EQ(loads, 0);
}

// A press held from the story does not count: replay only after it is let go.
// The caption invites a press while the story comes in: one still held when the story
// starts plays it (the opening used to drop it, and the story stood still under the finger).
TEST_F(Story_Button, APressMadeWhileTheStoryOpensPlaysItOnceItStarts) {
    settled(/*with_story=*/true);
    click();
    world.run_frame(sixtieth);
    manager->Anim_Action_Btn(true);
    EXPECT_FALSE(story->is_hold_on_btn) << "the story is not playing yet";
    ASSERT_TRUE(run_until([&] { return index() == 888; }, 90));
    EXPECT_TRUE(story->is_hold_on_btn);
}

TEST_F(Story_Button, APressHeldAcrossTheStorysEndWaitsForTheRelease) {
    settled(/*with_story=*/true);
    click();
    ASSERT_TRUE(run_until([&] { return index() == 888; }, 90));
    manager->Anim_Action_Btn(true);
    manager->Final_Continue_Btn();
    EXPECT_EQ(btn_txt->text, "继 续");
    run_until([] { return false; }, 30);
    EXPECT_EQ(index(), 1);
    manager->Big_Btn_Action();
    EXPECT_EQ(index(), 1);
    manager->Anim_Action_Btn(false);
    ASSERT_TRUE(run_until([&] { return index() == 2; }, 2));
    manager->Big_Btn_Action();
    ASSERT_TRUE(run_until([&] { return loads == 1; }, 90));
}

// The continue belongs to the story that the button opened; a call at any other time
// would leave the button at 1 with nothing to ever let it replay.
TEST_F(Story_Button, AContinueBeforeTheStoryOpensIsIgnored) {
    settled(/*with_story=*/true);
    manager->Final_Continue_Btn();
    EXPECT_EQ(index(), 0);
    EXPECT_EQ(btn_txt->text, "幻 境");
    click();
    EXPECT_EQ(index(), -99);
    manager->Final_Continue_Btn();  // while the story opens
    ASSERT_TRUE(run_until([&] { return index() == 888; }, 90));
}

// The button as the user interface drives it, by fingers: a press held through the
// story's end that the window then takes away (the finger is cancelled, no click) lets the
// button go on to replay, and only a new tap replays.
TEST_F(Story_Button, AFingerTakenAwayByTheWindowIsAReleaseWithoutAClick) {
    settled(/*with_story=*/true);
    auto finger = [&](Input_Event::Kind kind) {
        Vector p = btn.position();
        world.input().push({kind, 0, {p.x, p.y}});
        world.run_frame(sixtieth);
    };
    finger(Input_Event::Kind::finger_down);
    finger(Input_Event::Kind::finger_up);
    EXPECT_EQ(index(), -99) << "the tap opened the story";
    ASSERT_TRUE(run_until([&] { return index() == 888; }, 90));
    finger(Input_Event::Kind::finger_down);
    EXPECT_TRUE(manager->is_hold_on_btnn);
    EXPECT_TRUE(story->is_hold_on_btn);
    manager->Final_Continue_Btn();
    run_until([] { return false; }, 10);
    EXPECT_EQ(index(), 1);
    finger(Input_Event::Kind::finger_cancel);
    EXPECT_FALSE(manager->is_hold_on_btnn);
    ASSERT_TRUE(run_until([&] { return index() == 2; }, 2));
    run_until([] { return false; }, 30);
    EXPECT_EQ(index(), 2) << "the cancelled finger clicked";
    finger(Input_Event::Kind::finger_down);
    finger(Input_Event::Kind::finger_up);
    EXPECT_EQ(index(), -99);
    ASSERT_TRUE(run_until([&] { return loads == 1; }, 90));
}

TEST_F(Story_Button, ReplayCalledDirectlySkipsTheChecksAndReloadsOnce) {
    build();
    manager->Replay();  // before the settlement has even begun
    manager->Replay();
    EXPECT_EQ(cam->cam_action_mark, Cam_Ctrl::back_home);
    EXPECT_EQ(index(), -99);
    int frames_run = 0;
    ASSERT_TRUE(run_until(
        [&] {
            ++frames_run;
            return loads > 0;
        },
        120));
    EXPECT_NEAR(frames_run, 62, 2);  // about one second
    run_until([] { return false; }, 5);
    EXPECT_EQ(loads, 1);
}

// A replay that a control starts while the story button is live: the button is then busy,
// so a click cannot open the story in the middle of the replay.
TEST_F(Story_Button, AClickDuringADirectReplayDoesNotOpenTheStory) {
    settled(/*with_story=*/true);
    manager->Replay();
    click();
    run_until([] { return false; }, 30);
    EXPECT_EQ(cam->cam_action_mark, Cam_Ctrl::back_home);
    EXPECT_FALSE(story_root.active_self());
    ASSERT_TRUE(run_until([&] { return loads == 1; }, 60));
}

}  // namespace
