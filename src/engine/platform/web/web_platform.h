#pragma once
// The browser backend, on emscripten's HTML5 API: a WebGL2 context on the page's canvas
// (drawn by the shared OpenGL ES 3 renderer), touches and the mouse into the engine's
// input queue, the page's visibility as focus, Web Audio for sound. The browser's frame
// callback drives the loop, one frame per call: nothing here blocks.
#include <emscripten/html5.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/input.h"
#include "engine/platform.h"
#include "engine/render/gles3/gl_program.h"

namespace tumble {

class Font;
class Gl_Renderer;

class Web_Platform : public Platform {
  public:
    // The canvas the game draws on, as a CSS selector.
    static constexpr const char* canvas = "#screen";
    // A frame never has more pixels than a 1080 x 1920 phone's: beyond that the device
    // pixel ratio is lowered (frames drawn in software would be slow).
    static constexpr double max_pixels = 1080.0 * 1920.0;

    Web_Platform();
    ~Web_Platform() override;
    Status<Open_Error> open(const Window_Options& options) override;
    bool poll_events(World& world) override;
    double now() const override;
    void render(World& world) override;
    void prepare_scene(World& world) override;
    void present(World& world) override;
    bool focused() const override { return visible_; }
    bool save_screenshot(const std::filesystem::path&) override { return false; }
    std::unique_ptr<Services> make_services() override;
    // The page's IndexedDB (the store's web backend knows no folders).
    std::filesystem::path data_folder() const override { return "indexeddb:tumble"; }

    bool context_lost() const { return lost_; }
    // Called when the page is hidden or shown. No frame runs while it is hidden, so the
    // program notes the change at once (Game_Loop::notice_focus).
    std::function<void()> on_visibility_change;

  private:
    static EM_BOOL on_touch(int type, const EmscriptenTouchEvent* e, void* self);
    static EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* e, void* self);
    static EM_BOOL on_resize(int type, const EmscriptenUiEvent* e, void* self);
    static EM_BOOL on_visibility(int type, const EmscriptenVisibilityChangeEvent* e, void* self);
    static EM_BOOL on_context_lost(int type, const void* reserved, void* self);
    static EM_BOOL on_context_restored(int type, const void* reserved, void* self);

    Status<Gl_Error> make_context();
    void fit_canvas();
    Vector2 to_drawable(long css_x, long css_y) const;
    int finger_for(long id, bool create);
    void queue(const Input_Event& e);

    World* world_ = nullptr;         // the world whose queue events go to (set by poll_events)
    std::deque<Input_Event> early_;  // events that came before the first poll
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    std::unique_ptr<Font> font_;
    std::unique_ptr<Gl_Renderer> renderer_;
    Window_Options options_;
    int drawable_w_ = 540, drawable_h_ = 960;
    double css_w_ = 540, css_h_ = 960;
    bool size_changed_ = true;
    bool visible_ = true;
    bool lost_ = false;
    bool restore_wanted_ = false;
    bool drew_this_frame_ = false;
    bool mouse_held_ = false;
    long frames_ = 0;
    std::map<long, int> fingers_;  // browser touch identifier -> engine finger
};

}  // namespace tumble
