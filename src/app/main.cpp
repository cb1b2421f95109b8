// The program: picks a backend, wires it to the world and the game, runs the loop.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/autoplay.h"
#include "app/demo_scene.h"
#include "app/options.h"
#include "engine/ads/ad_deployment.h"
#include "engine/ads/recorded_sdk.h"
#include "engine/ads/sim_network.h"
#include "engine/assets.h"
#include "engine/component_types.h"
#include "engine/game_loop.h"
#include "engine/headless.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/portable.h"
#include "engine/recording.h"
#include "engine/scene_error.h"
#include "engine/touch_script.h"
#include "engine/world.h"
#include "game.h"

using namespace tumble;

int main(int argc, char** argv) {
    std::string error;
    auto parsed = parse_options(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!parsed) {
        std::cerr << "tumble: " << error << "\n" << usage();
        return 2;
    }
    Options options = *parsed;
    if (options.help) {
        std::cout << usage();
        return 0;
    }
    if (auto problem = option_file_problem(options)) {
        std::cerr << "tumble: " << *problem << "\n";
        return 2;
    }
    register_game_components();
    // The asset folder: given, else found beside the program (the program's own file as
    // the system names it, else as it was started).
    std::filesystem::path assets = options.asset_dir;
    if (assets.empty()) {
        std::error_code ec;
        for (const std::filesystem::path& program :
             {std::filesystem::read_symlink("/proc/self/exe", ec), std::filesystem::path(argv[0])})
            if (assets.empty() && !program.empty()) assets = find_asset_folder(program);
        if (assets.empty()) {
            std::cerr << "tumble: no asset folder beside the program (assets/ or "
                         "../share/tumble/assets/); name one with --assets DIR\n";
            return 2;
        }
    }

    if (options.validate) {
        int problems = validate_game_assets(assets);
        if (problems == 0) std::cerr << "tumble: every scene, template and pose text is sound\n";
        return problems == 0 ? 0 : 1;
    }

    std::optional<Replayer> replay;
    if (!options.replay.empty()) {
        auto recording = read_recording(options.replay);
        if (!recording) {
            std::cerr << "tumble: the recording " << recording.error().text() << "\n";
            return 2;
        }
        options.seed = recording->seed;
        options.scene = recording->scene;
        replay.emplace(std::move(*recording));
    }

    std::unique_ptr<Platform> platform;
    if (!options.headless) {
        platform = make_window_platform();
        Window_Options w;
        w.fullscreen = options.fullscreen;
        w.width = options.window_width;
        w.height = options.window_height;
        w.font_file = options.font;
        w.asset_dir = assets;
        w.offscreen_ok = !options.screenshot.empty();
        w.msaa_samples = options.msaa;
        w.title = "葫芦小和尚";  // the title bar is player-facing too
        auto opened = platform ? platform->open(w)
                               : problem(Open_Error::no_display, "", "this build has no window");
        if (!opened && opened.error().kind == Open_Error::no_display) {
            std::cerr << "tumble: no display could be opened; run with --headless, or with "
                         "--screenshot FILE to see a frame\n";
            return 3;
        }
        if (!opened) {
            log::error(opened.error().text());
            std::cerr << "tumble: the window could not start\n";
            return 3;
        }
    } else {
        platform = std::make_unique<Headless_Platform>();
        if (!options.frame_time) options.frame_time = 1.0f / 60.0f;
        if (options.frames == 0 && !options.autoplay) options.frames = 600;
    }
    if (!options.screenshot.empty() && options.frames == 0) options.frames = 120;

    std::uint32_t seed = options.seed;
    if (seed == 0)
        seed =
            static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    World world(seed);
    world.set_services(platform->make_services());
    if (replay)
        replay->prepare_store(world);
    else if (auto data = options.data_dir.empty() ? platform->data_folder() : options.data_dir;
             !data.empty())
        world.set_store(std::make_unique<Store>(data));
    else
        world.set_store(std::make_unique<Store>());

    // The advert network: the simulated one, behaving as the deployment settings say.
    // A real network's SDK would be another backend of engine/ads/ad_sdk.h, made here.
    ads::Ad_Deployment ad_settings = ads::read_ad_deployment(assets);
    for (const auto& problem : ad_settings.problems) log::error(problem);
    // It answers from threads of its own; where there are none, from the main thread.
    // Settings with a field of the wrong type turn it off. A recorded run notes its
    // answers (engine/ads/recorded_sdk.h); a replay answers from its recording instead of
    // any network.
    if (replay) {
        replay->prepare_adverts(world, advert_video_texts());
    } else if (!ad_settings.advert_off) {
        auto network = std::make_unique<ads::Sim_Network>(
            world, ad_settings.network,
            portable::has_threads ? ads::Delivery::own_threads : ads::Delivery::main_thread);
        network->set_screen_texts(advert_video_texts());
        if (!options.record.empty())
            world.set_ad_sdk(ads::Recorded_Sdk::around(std::move(network)));
        else
            world.set_ad_sdk(std::move(network));
    }

    register_game_scenes(world, assets);
    register_demo_scene(world);
    std::string scene = options.scene.empty() ? first_scene : options.scene;
    if (!world.has_scene(scene)) {
        std::cerr << "tumble: there is no scene named \"" << scene << "\"\n";
        return 2;
    }
    std::unique_ptr<Recorder> recorder;
    if (!options.record.empty()) {
        auto opened = Recorder::open(options.record, world, scene);
        if (!opened) {
            std::cerr << "tumble: " << opened.error().text() << "\n";
            return 2;
        }
        recorder = std::move(*opened);
    }
    world.on_scene_loaded = [&](World& w) { platform->prepare_scene(w); };
    try {
        world.load_scene_now(scene);
    } catch (const Scene_Error& e) {
        std::cerr << "tumble: the scene \"" << scene << "\" is broken: " << e.what() << "\n";
        return 1;
    }

    std::optional<Touch_Script_Player> touches;
    if (!options.touches.empty()) {
        std::ifstream in(options.touches);
        if (!in) {
            std::cerr << "tumble: cannot read the touch script " << options.touches << "\n";
            return 2;
        }
        std::stringstream text;
        text << in.rdbuf();
        auto script = parse_touch_script(text.str(), options.touches.string());
        if (!script) {
            std::cerr << "tumble: " << script.error().text() << "\n";
            return 2;
        }
        touches.emplace(std::move(*script));
    }

    Loop_Options loop;
    if (touches)
        loop.before_frame = [&](World& w, std::int64_t frame) { touches->feed(w.input(), frame); };
    loop.frames = options.frames;
    loop.fixed_frame_time = options.frame_time;
    loop.screenshot = options.screenshot;
    std::optional<Autoplayer> autoplay;
    const std::size_t rounds = options.rounds > 0 ? static_cast<std::size_t>(options.rounds) : 10;
    // The CSV gets each round once the next one has begun (its story has played by then,
    // so its step is known), and the last one at the end: a run that stops on a fault
    // keeps its rounds.
    std::ofstream csv;
    std::size_t csv_rounds = 0;
    auto write_rounds = [&](std::size_t up_to) {
        if (!csv.is_open()) return;
        for (; csv_rounds < up_to; ++csv_rounds)
            csv << autoplay_csv_line(autoplay->rounds()[csv_rounds]) << std::endl;
    };
    if (options.autoplay) {
        if (!options.csv.empty()) {
            csv.open(options.csv);
            if (!(csv << autoplay_csv_header() << std::endl)) {
                std::cerr << "tumble: cannot write " << options.csv.string() << "\n";
                return 2;
            }
        }
        autoplay.emplace(options.skill, seed);
        loop.before_frame = [&](World& w, std::int64_t frame) { autoplay->before_frame(w, frame); };
        loop.after_frame = [&](World& w) {
            autoplay->after_frame(w);
            if (!autoplay->rounds().empty()) write_rounds(autoplay->rounds().size() - 1);
        };
        loop.keep_running = [&](World&) { return !autoplay->done(rounds) && !autoplay->stuck(); };
    }
    if (recorder) recorder->attach(world, loop);
    if (replay) replay->attach(world, loop);
    int status = 1;
    const auto started = std::chrono::steady_clock::now();
    try {
        status = run_game_loop(world, *platform, loop);
        if (options.headless) {
            std::chrono::duration<double> wall = std::chrono::steady_clock::now() - started;
            log::info(run_summary(world, wall.count()));
        }
    } catch (const Scene_Error& e) {
        // A scene loaded during play (the play button, a replay) is broken.
        std::cerr << "tumble: a scene is broken: " << e.what() << "\n";
    }
    if (recorder) recorder->finish(world);
    // Progress that could not be saved during play gets a last, bounded try.
    world.store().finish(std::chrono::seconds(2));
    if (autoplay) {
        write_rounds(autoplay->rounds().size());
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::cout << "autoplay, skill " << options.skill << ", seed " << seed << ":\n"
                  << autoplay_summary(autoplay->rounds(), seconds, world.time().frame_count);
        if (csv.is_open() && !csv) {
            std::cerr << "tumble: cannot write " << options.csv.string() << "\n";
            status = 1;
        }
        if (autoplay->stuck()) {
            std::cerr << "tumble: autoplay: no round has ended for "
                      << Autoplayer::stuck_frames / 60 << " s of play after round "
                      << autoplay->rounds().size() << "; the game seems stuck\n";
            status = 1;
        }
    }
    if (replay) {
        Replay_Result r = replay->finish(world);
        std::cerr << "tumble: " << describe(r) << "\n";
        if (!r.matches) return 1;
    }
    if (!options.headless) {
        // The window has closed and all that is kept is saved: each round is saved as it
        // ends. Taking the world, the GL context and the drivers apart one by one would
        // keep the process (and on some desktops its window) around for a second or more,
        // so the files are closed and the program ends at once.
        recorder.reset();
        csv.close();
        world.set_store(std::make_unique<Store>());
        std::cout.flush();
        std::cerr.flush();
        std::_Exit(status);
    }
    return status;
}
