#include "engine/platform/web/web_platform.h"

#include <GLES3/gl3.h>
#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/platform/web/web_services.h"
#include "engine/render/gles3/gl_renderer.h"
#include "engine/text/font.h"
#include "engine/world.h"

namespace tumble {

namespace {
// The real renderer's name: a browser masks GL_RENDERER ("WebKit WebGL"), and only the
// debug extension tells a software renderer from a graphics chip.
// clang-format off
EM_JS(char*, tumble_unmasked_renderer, (), {
    var gl = GLctx;
    var ext = gl && gl.getExtension("WEBGL_debug_renderer_info");
    var name = ext ? String(gl.getParameter(ext.UNMASKED_RENDERER_WEBGL)) : "";
    var size = lengthBytesUTF8(name) + 1;
    var out = _malloc(size);
    stringToUTF8(name, out, size);
    return out;
});
// clang-format on

std::string unmasked_renderer() {
    char* name = tumble_unmasked_renderer();
    std::string s = name ? name : "";
    free(name);
    return s;
}
}  // namespace

std::unique_ptr<Platform> make_window_platform() {
    return std::make_unique<Web_Platform>();
}

Web_Platform::Web_Platform() = default;

Web_Platform::~Web_Platform() {
    renderer_.reset();
    if (context_) emscripten_webgl_destroy_context(context_);
}

Status<Gl_Error> Web_Platform::make_context() {
    EmscriptenWebGLContextAttributes a;
    emscripten_webgl_init_context_attributes(&a);
    a.majorVersion = 2;
    a.minorVersion = 0;
    a.alpha = false;
    a.depth = false;  // the renderer draws into its own buffers
    a.stencil = false;
    a.antialias = false;
    a.premultipliedAlpha = false;
    a.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    context_ = emscripten_webgl_create_context(canvas, &a);
    if (context_ <= 0) {
        context_ = 0;
        return problem(Gl_Error::no_context, "", "this browser gives no WebGL2 context");
    }
    emscripten_webgl_make_context_current(context_);
    while (glGetError() != GL_NO_ERROR) {
    }
    renderer_ = std::make_unique<Gl_Renderer>(*font_, options_.asset_dir);
    int samples = options_.msaa_samples;
    if (samples == Gl_Renderer::choose_samples) {
        std::string name = unmasked_renderer();
        samples = Gl_Renderer::samples_for(name);
        log::info("WebGL2 on " + (name.empty() ? std::string("an unnamed renderer") : name) +
                  ", edge smoothing " + std::to_string(samples) + "x");
    }
    auto started = renderer_->init(samples);
    if (!started) renderer_.reset();
    return started;
}

Status<Open_Error> Web_Platform::open(const Window_Options& options) {
    options_ = options;
    auto font = Font::open_game_font(options.font_file, options.asset_dir);
    if (!font) return problem(Open_Error::failed, "", font.error().text());
    font_ = std::move(*font);
    if (auto context = make_context(); !context)
        return problem(Open_Error::failed, "",
                       "the renderer could not start: " + context.error().text());
    fit_canvas();
    // Touches and the mouse on the canvas, the size and visibility of the page.
    emscripten_set_touchstart_callback(canvas, this, true, on_touch);
    emscripten_set_touchmove_callback(canvas, this, true, on_touch);
    emscripten_set_touchend_callback(canvas, this, true, on_touch);
    emscripten_set_touchcancel_callback(canvas, this, true, on_touch);
    emscripten_set_mousedown_callback(canvas, this, true, on_mouse);
    // Moves and the release are followed outside the canvas too, so a drag that leaves
    // it still ends.
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, true, on_mouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, true, on_mouse);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, on_resize);
    emscripten_set_visibilitychange_callback(this, true, on_visibility);
    emscripten_set_webglcontextlost_callback(canvas, this, true, on_context_lost);
    emscripten_set_webglcontextrestored_callback(canvas, this, true, on_context_restored);
    EmscriptenVisibilityChangeEvent v;
    if (emscripten_get_visibility_status(&v) == EMSCRIPTEN_RESULT_SUCCESS) visible_ = !v.hidden;
    return Done{};
}

double Web_Platform::now() const {
    return emscripten_get_now() / 1000.0;
}

void Web_Platform::fit_canvas() {
    double w = 0, h = 0;
    emscripten_get_element_css_size(canvas, &w, &h);
    if (w < 1 || h < 1) return;
    double ratio = std::max(emscripten_get_device_pixel_ratio(), 1.0);
    ratio = std::min(ratio, std::sqrt(max_pixels / (w * h)));
    ratio = std::max(ratio, 0.25);
    css_w_ = w;
    css_h_ = h;
    int dw = std::max(1, static_cast<int>(std::lround(w * ratio)));
    int dh = std::max(1, static_cast<int>(std::lround(h * ratio)));
    if (dw == drawable_w_ && dh == drawable_h_ && !size_changed_) return;
    drawable_w_ = dw;
    drawable_h_ = dh;
    emscripten_set_canvas_element_size(canvas, dw, dh);
    size_changed_ = true;
}

Vector2 Web_Platform::to_drawable(long css_x, long css_y) const {
    float sx = static_cast<float>(drawable_w_ / std::max(css_w_, 1.0));
    float sy = static_cast<float>(drawable_h_ / std::max(css_h_, 1.0));
    return {static_cast<float>(css_x) * sx,
            static_cast<float>(drawable_h_) - static_cast<float>(css_y) * sy};
}

int Web_Platform::finger_for(long id, bool create) {
    if (auto it = fingers_.find(id); it != fingers_.end()) return it->second;
    if (!create) return -2;
    int n = 0;  // the lowest number not in use, as on the desktop
    while (std::any_of(fingers_.begin(), fingers_.end(), [&](auto& f) { return f.second == n; }))
        ++n;
    fingers_[id] = n;
    return n;
}

void Web_Platform::queue(const Input_Event& e) {
    if (world_)
        world_->input().push(e);
    else
        early_.push_back(e);
}

EM_BOOL Web_Platform::on_touch(int type, const EmscriptenTouchEvent* e, void* self_) {
    auto* self = static_cast<Web_Platform*>(self_);
    using K = Input_Event::Kind;
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        bool down = type == EMSCRIPTEN_EVENT_TOUCHSTART;
        int n = self->finger_for(t.identifier, down);
        if (n < 0) continue;
        K kind = down                                 ? K::finger_down
                 : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? K::finger_move
                 : type == EMSCRIPTEN_EVENT_TOUCHEND  ? K::finger_up
                                                      : K::finger_cancel;
        Input_Event f{kind, n};
        f.position = self->to_drawable(t.targetX, t.targetY);
        self->queue(f);
        if (kind == K::finger_up || kind == K::finger_cancel) self->fingers_.erase(t.identifier);
    }
    // No scrolling, zooming, or mouse copies of the touch; a cancel cannot be refused.
    return type == EMSCRIPTEN_EVENT_TOUCHCANCEL ? EM_FALSE : EM_TRUE;
}

EM_BOOL Web_Platform::on_mouse(int type, const EmscriptenMouseEvent* e, void* self_) {
    auto* self = static_cast<Web_Platform*>(self_);
    using K = Input_Event::Kind;
    Input_Event m{K::mouse_move};
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN || type == EMSCRIPTEN_EVENT_MOUSEUP) {
        if (e->button != 0) return EM_FALSE;
        bool down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
        if (!down && !self->mouse_held_) return EM_FALSE;
        m.kind = down ? K::mouse_down : K::mouse_up;
        self->mouse_held_ = down;
    }
    m.position = self->to_drawable(e->targetX, e->targetY);
    self->queue(m);
    return type == EMSCRIPTEN_EVENT_MOUSEDOWN ? EM_TRUE : EM_FALSE;
}

EM_BOOL Web_Platform::on_resize(int, const EmscriptenUiEvent*, void* self) {
    static_cast<Web_Platform*>(self)->fit_canvas();
    return EM_FALSE;
}

EM_BOOL Web_Platform::on_visibility(int, const EmscriptenVisibilityChangeEvent* e, void* self_) {
    auto* self = static_cast<Web_Platform*>(self_);
    bool visible = !e->hidden;
    if (visible == self->visible_) return EM_FALSE;
    self->visible_ = visible;
    if (!visible) {
        // Lifts that happen while hidden are never seen: end what is held now.
        using K = Input_Event::Kind;
        for (auto& [_, n] : self->fingers_) self->queue({K::finger_cancel, n});
        self->fingers_.clear();
        if (self->mouse_held_) {
            Input_Event up{K::mouse_up};
            if (self->world_) up.position = self->world_->input().mouse_position();
            self->queue(up);
            self->mouse_held_ = false;
        }
    }
    if (self->on_visibility_change) self->on_visibility_change();
    return EM_FALSE;
}

EM_BOOL Web_Platform::on_context_lost(int, const void*, void* self_) {
    auto* self = static_cast<Web_Platform*>(self_);
    log::info("the WebGL context was lost; drawing resumes when the browser restores it");
    self->lost_ = true;
    // Its GL objects went with the context: the renderer goes now, while deleting them is
    // still a silent no-op (after the restore it would be an error in the new context).
    self->renderer_.reset();
    return EM_TRUE;  // asks the browser for a restore
}

EM_BOOL Web_Platform::on_context_restored(int, const void*, void* self_) {
    static_cast<Web_Platform*>(self_)->restore_wanted_ = true;
    return EM_TRUE;
}

bool Web_Platform::poll_events(World& world) {
    world_ = &world;
    while (!early_.empty()) {
        world.input().push(early_.front());
        early_.pop_front();
    }
    if (restore_wanted_) {
        // Every GL object went with the old context; the world kept its state, so a new
        // renderer draws the same round again.
        restore_wanted_ = false;
        if (context_) emscripten_webgl_destroy_context(context_);
        context_ = 0;
        if (auto context = make_context(); context) {
            lost_ = false;
            log::info("the WebGL context is back");
        } else {
            log::error("the WebGL context could not be restored: " + context.error().text());
        }
    }
    fit_canvas();
    if (size_changed_) {
        Input_Event e{Input_Event::Kind::resize};
        e.width = drawable_w_;
        e.height = drawable_h_;
        world.input().push(e);
        if (frames_ == 0) world.input().set_screen_size(drawable_w_, drawable_h_);
        size_changed_ = false;
    }
    return true;
}

void Web_Platform::render(World& world) {
    if (lost_ || !renderer_) return;
    renderer_->render(world, drawable_w_, drawable_h_);
    drew_this_frame_ = true;
}

void Web_Platform::prepare_scene(World& world) {
    // The new scene's pictures and glyphs are made now, not in its first frame.
    if (!lost_ && renderer_) renderer_->warm_up(world, drawable_w_, drawable_h_);
}

void Web_Platform::present(World&) {
    // The browser shows the canvas after the frame callback; a paused loop draws nothing
    // new, so the last frame is copied again.
    if (!lost_ && renderer_ && !drew_this_frame_) renderer_->show_last_frame();
    drew_this_frame_ = false;
    // An error is looked for now and then (each look waits for the GPU).
    if (!lost_ && ++frames_ % 120 == 1) {
        if (GLenum e = glGetError(); e != GL_NO_ERROR)
            log::error("OpenGL error " + std::to_string(e) + " in frame " +
                       std::to_string(frames_));
    }
}

std::unique_ptr<Services> Web_Platform::make_services() {
    return std::make_unique<Web_Services>();
}

}  // namespace tumble
