// The program in a browser page: the same wiring as main.cpp with the web backend, and
// the browser's frame callback driving one frame per call. The page (web/page.js) has
// read the saved settings before this runs and passes the address's ?arg= values as the
// command line (--seed, --scene, --frame-time, --msaa).
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <iostream>
#include <memory>

#include "app/options.h"
#include "engine/ads/ad_deployment.h"
#include "engine/ads/sim_network.h"
#include "engine/component_types.h"
#include "engine/game_loop.h"
#include "engine/log.h"
#include "engine/platform/web/web_platform.h"
#include "engine/scene_error.h"
#include "engine/store.h"
#include "engine/world.h"
#include "game.h"

using namespace tumble;

namespace {

// Where the page's data package puts the assets.
constexpr const char* web_asset_dir = "/assets";

struct Web_Game {
    std::unique_ptr<Web_Platform> platform;
    std::unique_ptr<World> world;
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
    game->world->services().set_muted(true);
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
    return game ? static_cast<double>(game->world->time().frame_count) : 0;
}
EMSCRIPTEN_KEEPALIVE const char* tumble_scene_name() {
    static std::string name;
    name = game ? game->world->scene_name() : "";
    return name.c_str();
}
EMSCRIPTEN_KEEPALIVE int tumble_context_lost() {
    return game && game->platform->context_lost() ? 1 : 0;
}
}

int main(int argc, char** argv) {
    std::string error;
    auto parsed = parse_options(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!parsed) {
        std::cerr << "tumble: " << error << "\n";
        return 2;
    }
    Options options = *parsed;
    register_game_components();

    game = new Web_Game;  // lives as long as the page
    game->platform = std::make_unique<Web_Platform>();
    Window_Options w;
    w.asset_dir = web_asset_dir;
    w.font_file = options.font;
    w.msaa_samples = options.msaa;
    if (auto opened = game->platform->open(w); !opened) {
        log::error(opened.error().text());
        std::cerr << "tumble: the page could not start drawing\n";
        return 3;
    }

    std::uint32_t seed = options.seed;
    if (seed == 0) seed = static_cast<std::uint32_t>(emscripten_get_now() * 1000.0);
    game->world = std::make_unique<World>(seed);
    World& world = *game->world;
    world.set_services(game->platform->make_services());
    world.set_store(std::make_unique<Store>(game->platform->data_folder()));

    // The simulated advert network answers on the page's event loop: a page has no threads.
    // Its secrets come from the host at run time (page.js puts them into the environment).
    ads::Ad_Deployment ad_settings = ads::read_ad_deployment(web_asset_dir);
    for (const auto& problem : ad_settings.problems) log::error(problem);
    // Settings with a field of the wrong type turn it off.
    if (!ad_settings.advert_off) {
        auto network = std::make_unique<ads::Sim_Network>(world, ad_settings.network,
                                                          ads::Delivery::main_thread);
        network->set_screen_texts(advert_video_texts());
        world.set_ad_sdk(std::move(network));
    }

    // A scene just built is drawn once unseen, so its first frame does not stall.
    world.on_scene_loaded = [](World& w) { game->platform->prepare_scene(w); };
    register_game_scenes(world, web_asset_dir);
    std::string scene = options.scene.empty() ? first_scene : options.scene;
    if (!world.has_scene(scene)) {
        std::cerr << "tumble: there is no scene named \"" << scene << "\"\n";
        return 2;
    }
    try {
        world.load_scene_now(scene);
    } catch (const Scene_Error& e) {
        std::cerr << "tumble: the scene \"" << scene << "\" is broken: " << e.what() << "\n";
        return 1;
    }
    Loop_Options loop;
    loop.fixed_frame_time = options.frame_time;
    game->loop = std::make_unique<Game_Loop>(world, *game->platform, loop);
    tumble_page_ready();
    // The browser's frame callback from now on; main returns and the page lives on.
    emscripten_set_main_loop(browser_frame, 0, false);
    return 0;
}
