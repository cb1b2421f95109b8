#pragma once
// The window backend: an SDL2 window with an OpenGL ES 3 context, touch and mouse input,
// focus, fullscreen (F11), frame pacing, screenshots. Drawing is Gl_Renderer's job.
#include <SDL.h>

#include <map>
#include <memory>
#include <vector>

#include "engine/math.h"
#include "engine/platform.h"

namespace tumble {

class Font;
class Gl_Renderer;

class Sdl_Platform : public Platform {
  public:
    Sdl_Platform();
    ~Sdl_Platform() override;
    Status<Open_Error> open(const Window_Options& options) override;
    bool poll_events(World& world) override;
    double now() const override;
    void render(World& world) override;
    void prepare_scene(World& world) override;
    void present(World& world) override;
    bool focused() const override { return focused_; }
    bool save_screenshot(const std::filesystem::path& png) override;
    std::unique_ptr<Services> make_services() override;

    int drawable_width() const { return drawable_w_; }
    int drawable_height() const { return drawable_h_; }

    // Whether swaps that are said to wait for the display really hold the frame rate,
    // judged from the periods of the first frames: the median is the frame's true pace (a
    // hitch or two aside). A driver that only claims vsync, or a display without it,
    // shows a median quicker than the refresh; with vsync it is a refresh or more.
    static constexpr int frames_to_judge_vsync = 30;
    // Frames slower than one and a half refreshes (a busy machine, a slow start) cannot
    // tell: the next frames are judged instead, and the game is slower than the display
    // meanwhile anyway.
    enum class Vsync { holds, fails, cannot_tell };
    static Vsync vsync_holds(std::vector<double> periods, int refresh_rate);
    // Until frames are judged, the loop is not paced at all.
    bool vsync_judged() const { return vsync_judged_; }
    bool vsync() const { return vsync_; }

  private:
    void update_drawable_size(World& world);
    Vector2 to_drawable(float window_x, float window_y) const;
    int finger_for(SDL_FingerID id, bool create);
    void set_focused(World& world, bool focused);
    void pace(int target_frame_rate);

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::unique_ptr<Font> font_;
    std::unique_ptr<Gl_Renderer> renderer_;
    bool video_ = false;
    bool focused_ = true;
    bool vsync_ = false;
    bool drew_this_frame_ = false;
    bool frame_shown_ = false;  // a first frame has been presented
    bool size_known_ = false;
    bool mouse_held_ = false;
    int refresh_rate_ = 60;
    double next_frame_ = 0;
    double last_swap_ = 0;
    bool vsync_judged_ = false;
    std::vector<double> swap_periods_;  // focused frames, until judged
    int drawable_w_ = 0, drawable_h_ = 0;
    std::map<SDL_FingerID, int> fingers_;  // SDL's finger ids -> 0, 1, ...
};

}  // namespace tumble
