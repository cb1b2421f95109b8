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
    // Called when the window loses (false) or regains (true) focus.
    std::function<void(World&, bool focused)> on_focus_change;
    // The time of each frame, by its number, instead of the clock (a replay). The loop
    // then never pauses, like a fixed frame time.
    std::function<float(std::int64_t frame)> frame_time_of;
    // Asked after each frame: false stops the run (an autoplay that has played enough).
    std::function<bool(World&)> keep_running;
};

// Runs frames until the player quits or the frame count is reached. Returns the
// program's exit status.
int run_game_loop(World& world, Platform& platform, const Loop_Options& options);

// The closing line of a run nobody watched (headless): the scene it ended in, frames,
// simulated seconds, frames per second over wall_seconds, and where the settings are.
std::string run_summary(World& world, double wall_seconds);

}  // namespace tumble
