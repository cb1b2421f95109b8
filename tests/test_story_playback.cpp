// Story playback toward the new total while the story button is held: the speed and its
// limit, the bound at each step's end, moving on to the next step forward and backward
// across the clips, completion and the merit, and the hand-over of the continue.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "story_world.h"

namespace tumble {
namespace {

std::string total_at(int g, int into, Story_Tables t = {}) {
    return std::to_string(t.T(g) + into);
}

TEST_F(Story_World, AnUnchangedTotalHandsTheContinueOverAtTheEndOfTheFrame) {
    build(total_at(4, 30).c_str());
    Vector before = nodes[5].node().local_position();
    story->Anim_Ctrl(true, T(4) + 30);
    EXPECT_TRUE(story->is_treasure_box_action);
    EXPECT_EQ(score->text, "0");
    EXPECT_EQ(title->text, "step 4");
    EXPECT_EQ(progress->text, "(30/100)");
    EXPECT_FALSE(story->has_played_the_difference());
    frames(1);
    EXPECT_TRUE(story->has_played_the_difference());
    EXPECT_EQ(nodes[5].node().local_position(), before);
}

TEST_F(Story_World, NothingMovesUntilTheButtonIsHeld) {
    build("0", Story_Tables{0, 10000});
    story->Anim_Ctrl(true, 10000);
    frames(30);
    EXPECT_EQ(story->now_score, 0);
    EXPECT_FALSE(story->muyu_anim->get_bool("settle_knock"));
    EXPECT_FALSE(story->has_played_the_difference());
}

// Speeds per frame: +2 while held up to the limit, -5 once released, down to 0.
TEST(Story_Speed, RisesWhileHeldAndFallsAfterRelease) {
    struct Case {
        const char* name;
        std::int64_t total;
        int held_frames, released_frames;
        std::vector<std::int64_t> steps;  // points moved in each frame
    };
    const Case cases[] = {
        // limit(10000) = 150 at 60 frames a second: never reached here.
        {"far aim", 10000, 6, 5, {2, 4, 6, 8, 10, 12, 7, 2, 0, 0, 0}},
        // limit(1000) = 15.
        {"capped", 1000, 10, 3, {2, 4, 6, 8, 10, 12, 14, 15, 15, 15, 10, 5, 0}},
        // limit(100) = 1.5, raised to 2.
        {"near aim", 100, 4, 1, {2, 2, 2, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Story_Fixture f;
        f.build("0", Story_Tables{0, 10000});
        f.story->Anim_Ctrl(true, c.total);
        std::vector<std::int64_t> steps;
        for (int i = 0; i < c.held_frames + c.released_frames; ++i) {
            f.hold(i < c.held_frames);
            std::int64_t before = f.story->now_score;
            f.frames(1);
            steps.push_back(f.story->now_score - before);
            EXPECT_EQ(f.story->muyu_anim->get_bool("settle_knock"), i < c.held_frames);
        }
        EXPECT_EQ(steps, c.steps);
    }
}

TEST_F(Story_World, TheSpeedLimitNeverFallsBelowTwoAndSaturates) {
    build("0", Story_Tables{0, 10000});
    EXPECT_EQ(story->speed_limit(100), 2);
    EXPECT_EQ(story->speed_limit(0), 2);
    EXPECT_EQ(story->speed_limit(1000), 15);
    EXPECT_EQ(story->speed_limit(std::numeric_limits<std::int64_t>::max()),
              std::numeric_limits<std::int32_t>::max());
}

TEST_F(Story_World, ForwardStopsAtTheStepsEndAndMovesOn) {
    build(total_at(3, 50).c_str());
    story->Anim_Ctrl(true, T(5) + 30);
    hold(true);
    while (story->now_index_in_all_clip == 3) {
        frames(1);
        ASSERT_LE(story->now_score, T(4));
    }
    EXPECT_EQ(story->now_score, T(4));
    EXPECT_EQ(story->now_index_in_all_clip, 4);
    EXPECT_EQ(story->progress, 0);
    EXPECT_EQ(title->text, "step 4");
    EXPECT_TRUE(story->is_switch_clip);
    const auto& clips = story_clips();
    EXPECT_TRUE(nodes_at(nodes, clips[0].steps[4], clips[0].steps[5], 0, 0, 78));
    // The next bound is T[5]: a long hold stops there before the aim.
    while (story->now_index_in_all_clip == 4) {
        frames(1);
        ASSERT_LE(story->now_score, T(5));
    }
    EXPECT_EQ(story->now_score, T(5));
    play_through();
    EXPECT_EQ(story->now_score, T(5) + 30);
    EXPECT_EQ(progress->text, "(30/100)");
    EXPECT_FALSE(score->object().active_self());
}

// A long frame gives a larger limit but never throws the story past a step's end.
TEST_F(Story_World, AFrameTimeSpikeStopsAtTheBound) {
    build(total_at(10, 0).c_str());
    story->Anim_Ctrl(true, T(12));
    hold(true);
    frames(3);
    frames(1, 0.25f);
    frames(1, 0.25f);
    EXPECT_LE(story->now_score, T(11));
    while (story->now_index_in_all_clip == 10) frames(1);
    EXPECT_EQ(story->now_score, T(11));
    frames(1, 0.25f);
    EXPECT_LE(story->now_score, T(12));
}

// Pressed and released many times, paused (frames of no time) and resumed: the story
// still reaches the total exactly and hands over once.
TEST_F(Story_World, RepeatedPressesAndPausesStillReachTheTotal) {
    build(total_at(2, 10).c_str());
    story->Anim_Ctrl(true, T(6) + 77);
    for (int i = 0; i < 400 && !story->has_played_the_difference(); ++i) {
        hold(i % 7 < 3);
        frames(1, i % 11 == 0 ? 0.0f : sixtieth);
    }
    play_through();
    EXPECT_EQ(story->now_score, T(6) + 77);
    EXPECT_EQ(story->now_index_in_all_clip, 6);
    story->Anim_Ctrl(true, T(9));  // a second call changes nothing
    frames(5);
    EXPECT_EQ(story->now_score, T(6) + 77);
}

struct Crossing_Case {
    const char* name;
    int from_g, from_into;  // where the story is placed
    int to_g, to_into;      // the new total
    bool escape;
    int g, clip, local_step;  // where it ends
    int end_clip, end_step;
    float progress;
};

TEST(Story_Crossing, CrossesClipsForwardAndBackward) {
    const Crossing_Case cases[] = {
        {"forward from g = 8", 8, 90, 9, 10, true, 9, 1, 0, 1, 1, 0.1f},
        {"forward from g = 50", 50, 90, 51, 40, true, 51, 2, 0, 2, 1, 0.4f},
        // Backward into the previous clip's last step, whose pose the clips share.
        {"backward from g = 10", 10, 50, 9, 50, false, 9, 0, 9, 1, 0, 0.5f},
        {"backward from g = 10 into g = 8", 10, 10, 8, 50, false, 8, 0, 8, 0, 9, 0.5f},
        {"backward from g = 52", 52, 30, 51, 30, false, 51, 1, 42, 2, 0, 0.3f},
        // Placed at a clip's first step, the way back leads into the previous clip's last
        // transition, and the step stays the one the total is in.
        {"backward from the start of clip 1", 9, 30, 8, 40, false, 8, 0, 8, 0, 9, 0.4f},
        {"backward from the start of clip 1, on", 9, 30, 6, 40, false, 6, 0, 6, 0, 7, 0.4f},
        {"backward from the start of clip 2", 51, 20, 50, 60, false, 50, 1, 41, 1, 42, 0.6f},
    };
    for (const Crossing_Case& c : cases) {
        SCOPED_TRACE(c.name);
        Story_Fixture f;
        f.build(total_at(c.from_g, c.from_into).c_str());
        f.story->Anim_Ctrl(c.escape, f.T(c.to_g) + c.to_into);
        f.play_through();
        Treasure_Manager& s = *f.story;
        EXPECT_TRUE(s.has_played_the_difference());
        EXPECT_EQ(s.now_index_in_all_clip, c.g);
        EXPECT_EQ(s.now_clip_index, c.clip);
        EXPECT_EQ(s.now_clip_step_index, c.local_step);
        EXPECT_EQ(s.Anim_Action_aim_pos_list,
                  &s.aim_pos_list_dic_dic.at(c.end_clip).at(c.end_step));
        EXPECT_FLOAT_EQ(s.progress, c.progress);
        EXPECT_EQ(f.title->text, "step " + std::to_string(c.g));
    }
}

TEST_F(Story_World, BackIntoTheSharedPoseTheNewNodesKeepTheirs) {
    build(total_at(10, 50).c_str());
    const auto& clips = story_clips();
    Vector pagoda = nodes[80].node().local_scale();
    story->Anim_Ctrl(false, T(9) + 50);
    hold(true);
    while (story->now_index_in_all_clip == 10) frames(1);
    EXPECT_EQ(story->now_clip_index, 0);
    EXPECT_EQ(story->now_clip_step_index, 9);
    EXPECT_EQ(story->progress, 1);
    EXPECT_TRUE(nodes_at(nodes, clips[1].steps[0], clips[1].steps[0], 0, 0, 78));
    EXPECT_EQ(nodes[80].node().local_scale(), pagoda);
}

// All the way back from a clip's first step: the step numbers stay in the tables.
TEST_F(Story_World, AllTheWayBackFromAClipsStartReachesTheBeginning) {
    build(total_at(9, 30).c_str());
    story->Anim_Ctrl(false, 0);
    play_through();
    EXPECT_EQ(story->now_score, 0);
    EXPECT_EQ(story->now_index_in_all_clip, 0);
    EXPECT_EQ(story->now_clip_index, 0);
    EXPECT_TRUE(story->is_back_to_zero);
}

TEST_F(Story_World, TheEndOfTheLastStepCompletesTheStoryAndCountsTheMerit) {
    build(total_at(55, 50).c_str());
    story->Anim_Ctrl(true, T(56) + 40);
    play_through();
    EXPECT_TRUE(story->is_finish_all_anim);
    EXPECT_EQ(story->now_index_in_all_clip, 56);
    EXPECT_EQ(title->text, "功成名就");
    EXPECT_FALSE(progress->object().active_self());
    EXPECT_EQ(story->max_story_score, T(56));
    EXPECT_EQ(story->gongde_txt->text, "功德量\n40");
    EXPECT_FALSE(box.active_self());
    const Pose_Step& last = story_clips()[2].steps[5];
    EXPECT_TRUE(nodes_at(nodes, story_clips()[2].steps[4], last, 1, 0, 102));
}

TEST_F(Story_World, ALostRoundAfterTheCompleteStoryCountsTheMeritDown) {
    build(total_at(56, 20).c_str());
    story->Anim_Ctrl(false, T(56) - 30);
    EXPECT_EQ(title->text, "功成名就");
    EXPECT_FALSE(progress->object().active_self());
    play_through();
    EXPECT_EQ(story->gongde_txt->text, "功德量\n-30");
    const Pose_Step& last = story_clips()[2].steps[5];
    EXPECT_TRUE(nodes_at(nodes, last, last, 0, 0, 102));
    EXPECT_EQ(title->text, "功成名就");
}

TEST(Story_First_Step, BackwardInTheFirstStepIsNotBoundedByItsStart) {
    struct Case {
        const char* name;
        const char* placed;
        int aim;
        bool back_to_zero;
        float last_pose;  // the progress of the pose the nodes keep
    };
    const Story_Tables tables{50, 100};
    // Two points a frame: from 80 the story lands on T[0] and stops moving the nodes
    // there, keeping the pose of the frame before; from 81 it passes T[0] and the pose
    // stays clamped at the start.
    for (Case c :
         {Case{"onto T[0]", "80", 50, true, 0.02f}, Case{"below T[0]", "81", 20, false, 0.0f}}) {
        SCOPED_TRACE(c.name);
        Story_Fixture f;
        f.build(c.placed, tables);
        f.story->Anim_Ctrl(false, c.aim);
        f.play_through();
        EXPECT_EQ(f.story->now_score, c.aim);
        EXPECT_EQ(f.story->is_back_to_zero, c.back_to_zero);
        EXPECT_EQ(f.story->now_index_in_all_clip, 0);
        const auto& clips = story_clips();
        EXPECT_TRUE(nodes_at(f.nodes, clips[0].steps[0], clips[0].steps[1], c.last_pose, 0, 78));
    }
}

}  // namespace
}  // namespace tumble
