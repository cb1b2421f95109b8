/*
 * Drives the world one frame per step() and decides how much time each frame is given, whether it
 * runs at all, and when the run is over. Focus changes pass through note_focus, whether found by a
 * step or reported between steps. last_ carries the clock from step to step, and over_, once set,
 * keeps further steps from running.
 */
#include "engine/game_loop.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "engine/log.h"
#include "engine/platform.h"
#include "engine/store.h"
#include "engine/world.h"

namespace tumble {

Game_Loop::Game_Loop(World& world, Platform& platform, Loop_Options options)
    : world_(world), platform_(platform), options_(std::move(options)), last_(platform.now()) {
    // The callback holds this loop's address, so the destructor has to clear it before the world
    // draws again.
    world_.on_render = [this](World& w) { platform_.render(w); };
}

Game_Loop::~Game_Loop() {
    world_.on_render = nullptr;
}

bool Game_Loop::step() {
    if (over_) return false;
    if (options_.frames != 0 && frames_run_ >= options_.frames) return end_run();
    if (!platform_.poll_events(world_)) return end_run();
    note_focus();
    const bool focused = was_focused_;
    const bool clocked = !options_.fixed_frame_time && !options_.frame_time_of;
    if (!focused && clocked) {
        // Paused: the clock restarts on return, so no frame time piles up.
        platform_.present(world_);
        if (options_.after_present) options_.after_present(world_);
        // Read after present, so time spent presenting is not charged to the next frame. A paused
        // step leaves frames_run_ alone and does not ask keep_running.
        last_ = platform_.now();
        return true;
    }
    const double now = platform_.now();
    // run_frame raises frame_count itself, so the number this frame will have is one ahead of the
    // present count.
    const std::int64_t number = world_.time().frame_count + 1;
    const float dt = options_.frame_time_of ? options_.frame_time_of(number)
                     : options_.fixed_frame_time
                         ? *options_.fixed_frame_time
                         : std::min(static_cast<float>(now - last_), max_frame_time);
    // Time cut off by the clamp is dropped, not owed: a gap of 0.35 s gives a frame of 0.1 s, and
    // the other 0.25 s never reaches the game.
    last_ = now;
    if (options_.before_frame) options_.before_frame(world_, number);
    // A negative time, from a replay or a clock that stepped back, becomes a frame of zero length.
    world_.run_frame(std::max(dt, 0.0f));
    ++frames_run_;
    if (options_.after_frame) options_.after_frame(world_);
    platform_.present(world_);
    if (options_.after_present) options_.after_present(world_);
    if (options_.keep_running && !options_.keep_running(world_)) return end_run();
    return true;
}

bool Game_Loop::note_focus() {
    const bool focused = platform_.focused();
    // was_focused_ starts true, so a window that opens without focus is muted by the first step,
    // while one that opens with it causes no call.
    if (focused == was_focused_) return false;
    world_.services().set_muted(!focused);
    was_focused_ = focused;
    if (options_.on_focus_change) options_.on_focus_change(world_, focused);
    return true;
}

void Game_Loop::notice_focus() {
    // No paused step kept the clock while away (a hidden page runs none): on return it
    // restarts now, so the first frame back lasts until the next step, not the time away.
    if (note_focus() && was_focused_) last_ = platform_.now();
}

int Game_Loop::finish() {
    over_ = true;
    if (!options_.screenshot.empty()) {
        if (!platform_.save_screenshot(options_.screenshot)) {
            log::error("could not write the screenshot " + options_.screenshot.string());
            return 1;
        }
        log::info("screenshot written to " + options_.screenshot.string());
    }
    return 0;
}

int run_game_loop(World& world, Platform& platform, const Loop_Options& options) {
    Game_Loop loop(world, platform, options);
    while (loop.step()) {
    }
    // finish() runs while the loop still exists, so the world is still tied to the platform when
    // the screenshot is saved.
    return loop.finish();
}

std::string run_summary(World& world, double wall_seconds) {
    const Time& t = world.time();
    char numbers[160];
    // The rate is the world's frame count over real time: 600 frames in 2 s print as 300. A wall
    // time of zero prints 0 instead of dividing.
    std::snprintf(numbers, sizeof numbers,
                  "%lld frames, %.1f simulated seconds, %.0f frames per second",
                  static_cast<long long>(t.frame_count), t.since_start,
                  wall_seconds > 0 ? static_cast<double>(t.frame_count) / wall_seconds : 0.0);
    const Store& store = world.store();
    std::string settings = store.persistent() ? "settings in " + store.path().string()
                                              : "settings kept only in memory";
    return "scene \"" + world.scene_name() + "\": " + numbers + "; " + settings;
}

}  // namespace tumble
