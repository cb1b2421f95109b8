// The game loop on the real clock: a window that loses focus (a phone sent to the
// background) or a page hidden between steps pauses the world and mutes it, and coming
// back does not step the whole time away in one frame.
#include <gtest/gtest.h>

#include <vector>

#include "engine/game_loop.h"
#include "engine/headless_services.h"
#include "engine/platform.h"
#include "engine/store.h"
#include "engine/world.h"

using namespace tumble;

namespace {

// A platform whose clock moves on by a fixed step at every poll and whose focus follows
// a list, one entry per poll (focused once the list runs out).
class Scripted_Platform : public Platform {
  public:
    Scripted_Platform(double step, std::vector<bool> focus)
        : step_(step), focus_(std::move(focus)) {}
    Status<Open_Error> open(const Window_Options&) override { return Done{}; }
    bool poll_events(World& world) override {
        if (polls_left == 0) return false;
        if (polls_left > 0) --polls_left;
        clock_ += step_;
        focused_ = polls_ < focus_.size() ? focus_[polls_] : true;
        ++polls_;
        if (!focused_) muted_while_away.push_back(world.services().muted());
        return true;
    }
    double now() const override { return clock_; }
    void render(World&) override { ++renders; }
    void present(World& world) override { frame_times.push_back(world.time().frame_time); }
    bool focused() const override { return focused_; }
    bool save_screenshot(const std::filesystem::path&) override { return false; }
    std::unique_ptr<Services> make_services() override {
        return std::make_unique<Headless_Services>();
    }

    std::vector<float> frame_times;      // as seen at each present, paused ones included
    std::vector<bool> muted_while_away;  // the mute state at each poll while away
    int renders = 0;

    // Between polls, as a page hidden and shown again sees it: no step runs meanwhile.
    void set_focus_now(bool focused) { focused_ = focused; }
    void wait(double seconds) { clock_ += seconds; }

    int polls_left = -1;  // when it reaches 0, the player quits; -1: never

  private:
    double step_;
    std::vector<bool> focus_;
    std::size_t polls_ = 0;
    double clock_ = 0;
    bool focused_ = true;
};

TEST(Game_Loop, LosingFocusPausesAndMutesTheWorldAndTheReturnStepsOneFrame) {
    World world(1);
    world.set_services(std::make_unique<Headless_Services>());
    // Two frames, ten polls away (0.2 s of the clock, more than a frame may last), then
    // two frames more; the clock moves 0.02 s a poll.
    std::vector<bool> focus = {true, true};
    focus.insert(focus.end(), 10, false);
    Scripted_Platform platform(0.02, focus);
    Loop_Options options;
    options.frames = 4;

    ASSERT_EQ(run_game_loop(world, platform, options), 0);

    // Only focused polls ran frames; the time away added nothing to the game's clock.
    EXPECT_EQ(world.time().frame_count, 4);
    EXPECT_NEAR(world.time().since_start, 4 * 0.02, 1e-6);
    EXPECT_FALSE(world.services().muted());
    ASSERT_EQ(platform.muted_while_away.size(), 10u);
    // The poll that finds the window gone comes before the loop mutes it.
    EXPECT_FALSE(platform.muted_while_away.front());
    for (std::size_t i = 1; i < platform.muted_while_away.size(); ++i)
        EXPECT_TRUE(platform.muted_while_away[i]) << "poll " << i << " away";
    // The first frame back lasts one clock step, not the time away.
    ASSERT_EQ(platform.frame_times.size(), 14u);
    EXPECT_NEAR(platform.frame_times[12], 0.02, 1e-6);
    EXPECT_NEAR(platform.frame_times[13], 0.02, 1e-6);
}

TEST(Game_Loop, APageHiddenBetweenStepsIsPausedAndMutedAndItsFirstFrameBackIsShort) {
    // A hidden page runs no step at all; it tells the loop when it is hidden and shown.
    World world(1);
    world.set_services(std::make_unique<Headless_Services>());
    Scripted_Platform platform(0.02, {});
    Loop_Options options;
    std::vector<bool> noted;
    options.on_focus_change = [&](World&, bool focused) { noted.push_back(focused); };
    Game_Loop loop(world, platform, options);
    ASSERT_TRUE(loop.step());
    platform.set_focus_now(false);
    loop.notice_focus();
    EXPECT_TRUE(world.services().muted());
    platform.wait(5);
    platform.set_focus_now(true);
    loop.notice_focus();
    EXPECT_FALSE(world.services().muted());
    ASSERT_TRUE(loop.step());
    EXPECT_EQ(noted, (std::vector<bool>{false, true}));
    // The first frame back lasts until the step (one clock step), not the clamp.
    ASSERT_EQ(platform.frame_times.size(), 2u);
    EXPECT_NEAR(platform.frame_times[1], 0.02, 1e-6);
    EXPECT_NEAR(world.time().since_start, 2 * 0.02, 1e-6);
}

TEST(Game_Loop, AFrameNeverCountsMoreThanTheClamp) {
    // Whatever stalls the clock (a slow frame, a debugger, a browser tab throttled), the
    // game steps at most max_frame_time.
    struct Case {
        double clock_step;
        float frame_time;
    };
    for (Case c : {Case{0.5, max_frame_time}, Case{0.1, max_frame_time}, Case{0.05, 0.05f}}) {
        SCOPED_TRACE(c.clock_step);
        World world(1);
        world.set_services(std::make_unique<Headless_Services>());
        Scripted_Platform platform(c.clock_step, {});
        Loop_Options options;
        options.frames = 3;
        ASSERT_EQ(run_game_loop(world, platform, options), 0);
        ASSERT_EQ(platform.frame_times.size(), 3u);
        for (float t : platform.frame_times) EXPECT_NEAR(t, c.frame_time, 1e-6);
        EXPECT_NEAR(world.time().since_start, 3 * c.frame_time, 1e-6);
    }
}

TEST(Game_Loop, ADriverCallingOneStepAtATimeGetsTheSameFrames) {
    // As a browser page drives it: one step per display frame. A paused step presents
    // and runs no frame; the step that reaches the frame count ends the run, and so does
    // the player quitting.
    World world(1);
    world.set_services(std::make_unique<Headless_Services>());
    Scripted_Platform platform(0.02, {true, false, false, true, true});
    Loop_Options options;
    options.frames = 3;
    Game_Loop loop(world, platform, options);
    std::vector<std::int64_t> frames_after_each_step;
    while (loop.step()) frames_after_each_step.push_back(world.time().frame_count);
    EXPECT_EQ(frames_after_each_step, (std::vector<std::int64_t>{1, 1, 1, 2, 3}));
    EXPECT_FALSE(loop.step());
    EXPECT_EQ(world.time().frame_count, 3);
    EXPECT_EQ(loop.finish(), 0);

    World quitting(1);
    quitting.set_services(std::make_unique<Headless_Services>());
    Scripted_Platform closed(0.02, {});
    closed.polls_left = 2;
    Game_Loop until_quit(quitting, closed, Loop_Options{});
    EXPECT_TRUE(until_quit.step());
    EXPECT_TRUE(until_quit.step());
    EXPECT_FALSE(until_quit.step());
    EXPECT_EQ(quitting.time().frame_count, 2);
}

TEST(Game_Loop, TheWorldDrawsThroughThePlatformOnlyWhileTheLoopLives) {
    // A world outlives the loop that drove it (a test going on, the page's world after a
    // run): its frames must not reach a platform that may already be gone.
    World world(1);
    world.set_services(std::make_unique<Headless_Services>());
    auto platform = std::make_unique<Scripted_Platform>(0.02, std::vector<bool>{});
    {
        Loop_Options options;
        options.frames = 2;
        Game_Loop loop(world, *platform, options);
        while (loop.step()) {
        }
        EXPECT_EQ(platform->renders, 2);
    }
    platform.reset();
    EXPECT_FALSE(world.on_render);
    world.run_frame(0.02f);  // drew through the gone platform before
    EXPECT_EQ(world.time().frame_count, 3);
}

TEST(Game_Loop, AFixedFrameTimeRunIsNeverPaused) {
    // Headless and screenshot runs step the same frames whatever the window does.
    World world(1);
    world.set_services(std::make_unique<Headless_Services>());
    Scripted_Platform platform(0.5, {true, false, false, true});
    Loop_Options options;
    options.frames = 4;
    options.fixed_frame_time = 1.0f / 60.0f;

    ASSERT_EQ(run_game_loop(world, platform, options), 0);
    EXPECT_EQ(world.time().frame_count, 4);
    EXPECT_NEAR(world.time().since_start, 4.0 / 60.0, 1e-6);
}

TEST(Game_Loop, TheClosingLineOfAHeadlessRunSaysWhatRanAndWhereTheSettingsAre) {
    World world(1);
    world.register_scene("front", [](World&) {});
    world.load_scene_now("front");
    Scripted_Platform platform(0, {});
    Loop_Options options;
    options.frames = 120;
    options.fixed_frame_time = 1.0f / 60.0f;
    ASSERT_EQ(run_game_loop(world, platform, options), 0);
    EXPECT_EQ(run_summary(world, 0.5),
              "scene \"front\": 120 frames, 2.0 simulated seconds, 240 frames per second; "
              "settings kept only in memory");

    auto folder = std::filesystem::temp_directory_path() / "tumble-summary-settings";
    world.set_store(std::make_unique<Store>(folder));
    EXPECT_EQ(run_summary(world, 0),
              "scene \"front\": 120 frames, 2.0 simulated seconds, 0 "
              "frames per second; settings in " +
                  (folder / Store::file_name).string());
    world.set_store(nullptr);
    std::filesystem::remove_all(folder);
}

}  // namespace
