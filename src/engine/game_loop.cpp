#include "engine/game_loop.h"

#include <algorithm>
#include <cstdio>

#include "engine/log.h"
#include "engine/platform.h"
#include "engine/store.h"
#include "engine/world.h"

namespace tumble {

int run_game_loop(World& world, Platform& platform, const Loop_Options& options) {
    world.on_render = [&](World& w) { platform.render(w); };
    double last = platform.now();
    bool was_focused = true;
    for (std::int64_t frame = 0; options.frames == 0 || frame < options.frames; ++frame) {
        if (!platform.poll_events(world)) break;
        bool focused = platform.focused();
        if (focused != was_focused) {
            world.services().set_muted(!focused);
            was_focused = focused;
            if (options.on_focus_change) options.on_focus_change(world, focused);
        }
        const bool clocked = !options.fixed_frame_time && !options.frame_time_of;
        if (!focused && clocked) {
            // Paused: the clock restarts on return, so no frame time piles up.
            platform.present(world);
            last = platform.now();
            --frame;
            continue;
        }
        double now = platform.now();
        const std::int64_t number = world.time().frame_count + 1;
        float dt = options.frame_time_of ? options.frame_time_of(number)
                   : options.fixed_frame_time
                       ? *options.fixed_frame_time
                       : std::min(static_cast<float>(now - last), max_frame_time);
        last = now;
        if (options.before_frame) options.before_frame(world, number);
        world.run_frame(std::max(dt, 0.0f));
        if (options.after_frame) options.after_frame(world);
        platform.present(world);
        if (options.keep_running && !options.keep_running(world)) break;
    }
    if (!options.screenshot.empty()) {
        if (!platform.save_screenshot(options.screenshot)) {
            log::error("could not write the screenshot " + options.screenshot.string());
            return 1;
        }
        log::info("screenshot written to " + options.screenshot.string());
    }
    return 0;
}

std::string run_summary(World& world, double wall_seconds) {
    const Time& t = world.time();
    char numbers[160];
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
