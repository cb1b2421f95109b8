// The settlement that ends a round: the count of the trail on the board and in the
// score, the result, the level display, the count-up and the best record.
#include <algorithm>

#include "Scripts/stored_keys.h"
#include "settlement_world.h"

using namespace tumble;
using namespace tumble::testing;

namespace {

// A fixture that plays one whole round per call, so a test states only the trail's length, the
// outcome and the stored values it starts from.
struct Settlement : Settlement_World {
    // Every distinct text a mesh showed, in order.
    static void note(std::vector<std::string>& seen, const Text_Mesh* t) {
        // Only neighbours are compared: a text held over many frames is recorded once, but one
        // that comes back after another is recorded again. That keeps the order of a count that
        // runs up and then down.
        if (seen.empty() || seen.back() != t->text) seen.push_back(t->text);
    }
    std::string picture_name(const Mesh_Renderer* r) const {
        // A renderer without a texture reads as "none", so a missing picture can be compared like
        // a name instead of dereferencing null.
        return r->material.main_texture ? r->material.main_texture->name : "none";
    }
    // Both stored numbers are one below the multiplier shown for them: a bonus of 1 reads as x2, a
    // best level of 2 as x3. They are written before build() so that the scene starts with them in
    // place.
    void round(int n, bool escape, int multiplier_bonus = 0, int best = 0) {
        world.store().set_int(stored::this_time_beishu, multiplier_bonus);
        world.store().set_int(stored::dengji, best);
        build();
        join(n);
        end_round(escape);
    }
};

// The score adds 1, 2, 3 and so on as targets are counted: four give 1, 3, 6, 10, and the last
// text is that sum times the multiplier, so three targets at x2 end on 6 * 2 = 12. After an escape
// the board then runs from the trail's length down to 0 before the best record; after a catch it
// goes straight from the count to the failure text.
TEST_F(Settlement, TheBoardAndTheScoreCountTheTrailNewestFirst) {
    struct Case {
        int n;
        bool escape;
        int bonus;
        std::vector<std::string> board, score;
        std::string title;
    } cases[] = {
        {4,
         true,
         0,
         {"", "+1", "+2", "+3", "+4", "4", "3", "2", "1", "0", "最佳纪录\n\"x1倍\"\n此次持平"},
         {"", "1x1", "3x1", "6x1", "10x1", "10"},
         "title 0"},
        {3,
         false,
         1,
         {"", "-1", "-2", "-3", "逃脱\n失败"},
         {"", "1x2", "3x2", "6x2", "12"},
         "title 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        world.clear();
        round(c.n, c.escape, c.bonus);
        std::vector<std::string> board, score;
        std::vector<bool> newest_first;
        // Taken before the flight, while the trail still exists, so that the same reference can
        // show afterwards that the rings were destroyed.
        const Ref<Mesh_Instances> trail = manager->bg_target_rings;
        ASSERT_TRUE(trail);
        ASSERT_EQ(trail->size(), static_cast<std::size_t>(c.n));
        ASSERT_TRUE(watch_until([&] { return manager->can_do_anim; },
                                [&] {
                                    note(board, board_txt);
                                    note(score, score_txt);
                                    // Counted targets are hidden: always a newest run of the trail.
                                    const Mesh_Instances* rings = trail.get();
                                    // The watch goes on after the trail is destroyed, and from
                                    // then on there are no flags to read.
                                    if (!rings) return;
                                    const auto& shown = rings->shown;
                                    const auto hidden = static_cast<std::size_t>(
                                        std::count(shown.begin(), shown.end(), 0));
                                    // The newest targets are at the back. If as many entries at
                                    // the back are zero as there are zeros in all, the hidden ones
                                    // form one unbroken run: 1,1,0,0 passes, 1,0,1,0 does not.
                                    // With nothing hidden the range is empty and passes.
                                    newest_first.push_back(std::all_of(
                                        shown.end() - static_cast<std::ptrdiff_t>(hidden),
                                        shown.end(), [](std::uint8_t s) { return s == 0; }));
                                }));
        EXPECT_EQ(board, c.board);
        EXPECT_EQ(score, c.score);
        EXPECT_EQ(picture_name(title), c.title);
        EXPECT_TRUE(
            std::all_of(newest_first.begin(), newest_first.end(), [](bool b) { return b; }));
        EXPECT_EQ(manager->trail_rings(), nullptr);
        // The count outlives the rings it was taken from.
        EXPECT_EQ(manager->bg_target_trans_list_count, c.n);
        EXPECT_FALSE(trail) << "the trail's rings are gone from the scene";
        EXPECT_FALSE(beishu.valid()) << "the multiplier text goes with the flight";
    }
}

TEST_F(Settlement, ACatchEndsOnEscapeFailedAtLevelZeroWithoutACountUp) {
    // The bonus of 1 still doubles this round's score, 6 to 12, while the display for the next
    // round falls back to x1.
    round(3, false, 1);
    std::vector<std::string> board;
    ASSERT_TRUE(watch_until([&] { return manager->can_do_anim; }, [&] { note(board, board_txt); }));
    EXPECT_EQ(board.back(), "逃脱\n失败");
    EXPECT_EQ(board_txt->node().position(), Vector(0, 16.5f, -1));  // on the board
    EXPECT_EQ(deng_ji_txt->text, "下局总分：x1倍");
    EXPECT_EQ(picture_name(rank), "rank 0");
    EXPECT_EQ(picture_name(grade), "grade 0");
    EXPECT_EQ(score_txt->text, "12");
    EXPECT_EQ(btn_txt->text, "幻 境");
}

TEST_F(Settlement, TheResultSettlesOnItsAimsInWarmColours) {
    round(4, true);
    ASSERT_TRUE(settle());
    // These comparisons are exact, so each movement has to finish on its aim and not merely close
    // to it.
    EXPECT_EQ(board.local_scale(), Vector(2.5f));
    EXPECT_EQ(score_txt->node().position(), manager->score_txt_aim_pos);
    EXPECT_EQ(score_txt->node().local_scale(), manager->score_txt_aim_size);
    EXPECT_EQ(title->node().position(), manager->title_rend_aim_pos);
    EXPECT_EQ(title->material.colour, manager->warm_clr);
    EXPECT_EQ(grade->material.colour, manager->warm_clr);
    EXPECT_EQ(rank->material.colour, manager->warm_clr);
    EXPECT_EQ(deng_ji_txt->colour, manager->warm_clr);
    EXPECT_EQ(board_txt->node().position(), Vector(0, 16.5f, -1)) << "the best record's place";
}

// The level is the trail's length divided by ten, rounded down. 35 rings give level 3 against a
// best of 1, a gain of 2; 5 rings give level 0 against 3, a shortfall of 3. The board quotes the
// best from before the round, even when the round has just beaten it.
TEST_F(Settlement, TheBestRecordIsSetAgainstTheBestLevelBeforeTheRound) {
    struct Case {
        int n, best;
        std::string board, deng_ji;
    } cases[] = {
        {23, 2, "最佳纪录\n\"x3倍\"\n此次持平", "下局总分：x3倍"},
        {35, 1, "最佳纪录:\n\"x2倍\"\n此次提升:\n2", "下局总分：x4倍"},
        {5, 3, "最佳纪录:\n\"x4倍\"\n此次相差:\n3", "下局总分：x1倍"},
        {0, 0, "最佳纪录\n\"x1倍\"\n此次持平", "下局总分：x1倍"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        world.clear();
        round(c.n, true, 0, c.best);
        ASSERT_TRUE(settle());
        EXPECT_EQ(board_txt->text, c.board);
        EXPECT_EQ(deng_ji_txt->text, c.deng_ji);
    }
}

// Below a hundred the tens digit picks the rank and the units digit the grade, so 23 gives rank 2
// and grade 3. From a hundred on both stay at their last picture, 9 and 10.
TEST_F(Settlement, TheLevelDisplayPicksOneRankPerTenLevelsAndTheLastGradeFromAHundred) {
    struct Case {
        int level;
        const char* rank;
        const char* grade;
        const char* text;
    } cases[] = {
        {0, "rank 0", "grade 0", "下局总分：x1倍"},
        {7, "rank 0", "grade 7", "下局总分：x(1+7)倍"},
        {23, "rank 2", "grade 3", "下局总分：x(1+23)倍"},
        {95, "rank 9", "grade 5", "下局总分：x(1+95)倍"},
        {100, "rank 9", "grade 10", "下局总分：x(1+100)倍"},
        {130, "rank 9", "grade 10", "下局总分：x(1+130)倍"},
    };
    // One scene serves all the cases, so each call has to replace what the previous level left on
    // display.
    build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        manager->Now_Dengji_Display(c.level);
        EXPECT_EQ(picture_name(rank), c.rank);
        EXPECT_EQ(picture_name(grade), c.grade);
        EXPECT_EQ(deng_ji_txt->text, c.text);
    }
}

TEST_F(Settlement, TooFewPicturesInTheSceneShowNoneInsteadOfFailing) {
    build();
    // Level 57 calls for rank 5 and grade 7, which lie beyond both shortened lists.
    manager->Cheng_Wei_texs.resize(2);
    manager->Ji_Bie_texs.clear();
    manager->Now_Dengji_Display(57);
    EXPECT_EQ(picture_name(rank), "none");
    EXPECT_EQ(picture_name(grade), "none");
}

// The count-up after an escape: grade picture 10 from the result until it starts; the
// first 10 and the last 30 units at 15 a second; for a short trail nothing but those.
TEST_F(Settlement, TheCountUpRunsItsEndsAtFifteenUnitsASecond) {
    // At 15 units a second and 60 frames a second a unit takes 4 frames: ten units take 40, thirty
    // take 120 and thirty-nine take 156. A trail of 200 has a middle stretch outside the two ends,
    // so its total is left unchecked.
    struct Case {
        int n;
        int frames_for_first_ten;  // at 60 frames a second
        int frames_in_all;         // 0: not checked
    } cases[] = {
        {30, 40, 120},
        {39, 40, 156},
        {200, 40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        world.clear();
        round(c.n, true);
        // Until the result, which shows grade picture 10.
        ASSERT_TRUE(run_until([&] { return picture_name(grade) == "grade 10"; }));
        // Frames are numbered from 1, and -1 means the event has not been seen yet.
        int frame = 0, first_ten = -1, count_up_start = -1, count_up_end = -1;
        bool grade_ten_until_count_up = true;
        ASSERT_TRUE(watch_until(
            [&] { return manager->can_do_anim; },
            [&] {
                ++frame;
                const bool counting = picture_name(grade) != "grade 10";
                if (count_up_start < 0 && counting) count_up_start = frame;
                if (count_up_start < 0)
                    grade_ten_until_count_up &= picture_name(grade) == "grade 10";
                // The board is a plain number only during the count-up. Before it, a text such as
                // "+3" would parse and pass as a low count; after it, the best record would make
                // std::stoi throw. Ten units are done when the board reads n - 10, for example 190
                // of 200.
                if (count_up_start > 0 && first_ten < 0 && board_txt->text.find("最佳") != 0 &&
                    std::stoi(board_txt->text) <= c.n - 10)
                    first_ten = frame - count_up_start + 1;
                if (count_up_end < 0 && board_txt->text.find("最佳") == 0) count_up_end = frame;
            }));
        EXPECT_TRUE(grade_ten_until_count_up);
        ASSERT_GT(count_up_start, 60) << "the settle phase comes before the count-up";
        EXPECT_NEAR(first_ten, c.frames_for_first_ten, 1);
        if (c.frames_in_all) {
            EXPECT_NEAR(count_up_end - count_up_start, c.frames_in_all, 1);
        }
        EXPECT_EQ(deng_ji_txt->text, "下局总分：x" + std::to_string(c.n / 10 + 1) + "倍");
    }
}

// A long frame at the end of the count-up passes the trail's length by more than a unit;
// the level shown must still be the trail's, not one beyond it.
TEST_F(Settlement, ALongLastCountUpFrameShowsNoLevelBeyondTheTrail) {
    // A frame of 0.3 s moves the count by 4.5 units, so from zero six steps reach 27 and a seventh
    // 31.5, which taken as it is would show level 3 for a trail of 28.
    round(28, true);
    ASSERT_TRUE(run_until([&] { return manager->can_do_anim; }, 400, 0.3f));
    EXPECT_EQ(picture_name(grade), "grade 2");
    EXPECT_EQ(picture_name(rank), "rank 0");
}

// With a long trail the count falls behind the landings and stops short; the stored
// score is the whole trail's all the same.
TEST_F(Settlement, ACountThatFallsBehindLeavesTheStoredKeysAlone) {
    round(300, true, 1);
    // The keys are read once the round is over but before the settlement runs, so the later
    // comparisons show whether the settlement wrote to them.
    const std::string total = world.store().get_text(stored::total_score);
    const int bonus = world.store().get_int(stored::this_time_beishu);
    const int best = world.store().get_int(stored::dengji);
    ASSERT_TRUE(settle());
    // The rest of the test means something only if the count really stopped short of 45150, the
    // full sum for 300 rings.
    EXPECT_LT(manager->score, 300 * 301 / 2) << "the count kept up";
    EXPECT_EQ(total, std::to_string(300 * 301 / 2 * 2));
    EXPECT_EQ(world.store().get_text(stored::total_score), total);
    EXPECT_EQ(world.store().get_int(stored::this_time_beishu), bonus);
    EXPECT_EQ(world.store().get_int(stored::dengji), best);
    // The text shows the partial count times two, so here it differs from the stored total of
    // 90300.
    EXPECT_EQ(score_txt->text, std::to_string(manager->score * 2));
}

TEST_F(Settlement, AnEmptyTrailFliesForTwoSecondsAndCountsUpInOneFrame) {
    round(0, true);
    int frames_run = 0;
    ASSERT_TRUE(run_until(
        [&] {
            // The condition doubles as a frame counter, and the multiplier text disappearing marks
            // the end of the flight.
            ++frames_run;
            return !beishu.valid();
        },
        600));
    EXPECT_NEAR(frames_run, 60 + 120 + 3, 2);  // the board in, then the flight
    std::vector<std::string> board;
    ASSERT_TRUE(watch_until([&] { return manager->can_do_anim; }, [&] { note(board, board_txt); }));
    // A single "0" between the blank board and the record shows that there was nothing to count.
    EXPECT_EQ(board, (std::vector<std::string>{"", "0", "最佳纪录\n\"x1倍\"\n此次持平"}));
    EXPECT_EQ(picture_name(grade), "grade 0");
    EXPECT_EQ(score_txt->text, "0");
}

// A ring knocked off just before the monk is caught can land after the round was stored:
// it must not be counted on the board when the stored total did not count it.
TEST_F(Settlement, ARingLandingAfterTheRoundWasStoredIsNotCounted) {
    world.store().set_text(stored::total_score, "100");
    build();
    join(3);
    // Saving and settling are called separately here, so that a landing can be slipped in between
    // them. The failed round takes 1 + 2 + 3 = 6 from the stored 100, leaving 94.
    manager->Save_Scoree_Data(false);
    Obj late = world.create_object("late ring");
    late.node().set_position({4, 2, 30});
    late.add<Mesh_Renderer>();
    manager->New_Bg_Target(late.node(), Obj());
    EXPECT_EQ(manager->bg_target_trans_list_count, 3);
    manager->Settle_Action();
    ASSERT_TRUE(settle());
    // Refusing to count the ring is not enough: its object must be destroyed as well.
    EXPECT_FALSE(late.valid()) << "the late ring is still in the scene";
    EXPECT_EQ(manager->bg_target_trans_list_count, 3);
    // Had the late ring counted as a fourth, the loss would be 10 and the total 90.
    EXPECT_EQ(world.store().get_text(stored::total_score), "94");
    EXPECT_EQ(manager->now_total_score, 94);
}

}  // namespace
