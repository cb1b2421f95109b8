#include "engine/game_loop.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/platform.h"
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

}  // namespace tumble
