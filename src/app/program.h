#pragma once
// The program: the steps that set the game up, shared by every entry. The desktop
// (main.cpp: a window, headless, a replay, an autoplay) takes them all; the browser page
// (web_main.cpp) the ones a page has. Each step that can fail returns the problem; the
// entry says it and ends with exit_status(kind). The entries are the only place that
// picks backends: they hand the platform in.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include "app/autoplay.h"
#include "app/options.h"
#include "engine/game_loop.h"
#include "engine/platform.h"
#include "engine/recording.h"
#include "engine/result.h"
#include "engine/touch_script.h"
#include "engine/world.h"

namespace tumble {

enum class Start_Error {
    no_assets,      // no asset folder beside the program
    no_display,     // no window can be opened
    window_failed,  // the window (or the page's canvas) did not start
    bad_file,       // a recording, a touch script or an output file named on the command line
    no_scene,       // no scene of the name asked for
    broken_scene,   // the first scene's file is broken
};
using Start_Problem = Problem<Start_Error>;
// The program's exit status for a start that failed.
int exit_status(Start_Error kind);

class Program {
  public:
    explicit Program(Options options);
    ~Program();

    // The asset folder: --assets, else found beside the program (`program` is how it
    // was started: argv[0]).
    Status<Start_Error> find_assets(const std::filesystem::path& program);
    void set_assets(std::filesystem::path folder) { assets_ = std::move(folder); }
    // --validate: every scene, template and pose text read; the exit status.
    int validate() const;
    // --replay: the recording read; its seed and scene replace the options'.
    Status<Start_Error> read_replay();
    // The window (or the page), opened; without a window the headless platform, whose
    // frames are fixed and counted.
    Status<Start_Error> open_window(std::unique_ptr<Platform> platform, Window_Options window);
    // The same in two steps: the platform taken first (the world can then be made, and its
    // first scene built, on another thread while the window opens), then opened.
    void use_platform(std::unique_ptr<Platform> platform) { platform_ = std::move(platform); }
    Status<Start_Error> open_window(Window_Options window);
    void go_headless();
    // The world: its seed (the clock's when none is given), the platform's services, the
    // saved settings, the deployment and the advert network it says to use.
    void make_world(std::uint32_t clock_seed);
    // The game's scenes (and `extra` ones), and the first of them loaded. With --record
    // the recording opens first: it notes the settings as they were before any scene.
    // Each scene loaded is prepared by the platform (platform.h); the first one only by
    // prepare_first_scene() when `prepare` is later (built where the platform cannot draw).
    enum class Prepare { now, later };
    Status<Start_Error> load_first_scene(const std::function<void(World&)>& extra = {},
                                         Prepare prepare = Prepare::now);
    void prepare_first_scene();
    // --touches, --autoplay: what plays besides (or instead of) the player.
    Status<Start_Error> read_touches();
    Status<Start_Error> start_autoplay();
    // How the frames run: the options' frames, frame time and screenshot, and what the
    // steps above drive and watch them with. Made once, for the one loop that runs.
    Loop_Options make_loop();
    // Runs the loop to its end, then shuts down: the exit status.
    int run();
    // Ends a recorded run now (its last check and end line; no frame may run after it), for
    // an entry that never reaches the end of run() (a page). Whether there was one.
    bool finish_recording();

    World& world() { return *world_; }
    Platform& platform() { return *platform_; }
    const Options& options() const { return options_; }
    const std::filesystem::path& assets() const { return assets_; }

  private:
    Status<Start_Error> open_recording();
    void write_rounds(std::size_t up_to);
    int report_autoplay(int status, double seconds);

    Options options_;
    std::filesystem::path assets_;
    std::unique_ptr<Platform> platform_;
    std::unique_ptr<World> world_;
    std::uint32_t seed_ = 0;
    std::string scene_;
    std::optional<Replayer> replay_;
    std::unique_ptr<Recorder> recorder_;
    std::optional<Touch_Script_Player> touches_;
    std::optional<Autoplayer> autoplay_;
    // The CSV gets each round once the next one has begun (its story has played by then,
    // so its step is known), and the last one at the end: a run that stops on a fault
    // keeps its rounds.
    std::ofstream csv_;
    std::size_t csv_rounds_ = 0;
};

}  // namespace tumble
