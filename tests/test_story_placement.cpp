// The story placed at the stored total when the game scene loads: which step, clip and
// local step, how far into it, the pose of the nodes, the props, and the tables that a
// story refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/log.h"
#include "engine/scene_error.h"
#include "engine/scene_file.h"
#include "scratch_folder.h"
#include "story_world.h"

namespace tumble {
namespace {

struct Placement_Case {
    const char* name;
    const char* stored;  // null: no stored total; "": T[step] + into
    int step, into;
    int g, clip, local_step;
    float progress;
    int end_clip, end_step;  // where the transition's end pose comes from
};

TEST(Story_Placement, PlacesTheStoryAtTheStoredTotal) {
    const Placement_Case cases[] = {
        {"missing total", nullptr, 0, 0, 0, 0, 0, 0.0f, 0, 1},
        {"not a number", "lots", 0, 0, 0, 0, 0, 0.0f, 0, 1},
        {"negative total", "-40", 0, 0, 0, 0, 0, 0.0f, 0, 1},
        // Far below zero: its 32-bit view would land inside a step.
        {"far below zero", "-4294967000", 0, 0, 0, 0, 0, 0.0f, 0, 1},
        {"total T[12]", "", 12, 0, 12, 1, 3, 0.0f, 1, 4},
        {"inside g = 8", "", 8, 25, 8, 0, 8, 0.25f, 0, 9},
        {"start of g = 9", "", 9, 0, 9, 1, 0, 0.0f, 1, 1},
        {"inside g = 50", "", 50, 75, 50, 1, 41, 0.75f, 1, 42},
        {"start of g = 51", "", 51, 0, 51, 2, 0, 0.0f, 2, 1},
        {"inside g = 55", "", 55, 99, 55, 2, 4, 0.99f, 2, 5},
    };
    const auto& clips = story_clips();
    for (const Placement_Case& c : cases) {
        SCOPED_TRACE(c.name);
        Story_Fixture f;
        std::string total = std::to_string(Story_Tables{}.T(c.step) + c.into);
        log::Capture capture;
        f.build(c.stored && *c.stored == 0 ? total.c_str() : c.stored);
        // A total below zero is none the game writes: it is said to be damaged.
        EXPECT_EQ(capture.contains("taken as damaged"), c.stored && c.stored[0] == '-');
        Treasure_Manager& s = *f.story;
        EXPECT_FALSE(s.is_finish_all_anim);
        EXPECT_EQ(s.now_index_in_all_clip, c.g);
        EXPECT_EQ(s.now_clip_index, c.clip);
        EXPECT_EQ(s.now_clip_step_index, c.local_step);
        EXPECT_FLOAT_EQ(s.progress, c.progress);
        EXPECT_EQ(s.old_clip_total_step_length, f.T(c.g));
        EXPECT_EQ(s.now_clip_length, 100);
        const Pose_Step& from = clips[c.clip].steps[c.local_step];
        const Pose_Step& to = clips[c.end_clip].steps[c.end_step];
        EXPECT_EQ(s.Anim_Action_origin_pos_list,
                  &s.aim_pos_list_dic_dic.at(c.clip).at(c.local_step));
        EXPECT_EQ(s.Anim_Action_aim_rot_list,
                  &s.aim_rot_list_dic_dic.at(c.end_clip).at(c.end_step));
        EXPECT_EQ(s.clip_trans_count, clips[c.clip].node_count);
        const auto driven = static_cast<std::size_t>(clips[c.clip].node_count);
        EXPECT_TRUE(nodes_at(f.nodes, from, to, c.progress, 0, driven));
        // Nodes the clip does not drive keep what the scene gave them.
        for (std::size_t i = driven; i < f.nodes.size(); ++i)
            EXPECT_EQ(f.nodes[i].node().local_scale(), Vector(1)) << "node " << i;
    }
}

TEST(Story_Placement, ATotalBelowTheFirstStepHoldsTheStartPose) {
    Story_Fixture f;
    f.build("10", Story_Tables{50, 100});
    const auto& clips = story_clips();
    EXPECT_EQ(f.story->now_index_in_all_clip, 0);
    EXPECT_LT(f.story->progress, 0);
    EXPECT_TRUE(nodes_at(f.nodes, clips[0].steps[0], clips[0].steps[1], 0, 0, 78));
}

TEST(Story_Placement, HalfwayIntoAStepBlendsTheTwoRecordedPoses) {
    Story_Fixture f;
    f.build(std::to_string(Story_Tables{}.T(20) + 50).c_str());
    const auto& clips = story_clips();
    EXPECT_FLOAT_EQ(f.story->progress, 0.5f);
    const Pose_Step& a = clips[1].steps[11];
    const Pose_Step& b = clips[1].steps[12];
    EXPECT_TRUE(nodes_at(f.nodes, a, b, 0.5f, 0, 100));
    // Rotations are the normalised blend, not either end.
    bool some_turned = false;
    for (int i = 0; i < 100; ++i)
        some_turned = some_turned || !near(a.rotations[i], b.rotations[i], 1e-6f);
    EXPECT_TRUE(some_turned);
}

TEST(Story_Placement, ATotalAtOrBeyondTheLastStepIsTheCompleteStory) {
    for (const char* stored : {"5600", "5601", "9223372036854775807"}) {
        SCOPED_TRACE(stored);
        Story_Fixture f;
        f.build(stored, {}, [&] { f.hat1.set_active(true); });  // as the scene has it
        Treasure_Manager& s = *f.story;
        EXPECT_TRUE(s.is_finish_all_anim);
        EXPECT_EQ(s.now_index_in_all_clip, 56);
        EXPECT_EQ(s.now_clip_index, 2);
        EXPECT_EQ(s.now_clip_step_index, 5);
        const Pose_Step& last = story_clips()[2].steps[5];
        EXPECT_TRUE(nodes_at(f.nodes, last, last, 0, 0, 102));
        EXPECT_TRUE(f.sword.active_self());
        EXPECT_TRUE(f.hat1.active_self());
        EXPECT_TRUE(f.hat.active_self());  // left as the scene has it
    }
}

// The story's title band comes in with the story, a second before the playback starts:
// it already names the step the total stands at (it was empty for that second).
TEST(Story_Placement, TheTitleAndProgressShowTheStepBeforeThePlaybackStarts) {
    {
        Story_Fixture f;
        f.build(std::to_string(Story_Tables{}.T(12) + 30).c_str());
        EXPECT_EQ(f.title->text, f.story->stroy_title_names[13]);
        EXPECT_EQ(f.progress->text, "(30/100)");
        EXPECT_TRUE(f.progress->object().active_self());
        // The points still to play are not known yet: their badge waits for the playback.
        EXPECT_FALSE(f.score->object().active_self());
        f.story->Anim_Ctrl(true, Story_Tables{}.T(12) + 80);
        EXPECT_TRUE(f.score->object().active_self());
        EXPECT_EQ(f.score->text, "50");
    }
    {
        Story_Fixture f;
        f.build("5600");
        EXPECT_EQ(f.title->text, "功成名就");
        EXPECT_FALSE(f.progress->object().active_self());
    }
}

TEST(Story_Placement, PropsFollowTheStep) {
    struct Case {
        int g;
        bool sword, hat, hat1;
    };
    for (Case c :
         {Case{0, false, false, false}, Case{37, false, false, false}, Case{38, true, true, false},
          Case{50, true, true, false}, Case{51, true, false, true}, Case{55, true, false, true}}) {
        SCOPED_TRACE(c.g);
        Story_Fixture f;
        f.build(std::to_string(Story_Tables{}.T(c.g) + 1).c_str());
        EXPECT_EQ(f.sword.active_self(), c.sword);
        EXPECT_EQ(f.hat.active_self(), c.hat);
        EXPECT_EQ(f.hat1.active_self(), c.hat1);
    }
}

TEST(Story_Placement, TheCameraStartsOnItsReferenceAndTheTurnFitsTheScreen) {
    Story_Fixture f;
    f.world.input().set_screen_size(1080, 1920);
    f.build(nullptr);
    EXPECT_TRUE(near(f.camera.node().position(), f.reference.node().position()));
    EXPECT_TRUE(near(f.camera.node().rotation(), f.reference.node().rotation()));
    EXPECT_FLOAT_EQ(f.story->touch_scal_fix, 100 / std::sqrt(4852800.0f));
    EXPECT_NEAR(f.story->touch_scal_fix, 0.0454f, 1e-4f);
}

TEST(Story_Placement, TheTablesReadTheThreeClips) {
    Story_Fixture f;
    f.build(nullptr);
    Treasure_Manager& s = *f.story;
    EXPECT_EQ(s.clip_count, 3);
    EXPECT_EQ(s.anim_strs.size(), 3u);
    EXPECT_EQ(s.clip_trans_count_list, (std::vector<int>{78, 100, 102}));
    EXPECT_EQ(s.clip_step_count_list, (std::vector<int>{10, 43, 6}));
    EXPECT_EQ(s.aim_scal_list_dic_dic.at(1).size(), 43u);
    EXPECT_EQ(s.aim_pos_list_dic_dic.at(2).at(5).size(), 102u);
}

// Tables that break what the story needs: each is named in the problem.
TEST(Story_Placement, BrokenTablesAreNamed) {
    struct Case {
        const char* name;
        void (*spoil)(Treasure_Manager&);
        const char* names;
    };
    const Case cases[] = {
        {"too few nodes", [](Treasure_Manager& m) { m.animed_trans.resize(101); }, "animed_trans"},
        {"short totals", [](Treasure_Manager& m) { m.all_clip_step_tatal_score_list.pop_back(); },
         "all_clip_step_tatal_score_list"},
        {"totals not rising",
         [](Treasure_Manager& m) { m.all_clip_step_tatal_score_list[30] = 2900; }, "does not rise"},
        {"a step cost that does not fit",
         [](Treasure_Manager& m) { m.all_clip_step_Need_score_list[12] = 99; },
         "all_clip_step_Need_score_list entry 12"},
        {"short costs", [](Treasure_Manager& m) { m.all_clip_step_Need_score_list.resize(55); },
         "all_clip_step_Need_score_list"},
        {"short denominators",
         [](Treasure_Manager& m) { m.all_clip_story_score_ref_list.resize(55); },
         "all_clip_story_score_ref_list"},
        {"short offsets",
         [](Treasure_Manager& m) { m.all_clip_story_total_score_ref_list.resize(56); },
         "all_clip_story_total_score_ref_list"},
        {"short titles", [](Treasure_Manager& m) { m.stroy_title_names.resize(56); },
         "stroy_title_names"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Treasure_Manager m;
        m.animed_trans.resize(102);
        fill_tables(m, Story_Tables{});
        EXPECT_EQ(m.field_problem(), "");
        c.spoil(m);
        EXPECT_NE(m.field_problem().find(c.names), std::string::npos) << m.field_problem();
    }
}

// A story whose tables are broken does not move, says why, and still hands the continue
// over, so the round is never stuck behind it.
TEST(Story_Placement, ABrokenStoryStillLetsTheRoundGoOn) {
    Story_Fixture f;
    ::testing::internal::CaptureStderr();
    f.build("250", {}, [&] { f.story->all_clip_step_Need_score_list.clear(); });
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("the story cannot play"), std::string::npos) << said;
    Vector before = f.nodes[3].node().local_position();
    f.story->Anim_Ctrl(true, 900);
    f.play_through(10);
    EXPECT_TRUE(f.story->has_played_the_difference());
    EXPECT_EQ(f.nodes[3].node().local_position(), before);
}

}  // namespace
}  // namespace tumble
