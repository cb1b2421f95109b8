#include "app/program.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "engine/ads/recorded_sdk.h"
#include "engine/ads/sim_network.h"
#include "engine/assets.h"
#include "engine/deployment.h"
#include "engine/headless.h"
#include "engine/log.h"
#include "engine/portable.h"
#include "engine/scene_error.h"
#include "game.h"

namespace tumble {

int exit_status(Start_Error kind) {
    switch (kind) {
        case Start_Error::no_display:
        case Start_Error::window_failed:
            return 3;
        case Start_Error::broken_scene:
            return 1;
        case Start_Error::no_assets:
        case Start_Error::bad_file:
        case Start_Error::no_scene:
            break;
    }
    return 2;
}

Program::Program(Options options) : options_(std::move(options)) {
    register_game_components();
}

Program::~Program() = default;

Status<Start_Error> Program::find_assets(const std::filesystem::path& program) {
    assets_ = options_.asset_dir;
    if (!assets_.empty()) return Done{};
    // The program's own file as the system names it, else as it was started.
    std::error_code ec;
    for (const std::filesystem::path& p :
         {std::filesystem::read_symlink("/proc/self/exe", ec), program})
        if (assets_.empty() && !p.empty()) assets_ = find_asset_folder(p);
    if (!assets_.empty()) return Done{};
    return problem(Start_Error::no_assets, "",
                   "no asset folder beside the program (assets/ or ../share/tumble/assets/); "
                   "name one with --assets DIR");
}

int Program::validate() const {
    int problems = validate_game_assets(assets_);
    if (problems == 0) std::cerr << "tumble: every scene, template and pose text is sound\n";
    return problems == 0 ? 0 : 1;
}

Status<Start_Error> Program::read_replay() {
    if (options_.replay.empty()) return Done{};
    auto recording = read_recording(options_.replay);
    if (!recording) {
        const auto& p = recording.error();
        return problem(Start_Error::bad_file, p.where, "the recording " + p.text());
    }
    options_.seed = recording->seed;
    options_.scene = recording->scene;
    replay_.emplace(std::move(*recording));
    return Done{};
}

Status<Start_Error> Program::open_window(std::unique_ptr<Platform> platform,
                                         Window_Options window) {
    use_platform(std::move(platform));
    return open_window(std::move(window));
}

Status<Start_Error> Program::open_window(Window_Options window) {
    auto opened = platform_ ? platform_->open(window)
                            : problem(Open_Error::no_display, "", "this build has no window");
    if (!opened && opened.error().kind == Open_Error::no_display)
        return problem(Start_Error::no_display, "",
                       "no display could be opened; run with --headless, or with "
                       "--screenshot FILE to see a frame");
    if (!opened) {
        log::error(opened.error().text());  // what broke, before the program says it stops
        return problem(Start_Error::window_failed, "", "the window could not start");
    }
    if (!options_.screenshot.empty() && options_.frames == 0) options_.frames = 120;
    return Done{};
}

void Program::go_headless() {
    platform_ = std::make_unique<Headless_Platform>();
    if (!options_.frame_time) options_.frame_time = 1.0f / 60.0f;
    if (options_.frames == 0 && !options_.autoplay) options_.frames = 600;
}

void Program::make_world(std::uint32_t clock_seed) {
    seed_ = options_.seed != 0 ? options_.seed : clock_seed;
    world_ = std::make_unique<World>(seed_);
    World& world = *world_;
    world.set_services(platform_->make_services());
    if (replay_)
        replay_->prepare_store(world);
    else if (auto data = options_.data_dir.empty() ? platform_->data_folder() : options_.data_dir;
             !data.empty())
        world.set_store(std::make_unique<Store>(data));
    else
        world.set_store(std::make_unique<Store>());

    auto deployment = std::make_shared<Deployment>(read_deployment(assets_));
    for (const auto& problem : deployment->problems) log::error(problem.text());
    world.set_deployment(deployment);
    // The advert network: the simulated one, behaving as the deployment says (none when
    // its settings had a field of the wrong type). A real network's SDK would be another
    // backend of engine/ads/ad_sdk.h, made here. It answers from threads of its own;
    // where there are none (a page), from the main thread. A recorded run notes its
    // answers (engine/ads/recorded_sdk.h); a replay answers from its recording instead of
    // any network.
    if (replay_) {
        replay_->prepare_adverts(world, advert_video_texts());
    } else if (!deployment->advert_off) {
        auto network = std::make_unique<ads::Sim_Network>(
            world, deployment->network,
            portable::has_threads ? ads::Delivery::own_threads : ads::Delivery::main_thread);
        network->set_screen_texts(advert_video_texts());
        if (!options_.record.empty())
            world.set_ad_sdk(ads::Recorded_Sdk::around(std::move(network)));
        else
            world.set_ad_sdk(std::move(network));
    }
}

Status<Start_Error> Program::load_first_scene(const std::function<void(World&)>& extra,
                                              Prepare prepare) {
    World& world = *world_;
    register_game_scenes(world, assets_);
    if (extra) extra(world);
    scene_ = options_.scene.empty() ? first_scene : options_.scene;
    if (!world.has_scene(scene_))
        return problem(Start_Error::no_scene, scene_, "there is no scene named \"" + scene_ + "\"");
    if (auto opened = open_recording(); !opened) return opened;
    // A scene just built is drawn once unseen, so its first frame does not stall.
    const std::function<void(World&)> prepare_scene = [this](World& w) {
        platform_->prepare_scene(w);
    };
    world.on_scene_loaded = prepare == Prepare::now ? prepare_scene : std::function<void(World&)>{};
    try {
        world.load_scene_now(scene_);
    } catch (const Scene_Error& e) {
        return problem(Start_Error::broken_scene, scene_,
                       "the scene \"" + scene_ + "\" is broken: " + e.what());
    }
    world.on_scene_loaded = prepare_scene;
    return Done{};
}

void Program::prepare_first_scene() {
    platform_->prepare_scene(*world_);
}

Status<Start_Error> Program::open_recording() {
    if (options_.record.empty()) return Done{};
    auto opened = Recorder::open(options_.record, *world_, scene_);
    if (!opened)
        return problem(Start_Error::bad_file, options_.record.string(), opened.error().message);
    recorder_ = std::move(*opened);
    return Done{};
}

Status<Start_Error> Program::read_touches() {
    if (options_.touches.empty()) return Done{};
    const std::string file = options_.touches.string();
    std::ifstream in(options_.touches);
    if (!in) {
        std::ostringstream said;  // the path quoted, as a path prints
        said << "cannot read the touch script " << options_.touches;
        return problem(Start_Error::bad_file, file, said.str());
    }
    std::stringstream text;
    text << in.rdbuf();
    auto script = parse_touch_script(text.str(), file);
    if (!script) return problem(Start_Error::bad_file, file, script.error().text());
    touches_.emplace(std::move(*script));
    return Done{};
}

Status<Start_Error> Program::start_autoplay() {
    if (!options_.autoplay) return Done{};
    if (!options_.csv.empty()) {
        csv_.open(options_.csv);
        if (!(csv_ << autoplay_csv_header() << std::endl))
            return problem(Start_Error::bad_file, options_.csv.string(),
                           "cannot write " + options_.csv.string());
    }
    autoplay_.emplace(options_.skill, seed_);
    return Done{};
}

Loop_Options Program::make_loop() {
    Loop_Options loop;
    loop.frames = options_.frames;
    loop.fixed_frame_time = options_.frame_time;
    loop.screenshot = options_.screenshot;
    if (touches_)
        loop.before_frame = [this](World& w, std::int64_t frame) {
            touches_->feed(w.input(), frame);
        };
    if (autoplay_) {
        const std::size_t rounds =
            options_.rounds > 0 ? static_cast<std::size_t>(options_.rounds) : 10;
        loop.before_frame = [this](World& w, std::int64_t frame) {
            autoplay_->before_frame(w, frame);
        };
        loop.after_frame = [this](World& w) {
            autoplay_->after_frame(w);
            if (!autoplay_->rounds().empty()) write_rounds(autoplay_->rounds().size() - 1);
        };
        loop.keep_running = [this, rounds](World&) {
            return !autoplay_->done(rounds) && !autoplay_->stuck();
        };
    }
    if (options_.ready_fd >= 0)
        loop.after_present = [fd = options_.ready_fd](World&) mutable {
            if (fd < 0) return;
            // Whoever waits on it times the start; the run goes on whether it still reads
            // or not (a pipe whose reader has gone must not end the game).
            struct sigaction ignore {
            }, before{};
            ignore.sa_handler = SIG_IGN;
            ::sigaction(SIGPIPE, &ignore, &before);
            const char ready = 'r';
            [[maybe_unused]] const auto written = ::write(fd, &ready, 1);
            ::sigaction(SIGPIPE, &before, nullptr);
            ::close(fd);
            fd = -1;
        };
    if (recorder_) recorder_->attach(*world_, loop);
    if (replay_) replay_->attach(*world_, loop);
    return loop;
}

void Program::write_rounds(std::size_t up_to) {
    if (!csv_.is_open()) return;
    for (; csv_rounds_ < up_to; ++csv_rounds_)
        csv_ << autoplay_csv_line(autoplay_->rounds()[csv_rounds_]) << std::endl;
}

int Program::run() {
    World& world = *world_;
    Loop_Options loop = make_loop();
    int status = 1;
    const auto started = std::chrono::steady_clock::now();
    auto seconds = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    try {
        status = run_game_loop(world, *platform_, loop);
        if (options_.headless) log::info(run_summary(world, seconds()));
    } catch (const Scene_Error& e) {
        // A scene loaded during play (the play button, a replay) is broken.
        std::cerr << "tumble: a scene is broken: " << e.what() << "\n";
    }
    finish_recording();
    // Progress that could not be saved during play gets a last, bounded try.
    world.store().finish(std::chrono::seconds(2));
    if (autoplay_) status = report_autoplay(status, seconds());
    if (replay_) {
        Replay_Result r = replay_->finish(world);
        std::cerr << "tumble: " << describe(r) << "\n";
        if (!r.matches) return 1;
    }
    if (!options_.headless) {
        // The window has closed and all that is kept is saved: each round is saved as it
        // ends. Taking the world, the GL context and the drivers apart one by one would
        // keep the process (and on some desktops its window) around for a second or more,
        // so the files are closed and the program ends at once.
        recorder_.reset();
        csv_.close();
        world.set_store(std::make_unique<Store>());
        std::cout.flush();
        std::cerr.flush();
        std::_Exit(status);
    }
    return status;
}

int Program::report_autoplay(int status, double seconds) {
    write_rounds(autoplay_->rounds().size());
    std::cout << "autoplay, skill " << options_.skill << ", seed " << seed_ << ":\n"
              << autoplay_summary(autoplay_->rounds(), seconds, world_->time().frame_count);
    if (csv_.is_open() && !csv_) {
        std::cerr << "tumble: cannot write " << options_.csv.string() << "\n";
        status = 1;
    }
    if (autoplay_->stuck()) {
        std::cerr << "tumble: autoplay: no round has ended for " << Autoplayer::stuck_frames / 60
                  << " s of play after round " << autoplay_->rounds().size()
                  << "; the game seems stuck\n";
        status = 1;
    }
    return status;
}

bool Program::finish_recording() {
    if (!recorder_) return false;
    recorder_->finish(*world_);
    recorder_.reset();
    return true;
}

}  // namespace tumble
