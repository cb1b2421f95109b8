// The program in a browser page: the program's steps (program.h) that a page has, with
// the web backend, and the browser's frame callback driving one frame per call. The page
// (web/page.js) has read the saved settings before this runs and passes the address's
// ?arg= values as the command line (--seed, --scene, --frame-time, --msaa).
#include <emscripten.h>
#include <emscripten/html5.h>

#include <iostream>
#include <memory>

#include "app/options.h"
#include "app/program.h"
#include "engine/game_loop.h"
#include "engine/log.h"
#include "engine/platform/web/web_platform.h"
#include "engine/scene_error.h"
#include "engine/world.h"

using namespace tumble;

namespace {

// Where the page's data package puts the assets.
constexpr const char* web_asset_dir = "/assets";

struct Web_Game {
    std::unique_ptr<Program> program;  // the world, the platform
    Web_Platform* platform = nullptr;
    std::unique_ptr<Game_Loop> loop;
    bool stopped = false;  // another tab plays now
    bool held = false;     // a test steps the frames itself
};
Web_Game* game = nullptr;

// One frame (Game_Loop::step: events, focus, the frame's phases, drawing). A broken scene
// loaded during play stops the page's loop with the reason.
void frame() {
    try {
        if (!game->loop->step()) emscripten_cancel_main_loop();
    } catch (const Scene_Error& e) {
        log::error(std::string("a scene is broken: ") + e.what());
        game->stopped = true;
        emscripten_cancel_main_loop();
    }
}

void browser_frame() {
    if (game && !game->stopped && !game->held) frame();
}

// clang-format off
EM_JS(void, tumble_page_ready, (), {
    if (Module.tumbleReady) Module.tumbleReady();
});
// clang-format on

}  // namespace

// For the page and its tests ------------------------------------------------------------------
extern "C" {
// Another tab takes over: no frame (and so no change of the settings) runs after this.
EMSCRIPTEN_KEEPALIVE void tumble_stop() {
    if (!game) return;
    game->stopped = true;
    game->program->world().services().set_muted(true);
}
// Frames stepped by the caller instead of the browser's frame callback (a test that
// sends touches at exact frames).
EMSCRIPTEN_KEEPALIVE void tumble_hold(int held) {
    if (game) game->held = held != 0;
}
EMSCRIPTEN_KEEPALIVE void tumble_step(int frames) {
    for (int i = 0; game && !game->stopped && i < frames; ++i) frame();
}
EMSCRIPTEN_KEEPALIVE double tumble_frame_count() {
    return game ? static_cast<double>(game->program->world().time().frame_count) : 0;
}
EMSCRIPTEN_KEEPALIVE const char* tumble_scene_name() {
    static std::string name;
    name = game ? game->program->world().scene_name() : "";
    return name.c_str();
}
EMSCRIPTEN_KEEPALIVE int tumble_context_lost() {
    return game && game->platform->context_lost() ? 1 : 0;
}
}

int main(int argc, char** argv) {
    auto parsed = parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed) {
        std::cerr << "tumble: " << parsed.error().message << "\n";
        return 2;
    }
    game = new Web_Game;  // lives as long as the page
    game->program = std::make_unique<Program>(std::move(*parsed));
    Program& program = *game->program;
    program.set_assets(web_asset_dir);
    auto platform = std::make_unique<Web_Platform>();
    game->platform = platform.get();
    Window_Options w;
    w.asset_dir = web_asset_dir;
    w.font_file = program.options().font;
    w.msaa_samples = program.options().msaa;
    if (!program.open_window(std::move(platform), w)) {
        std::cerr << "tumble: the page could not start drawing\n";
        return 3;
    }
    program.make_world(static_cast<std::uint32_t>(emscripten_get_now() * 1000.0));
    if (auto loaded = program.load_first_scene(); !loaded) {
        std::cerr << "tumble: " << loaded.error().message << "\n";
        return exit_status(loaded.error().kind);
    }
    game->loop =
        std::make_unique<Game_Loop>(program.world(), program.platform(), program.make_loop());
    tumble_page_ready();
    // The browser's frame callback from now on; main returns and the page lives on.
    emscripten_set_main_loop(browser_frame, 0, false);
    return 0;
}
