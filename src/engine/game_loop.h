#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tumble {

class World;
class Platform;

// A frame never counts as longer than this: after a stall (a slow frame, a debugger)
// the game steps 0.1 s instead of teleporting objects by the whole gap.
inline constexpr float max_frame_time = 0.1f;

struct Loop_Options {
    // Run exactly this many frames, then stop (0: until the player quits).
    std::int64_t frames = 0;
    // Fixed frame time (headless, screenshots); empty: the real clock.
    std::optional<float> fixed_frame_time;
    // Write the last frame here before stopping.
    std::filesystem::path screenshot;
    // Called before each frame with the number the frame will have (a touch script).
    std::function<void(World&, std::int64_t)> before_frame;
    // Called after each frame (a recording writes its time down, a replay checks).
    std::function<void(World&)> after_frame;
    // Called after each frame has been shown (paused ones too): a start's readiness.
    std::function<void(World&)> after_present;
    // Called when the window loses (false) or regains (true) focus.
    std::function<void(World&, bool focused)> on_focus_change;
    // The time of each frame, by its number, instead of the clock (a replay). The loop
    // then never pauses, like a fixed frame time.
    std::function<float(std::int64_t frame)> frame_time_of;
    // Asked after each frame: false stops the run (an autoplay that has played enough).
    std::function<bool(World&)> keep_running;
};

// The game as one frame at a time, for whoever drives it: the desktop runs step() in a
// loop (run_game_loop; the window backend paces it in present), a browser page calls it
// once per display frame and must never be blocked. Every backend gets the same frame:
//   1. the platform's events go into the world's input queue (false: the player quit);
//   2. focus (notice_focus): on losing it the world is muted and, on the real clock,
//      paused: the step presents and runs no frame, and the clock restarts on return so
//      the time away never reaches the game; on regaining it, unmuted;
//   3. the frame's time: the replayed or fixed one, else the clock's since the last frame,
//      clamped to max_frame_time;
//   4. before_frame, World::run_frame (the phases of frame.h; drawing is its step 8),
//      after_frame, the platform presents, after_present.
// step() is false once the run is over: the player quit, the frame count is reached, or
// keep_running said so. finish() then writes the screenshot and gives the exit status.
// The loop hands the world's drawing (World::on_render) to the platform for as long as it
// lives, and takes it back when it goes: a world that outlives its loop never draws
// through a platform that may be gone.
class Game_Loop {
  public:
    Game_Loop(World& world, Platform& platform, Loop_Options options);
    ~Game_Loop();
    Game_Loop(const Game_Loop&) = delete;
    Game_Loop& operator=(const Game_Loop&) = delete;
    bool step();
    int finish();
    // Step 2 alone, between frames: a page runs no step while it is hidden, so it calls
    // this when it is hidden or shown (on return the clock restarts then).
    void notice_focus();

  private:
    bool note_focus();  // step 2; true when the focus changed
    bool end_run() {
        over_ = true;
        return false;
    }

    World& world_;
    Platform& platform_;
    const Loop_Options options_;
    double last_;  // the clock at the last frame (or the last paused step)
    bool was_focused_ = true;
    std::int64_t frames_run_ = 0;
    bool over_ = false;
};

// Runs frames until the player quits or the frame count is reached: Game_Loop's steps one
// after the other. Returns the program's exit status.
int run_game_loop(World& world, Platform& platform, const Loop_Options& options);

// The closing line of a run nobody watched (headless): the scene it ended in, frames,
// simulated seconds, frames per second over wall_seconds, and where the settings are.
std::string run_summary(World& world, double wall_seconds);

}  // namespace tumble
