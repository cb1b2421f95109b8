// Frame pacing in a window: whether the display's vsync holds the frame rate is judged
// once, from the pace of the first frames, so a driver that only claims vsync (or a slow
// renderer on a display without it, 70 to 90 frames a second) is paced by the game from
// the first second on instead of burning a phone's battery above the display's rate.
#include <gtest/gtest.h>

#include "engine/platform/sdl/sdl_platform.h"
#include "engine/world.h"

namespace tumble {
namespace {

TEST(Frame_Pacing, VsyncHoldsOnlyWhenTheFramesKeepTheDisplaysPace) {
    struct Case {
        const char* what;
        std::vector<double> periods;  // seconds
        bool holds;
    } cases[] = {
        {"a refresh each", std::vector<double>(30, 1 / 60.0), true},
        {"a slow renderer: two refreshes each", std::vector<double>(30, 2 / 60.0), true},
        {"no vsync, a quick renderer", std::vector<double>(30, 0.001), false},
        {"no vsync, a slow renderer at 80 a second", std::vector<double>(30, 1 / 80.0), false},
        {"no vsync at 70 a second", std::vector<double>(30, 1 / 70.0), false},
        {"nothing measured", {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sdl_Platform::vsync_holds(c.periods, 60), c.holds) << c.what;

    // A start-up hitch or a few quick frames do not decide.
    std::vector<double> hitches(30, 1 / 60.0);
    hitches[0] = 0.4, hitches[1] = 0.2, hitches[2] = 0.001, hitches[3] = 0.002;
    EXPECT_TRUE(Sdl_Platform::vsync_holds(hitches, 60));
    std::vector<double> unpaced(30, 1 / 85.0);
    unpaced[0] = 0.5, unpaced[1] = 1 / 60.0, unpaced[2] = 1 / 60.0;
    EXPECT_FALSE(Sdl_Platform::vsync_holds(unpaced, 60));
}

TEST(Frame_Pacing, TheJudgementIsMadeWithinTheFirstSecondAndKept) {
    Sdl_Platform platform;
    Window_Options options;
    options.offscreen_ok = true;
    options.asset_dir = TUMBLE_ASSET_DIR;  // its font
    ASSERT_EQ(platform.open(options), Open_Result::opened);
    World world;
    for (int frame = 0; frame <= Sdl_Platform::frames_to_judge_vsync; ++frame) {
        platform.render(world);
        platform.present(world);
    }
    EXPECT_TRUE(platform.vsync_judged());
    // Offscreen swaps never wait for a display.
    EXPECT_FALSE(platform.vsync());
}

}  // namespace
}  // namespace tumble
