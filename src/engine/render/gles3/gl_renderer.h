#pragma once
// Draws a world with OpenGL ES 3: the main camera's view of meshes, world texts and
// sprites (opaque first, then transparent ones back to front), then the screen layer
// (screen sprites and texts in reference pixels, letterboxed). Knows nothing of the
// window: the platform backend makes the context current and shows the frame.
#include <GLES3/gl3.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/picture/mip_chain.h"
#include "engine/render/gles3/flat_cover.h"
#include "engine/render/gles3/gl_program.h"
#include "engine/render/gles3/mesh_builder.h"
#include "engine/render_components.h"
#include "engine/screen_projection.h"
#include "engine/text/text_layout.h"
#include "engine/text/text_picture.h"

namespace tumble {

class World;
class Font;
struct Frustum;

// OpenGL ES functions beyond 3.0 that a platform may hand the renderer (null: none).
struct Gl_Extra_Functions {
    // glFramebufferParameteri (ES 3.1): with Mesa's flip-y, the frame is laid out as the
    // window is, and shown by a copy of memory instead of a drawing.
    void(GL_APIENTRY* framebuffer_parameteri)(GLenum target, GLenum name, GLint value) = nullptr;
    // glGetTexLevelParameteriv (ES 3.1): what kind of picture a draw samples, for the
    // driver states a renderer tracks (track_driver_states).
    void(GL_APIENTRY* get_tex_level_parameteriv)(GLenum target, GLint level, GLenum name,
                                                 GLint* value) = nullptr;

    // From a platform's look-up of OpenGL functions by name (SDL_GL_GetProcAddress).
    template <class Look_Up>
    static Gl_Extra_Functions from(Look_Up look_up) {
        Gl_Extra_Functions f;
        f.framebuffer_parameteri = reinterpret_cast<decltype(f.framebuffer_parameteri)>(
            look_up("glFramebufferParameteri"));
        f.get_tex_level_parameteriv = reinterpret_cast<decltype(f.get_tex_level_parameteriv)>(
            look_up("glGetTexLevelParameteriv"));
        return f;
    }
};

class Gl_Renderer {
  public:
    // Pictures named by file are read from asset_dir.
    Gl_Renderer(Font& font, std::filesystem::path asset_dir);
    ~Gl_Renderer();
    Gl_Renderer(const Gl_Renderer&) = delete;
    Gl_Renderer& operator=(const Gl_Renderer&) = delete;

    // Needs a current OpenGL ES 3 context. samples: the multisampling asked for (0 none),
    // or choose_samples for what suits the GL renderer.
    static constexpr int choose_samples = -1;
    Status<Gl_Error> init(int samples = choose_samples, Gl_Extra_Functions extra = {});
    // Multisampling for a GL renderer of this name: none on a software renderer, where
    // every sample is shaded on the CPU; 4 on a graphics chip.
    static int samples_for(std::string_view gl_renderer_name);
    int samples() const { return samples_; }
    // Draws the frame into the renderer's own framebuffer and copies it to the window's.
    void render(World& world, int drawable_width, int drawable_height);
    // Makes every mesh and picture of the world (a scene just loaded), and draws, unseen,
    // every mesh and the flat program's states, so that the driver prepares its states for
    // them now instead of in the first frames of play. Before the renderer has drawn any
    // frame, `states_after_first_frame` leaves those draws to the frames after the first,
    // one step a frame: the first frame waits only for the states it draws itself (a
    // start without the driver's shader cache compiles each one), and the rest are ready
    // before the next scene. The scene's texts are prepared too: their glyphs rasterised
    // and their pictures made and uploaded, so that a text first shown in play costs its
    // glyphs' copy into the atlas (left to that moment: the order glyphs land in there
    // shows in every text). With `states_now` all of it is done here; otherwise a step a
    // frame, after the driver's states.
    enum class Warm_Up { states_now, states_after_first_frame };
    void warm_up(World& world, int drawable_width, int drawable_height,
                 Warm_Up when = Warm_Up::states_after_first_frame);
    // Copies the last drawn frame to the window again (a paused game); `paused` dims it
    // under a pause sign, so a window without focus does not look hung.
    void show_last_frame(bool paused = false);
    // The last drawn frame, RGBA, top row first.
    std::vector<unsigned char> read_frame(int& width, int& height);

    // What the last render() asked of OpenGL (for the renderer benchmark).
    struct Frame_Stats {
        int draw_calls = 0;
        long long triangles = 0;    // of meshes, texts and sprites
        int culled = 0;             // meshes and texts that could show no pixel, not drawn
        int meshes_made = 0;        // meshes built and uploaded (new shapes, morphs)
        int text_layouts = 0;       // texts laid out anew (changed, new, or the atlas emptied)
        int pictures_made = 0;      // text pictures drawn (new or changed)
        int driver_states_new = 0;  // draws in a driver state not met before (tracked only)
    };
    // While on, every draw's driver state is noted (a software driver compiles one the
    // first time it meets it, 25-110 ms without its shader cache): the program, blending,
    // the depth test and writes, and the kind of picture bound (its format, whether its
    // sides are powers of two, whether it has smaller levels). Asks the driver for all of
    // it at every draw: for tests and the benchmark, and only where the driver can tell a
    // picture's kind (get_tex_level_parameteriv).
    void track_driver_states(bool on) { track_states_ = on; }
    const Frame_Stats& last_frame_stats() const { return stats_; }
    // One draw call of a frame, as the renderer benchmark lists them (list_draws).
    struct Draw_Entry {
        enum class Kind { mesh, copies, text, sprite };
        Kind kind = Kind::mesh;
        Node node;         // whose draw it is (copies: the set's node)
        Mesh_Params mesh;  // meshes and copies: the shape as the scene gives it
        int segments = 0;  // the level drawn
        long long triangles = 0;
        int copies = 1;
        float radius_pixels = 0;  // a mesh's round outline on the screen (the largest copy's)
        // Its bounding box on the screen, within the view, in pixels (the screen layer's
        // texts and sprites: 0).
        float width_pixels = 0, height_pixels = 0;
        bool in_picture = false;  // into a camera's picture, not the frame
    };
    // While set, every draw call of render() is added to `into` (null: none).
    void list_draws(std::vector<Draw_Entry>* into) { draw_list_ = into; }
    // The picture a camera with a target renderer drew in the last render(), in pixels
    // (0 x 0 when it drew none).
    struct Picture_Size {
        int width = 0, height = 0;
    };
    Picture_Size picture_size(const Camera& camera) const;
    // That picture's pixels, RGBA, top row first (empty when it drew none).
    std::vector<unsigned char> read_picture(const Camera& camera, int& width, int& height);

  private:
    struct Gpu_Mesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei count = 0;
        bool double_sided = false;
        float radius = 0;        // of a sphere about the mesh's origin holding every vertex
        Vector low{0}, high{0};  // the box holding every vertex
    };
    struct Gpu_Texture {
        std::weak_ptr<Texture_Data> source;
        GLuint id = 0;
        std::string drawn_text;  // text pictures are redrawn when their text changes
        std::size_t pixel_bytes = 0;
        // A text picture made ahead: its glyphs go into the atlas at its first showing,
        // and it is drawn again then if its colours have changed since.
        bool glyphs_placed = true;
        Colour made_text_colour{0}, made_badge_colour{0};
    };
    // A badge, as a sprite draws it: its coverage, sampled as the glyph atlas is.
    struct Gpu_Badge {
        std::weak_ptr<Texture_Data> source;
        GLuint id = 0;
        std::string drawn_text;
        bool glyphs_placed = true;  // false: made ahead, its glyphs go in at its first showing
    };
    struct Morphed_Mesh {
        Gpu_Mesh mesh;
        Mesh_Data base, morphed;  // kept: a mesh bending every frame allocates nothing
        Mesh_Params params;
        std::vector<float> weights;
        bool seen = false;
    };
    // A text's glyph quads, laid out again only when its text or size changes or the atlas
    // is emptied.
    struct Gpu_Text {
        GLuint vao = 0, vbo = 0;
        GLsizei count = 0;          // the text's own vertices, first in the buffer
        GLsizei outline_count = 0;  // then its outline's, if it has one
        std::string text;
        float size = 0;
        float outline_width = 0;       // 0: no outline
        Vector2 min{0, 0}, max{0, 0};  // of every quad, the outline's too, in its plane
        std::vector<Vector2> outline;  // their vertices' convex hull
        int atlas_generation = -1;
        bool seen = false;
    };
    struct Mesh_Params_Less {
        bool operator()(const Mesh_Params& a, const Mesh_Params& b) const;
    };
    // Where a set of copies in view lies in copy_data_, and how near its nearest one is
    // (its farthest, for a transparent set).
    struct Copy_Range {
        std::size_t first = 0;  // in copies
        std::size_t count = 0;
        float depth = 0;
    };
    struct Transparent_Item;
    using View = Camera_View;  // what the camera sees, as the screen projection has it
    // Where a camera with a target renderer draws its view.
    struct View_Target {
        GLuint fbo = 0, colour = 0, depth = 0;
        int width = 0, height = 0;
        bool seen = false;
    };

    void ensure_framebuffers(int w, int h);
    // The renderer's mesh at `segments` (its own when 0: see has_detail_levels).
    const Gpu_Mesh& mesh_for(const Mesh_Renderer& r, int segments = 0);
    // The segments a round mesh needs at its size in the view being drawn.
    int segments_on_screen(const Mesh_Renderer& r, const Matrix& model, const View& view) const;
    // The radius of a round mesh's outline at that place in that view, in pixels (infinite
    // at the eye or behind it).
    float radius_on_screen(const Mesh_Params& mesh, const Matrix& model, const View& view) const;
    const Gpu_Mesh& mesh_of(const Mesh_Params& params);
    // A draw for the listing, if one is asked for (list_draws), with the mesh's box on the
    // screen.
    void list_draw(Draw_Entry entry, const Gpu_Mesh* mesh = nullptr, const Matrix* model = nullptr,
                   const View* view = nullptr);
    void upload(Gpu_Mesh& gpu, const Mesh_Data& data, bool dynamic);
    // Position, normal and picture coordinate of Mesh_Vertex, from the bound buffer.
    static void mesh_vertex_layout();
    GLuint texture_for(const Texture& t);
    // Draws a text picture's pixels (into the picture), counted in the frame's stats.
    void draw_picture(Texture_Data& t);
    // Lays a text out into layout_, its glyphs put into the atlas.
    void place_glyphs(const std::string& text);
    // The scene's texts to prepare (see warm_up), and one bounded step of it: false when
    // none is left.
    void queue_texts(World& world);
    bool text_step();
    void make_badge(Texture_Data& t, Gpu_Badge& gpu);  // its coverage drawn and uploaded
    GLuint badge_for(const Texture& t);                // t is a badge (is_badge)
    void update_atlas();
    void add_atlas_copy();  // a copy of the atlas as it is now, at the end of the list
    const Gpu_Text* text_for(const Text_Mesh& t);
    void draw_mesh(const Mesh_Renderer& r, const View& view);
    static Vector sun_direction();  // toward the sun, for every lit program
    // Copies of one mesh (gl_renderer_instances.cpp): the program that draws them, given
    // the lit program's fragment shader...
    Status<Gl_Error> init_copies(const char* lit_fragment_source);
    void drop_copies();
    // ...the copies in view, near to far (far to near when transparent), appended to
    // copy_data_...
    Copy_Range prepare_copies(const Mesh_Instances& m, const View& view, const Frustum& frustum,
                              bool transparent);
    // ...but for those that a later copy of the same set covers exactly, each with the
    // segments its size on the screen needs...
    void leave_out_covered_copies();
    void choose_copy_segments(const Mesh_Params& mesh, const View& view, const Copy_Range& range);
    // ...drawn in one call...
    void draw_copies(const Mesh_Instances& m, const Copy_Range& range, const View& view);
    // ...and every set of the world once, with one copy, in the warm-up.
    void warm_up_copies(World& world, const View& view);
    void draw_text(const Text_Mesh& t, const Matrix& view_projection);
    void draw_sprite(const Sprite_Renderer& s, const Matrix& view_projection);
    void draw_screen(World& world, const Matrix& projection);
    // Screen things under a held button are drawn pressed: lower and darker.
    Colour tint_{1, 1, 1, 1};
    bool paused_sign_drawn_ = false;  // over the kept frame, until the next is drawn
    // The 3D view of one camera into the bound framebuffer (cleared by the caller).
    void draw_view(World& world, const Camera& camera, float aspect);
    // Views of cameras that draw into a renderer's picture, before the main view; each
    // picture as many pixels tall as its renderer shows through `main_view` (none: as tall
    // as the 3D view, `view_height`).
    void draw_camera_pictures(World& world, const Camera_View* main_view, int view_height);
    static void drop_view_target(View_Target& t);
    // One step of the warm-up's draws into the frame's framebuffer (see warm_up).
    static constexpr int warm_up_steps = 9;
    void warm_up_step(World& world, int w, int h, int step);
    void note_driver_state();  // before each draw call
    struct Driver_State {
        GLint program = 0, depth_func = 0, format = 0;
        bool blend = false, depth_test = false, depth_write = false;
        bool picture = false, width_power_of_two = false, height_power_of_two = false;
        bool levels = false;
        GLint min_filter = 0;
        auto key() const {
            return std::tie(program, depth_func, format, blend, depth_test, depth_write, picture,
                            width_power_of_two, height_power_of_two, levels, min_filter);
        }
        bool operator<(const Driver_State& o) const { return key() < o.key(); }
    };
    bool track_states_ = false;
    std::set<Driver_State> driver_states_;

    // The lit program's uniforms that draw_mesh gave last (none yet when !set), so that
    // the view's and the common ones are given once, not for every mesh.
    struct Lit_Uniforms {
        bool set = false;
        Matrix view_projection{1};
        Vector eye{0};
        int unlit = 0, flip_v = 0, coverage = 0;
    };
    // The lit program's view (lit_ in use): given only when it changes.
    void lit_view(const Matrix& view_projection, Vector eye);
    // The program for a text or sprite in use: the lit program unlit (`merged`) or the
    // flat one, its picture a colour or a coverage; the caller gives its colour.
    Gl_Program& use_unlit(const Matrix& model_view_projection, bool coverage, bool merged);
    // Draws after `on` lie over everything drawn before (the depth test on: `off` after).
    static void over_everything(bool on, bool merged);
    Lit_Uniforms lit_uniforms_;

    Font& font_;
    Frame_Stats stats_;
    std::filesystem::path asset_dir_;
    Gl_Program lit_, flat_;
    Gl_Program lit_copies_;  // the lit program, with a model and colour a copy
    GLuint copies_vbo_ = 0;  // this draw's copies
    std::map<Mesh_Params, GLuint, Mesh_Params_Less> copies_vaos_;  // a mesh and the copies
    std::vector<float> copy_data_;                                 // this view's copies
    std::vector<std::pair<float, std::uint32_t>> copy_order_;      // depth, copy
    std::vector<Matrix> copy_models_;                              // by copy
    std::vector<int> copy_segments_;  // by copy in copy_data_: the level it is drawn at
    std::vector<Mesh_Instances*> copy_sets_;
    // The opaque discs and quads of the view being drawn, that may hide a text behind them.
    std::vector<Flat_Cover> covers_;
    std::vector<Vector2> text_corners_;  // a text's vertices, for their hull
    GLuint white_ = 0;                   // a white picture, RGBA (copies without a picture)
    GLuint white_coverage_ = 0;          // full coverage, stored and sampled as the glyph atlas is
    // White, stored as text pictures are (sides that are no powers of two, smaller levels):
    // the warm-up draws with it where a frame will draw a text picture not made yet, so the
    // driver's state for such pictures is made before play.
    GLuint picture_stand_in_ = 0;
    // The same for cameras' pictures (the frame's colour format, no smaller levels), made
    // by the first warm-up; the renderers cameras draw into, as the warm-up met them.
    GLuint camera_picture_stand_in_ = 0;
    std::set<std::uint64_t> warm_up_camera_targets_;
    // The glyph atlas on the GPU, in up to atlas_copies_max copies. Glyphs new after the
    // atlas was drawn from in a frame go to a copy that frame has not drawn from: changing a
    // texture that the frame's earlier draws read makes the driver finish those draws first
    // (llvmpipe: 2-3 ms in the middle of a frame). A copy is made the first time one is
    // needed after the first frame, or by the warm-up; each catches up on the rows the
    // others took while it was not in use.
    struct Atlas_Copy {
        GLuint id = 0;
        long long drawn_in_frame = -1;       // frames_drawn_ when last drawn from
        std::vector<Mip_Chain::Rows> stale;  // by level: rows changed since it was written
    };
    static constexpr std::size_t atlas_copies_max = 3;
    std::vector<Atlas_Copy> atlas_copies_;
    std::size_t atlas_current_ = 0;
    GLuint atlas_texture() const { return atlas_copies_[atlas_current_].id; }  // the current copy
    int atlas_generation_ = -1;
    GLuint quad_vao_ = 0, quad_vbo_ = 0;  // a unit quad for sprites
    std::unique_ptr<Mip_Chain> atlas_mips_;
    std::map<Mesh_Params, Gpu_Mesh, Mesh_Params_Less> meshes_;
    std::map<std::uint64_t, Morphed_Mesh> morphed_;
    std::map<std::uint64_t, Gpu_Text> texts_;
    // Kept from frame to frame, so a steady frame allocates nothing.
    std::vector<Transparent_Item> opaque_, later_;
    std::vector<Mesh_Renderer*> mesh_renderers_;
    std::vector<Text_Mesh*> text_meshes_;
    std::vector<Sprite_Renderer*> sprites_;
    std::vector<Camera*> cameras_;
    std::vector<Component*> components_;
    std::vector<float> text_vertices_;
    Text_Layout layout_;  // kept: a text laid out again allocates nothing
    std::map<const Texture_Data*, Gpu_Texture> textures_;
    std::map<const Texture_Data*, Gpu_Badge> badges_;
    Badge_Coverage badge_pixels_;  // kept: a badge made again allocates nothing
    std::map<std::uint64_t, View_Target> view_targets_;  // by camera
    std::map<std::uint64_t, GLuint> camera_pictures_;    // by target renderer, this frame

    // Drawn multisampled, resolved into frame_ (kept for screenshots), then shown.
    int width_ = 0, height_ = 0;
    GLsizei samples_ = 0;
    bool warming_ = false;   // within warm_up(): everything drawn, nothing shown
    float view_pixels_ = 1;  // the height of the view being drawn, in pixels
    float view_width_pixels_ = 1;
    std::vector<Draw_Entry>* draw_list_ = nullptr;
    bool drawing_picture_ = false;  // a camera's picture, not the frame
    long long frames_drawn_ = 0;
    int warm_up_next_ = warm_up_steps;  // the next step left to a frame; none left
    // While a warm-up's steps are left to the frames: texts and sprites drawn by the lit
    // program, and opaque meshes without a picture blended over the white coverage, so
    // that the first frame compiles one driver state (see lit_fragment).
    bool merged_states_ = false;
    Gpu_Mesh warm_up_quad_;  // a lit quad for the lit program's blended state
    // Texts to prepare: glyphs of these strings, then these pictures (each made, then
    // uploaded, in steps of their own).
    std::vector<std::string> texts_ahead_;
    std::size_t texts_ahead_next_ = 0;
    struct Picture_Ahead {
        std::weak_ptr<Texture_Data> picture;
        bool on_sprite;  // a sprite draws a badge as its coverage, a mesh as its pixels
    };
    std::vector<Picture_Ahead> pictures_ahead_;
    std::size_t pictures_ahead_next_ = 0;
    bool picture_ahead_drawn_ = false;  // the next picture's pixels made, not yet uploaded
    bool texts_ahead_pending_ = false;
    GLuint msaa_fbo_ = 0, msaa_colour_ = 0, msaa_depth_ = 0;
    GLuint frame_fbo_ = 0, frame_colour_ = 0, frame_depth_ = 0;
    // Without multisampling, where the driver can: the frame in the window's layout (a
    // BGRA picture, rows top down), so that showing it is a copy of memory; camera
    // pictures then take the same format, and so the same driver states.
    Gl_Extra_Functions extra_;
    bool can_match_window_ = false;
    bool frame_matches_window_ = false;
    GLuint frame_picture_ = 0;
    GLenum colour_format() const;
    // A camera's picture (or its stand-in): the frame's colour format, no smaller levels.
    void set_camera_picture_storage(GLuint id, int w, int h, const void* pixels) const;
};

}  // namespace tumble
