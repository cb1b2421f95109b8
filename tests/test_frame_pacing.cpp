// Frame pacing in a window: whether the display's vsync holds the frame rate is judged
// once, from the pace of the first frames, so a driver that only claims vsync (or a slow
// renderer on a display without it, 70 to 90 frames a second) is paced by the game from
// the first second on instead of burning a phone's battery above the display's rate.
#include <gtest/gtest.h>

#include "engine/platform/sdl/sdl_platform.h"
#include "engine/world.h"
#include "offscreen_window.h"

namespace tumble {
namespace {

TEST(Frame_Pacing, VsyncHoldsOnlyWhenTheFramesKeepTheDisplaysPace) {
    using V = Sdl_Platform::Vsync;
    struct Case {
        const char* what;
        std::vector<double> periods;  // seconds
        V judged;
    } cases[] = {
        {"a refresh each", std::vector<double>(30, 1 / 60.0), V::holds},
        {"a refresh and a bit", std::vector<double>(30, 1.3 / 60.0), V::holds},
        {"no vsync, a quick renderer", std::vector<double>(30, 0.001), V::fails},
        {"no vsync, a slow renderer at 80 a second", std::vector<double>(30, 1 / 80.0), V::fails},
        {"no vsync at 70 a second", std::vector<double>(30, 1 / 70.0), V::fails},
        // Slower than the display: vsync or not, nothing to tell yet.
        {"two refreshes each", std::vector<double>(30, 2 / 60.0), V::cannot_tell},
        {"a busy machine", std::vector<double>(30, 0.12), V::cannot_tell},
        {"nothing measured", {}, V::cannot_tell},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sdl_Platform::vsync_holds(c.periods, 60), c.judged) << c.what;

    // A start-up hitch or a few quick frames do not decide.
    std::vector<double> hitches(30, 1 / 60.0);
    hitches[0] = 0.4, hitches[1] = 0.2, hitches[2] = 0.001, hitches[3] = 0.002;
    EXPECT_EQ(Sdl_Platform::vsync_holds(hitches, 60), V::holds);
    std::vector<double> unpaced(30, 1 / 85.0);
    unpaced[0] = 0.5, unpaced[1] = 1 / 60.0, unpaced[2] = 1 / 60.0;
    EXPECT_EQ(Sdl_Platform::vsync_holds(unpaced, 60), V::fails);
}

TEST(Frame_Pacing, OffscreenSwapsAreJudgedNotToWait) {
    Sdl_Platform platform;
    Window_Options options = offscreen_window_options();
    auto opened = platform.open(options);
    ASSERT_TRUE(opened) << opened.error().text();
    World world;
    // On a busy machine the first frames may be too slow to tell: the next ones are judged.
    for (int frame = 0; frame < 10 * Sdl_Platform::frames_to_judge_vsync; ++frame) {
        platform.render(world);
        platform.present(world);
        if (platform.vsync_judged()) break;
    }
    if (!platform.vsync_judged()) GTEST_SKIP() << "every frame slower than the display's";
    // Offscreen swaps never wait for a display.
    EXPECT_FALSE(platform.vsync());
}

}  // namespace
}  // namespace tumble
