/*
 * Parses the input as a touch script and checks the refusal or the parsed touches, then plays an
 * accepted script for eight frames and checks the world's touches after each.
 */
#include <cmath>
#include <string_view>

#include "engine/touch_script.h"
#include "engine/world.h"
#include "fuzz_targets.h"

namespace tumble::fuzz {

int touch_script(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto script = parse_touch_script(text);
    if (!script) {
        const auto& problem = script.error();
        if (problem.where.rfind("line ", 0) != 0 || problem.where == "line 0" ||
            problem.message.empty())
            wrong("a refused script names no line");
        return 0;
    }
    std::int64_t last = 0;
    for (const Scripted_Touch& t : script->touches) {
        // Touches may share a frame: 1, 3, 3 passes, while 3, 2 stops here.
        if (t.frame < 1 || t.frame < last) wrong("an accepted script's frames go backwards");
        if (!std::isfinite(t.event.position.x) || !std::isfinite(t.event.position.y))
            wrong("an accepted script holds a position that is no number");
        last = t.frame;
    }
    // The input of a few frames takes whatever the script says.
    World world(1);
    // The script is moved away here, so its touches have to be checked before this.
    Touch_Script_Player player(std::move(*script));
    for (std::int64_t frame = 1; frame <= 8; ++frame) {
        player.feed(world.input(), frame);
        world.run_frame(1.0f / 60.0f);
        for (const Touch& touch : world.input().touches())
            if (!std::isfinite(touch.position.x) || !std::isfinite(touch.position.y))
                wrong("a touch of the script is at no place");
    }
    return 0;
}

}  // namespace tumble::fuzz
