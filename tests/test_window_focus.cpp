// The window losing focus (on a phone: the game sent to the background) while a finger
// or the mouse is held: the release will never arrive, and the press was taken away
// rather than let go, so the touch is cancelled at once (no throw, no click).
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/input.h"
#include "engine/platform.h"
#include "engine/world.h"
#include "offscreen_window.h"

namespace tumble {
namespace {

struct Window_Focus : ::testing::Test {
    std::unique_ptr<Platform> platform = make_window_platform();
    World world;

    void SetUp() override {
        ASSERT_TRUE(platform);
        Window_Options options = offscreen_window_options();
        auto opened = platform->open(options);
        ASSERT_TRUE(opened) << opened.error().text();
    }
    void push_window_event(SDL_WindowEventID what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = static_cast<Uint8>(what);
        SDL_PushEvent(&e);
    }
    void push_left_press(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    void frame() {
        ASSERT_TRUE(platform->poll_events(world));
        world.run_frame(1.0f / 60);
    }
    const Touch* first_touch() { return world.input().touch(0); }
};

TEST_F(Window_Focus, AHeldMouseIsCancelledWhenTheWindowLosesFocusAndFocusReturnsWithNoTouch) {
    push_left_press(100, 200);
    frame();
    ASSERT_EQ(world.input().touch_count(), 1);
    EXPECT_EQ(first_touch()->phase, Touch_Phase::began);

    push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    frame();
    EXPECT_FALSE(platform->focused());
    ASSERT_EQ(world.input().touch_count(), 1);
    EXPECT_EQ(first_touch()->phase, Touch_Phase::cancelled);
    EXPECT_FALSE(world.input().mouse_down());

    push_window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
    frame();
    EXPECT_TRUE(platform->focused());
    EXPECT_EQ(world.input().touch_count(), 0);
}

TEST_F(Window_Focus, TheClickThatFocusesTheWindowIsDelivered) {
    // With a window manager, SDL drops the click that brings an unfocused window to the
    // front unless asked not to: the first tap on the play button would do nothing.
    EXPECT_TRUE(SDL_GetHintBoolean(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, SDL_FALSE));

    // A press that arrives while the window is still unfocused counts once focus is back.
    push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    frame();
    push_left_press(100, 200);
    push_window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
    frame();
    ASSERT_EQ(world.input().touch_count(), 1);
    EXPECT_EQ(first_touch()->phase, Touch_Phase::began);
}

TEST_F(Window_Focus, HeldFingersAreCancelledWhenTheWindowIsMinimised) {
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.touchId = 1;
    finger.tfinger.fingerId = 42;
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.5f;
    SDL_PushEvent(&finger);
    frame();
    ASSERT_EQ(world.input().touch_count(), 1);

    push_window_event(SDL_WINDOWEVENT_MINIMIZED);
    frame();
    EXPECT_FALSE(platform->focused());
    ASSERT_EQ(world.input().touch_count(), 1);
    EXPECT_EQ(first_touch()->phase, Touch_Phase::cancelled);

    push_window_event(SDL_WINDOWEVENT_RESTORED);
    frame();
    EXPECT_TRUE(platform->focused());
    EXPECT_EQ(world.input().touch_count(), 0);
}

}  // namespace
}  // namespace tumble
