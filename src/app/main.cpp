// The program on a desktop: a window (or none, with --headless), the game, its loop. The
// steps are the program's (program.h); this entry picks the window backend.
#include <chrono>
#include <future>
#include <iostream>

#include "app/demo_scene.h"
#include "app/options.h"
#include "app/program.h"
#include "engine/platform.h"

using namespace tumble;

namespace {

Window_Options window_of(const Options& options, const std::filesystem::path& assets) {
    Window_Options w;
    w.fullscreen = options.fullscreen;
    w.width = options.window_width;
    w.height = options.window_height;
    w.font_file = options.font;
    w.asset_dir = assets;
    w.offscreen_ok = !options.screenshot.empty();
    w.msaa_samples = options.msaa;
    w.title = "葫芦小和尚";  // the title bar is player-facing too
    return w;
}

int refused(const Start_Problem& problem) {
    std::cerr << "tumble: " << problem.message << "\n";
    return exit_status(problem.kind);
}

}  // namespace

int main(int argc, char** argv) {
    auto parsed = parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed) {
        std::cerr << "tumble: " << parsed.error().message << "\n" << usage();
        return 2;
    }
    if (parsed->help) {
        std::cout << usage();
        return 0;
    }
    if (auto files = check_option_files(*parsed); !files) {
        std::cerr << "tumble: " << files.error().message << "\n";
        return 2;
    }
    Program program(std::move(*parsed));
    const Options& options = program.options();
    if (auto found = program.find_assets(argv[0]); !found) return refused(found.error());
    if (options.validate) return program.validate();
    if (auto read = program.read_replay(); !read) return refused(read.error());
    const auto clock_seed =
        static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    if (options.headless) {
        program.go_headless();
        program.make_world(clock_seed);
        if (auto loaded = program.load_first_scene(register_demo_scene); !loaded)
            return refused(loaded.error());
    } else {
        // The world and its first scene are built on a thread while the window opens (SDL
        // loading and linking the drivers: 40-50 ms with Mesa's). Neither touches the
        // other's part until both are done; the scene's warm-up, which draws, runs here.
        program.use_platform(make_window_platform());
        std::future<Status<Start_Error>> built = std::async(std::launch::async, [&] {
            program.make_world(clock_seed);
            return program.load_first_scene(register_demo_scene, Program::Prepare::later);
        });
        auto opened = program.open_window(window_of(options, program.assets()));
        auto loaded = built.get();
        if (!opened) return refused(opened.error());
        if (!loaded) return refused(loaded.error());
        program.prepare_first_scene();
    }
    if (auto read = program.read_touches(); !read) return refused(read.error());
    if (auto started = program.start_autoplay(); !started) return refused(started.error());
    return program.run();
}
