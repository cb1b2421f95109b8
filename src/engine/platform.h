#pragma once
// The contract every platform backend fulfils (docs/platforms.md). The headless backend
// (headless.h) and the window backend (platform/sdl/) each implement it; only the
// program's main picks one and wires it to the world and the game loop, whose step() it
// then drives one frame at a time.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/result.h"
#include "engine/services.h"

namespace tumble {

class World;

struct Window_Options {
    int width = 540;  // portrait 9:16
    int height = 960;
    bool fullscreen = false;
    std::string title = "tumble";
    std::filesystem::path font_file;  // a file or family; empty: the game's own
    std::filesystem::path asset_dir;  // where pictures named by scenes are read
    bool offscreen_ok = false;        // no display needed (a screenshot run)
    int msaa_samples = -1;            // multisampling; -1: what suits the GL renderer
};

// Why a window could not be opened; the problem's message says what failed, for the
// program to report.
enum class Open_Error {
    no_display,  // nothing to draw on: say how to run without one
    failed,      // a display, but the window, its context, the font or the renderer failed
};

class Platform {
  public:
    virtual ~Platform() = default;
    virtual Status<Open_Error> open(const Window_Options& options) = 0;
    // Moves pending events into the world's input queue. False once the player quits.
    virtual bool poll_events(World& world) = 0;
    // Seconds on a steady clock.
    virtual double now() const = 0;
    // Draws the world as it stands (called from the frame's render phase).
    virtual void render(World& world) = 0;
    // A scene was just built: what it draws may be prepared before its first frame.
    virtual void prepare_scene(World&) {}
    // Shows the drawn frame, pacing to the target frame rate.
    virtual void present(World& world) = 0;
    // False while the window has lost focus: the loop pauses and sound is muted.
    virtual bool focused() const { return true; }
    // Writes the last drawn frame as a PNG.
    virtual bool save_screenshot(const std::filesystem::path& png) = 0;
    // Sound and the system browser for this platform.
    virtual std::unique_ptr<Services> make_services() = 0;
    // Where the player's settings are kept when no folder is given (--data); empty: the
    // platform has no folder for them, and the settings live in memory. On the desktop,
    // the per-user data folder (default_data_folder(), store.h).
    virtual std::filesystem::path data_folder() const;
};

// The window backend, when the program is built with it (null otherwise).
std::unique_ptr<Platform> make_window_platform();

}  // namespace tumble
