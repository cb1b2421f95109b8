#include "engine/platform/sdl/sdl_platform.h"

#include <algorithm>
#include <cmath>
#include <future>

#include "engine/log.h"
#include "engine/picture/png_io.h"
#include "engine/platform/sdl/sdl_audio.h"
#include "engine/render/gles3/gl_renderer.h"
#include "engine/text/font.h"
#include "engine/world.h"

namespace tumble {

std::unique_ptr<Platform> make_window_platform() {
    return std::make_unique<Sdl_Platform>();
}

Sdl_Platform::Sdl_Platform() = default;

Sdl_Platform::~Sdl_Platform() {
    renderer_.reset();  // its GL objects go while the context still exists
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Status<Open_Error> Sdl_Platform::open(const Window_Options& options) {
    using E = Open_Error;
    // OpenGL ES through EGL also on X11; the mouse stays a mouse (the engine's input
    // makes its left button the first touch) and real touches come as fingers, their
    // copies as mouse events being dropped below.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    // The click that brings the window back to the front is the player's first tap (the
    // play button, a throw): SDL would drop it by default.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Without a display SDL would quietly draw offscreen: only a screenshot run wants that.
    // Then no desktop driver is tried (they complain on stderr when there is no desktop).
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    bool offscreen_asked = asked && SDL_strcmp(asked, "offscreen") == 0;
#if defined(__linux__) && !defined(__ANDROID__)
    if (!asked && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) {
        if (!options.offscreen_ok)
            return problem(E::no_display, "", "neither DISPLAY nor WAYLAND_DISPLAY is set");
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        offscreen_asked = true;
    }
#endif
    // The font is read on a thread while SDL loads and links the video and GL drivers
    // (40-50 ms on Mesa's, the longest wait on the way to the first frame): neither waits
    // for the other. It is the font's own work alone, and joined before anything uses it.
    std::future<Result<std::unique_ptr<Font>, Font_Error>> font_read = std::async(
        std::launch::async, [font_file = options.font_file, asset_dir = options.asset_dir] {
            return Font::open_game_font(font_file, asset_dir);
        });
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return problem(E::no_display, "", std::string("no video: ") + SDL_GetError());
    video_ = true;
    if (SDL_strcmp(SDL_GetCurrentVideoDriver(), "offscreen") == 0 && !offscreen_asked &&
        !options.offscreen_ok)
        return problem(E::no_display, "", "only the offscreen video driver is there");

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the renderer draws into its own buffers

    // A portrait window that fits on the desktop (the offscreen driver has no desktop).
    int w = options.width, h = options.height;
    SDL_Rect usable;
    if (SDL_strcmp(SDL_GetCurrentVideoDriver(), "offscreen") != 0 &&
        SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 100 && h > usable.h - 40) {
        float shrink = static_cast<float>(usable.h - 40) / static_cast<float>(h);
        w = static_cast<int>(std::lround(w * shrink));
        h = static_cast<int>(std::lround(h * shrink));
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) return problem(E::failed, "", std::string("no window: ") + SDL_GetError());
    context_ = SDL_GL_CreateContext(window_);
    if (!context_)
        return problem(E::failed, "", std::string("no OpenGL ES 3 context: ") + SDL_GetError());
    vsync_ = SDL_GL_SetSwapInterval(1) == 0;
    SDL_DisplayMode mode;
    if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0)
        refresh_rate_ = mode.refresh_rate;

    auto font = font_read.get();
    if (!font) return problem(E::failed, "", font.error().text());
    font_ = std::move(*font);
    renderer_ = std::make_unique<Gl_Renderer>(*font_, options.asset_dir);
    if (auto started =
            renderer_->init(options.msaa_samples, Gl_Extra_Functions::from(SDL_GL_GetProcAddress));
        !started)
        return problem(E::failed, "", "the renderer could not start: " + started.error().text());
    SDL_GL_GetDrawableSize(window_, &drawable_w_, &drawable_h_);
    return Done{};
}

double Sdl_Platform::now() const {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

void Sdl_Platform::update_drawable_size(World& world) {
    SDL_GL_GetDrawableSize(window_, &drawable_w_, &drawable_h_);
    Input_Event e{Input_Event::Kind::resize};
    e.width = drawable_w_;
    e.height = drawable_h_;
    world.input().push(e);
    // The first frame already sees the real size.
    if (!size_known_) world.input().set_screen_size(drawable_w_, drawable_h_);
    size_known_ = true;
}

Vector2 Sdl_Platform::to_drawable(float x, float y) const {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    float sx = static_cast<float>(drawable_w_) / static_cast<float>(std::max(ww, 1));
    float sy = static_cast<float>(drawable_h_) / static_cast<float>(std::max(wh, 1));
    return {x * sx, static_cast<float>(drawable_h_) - y * sy};
}

int Sdl_Platform::finger_for(SDL_FingerID id, bool create) {
    if (auto it = fingers_.find(id); it != fingers_.end()) return it->second;
    if (!create) return -2;
    int n = 0;  // the lowest number not in use
    while (std::any_of(fingers_.begin(), fingers_.end(), [&](auto& f) { return f.second == n; }))
        ++n;
    fingers_[id] = n;
    return n;
}

void Sdl_Platform::set_focused(World& world, bool focused) {
    if (focused == focused_) return;
    focused_ = focused;
    if (focused) return;
    // Lifts that happen while away are never seen, and a press the system takes away is
    // not a release (it must not throw or click): cancel what is held now.
    using K = Input_Event::Kind;
    for (auto& [_, n] : fingers_) world.input().push({K::finger_cancel, n});
    fingers_.clear();
    if (mouse_held_) {
        Input_Event cancel{K::mouse_cancel};
        cancel.position = world.input().mouse_position();
        world.input().push(cancel);
        mouse_held_ = false;
    }
}

bool Sdl_Platform::poll_events(World& world) {
    using K = Input_Event::Kind;
    if (!size_known_) update_drawable_size(world);
    // Sound starts once the first frame is on the screen (Sdl_Services says why).
    if (frame_shown_)
        if (auto* sound = dynamic_cast<Sdl_Services*>(&world.services())) sound->open_device_now();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                return false;
            case SDL_APP_WILLENTERBACKGROUND:
                set_focused(world, false);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                set_focused(world, true);
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        update_drawable_size(world);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                    case SDL_WINDOWEVENT_MINIMIZED:
                        set_focused(world, false);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                    case SDL_WINDOWEVENT_RESTORED:
                        set_focused(world, true);
                        break;
                }
                break;
            case SDL_KEYDOWN:
                if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
                    bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
                    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                } else if (e.key.keysym.sym == SDLK_AC_BACK) {
                    return false;  // the phone's back key leaves the game
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                // Touches arrive as fingers; their mouse copies would count twice.
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                    break;
                bool down = e.type == SDL_MOUSEBUTTONDOWN;
                Input_Event m{down ? K::mouse_down : K::mouse_up};
                m.position =
                    to_drawable(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                world.input().push(m);
                mouse_held_ = down;
                break;
            }
            case SDL_MOUSEMOTION: {
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                Input_Event m{K::mouse_move};
                m.position =
                    to_drawable(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
                world.input().push(m);
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                int n = finger_for(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
                if (n < 0) break;
                Input_Event f{e.type == SDL_FINGERDOWN ? K::finger_down
                              : e.type == SDL_FINGERUP ? K::finger_up
                                                       : K::finger_move,
                              n};
                // Finger positions are fractions of the window, y down.
                f.position = {e.tfinger.x * static_cast<float>(drawable_w_),
                              (1 - e.tfinger.y) * static_cast<float>(drawable_h_)};
                world.input().push(f);
                if (e.type == SDL_FINGERUP) fingers_.erase(e.tfinger.fingerId);
                break;
            }
        }
    }
    return true;
}

void Sdl_Platform::render(World& world) {
    renderer_->render(world, drawable_w_, drawable_h_);
    drew_this_frame_ = true;
}

Sdl_Platform::Vsync Sdl_Platform::vsync_holds(std::vector<double> periods, int refresh_rate) {
    if (periods.empty() || refresh_rate <= 0) return Vsync::cannot_tell;
    auto middle = periods.begin() + static_cast<std::ptrdiff_t>(periods.size() / 2);
    std::nth_element(periods.begin(), middle, periods.end());
    const double refresh = 1.0 / refresh_rate;
    if (*middle > 1.5 * refresh) return Vsync::cannot_tell;
    // A tenth of a refresh of slack for timer noise.
    return *middle >= 0.9 * refresh ? Vsync::holds : Vsync::fails;
}

// Every mesh, picture and text of the new scene drawn once unseen, so that its first
// frames do not make them (nor the driver its states) while the round's clock runs.
void Sdl_Platform::prepare_scene(World& world) {
    renderer_->warm_up(world, drawable_w_, drawable_h_);
}

void Sdl_Platform::pace(int target_frame_rate) {
    double t = now();
    // Some drivers accept a swap interval and never wait (offscreen, some virtual
    // displays), and a slow renderer never swaps much quicker than the refresh: decided
    // once, from the first focused frames' pace, whether vsync holds the rate.
    if (vsync_ && !vsync_judged_ && focused_) {
        if (last_swap_ > 0) swap_periods_.push_back(t - last_swap_);
        if (static_cast<int>(swap_periods_.size()) >= frames_to_judge_vsync) {
            Vsync judged = vsync_holds(std::move(swap_periods_), refresh_rate_);
            swap_periods_.clear();
            if (judged != Vsync::cannot_tell) {
                vsync_ = judged == Vsync::holds;
                vsync_judged_ = true;
            }
        }
    }
    if (!vsync_) vsync_judged_ = true;
    last_swap_ = focused_ ? t : 0;  // a paused frame's period says nothing
    // Paused, the window still answers but spends little: ten frames a second.
    int rate = focused_ ? target_frame_rate : 10;
    if (rate <= 0) rate = refresh_rate_;
    // Vsync already holds the frame rate when the display is not faster than the target.
    if (vsync_ && focused_ && rate >= refresh_rate_ - 1) {
        next_frame_ = 0;
        return;
    }
    double period = 1.0 / rate;
    if (next_frame_ == 0 || t - next_frame_ > period) next_frame_ = t;  // first, or after a stall
    next_frame_ += period;
    if (next_frame_ > t) SDL_Delay(static_cast<Uint32>((next_frame_ - t) * 1000));
}

void Sdl_Platform::present(World& world) {
    // A paused loop draws nothing new: show the last frame again, paused.
    if (!drew_this_frame_) renderer_->show_last_frame(!focused_);
    drew_this_frame_ = false;
    SDL_GL_SwapWindow(window_);
    frame_shown_ = true;
    pace(world.time().target_frame_rate);
}

bool Sdl_Platform::save_screenshot(const std::filesystem::path& png) {
    int w = 0, h = 0;
    std::vector<unsigned char> pixels = renderer_->read_frame(w, h);
    return !pixels.empty() && write_png(png, w, h, pixels);
}

std::unique_ptr<Services> Sdl_Platform::make_services() {
    return std::make_unique<Sdl_Services>();
}

}  // namespace tumble
