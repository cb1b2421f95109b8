#include "engine/render/gles3/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>
#include <optional>
#include <tuple>

#include "engine/assets.h"
#include "engine/log.h"
#include "engine/picture/png_io.h"
#include "engine/render/gles3/frustum.h"
#include "engine/screen_projection.h"
#include "engine/text/font.h"
#include "engine/text/text_layout.h"
#include "engine/text/text_picture.h"
#include "engine/ui.h"
#include "engine/world.h"

namespace tumble {

namespace {

const char* lit_vertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_model;
uniform mat4 u_view_projection;
uniform mat3 u_normal_matrix;
uniform int u_flip_v;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
void main() {
    vec4 world = u_model * vec4(a_position, 1.0);
    v_world = world.xyz;
    v_normal = u_normal_matrix * a_normal;
    // A camera's picture runs bottom up, unlike pictures from files.
    v_uv = u_flip_v != 0 ? vec2(a_uv.x, 1.0 - a_uv.y) : a_uv;
    gl_Position = u_view_projection * world;
}
)";

// One sun, a sky-and-ground ambient, a soft highlight and a faint rim: shapes read
// clearly with nothing but a colour per material. Until the warm-up has made the driver's
// states, texts and sprites are drawn by it too (unlit: colour times picture, or colour
// with its alpha times a coverage: the glyph atlas, badges, and the white coverage of
// meshes without a picture), in the meshes' vertex layout: llvmpipe compiles a state for
// each program, blending, depth and bound picture's format it meets (25-110 ms of LLVM
// each, in a start without the shader cache), and so the first frame meets one.
const char* lit_fragment = R"(#version 300 es
precision mediump float;
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
uniform vec4 u_colour;
uniform sampler2D u_texture;
uniform int u_unlit;
uniform int u_coverage;
uniform vec3 u_light_direction;
uniform vec3 u_eye;
out vec4 o_colour;
void main() {
    vec4 t = texture(u_texture, v_uv);
    vec4 base = u_coverage != 0 ? vec4(u_colour.rgb, u_colour.a * t.r) : u_colour * t;
    if (u_unlit != 0) { o_colour = base; return; }
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
    vec3 to_eye = normalize(u_eye - v_world);
    float sun = max(dot(n, u_light_direction), 0.0);
    vec3 ambient = mix(vec3(0.36, 0.34, 0.38), vec3(0.58, 0.62, 0.70), 0.5 + 0.5 * n.y);
    vec3 lit = base.rgb * (ambient + sun * vec3(0.72, 0.70, 0.64));
    // x^40 and x^3 as multiplies: pow() is an exp2 and a log2 per pixel on a CPU.
    float h = max(dot(n, normalize(u_light_direction + to_eye)), 0.0);
    float h5 = h * h;
    h5 *= h5 * h;
    float h10 = h5 * h5;
    float h20 = h10 * h10;
    float highlight = h20 * h20;
    float r = clamp(1.0 - dot(n, to_eye), 0.0, 1.0);
    float rim = r * r * r;
    o_colour = vec4(lit + highlight * 0.22 + rim * 0.10 * base.rgb, base.a);
}
)";

// Texts and sprites once the warm-up is done: the lit program runs all of its lighting
// for them too, masked (about half a round's frame more).
const char* flat_vertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_model;
out vec2 v_uv;
void main() {
    v_uv = a_uv;
    gl_Position = u_model * vec4(a_position, 1.0);
}
)";

const char* flat_fragment = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
uniform vec4 u_colour;
uniform sampler2D u_texture;
uniform int u_coverage;
out vec4 o_colour;
void main() {
    vec4 t = texture(u_texture, v_uv);
    o_colour = u_coverage != 0 ? vec4(u_colour.rgb, u_colour.a * t.r) : u_colour * t;
}
)";

// Toward the sun: above, to the left and on the viewer's side of the scene.
const Vector light_direction = glm::normalize(Vector(-0.45f, 0.8f, -0.55f));
const Colour no_camera_colour{0.08f, 0.08f, 0.1f, 1};

float alpha_of(const Material& m) {
    float a = m.colour.a;
    if (auto it = m.floats.find("_alpha_strength"); it != m.floats.end()) a *= it->second;
    return a;
}

bool is_transparent(const Material& m) {
    return m.transparent || alpha_of(m) < 1 || m.floats.count("_alpha_strength");
}

bool same_mesh(const Mesh_Params& a, const Mesh_Params& b) {
    return a.shape == b.shape && a.size == b.size && a.inner == b.inner && a.segments == b.segments;
}

// Every level of the atlas: level 0 its pixels, the rest from its mip chain. The levels are
// made at once (a level added after the one before makes the driver build the texture anew
// when it is first drawn from: 4-8 ms on llvmpipe), then filled.
void upload_atlas_levels(const Glyph_Atlas& atlas, const Mip_Chain& mips) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const int n = atlas.size();
    glTexStorage2D(GL_TEXTURE_2D, mips.levels(), GL_R8, n, n);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, n, n, GL_RED, GL_UNSIGNED_BYTE, atlas.pixels().data());
    for (int level = 1; level < mips.levels(); ++level) {
        const int s = mips.size_of(level);
        glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, s, s, GL_RED, GL_UNSIGNED_BYTE,
                        mips.pixels(level));
    }
}

bool is_power_of_two(int n) {
    return n > 0 && (n & (n - 1)) == 0;
}

std::uint64_t key_of(Component_Id id) {
    return (std::uint64_t{id.generation} << 32) | id.index;
}

// Every level, the smaller ones made on the CPU (halve_rgba says why).
void set_texture_pixels(GLuint id, int w, int h, const unsigned char* rgba) {
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    static thread_local std::vector<unsigned char> levels[2];
    const unsigned char* above = rgba;
    for (int level = 1; w > 1 || h > 1; ++level) {
        std::vector<unsigned char>& out = levels[level % 2];
        halve_rgba(above, w, h, out, w, h);
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     out.data());
        above = out.data();
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// How the glyph atlas and badges are sampled: trilinear, clamped at the edges.
void coverage_sampling() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// A coverage whose sides are powers of two, as the atlas is stored: one byte a pixel,
// every level allocated at once and the smaller ones made on the CPU.
void set_coverage_pixels(GLuint id, int w, int h, const unsigned char* coverage) {
    int levels = 1;
    while ((std::max(w, h) >> levels) > 0) ++levels;
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexStorage2D(GL_TEXTURE_2D, levels, GL_R8, w, h);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RED, GL_UNSIGNED_BYTE, coverage);
    static thread_local std::vector<unsigned char> smaller[2];
    const unsigned char* above = coverage;
    for (int level = 1; level < levels; ++level) {
        std::vector<unsigned char>& out = smaller[level % 2];
        halve_coverage(above, w, h, out, w, h);
        glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, w, h, GL_RED, GL_UNSIGNED_BYTE, out.data());
        above = out.data();
    }
    coverage_sampling();
}

// From EXT_texture_format_BGRA8888 and MESA_framebuffer_flip_y.
constexpr GLenum bgra = 0x80E1;
constexpr GLenum framebuffer_flip_y = 0x8BBB;

bool has_extension(std::string_view name) {
    GLint n = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &n);
    for (GLint i = 0; i < n; ++i) {
        const GLubyte* e = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
        if (e && name == reinterpret_cast<const char*>(e)) return true;
    }
    return false;
}

// A picture's entry on the GPU, kept by its address: new (its old texture dropped) when
// the picture there is not the one it was made for.
template <class Entry>
Entry& entry_of(std::map<const Texture_Data*, Entry>& entries, const Texture& t) {
    Entry& e = entries[t.get()];
    if (e.source.lock() != t) {
        if (e.id) glDeleteTextures(1, &e.id);
        e = Entry{};
        e.source = t;
    }
    return e;
}

// Entries whose picture is gone, dropped with their textures.
template <class Entry>
void drop_gone(std::map<const Texture_Data*, Entry>& entries) {
    for (auto it = entries.begin(); it != entries.end();) {
        if (!it->second.source.expired()) {
            ++it;
            continue;
        }
        glDeleteTextures(1, &it->second.id);
        it = entries.erase(it);
    }
}

}  // namespace

Vector Gl_Renderer::sun_direction() {
    return light_direction;
}

bool Gl_Renderer::Mesh_Params_Less::operator()(const Mesh_Params& a, const Mesh_Params& b) const {
    return std::tie(a.shape, a.size.x, a.size.y, a.size.z, a.inner, a.segments) <
           std::tie(b.shape, b.size.x, b.size.y, b.size.z, b.inner, b.segments);
}

struct Gl_Renderer::Transparent_Item {
    float depth;
    std::size_t order;  // creation order, between equal depths
    const Mesh_Renderer* mesh = nullptr;
    const Text_Mesh* text = nullptr;
    const Sprite_Renderer* sprite = nullptr;
    // A set of copies: those in view, as prepare_copies laid them out in copy_data_.
    const Mesh_Instances* copies = nullptr;
    Copy_Range range{};
};

Gl_Renderer::Gl_Renderer(Font& font, std::filesystem::path asset_dir)
    : font_(font), asset_dir_(std::move(asset_dir)) {}

Gl_Renderer::~Gl_Renderer() {
    auto drop = [](Gpu_Mesh& m) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    };
    for (auto& [_, m] : meshes_) drop(m);
    for (auto& [_, m] : morphed_) drop(m.mesh);
    drop(warm_up_quad_);
    for (auto& [_, t] : texts_) {
        glDeleteVertexArrays(1, &t.vao);
        glDeleteBuffers(1, &t.vbo);
    }
    for (auto& [_, t] : textures_) glDeleteTextures(1, &t.id);
    for (auto& [_, b] : badges_) glDeleteTextures(1, &b.id);
    for (auto& [_, t] : view_targets_) drop_view_target(t);
    GLuint own_textures[] = {white_, white_coverage_, picture_stand_in_, camera_picture_stand_in_,
                             frame_picture_};
    glDeleteTextures(5, own_textures);
    for (const Atlas_Copy& c : atlas_copies_) glDeleteTextures(1, &c.id);
    glDeleteRenderbuffers(1, &msaa_colour_);
    glDeleteRenderbuffers(1, &msaa_depth_);
    glDeleteRenderbuffers(1, &frame_colour_);
    glDeleteRenderbuffers(1, &frame_depth_);
    glDeleteFramebuffers(1, &msaa_fbo_);
    glDeleteFramebuffers(1, &frame_fbo_);
    glDeleteVertexArrays(1, &quad_vao_);
    glDeleteBuffers(1, &quad_vbo_);
    drop_copies();
}

int Gl_Renderer::samples_for(std::string_view name) {
    for (std::string_view software : {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer"})
        if (name.find(software) != std::string_view::npos) return 0;
    return 4;
}

Status<Gl_Error> Gl_Renderer::init(int samples, Gl_Extra_Functions extra) {
    if (auto lit = lit_.build(lit_vertex, lit_fragment); !lit) return lit;
    if (auto flat = flat_.build(flat_vertex, flat_fragment); !flat) return flat;
    if (auto copies = init_copies(lit_fragment); !copies) return copies;

    const unsigned char white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    set_texture_pixels(white_, 1, 1, white);
    const unsigned char covered[4 * 4] = {255, 255, 255, 255, 255, 255, 255, 255,
                                          255, 255, 255, 255, 255, 255, 255, 255};
    glGenTextures(1, &white_coverage_);
    set_coverage_pixels(white_coverage_, 4, 4, covered);
    const std::vector<unsigned char> white_3x3(3 * 3 * 4, 255);
    glGenTextures(1, &picture_stand_in_);
    set_texture_pixels(picture_stand_in_, 3, 3, white_3x3.data());

    // The atlas's smaller levels are kept on the CPU: a new glyph updates only its rows.
    // They start clear, as the atlas's rows below its glyphs are (most of it, often all of
    // it: the whole chain made from it costs 5 ms on the way to the first frame).
    const Glyph_Atlas& atlas = font_.atlas();
    atlas_mips_ = std::make_unique<Mip_Chain>(atlas.size());
    atlas_mips_->update(atlas.pixels().data(), 0, atlas.rows_used());
    atlas_copies_.reserve(atlas_copies_max);
    add_atlas_copy();
    atlas_generation_ = font_.atlas().generation();
    int first = 0, end = 0;
    font_.atlas().take_dirty_rows(first, end);

    // A unit quad, as a strip, in the meshes' layout (its picture's top-left at 0, 0).
    const Mesh_Vertex quad[] = {{{-0.5f, -0.5f, 0}, {0, 0, 1}, {0, 1}},
                                {{0.5f, -0.5f, 0}, {0, 0, 1}, {1, 1}},
                                {{-0.5f, 0.5f, 0}, {0, 0, 1}, {0, 0}},
                                {{0.5f, 0.5f, 0}, {0, 0, 1}, {1, 0}}};
    glGenVertexArrays(1, &quad_vao_);
    glGenBuffers(1, &quad_vbo_);
    glBindVertexArray(quad_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, quad_vbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    mesh_vertex_layout();
    glBindVertexArray(0);

    GLint max_samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
    if (samples == choose_samples) {
        const GLubyte* name = glGetString(GL_RENDERER);
        samples = samples_for(name ? reinterpret_cast<const char*>(name) : "");
    }
    samples_ = std::clamp<GLint>(samples, 0, max_samples);
    // Mesa's windows are BGRA with rows top down: a frame laid out so is copied to the
    // window as memory, where a copy of another layout compiles and runs a drawing program
    // (40-60 ms of LLVM in a start without the shader cache on llvmpipe).
    extra_ = extra;
    can_match_window_ = extra_.framebuffer_parameteri &&
                        has_extension("GL_MESA_framebuffer_flip_y") &&
                        has_extension("GL_EXT_texture_format_BGRA8888");
    if (GLenum e = glGetError(); e != GL_NO_ERROR)
        return problem(Gl_Error::set_up_failed, "",
                       "OpenGL error " + std::to_string(e) + " while setting up the renderer");
    return Done{};
}

void Gl_Renderer::ensure_framebuffers(int w, int h) {
    if (w == width_ && h == height_ && frame_fbo_) return;
    width_ = w;
    height_ = h;
    auto storage = [&](GLuint& rb, GLsizei samples, GLenum format) {
        if (!rb) glGenRenderbuffers(1, &rb);
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
    };
    if (!frame_fbo_) glGenFramebuffers(1, &frame_fbo_);
    storage(frame_depth_, 0, GL_DEPTH_COMPONENT24);
    glBindFramebuffer(GL_FRAMEBUFFER, frame_fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, frame_depth_);
    // A multisampled frame is resolved into this one, which needs the same format.
    frame_matches_window_ = can_match_window_ && samples_ == 0;
    if (frame_matches_window_) {
        if (!frame_picture_) glGenTextures(1, &frame_picture_);
        glBindTexture(GL_TEXTURE_2D, frame_picture_);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(bgra), w, h, 0, bgra, GL_UNSIGNED_BYTE,
                     nullptr);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frame_picture_,
                               0);
        extra_.framebuffer_parameteri(GL_FRAMEBUFFER, framebuffer_flip_y, GL_TRUE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            extra_.framebuffer_parameteri(GL_FRAMEBUFFER, framebuffer_flip_y, GL_FALSE);
            can_match_window_ = frame_matches_window_ = false;
        }
    }
    if (!frame_matches_window_) {
        storage(frame_colour_, 0, GL_RGBA8);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  frame_colour_);
    }
    if (samples_ > 0) {
        if (!msaa_fbo_) glGenFramebuffers(1, &msaa_fbo_);
        storage(msaa_colour_, samples_, GL_RGBA8);
        storage(msaa_depth_, samples_, GL_DEPTH_COMPONENT24);
        glBindFramebuffer(GL_FRAMEBUFFER, msaa_fbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  msaa_colour_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  msaa_depth_);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            log::error("multisampling is not available here; drawing without it");
            samples_ = 0;
        }
    }
}

GLenum Gl_Renderer::colour_format() const {
    return frame_matches_window_ ? bgra : GL_RGBA;
}

void Gl_Renderer::set_camera_picture_storage(GLuint id, int w, int h, const void* pixels) const {
    glBindTexture(GL_TEXTURE_2D, id);
    const GLenum format = colour_format();
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format == bgra ? bgra : GL_RGBA8), w, h, 0,
                 format, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void Gl_Renderer::mesh_vertex_layout() {
    const auto stride = static_cast<GLsizei>(sizeof(Mesh_Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Mesh_Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Mesh_Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Mesh_Vertex, uv)));
}

void Gl_Renderer::upload(Gpu_Mesh& gpu, const Mesh_Data& data, bool dynamic) {
    ++stats_.meshes_made;
    if (!gpu.vao) {
        glGenVertexArrays(1, &gpu.vao);
        glGenBuffers(1, &gpu.vbo);
        glGenBuffers(1, &gpu.ibo);
    }
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.vertices.size() * sizeof(Mesh_Vertex)),
                 data.vertices.data(), dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    mesh_vertex_layout();
    glBindVertexArray(0);
    gpu.count = static_cast<GLsizei>(data.indices.size());
    gpu.double_sided = data.double_sided;
    float radius2 = 0;
    gpu.low = gpu.high = data.vertices.empty() ? Vector(0) : data.vertices.front().position;
    for (const Mesh_Vertex& v : data.vertices) {
        radius2 = std::max(radius2, glm::dot(v.position, v.position));
        gpu.low = glm::min(gpu.low, v.position);
        gpu.high = glm::max(gpu.high, v.position);
    }
    gpu.radius = std::sqrt(radius2);
}

void Gl_Renderer::list_draw(Draw_Entry entry, const Gpu_Mesh* mesh, const Matrix* model,
                            const View* view) {
    if (!draw_list_ || warming_) return;
    entry.in_picture = drawing_picture_;
    if (mesh && model && view) {
        // The box's corners on the screen; one behind the eye: the whole view.
        Vector2 low(1), high(-1);
        bool behind = false;
        for (int corner = 0; corner < 8; ++corner) {
            const Vector p((corner & 1 ? mesh->high : mesh->low).x,
                           (corner & 2 ? mesh->high : mesh->low).y,
                           (corner & 4 ? mesh->high : mesh->low).z);
            const glm::vec4 clip = view->view_projection * *model * glm::vec4(p, 1);
            if (clip.w <= 1e-4f) {
                behind = true;
                break;
            }
            const Vector2 at = Vector2(clip) / clip.w;
            low = glm::min(low, at);
            high = glm::max(high, at);
        }
        if (behind) low = Vector2(-1), high = Vector2(1);
        low = glm::clamp(low, Vector2(-1), Vector2(1));
        high = glm::clamp(high, Vector2(-1), Vector2(1));
        entry.width_pixels = std::max(0.0f, high.x - low.x) / 2 * view_width_pixels_;
        entry.height_pixels = std::max(0.0f, high.y - low.y) / 2 * view_pixels_;
    }
    draw_list_->push_back(std::move(entry));
}

int Gl_Renderer::segments_on_screen(const Mesh_Renderer& r, const Matrix& model,
                                    const View& view) const {
    if (!has_detail_levels(r.mesh)) return r.mesh.segments;
    return segments_for_radius(r.mesh.segments, radius_on_screen(r.mesh, model, view));
}

float Gl_Renderer::radius_on_screen(const Mesh_Params& mesh, const Matrix& model,
                                    const View& view) const {
    // A length at the node's depth shows as that times the projection's vertical scale
    // over the clip w, in halves of the view's height.
    const Matrix& m = view.view_projection;
    const float w = glm::dot(glm::vec4(m[0][3], m[1][3], m[2][3], m[3][3]), model[3]);
    if (w <= 1e-4f) return std::numeric_limits<float>::infinity();
    const float vertical = glm::length(Vector(m[0][1], m[1][1], m[2][1]));
    return round_radius(mesh, glm::mat3(model)) * vertical / w * view_pixels_ / 2;
}

namespace {
// A renderer whose mesh is bent by its blend shapes now: drawn from its own morphed mesh, at
// its own segments.
const Skinned_Mesh_Renderer* morphing(const Mesh_Renderer& r) {
    auto* skinned = component_cast<Skinned_Mesh_Renderer>(&r);
    const bool morphs = skinned && !skinned->blend_shapes.empty() &&
                        std::any_of(skinned->blend_weights.begin(), skinned->blend_weights.end(),
                                    [](float w) { return w != 0; });
    return morphs ? skinned : nullptr;
}
}  // namespace

const Gl_Renderer::Gpu_Mesh& Gl_Renderer::mesh_for(const Mesh_Renderer& r, int segments) {
    if (const Skinned_Mesh_Renderer* skinned = morphing(r)) {
        Morphed_Mesh& m = morphed_[key_of(r.id())];
        m.seen = true;
        const bool new_shape = !same_mesh(m.params, r.mesh) || !m.mesh.vao;
        if (new_shape || m.weights != skinned->blend_weights) {
            if (new_shape) m.base = build_mesh(r.mesh);
            apply_blend_shapes(m.base, r.mesh, skinned->blend_shapes, skinned->blend_weights,
                               m.morphed);
            upload(m.mesh, m.morphed, true);
            m.params = r.mesh;
            m.weights = skinned->blend_weights;
        }
        return m.mesh;
    }
    Mesh_Params params = r.mesh;  // a short shape name: no allocation
    if (segments > 0) params.segments = segments;
    return mesh_of(params);
}

const Gl_Renderer::Gpu_Mesh& Gl_Renderer::mesh_of(const Mesh_Params& params) {
    auto it = meshes_.find(params);
    if (it != meshes_.end()) return it->second;
    if (!is_known_shape(params.shape))
        log::error("there is no mesh shape \"" + params.shape + "\"; drawing a box");
    Gpu_Mesh& gpu = meshes_[params];
    upload(gpu, build_mesh(params), false);
    return gpu;
}

GLuint Gl_Renderer::texture_for(const Texture& t) {
    if (!t) return white_;
    Gpu_Texture& gpu = entry_of(textures_, t);
    bool text_changed = !t->text.empty() && t->text != gpu.drawn_text;
    if (!gpu.glyphs_placed && !text_changed &&
        (gpu.made_text_colour != t->text_colour || gpu.made_badge_colour != t->badge_colour))
        text_changed = true;  // made ahead, recoloured since: drawn as it is now
    if (text_changed) {
        draw_picture(*t);
        gpu.drawn_text = t->text;
    } else if (!gpu.id && t->rgba.empty() && !t->file.empty()) {
        auto file = read_asset(asset_dir_, t->file);
        if (!file)
            log::error("cannot read the picture " + t->file + ": " + file.error().message);
        else if (!decode_png(*file, *t))
            log::error("the picture " + (asset_dir_ / t->file).string() + " is no PNG");
    }
    // Its glyphs into the atlas now, whether drawn now or made ahead, as a text's go.
    if (!t->text.empty() && (text_changed || !gpu.glyphs_placed)) {
        place_glyphs(t->text);
        gpu.glyphs_placed = true;
    }
    std::size_t bytes = static_cast<std::size_t>(t->width) * t->height * 4;
    if (t->rgba.size() < bytes || bytes == 0) {
        if (!gpu.id) {  // unreadable: plain white from now on
            glGenTextures(1, &gpu.id);
            const unsigned char white[4] = {255, 255, 255, 255};
            set_texture_pixels(gpu.id, 1, 1, white);
        }
        return gpu.id;
    }
    if (!gpu.id || text_changed || gpu.pixel_bytes != bytes) {
        if (!gpu.id) glGenTextures(1, &gpu.id);
        set_texture_pixels(gpu.id, t->width, t->height, t->rgba.data());
        gpu.pixel_bytes = bytes;
    }
    return gpu.id;
}

void Gl_Renderer::draw_picture(Texture_Data& t) {
    ++stats_.pictures_made;
    draw_text_picture(t, font_);
}

void Gl_Renderer::place_glyphs(const std::string& text) {
    // Laying out may add glyphs, and a full atlas is emptied for them: then lay out again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int generation = font_.atlas().generation();
        layout_text(font_, text, layout_);
        if (generation == font_.atlas().generation()) break;
    }
}

void Gl_Renderer::queue_texts(World& world) {
    texts_ahead_.clear();
    pictures_ahead_.clear();
    texts_ahead_next_ = pictures_ahead_next_ = 0;
    picture_ahead_drawn_ = false;
    texts_ahead_.emplace_back("0123456789");  // the counts and scores texts are made of
    auto picture = [&](const Texture& t, bool on_sprite) {
        if (!t || t->text.empty()) return;
        texts_ahead_.push_back(t->text);
        pictures_ahead_.push_back({t, on_sprite});
    };
    world.find_all_and_templates(text_meshes_);
    for (const Text_Mesh* t : text_meshes_) texts_ahead_.push_back(t->text);
    world.find_all_and_templates(sprites_);
    for (const Sprite_Renderer* s : sprites_) picture(s->sprite, true);
    world.find_all_and_templates(mesh_renderers_);
    for (const Mesh_Renderer* r : mesh_renderers_) picture(r->material.main_texture, false);
}

bool Gl_Renderer::text_step() {
    // A step's work: a dozen glyphs (about 20 us each on a desktop CPU), or one picture's
    // pixels, or its upload with its levels (each under a millisecond for a hint's width).
    constexpr int glyphs_a_step = 12;
    int glyphs = glyphs_a_step;
    while (texts_ahead_next_ < texts_ahead_.size()) {
        glyphs -= font_.prepare(texts_ahead_[texts_ahead_next_], glyphs);
        if (glyphs <= 0) return true;
        ++texts_ahead_next_;
    }
    if (glyphs < glyphs_a_step) return true;
    while (pictures_ahead_next_ < pictures_ahead_.size()) {
        const Picture_Ahead& ahead = pictures_ahead_[pictures_ahead_next_];
        const Texture t = ahead.picture.lock();
        if (!t || t->text.empty()) {  // gone, or no longer a text picture
            ++pictures_ahead_next_;
            picture_ahead_drawn_ = false;
            continue;
        }
        if (ahead.on_sprite && is_badge(*t)) {  // its coverage in one step: a few corners
            ++pictures_ahead_next_;
            picture_ahead_drawn_ = false;
            Gpu_Badge& badge = entry_of(badges_, t);
            if (badge.id && badge.drawn_text == t->text) continue;  // made already
            make_badge(*t, badge);
            badge.glyphs_placed = false;
            return true;
        }
        Gpu_Texture& gpu = entry_of(textures_, t);
        if (!picture_ahead_drawn_) {
            if (t->text == gpu.drawn_text) {  // made already (shared, or shown)
                ++pictures_ahead_next_;
                continue;
            }
            draw_picture(*t);
            gpu.drawn_text = t->text;
            gpu.glyphs_placed = false;
            gpu.made_text_colour = t->text_colour;
            gpu.made_badge_colour = t->badge_colour;
            picture_ahead_drawn_ = true;
            return true;
        }
        picture_ahead_drawn_ = false;
        ++pictures_ahead_next_;
        const std::size_t bytes = static_cast<std::size_t>(t->width) * t->height * 4;
        if (t->text != gpu.drawn_text || bytes == 0 || t->rgba.size() < bytes) continue;
        if (gpu.id && gpu.pixel_bytes == bytes) continue;  // shown meanwhile: uploaded then
        if (!gpu.id) glGenTextures(1, &gpu.id);
        set_texture_pixels(gpu.id, t->width, t->height, t->rgba.data());
        gpu.pixel_bytes = bytes;
        return true;
    }
    return false;
}

void Gl_Renderer::make_badge(Texture_Data& t, Gpu_Badge& gpu) {
    ++stats_.pictures_made;
    draw_badge_coverage(t, font_, badge_pixels_);
    gpu.drawn_text = t.text;
    // Made anew: a new text may change its size, and storage once allocated is fixed.
    if (gpu.id) glDeleteTextures(1, &gpu.id);
    glGenTextures(1, &gpu.id);
    set_coverage_pixels(gpu.id, badge_pixels_.width, badge_pixels_.height,
                        badge_pixels_.coverage.data());
}

GLuint Gl_Renderer::badge_for(const Texture& t) {
    Gpu_Badge& gpu = entry_of(badges_, t);
    const bool text_changed = !gpu.id || gpu.drawn_text != t->text;
    if (text_changed) make_badge(*t, gpu);
    // Its glyphs into the atlas at its first showing, whether made now or ahead, as a
    // text's go: the order the frames' texts depend on.
    if (text_changed || !gpu.glyphs_placed) {
        place_glyphs(t->text);
        gpu.glyphs_placed = true;
    }
    return gpu.id;
}

void Gl_Renderer::add_atlas_copy() {
    Atlas_Copy& copy = atlas_copies_.emplace_back();
    copy.stale.resize(static_cast<std::size_t>(atlas_mips_->levels()));
    glGenTextures(1, &copy.id);
    glBindTexture(GL_TEXTURE_2D, copy.id);
    upload_atlas_levels(font_.atlas(), *atlas_mips_);
    coverage_sampling();
}

void Gl_Renderer::update_atlas() {
    Glyph_Atlas& atlas = font_.atlas();
    int first = 0, end = 0;
    if (!atlas.take_dirty_rows(first, end)) return;
    // The rows of the smaller levels under the new glyphs; the rest stay as they are.
    const auto& changed = atlas_mips_->update(atlas.pixels().data(), first, end);
    const auto widen = [](Mip_Chain::Rows& rows, Mip_Chain::Rows more) {
        if (more.end <= more.first) return;
        rows = rows.end <= rows.first ? more
                                      : Mip_Chain::Rows{std::min(rows.first, more.first),
                                                        std::max(rows.end, more.end)};
    };
    for (Atlas_Copy& copy : atlas_copies_) {
        widen(copy.stale[0], {first, end});
        for (std::size_t level = 1; level < copy.stale.size(); ++level)
            widen(copy.stale[level], changed[level - 1]);
    }
    if (atlas_copies_[atlas_current_].drawn_in_frame == frames_drawn_) {
        std::size_t unused = 0;
        while (unused < atlas_copies_.size() &&
               atlas_copies_[unused].drawn_in_frame == frames_drawn_)
            ++unused;
        if (unused < atlas_copies_.size()) {
            atlas_current_ = unused;
        } else if (atlas_copies_.size() < atlas_copies_max && frames_drawn_ > 1) {
            add_atlas_copy();  // written whole: nothing stale
            atlas_current_ = atlas_copies_.size() - 1;
        }  // else every copy is drawn from, or this is the first frame (whose few draws so
           // far the driver finishes sooner than it writes a copy: 4-20 ms on llvmpipe; the
           // frames after it make the copies): the driver waits for this frame's draws
    }
    Atlas_Copy& copy = atlas_copies_[atlas_current_];
    glBindTexture(GL_TEXTURE_2D, copy.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (std::size_t level = 0; level < copy.stale.size(); ++level) {
        const Mip_Chain::Rows rows = copy.stale[level];
        copy.stale[level] = {};
        if (rows.end <= rows.first) continue;
        const int s = atlas_mips_->size_of(static_cast<int>(level));
        const unsigned char* pixels =
            level == 0 ? atlas.pixels().data() : atlas_mips_->pixels(static_cast<int>(level));
        glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, rows.first, s,
                        rows.end - rows.first, GL_RED, GL_UNSIGNED_BYTE,
                        pixels + static_cast<std::size_t>(rows.first) * s);
    }
}

// A text's vertex in floats: a mesh vertex facing the viewer (drawn as meshes are, in one
// vertex layout: llvmpipe compiles a vertex program for each layout it meets).
constexpr std::size_t text_stride = sizeof(Mesh_Vertex) / sizeof(float);
static_assert(text_stride == 8 && offsetof(Mesh_Vertex, uv) == 6 * sizeof(float));

const Gl_Renderer::Gpu_Text* Gl_Renderer::text_for(const Text_Mesh& t) {
    Gpu_Text& gpu = texts_[key_of(t.id())];
    gpu.seen = true;
    const float outline_width = t.has_outline() ? t.outline_width : 0;
    const bool outlined = outline_width > 0;
    if (gpu.vao && gpu.text == t.text && gpu.size == t.size && gpu.outline_width == outline_width &&
        gpu.atlas_generation == font_.atlas().generation())
        return &gpu;
    ++stats_.text_layouts;
    place_glyphs(t.text);  // laid out into layout_
    text_vertices_.clear();
    for (const Glyph_Quad& q : layout_.quads) {
        const float x0 = q.min.x * t.size, y0 = q.min.y * t.size;
        const float x1 = q.max.x * t.size, y1 = q.max.y * t.size;
        const float corners[6][4] = {
            {x0, y0, q.uv_min.x, q.uv_max.y}, {x1, y0, q.uv_max.x, q.uv_max.y},
            {x1, y1, q.uv_max.x, q.uv_min.y}, {x0, y0, q.uv_min.x, q.uv_max.y},
            {x1, y1, q.uv_max.x, q.uv_min.y}, {x0, y1, q.uv_min.x, q.uv_min.y}};
        for (const auto& c : corners)
            text_vertices_.insert(text_vertices_.end(), {c[0], c[1], 0, 0, 0, 1, c[2], c[3]});
    }
    // The outline: the strokes copied around a circle, drawn under the text.
    const std::size_t text_floats = text_vertices_.size();
    gpu.min = Vector2(std::numeric_limits<float>::max());
    gpu.max = Vector2(std::numeric_limits<float>::lowest());
    for (std::size_t k = 0; k < text_floats; k += text_stride) {
        gpu.min = glm::min(gpu.min, Vector2(text_vertices_[k], text_vertices_[k + 1]));
        gpu.max = glm::max(gpu.max, Vector2(text_vertices_[k], text_vertices_[k + 1]));
    }
    if (outlined) {
        const float r = outline_width * t.size;
        gpu.min -= Vector2(r);
        gpu.max += Vector2(r);
        text_vertices_.reserve(text_floats * 13);
        for (int i = 0; i < 12; ++i) {
            float a = static_cast<float>(i) * 6.2831853f / 12;
            float dx = std::cos(a) * r, dy = std::sin(a) * r;
            for (std::size_t k = 0; k < text_floats; k += text_stride)
                text_vertices_.insert(text_vertices_.end(),
                                      {text_vertices_[k] + dx, text_vertices_[k + 1] + dy, 0, 0, 0,
                                       1, text_vertices_[k + 6], text_vertices_[k + 7]});
        }
    }
    text_corners_.clear();
    for (std::size_t k = 0; k < text_vertices_.size(); k += text_stride)
        text_corners_.emplace_back(text_vertices_[k], text_vertices_[k + 1]);
    convex_hull(text_corners_, gpu.outline);
    if (!gpu.vao) {
        glGenVertexArrays(1, &gpu.vao);
        glGenBuffers(1, &gpu.vbo);
        glBindVertexArray(gpu.vao);
        glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
        mesh_vertex_layout();
        glBindVertexArray(0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(text_vertices_.size() * sizeof(float)),
                 text_vertices_.data(), GL_STATIC_DRAW);
    gpu.count = static_cast<GLsizei>(text_floats / text_stride);
    gpu.outline_count = static_cast<GLsizei>(text_vertices_.size() / text_stride) - gpu.count;
    gpu.text = t.text;
    gpu.size = t.size;
    gpu.outline_width = outline_width;
    gpu.atlas_generation = font_.atlas().generation();
    return &gpu;
}

void Gl_Renderer::draw_mesh(const Mesh_Renderer& r, const View& view) {
    Matrix model = r.node().world_matrix();
    // Small round parts with fewer segments: the same outline to the pixel, fewer triangles.
    const Gpu_Mesh& mesh = mesh_for(r, segments_on_screen(r, model, view));
    lit_.use();
    lit_.set("u_model", model);
    lit_.set("u_normal_matrix", glm::transpose(glm::inverse(glm::mat3(model))));
    lit_.set("u_colour", Colour(Vector(r.material.colour), alpha_of(r.material)));
    auto view_picture = camera_pictures_.find(key_of(r.id()));
    // A warm-up draws a camera's renderer over a stand-in of its picture's kind.
    const bool camera_stand_in = warming_ && warm_up_camera_targets_.count(key_of(r.id()));
    const bool shows_camera = view_picture != camera_pictures_.end() || camera_stand_in;
    // A warm-up leaves text pictures to their first showing (drawing one lays its glyphs
    // into the atlas, whose order the frames' texts depend on) and draws with a stand-in
    // stored as they are, so that their state is made.
    const Texture& picture = r.material.main_texture;
    const bool left_for_later = warming_ && picture && !picture->text.empty();
    // Without a picture: the white coverage, blended (in the texts' state). An opaque one
    // is drawn so (its alpha is 1: blending writes its colour as it is) only until the
    // warm-up has made its own state.
    const bool plain = !shows_camera && !picture && (is_transparent(r.material) || merged_states_);
    lit_view(view.view_projection, view.eye);
    Lit_Uniforms& u = lit_uniforms_;
    const int unlit = r.material.unlit ? 1 : 0, flip_v = shows_camera ? 1 : 0;
    const int coverage = plain ? 1 : 0;
    if (u.unlit != unlit) lit_.set("u_unlit", u.unlit = unlit);
    if (u.flip_v != flip_v) lit_.set("u_flip_v", u.flip_v = flip_v);
    if (u.coverage != coverage) lit_.set("u_coverage", u.coverage = coverage);
    if (!is_transparent(r.material)) {
        if (plain)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
    }
    glActiveTexture(GL_TEXTURE0);
    const GLuint white = plain ? white_coverage_ : white_;
    glBindTexture(GL_TEXTURE_2D, camera_stand_in  ? camera_picture_stand_in_
                                 : shows_camera   ? view_picture->second
                                 : !picture       ? white
                                 : left_for_later ? picture_stand_in_
                                                  : texture_for(picture));
    if (mesh.double_sided) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        // A mirrored node turns its faces inside out.
        glFrontFace(glm::determinant(glm::mat3(model)) < 0 ? GL_CW : GL_CCW);
    }
    glBindVertexArray(mesh.vao);
    note_driver_state();
    glDrawElements(GL_TRIANGLES, mesh.count, GL_UNSIGNED_INT, nullptr);
    ++stats_.draw_calls;
    stats_.triangles += mesh.count / 3;
    glFrontFace(GL_CCW);
    if (draw_list_) {
        Draw_Entry entry;
        entry.node = r.node();
        entry.mesh = r.mesh;
        entry.segments = morphing(r) ? r.mesh.segments : segments_on_screen(r, model, view);
        entry.triangles = mesh.count / 3;
        entry.radius_pixels = radius_on_screen(r.mesh, model, view);
        list_draw(std::move(entry), &mesh, &model, &view);
    }
}

void Gl_Renderer::lit_view(const Matrix& view_projection, Vector eye) {
    // What stays the same from draw to draw is given once: each call is a validation in the
    // driver, on the thread every draw waits for.
    Lit_Uniforms& u = lit_uniforms_;
    if (!u.set) {
        lit_.set("u_light_direction", light_direction);
        lit_.set("u_texture", 0);
        lit_.set("u_unlit", u.unlit = 0);
        lit_.set("u_flip_v", u.flip_v = 0);
        lit_.set("u_coverage", u.coverage = 0);
    }
    if (!u.set || u.view_projection != view_projection || u.eye != eye) {
        lit_.set("u_view_projection", view_projection);
        lit_.set("u_eye", eye);
        u.view_projection = view_projection;
        u.eye = eye;
    }
    u.set = true;
}

void Gl_Renderer::over_everything(bool on, bool merged) {
    // Merged: the depth test kept (as the meshes have it), every pixel passing it at the
    // depth range's near end; otherwise without the test, as the flat states are made.
    if (merged)
        glDepthRangef(0, on ? 0.0f : 1.0f);
    else if (on)
        glDisable(GL_DEPTH_TEST);
    else
        glEnable(GL_DEPTH_TEST);
}

Gl_Program& Gl_Renderer::use_unlit(const Matrix& model_view_projection, bool coverage,
                                   bool merged) {
    if (!merged) {
        flat_.use();
        flat_.set("u_model", model_view_projection);
        flat_.set("u_coverage", coverage ? 1 : 0);
        flat_.set("u_texture", 0);
        return flat_;
    }
    lit_.use();
    lit_view(Matrix(1), lit_uniforms_.set ? lit_uniforms_.eye : Vector(0));
    lit_.set("u_model", model_view_projection);
    Lit_Uniforms& u = lit_uniforms_;
    if (u.unlit != 1) lit_.set("u_unlit", u.unlit = 1);
    if (u.flip_v != 0) lit_.set("u_flip_v", u.flip_v = 0);
    if (u.coverage != int{coverage}) lit_.set("u_coverage", u.coverage = coverage);
    return lit_;
}

namespace {
constexpr float pressed_drop = 3;  // reference pixels
constexpr Colour pressed_tint{0.82f, 0.82f, 0.82f, 1};
}  // namespace

void Gl_Renderer::draw_text(const Text_Mesh& t, const Matrix& view_projection) {
    const Colour outline = t.outline_now();
    const bool outlined = outline.a > 0;
    if (t.text.empty() || (t.colour.a <= 0 && !outlined)) return;
    const Gpu_Text* text = text_for(t);
    if (text->count == 0) return;
    update_atlas();
    Matrix model_view_projection = view_projection * t.node().world_matrix();
    Vector2 flip = readable_text_flip(model_view_projection);
    const Matrix drawn = glm::scale(model_view_projection, Vector(flip, 1));
    // A text that can change no pixel costs its draws and its fragments for nothing (a
    // ring's number under the rings in front of it: 13 copies the depth test refuses). Its
    // glyphs are in the atlas all the same (text_for), where their order shows in every text.
    const auto hides = [&](const Flat_Cover& c) { return hidden_behind(c, drawn, text->outline); };
    if (covers_no_pixel(drawn, text->min, text->max) ||
        (!t.on_top && !t.on_screen && std::any_of(covers_.begin(), covers_.end(), hides))) {
        ++stats_.culled;
        return;
    }
    Gl_Program& program = use_unlit(drawn, true, merged_states_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas_texture());
    atlas_copies_[atlas_current_].drawn_in_frame = frames_drawn_;
    glDisable(GL_CULL_FACE);
    glBindVertexArray(text->vao);
    if (outlined && text->outline_count > 0) {
        program.set("u_colour", outline * tint_);
        note_driver_state();
        glDrawArrays(GL_TRIANGLES, text->count, text->outline_count);
        ++stats_.draw_calls;
        stats_.triangles += text->outline_count / 3;
    }
    if (t.colour.a > 0) {
        program.set("u_colour", t.colour * tint_);
        note_driver_state();
        glDrawArrays(GL_TRIANGLES, 0, text->count);
        ++stats_.draw_calls;
        stats_.triangles += text->count / 3;
    }
    if (draw_list_) {
        Draw_Entry entry;
        entry.kind = Draw_Entry::Kind::text;
        entry.node = t.node();
        entry.triangles = (text->count + (outlined ? text->outline_count : 0)) / 3;
        list_draw(std::move(entry));
    }
}

void Gl_Renderer::draw_sprite(const Sprite_Renderer& s, const Matrix& view_projection) {
    if (s.colour.a <= 0) return;
    Matrix model = glm::scale(s.node().world_matrix(), Vector(s.size.x, s.size.y, 1));
    // A badge in its colour, from its coverage: the same driver state as the texts.
    const bool badge = s.sprite && is_badge(*s.sprite);
    use_unlit(view_projection * model, badge, merged_states_)
        .set("u_colour", badge ? s.colour * tint_ * s.sprite->badge_colour : s.colour * tint_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, badge ? badge_for(s.sprite) : texture_for(s.sprite));
    glDisable(GL_CULL_FACE);
    glBindVertexArray(quad_vao_);
    note_driver_state();
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++stats_.draw_calls;
    stats_.triangles += 2;
    if (draw_list_) {
        Draw_Entry entry;
        entry.kind = Draw_Entry::Kind::sprite;
        entry.node = s.node();
        entry.triangles = 2;
        list_draw(std::move(entry));
    }
}

void Gl_Renderer::draw_screen(World& world, const Matrix& projection) {
    // A button held down shows it: it and what it carries sink a little and darken. A
    // button that does nothing (a screen that only takes touches) does not.
    std::vector<Node> held;
    for (Button* b : world.find_all<Button>())
        if (b->is_held() && b->is_active() &&
            !(b->on_click.empty() && b->on_down.empty() && b->on_up.empty()))
            held.push_back(b->node());
    auto pressed = [&](Node n) {
        for (; n.valid(); n = n.parent())
            if (std::find(held.begin(), held.end(), n) != held.end()) return true;
        return false;
    };
    const Matrix sunk = glm::translate(projection, Vector(0, -pressed_drop, 0));
    // Painted in creation order: what the scene makes later lies on top.
    world.find_all(components_);
    for (Component* c : components_) {
        if (!c->is_active()) continue;
        auto* s = component_cast<Sprite_Renderer>(c);
        auto* t = s ? nullptr : component_cast<Text_Mesh>(c);
        if (!(s && s->on_screen) && !(t && t->on_screen)) continue;
        const bool down = !held.empty() && pressed(c->node());
        tint_ = down ? pressed_tint : Colour(1);
        if (s)
            draw_sprite(*s, down ? sunk : projection);
        else
            draw_text(*t, down ? sunk : projection);
    }
    tint_ = Colour(1);
}

void Gl_Renderer::draw_view(World& world, const Camera& camera, float aspect) {
    const View view = camera_view(camera, aspect);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    opaque_.clear();
    later_.clear();
    auto depth_of = [&](const Component& c) {
        return (view.view * glm::vec4(c.node().position(), 1)).z;
    };
    // What lies wholly outside the view (the trail beyond the far plane, the stages above
    // and below) is left out on the CPU: it would cost a draw call and its vertices for
    // no pixel.
    const Frustum frustum(view.view_projection);
    world.find_all(mesh_renderers_);
    for (Mesh_Renderer* r : mesh_renderers_) {
        if (!r->visible || !r->is_active()) continue;
        const bool transparent = is_transparent(r->material);
        if (transparent && alpha_of(r->material) <= 0) continue;
        if (out_of_view(frustum, r->node().world_matrix(), mesh_for(*r).radius)) {
            ++stats_.culled;
            continue;
        }
        if (scaled_to_a_point(r->node().world_matrix())) {
            // Not drawn, but its picture made as when it was: a text picture lays its
            // glyphs into the atlas, and the order they land in there shows in every text.
            texture_for(r->material.main_texture);
            ++stats_.culled;
            continue;
        }
        if (transparent) {
            if (alpha_of(r->material) > 0) later_.push_back({depth_of(*r), later_.size(), r});
        } else {
            opaque_.push_back({depth_of(*r), opaque_.size(), r});
        }
    }
    // Near to far: what is hidden fails the depth test before it is shaded (the hills and
    // the far scenery cover much of the screen behind the rest). Equal depths keep creation
    // order (a plain sort with the order as a tie-break needs no buffer).
    // Copies of one mesh (the trail's rings): one item a set, drawn in one call.
    copy_data_.clear();
    world.find_all(copy_sets_);
    for (Mesh_Instances* m : copy_sets_) {
        if (!m->is_active() || m->size() == 0) continue;
        const bool transparent = is_transparent(m->material);
        Transparent_Item item{0, 0};
        item.copies = m;
        item.range = prepare_copies(*m, view, frustum, transparent);
        if (item.range.count == 0) continue;
        item.depth = item.range.depth;
        item.order = (transparent ? later_ : opaque_).size();
        (transparent ? later_ : opaque_).push_back(item);
    }
    std::sort(opaque_.begin(), opaque_.end(), [](const auto& a, const auto& b) {
        return a.depth != b.depth ? a.depth < b.depth : a.order < b.order;
    });
    covers_.clear();
    for (const Transparent_Item& item : opaque_) {
        if (item.copies) {
            glDisable(GL_BLEND);  // draw_mesh blends plain meshes
            draw_copies(*item.copies, item.range, view);
            continue;
        }
        const Mesh_Renderer& r = *item.mesh;
        draw_mesh(r, view);
        // Flat, drawn both sides into the depth buffer, and in the shape its parameters say
        // (a bending mesh is not).
        const Mesh_Params& m = r.mesh;
        if ((m.shape == "disc" || m.shape == "quad") && !component_cast<Skinned_Mesh_Renderer>(&r))
            covers_.push_back({view.view_projection * r.node().world_matrix(),
                               Vector2(m.size) / 2.0f,
                               m.shape == "disc" ? std::clamp(m.segments, 3, 256) : 0});
    }
    world.find_all(text_meshes_);
    for (Text_Mesh* t : text_meshes_)
        if (!t->on_screen && t->is_active())
            later_.push_back({depth_of(*t), later_.size(), nullptr, t});
    world.find_all(sprites_);
    for (Sprite_Renderer* s : sprites_)
        if (!s->on_screen && s->is_active())
            later_.push_back({depth_of(*s), later_.size(), nullptr, nullptr, s});
    // Far to near; equal depths keep creation order.
    std::sort(later_.begin(), later_.end(), [](const auto& a, const auto& b) {
        return a.depth != b.depth ? a.depth > b.depth : a.order < b.order;
    });
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    for (const Transparent_Item& item : later_) {
        if (item.mesh) draw_mesh(*item.mesh, view);
        if (item.copies) draw_copies(*item.copies, item.range, view);
        if (item.text) {
            if (item.text->on_top) over_everything(true, merged_states_);
            draw_text(*item.text, view.view_projection);
            if (item.text->on_top) over_everything(false, merged_states_);
        }
        if (item.sprite) draw_sprite(*item.sprite, view.view_projection);
    }
    covers_.clear();
    glDepthMask(GL_TRUE);
}

// How many pixels tall a renderer's flat mesh shows through the main view, in a viewport
// `viewport_height` pixels tall; 0 when no corner of it is in front of the camera.
static int shown_height(const Mesh_Renderer& target, const Camera_View* main_view,
                        int viewport_height) {
    if (!main_view) return 0;
    const Matrix m = main_view->view_projection * target.node().world_matrix();
    const Vector half = target.mesh.size * 0.5f;
    float low = 1e9f, high = -1e9f;
    for (const float sx : {-1.0f, 1.0f}) {
        for (const float sy : {-1.0f, 1.0f}) {
            const glm::vec4 clip = m * glm::vec4(half.x * sx, half.y * sy, 0, 1);
            if (clip.w <= 0) return 0;
            low = std::min(low, clip.y / clip.w);
            high = std::max(high, clip.y / clip.w);
        }
    }
    return static_cast<int>(std::lround((high - low) / 2 * static_cast<float>(viewport_height)));
}

void Gl_Renderer::draw_camera_pictures(World& world, const Camera_View* main_view,
                                       int view_height) {
    camera_pictures_.clear();
    for (auto& [_, target] : view_targets_) target.seen = false;
    world.find_all(cameras_);
    for (Camera* camera : cameras_) {
        const Mesh_Renderer* target = camera->target_rend.get();
        // Only a picture someone can see is drawn.
        if (!target || !camera->object().active_in_hierarchy() || !target->is_active() ||
            !target->visible || alpha_of(target->material) <= 0)
            continue;
        // The picture takes the shape of the renderer's mesh (a square board shows a square
        // view), at the pixels it covers on the screen, so that it is drawn one pixel for one
        // (sharp, and no dearer than it needs to be); the screen's 3D view tall when it cannot
        // be measured. Sizes go in steps of 8 pixels, so that a picture scaling in makes
        // few new targets.
        const Vector extent = target->mesh.size * target->node().lossy_scale();
        const float aspect = extent.x > 0 && extent.y > 0 ? extent.x / extent.y : 1;
        int height = shown_height(*target, main_view, view_height);
        height = height <= 0 ? view_height : std::clamp((height + 7) / 8 * 8, 8, view_height);
        // Sides that are no powers of two: the driver makes a state of its own for each kind
        // of picture, and one scaling in would meet a new one at 256 or 512 pixels.
        while (is_power_of_two(height)) height += 8;
        int width = std::clamp(static_cast<int>(std::lround(height * aspect)), 1, 4096);
        while (is_power_of_two(width)) ++width;
        View_Target& t = view_targets_[key_of(camera->id())];
        t.seen = true;
        if (!t.fbo || t.width != width || t.height != height) {
            if (!t.fbo) {
                glGenFramebuffers(1, &t.fbo);
                glGenTextures(1, &t.colour);
                glGenRenderbuffers(1, &t.depth);
            }
            t.width = width;
            t.height = height;
            set_camera_picture_storage(t.colour, width, height, nullptr);
            glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
            glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.colour,
                                   0);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                      t.depth);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, width, height);
        glDepthMask(GL_TRUE);
        const Colour clear = camera->clear_colour;
        glClearColor(clear.r, clear.g, clear.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        view_pixels_ = static_cast<float>(height);
        view_width_pixels_ = static_cast<float>(width);
        drawing_picture_ = true;
        draw_view(world, *camera, static_cast<float>(width) / static_cast<float>(height));
        drawing_picture_ = false;
        camera_pictures_[key_of(target->id())] = t.colour;
    }
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    for (auto it = view_targets_.begin(); it != view_targets_.end();) {
        if (it->second.seen) {
            ++it;
            continue;
        }
        drop_view_target(it->second);
        it = view_targets_.erase(it);
    }
}

Gl_Renderer::Picture_Size Gl_Renderer::picture_size(const Camera& camera) const {
    const auto it = view_targets_.find(key_of(camera.id()));
    if (it == view_targets_.end() || !it->second.seen) return {};
    return {it->second.width, it->second.height};
}

namespace {

// A framebuffer's RGBA pixels, rows top down as pictures run (OpenGL's run bottom up).
std::vector<unsigned char> read_top_down(GLuint fbo, int width, int height) {
    std::vector<unsigned char> rows(static_cast<std::size_t>(width) * height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    std::vector<unsigned char> out(rows.size());
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::copy_n(&rows[static_cast<std::size_t>(height - 1 - y) * stride], stride,
                    &out[static_cast<std::size_t>(y) * stride]);
    return out;
}

}  // namespace

std::vector<unsigned char> Gl_Renderer::read_picture(const Camera& camera, int& width,
                                                     int& height) {
    width = height = 0;
    const auto it = view_targets_.find(key_of(camera.id()));
    if (it == view_targets_.end() || !it->second.seen) return {};
    const View_Target& t = it->second;
    width = t.width;
    height = t.height;
    return read_top_down(t.fbo, width, height);
}

void Gl_Renderer::drop_view_target(View_Target& t) {
    glDeleteFramebuffers(1, &t.fbo);
    glDeleteTextures(1, &t.colour);
    glDeleteRenderbuffers(1, &t.depth);
}

void Gl_Renderer::render(World& world, int w, int h) {
    w = std::max(w, 1);
    h = std::max(h, 1);
    // A warm-up left to the frames after the first: one step a frame, the driver's states
    // first (each with one copy of the atlas: the first frame makes none), then the texts.
    const bool states_step = frames_drawn_ > 0 && warm_up_next_ < warm_up_steps;
    if (states_step) {
        warm_up_step(world, w, h, warm_up_next_++);
        if (atlas_copies_.size() < atlas_copies_max) add_atlas_copy();
    }
    merged_states_ = warm_up_next_ < warm_up_steps;
    ++frames_drawn_;
    ensure_framebuffers(w, h);
    stats_ = {};
    if (frames_drawn_ > 1 && !states_step && texts_ahead_pending_)
        texts_ahead_pending_ = text_step();
    lit_uniforms_.set = false;
    for (auto& [_, m] : morphed_) m.seen = false;
    for (auto& [_, t] : texts_) t.seen = false;

    paused_sign_drawn_ = false;
    Screen_Mapping screen = Screen_Mapping::fit(w, h);
    const int* vp = screen.viewport;
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    Camera* camera = find_main_camera(world);
    const float view_aspect = static_cast<float>(vp[2]) / static_cast<float>(vp[3]);
    std::optional<Camera_View> main_view;
    if (camera) main_view = camera_view(*camera, view_aspect);
    draw_camera_pictures(world, main_view ? &*main_view : nullptr, vp[3]);

    glBindFramebuffer(GL_FRAMEBUFFER, samples_ > 0 ? msaa_fbo_ : frame_fbo_);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, w, h);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);  // the letterbox bars
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glViewport(vp[0], vp[1], vp[2], vp[3]);
    glScissor(vp[0], vp[1], vp[2], vp[3]);
    glEnable(GL_SCISSOR_TEST);

    Colour clear = camera ? camera->clear_colour : no_camera_colour;
    glClearColor(clear.r, clear.g, clear.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    view_pixels_ = static_cast<float>(vp[3]);
    view_width_pixels_ = static_cast<float>(vp[2]);
    if (camera) draw_view(world, *camera, view_aspect);

    // Over everything, in the opaque meshes' depth state (one driver state for both): at
    // the depth range's near end every pixel passes the test.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    over_everything(true, merged_states_);
    glEnable(GL_BLEND);
    draw_screen(world,
                glm::ortho(0.0f, reference_width, 0.0f, reference_height, -10000.0f, 10000.0f));
    over_everything(false, merged_states_);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);

    // Meshes of renderers that are gone or no longer morph.
    for (auto it = morphed_.begin(); it != morphed_.end();) {
        if (it->second.seen) {
            ++it;
            continue;
        }
        glDeleteVertexArrays(1, &it->second.mesh.vao);
        glDeleteBuffers(1, &it->second.mesh.vbo);
        glDeleteBuffers(1, &it->second.mesh.ibo);
        it = morphed_.erase(it);
    }
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (it->second.seen) {
            ++it;
            continue;
        }
        glDeleteVertexArrays(1, &it->second.vao);
        glDeleteBuffers(1, &it->second.vbo);
        it = texts_.erase(it);
    }
    drop_gone(textures_);
    drop_gone(badges_);

    if (samples_ > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msaa_fbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frame_fbo_);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frame_fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Gl_Renderer::warm_up(World& world, int w, int h, Warm_Up when) {
    stats_ = {};
    // What the CPU makes: every mesh, and every picture but those of texts (their glyphs
    // go into the atlas when first shown, an order the frames' texts depend on: they are
    // made in text steps that leave the atlas alone), of the scene and of its templates
    // (a throw's axe).
    world.find_all_and_templates(mesh_renderers_);
    for (Mesh_Renderer* r : mesh_renderers_) {
        mesh_for(*r);
        if (has_detail_levels(r->mesh))  // every level: a part may be seen near or far
            for (int s = lower_detail_level(r->mesh.segments); s > 0; s = lower_detail_level(s))
                mesh_for(*r, s);
        const Texture& picture = r->material.main_texture;
        if (picture && picture->text.empty()) texture_for(picture);
    }
    queue_texts(world);
    texts_ahead_pending_ = true;
    if (when == Warm_Up::states_after_first_frame && frames_drawn_ == 0) {
        warm_up_next_ = 0;
        return;
    }
    while (text_step()) {
    }
    texts_ahead_pending_ = false;
    // The atlas's copies (3-5 ms each on llvmpipe), so that no frame of play makes one.
    while (atlas_copies_.size() < atlas_copies_max) add_atlas_copy();
    warm_up_next_ = warm_up_steps;
    for (int step = 0; step < warm_up_steps; ++step) warm_up_step(world, w, h, step);
    glFinish();
}

void Gl_Renderer::warm_up_step(World& world, int w, int h, int step) {
    w = std::max(w, 1);
    h = std::max(h, 1);
    ensure_framebuffers(w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, samples_ > 0 ? msaa_fbo_ : frame_fbo_);
    Screen_Mapping screen = Screen_Mapping::fit(w, h);
    const int* vp = screen.viewport;
    glViewport(vp[0], vp[1], vp[2], vp[3]);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    warming_ = true;
    lit_uniforms_.set = false;  // the steps set the lit program's uniforms their own way
    view_pixels_ = static_cast<float>(vp[3]);
    if (step == 0) {
        // Every mesh, shown or not, templates' too, in the states a frame draws it with:
        // opaque, then blended.
        Camera* camera = find_main_camera(world);
        const View view =
            camera ? camera_view(*camera, static_cast<float>(vp[2]) / static_cast<float>(vp[3]))
                   : View{};
        world.find_all_and_templates(mesh_renderers_);
        warm_up_camera_targets_.clear();
        world.find_all(cameras_);
        for (Camera* c : cameras_)
            if (const Mesh_Renderer* target = c->target_rend.get())
                warm_up_camera_targets_.insert(key_of(target->id()));
        if (!warm_up_camera_targets_.empty() && !camera_picture_stand_in_) {
            glGenTextures(1, &camera_picture_stand_in_);
            const std::vector<unsigned char> white(3 * 3 * 4, 255);
            set_camera_picture_storage(camera_picture_stand_in_, 3, 3, white.data());
        }
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_BLEND);
        for (Mesh_Renderer* r : mesh_renderers_)
            if (!is_transparent(r->material)) draw_mesh(*r, view);
        glDisable(GL_BLEND);  // draw_mesh blends plain meshes
        warm_up_copies(world, view);
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        for (Mesh_Renderer* r : mesh_renderers_)
            if (is_transparent(r->material)) draw_mesh(*r, view);
        glDepthMask(GL_TRUE);
    } else if (step == 1 || step == warm_up_steps - 1) {
        // The lit program blended, whether this scene has a transparent mesh or not (the
        // next one may); last, plain opaque meshes' own state, unblended over a white
        // picture, which the frames after the warm-up draw them with (blending costs each
        // of their pixels about a tenth more).
        const bool blended = step == 1;
        if (!warm_up_quad_.vao) {
            Mesh_Params quad;
            quad.shape = "quad";
            upload(warm_up_quad_, build_mesh(quad), false);
        }
        lit_.use();
        lit_.set("u_model", Matrix(1));
        lit_.set("u_view_projection", Matrix(1));
        lit_.set("u_normal_matrix", glm::mat3(1));
        lit_.set("u_colour", Colour(1, 1, 1, blended ? 0.5f : 1));
        lit_.set("u_unlit", 0);
        lit_.set("u_flip_v", 0);
        lit_.set("u_coverage", blended ? 1 : 0);
        lit_.set("u_texture", 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, blended ? white_coverage_ : white_);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        if (blended)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        glDepthMask(blended ? GL_FALSE : GL_TRUE);
        glDisable(GL_CULL_FACE);
        glBindVertexArray(warm_up_quad_.vao);
        note_driver_state();
        glDrawElements(GL_TRIANGLES, warm_up_quad_.count, GL_UNSIGNED_INT, nullptr);
        // And over a stand-in for text pictures, which a mesh may be given in play.
        lit_.set("u_coverage", 0);
        glBindTexture(GL_TEXTURE_2D, picture_stand_in_);
        note_driver_state();
        glDrawElements(GL_TRIANGLES, warm_up_quad_.count, GL_UNSIGNED_INT, nullptr);
        glDepthMask(GL_TRUE);
    } else {
        // Texts' and sprites' states, blended, in the world (the depth kept) and over
        // everything (as the screen layer draws: the depth written, at the depth range's
        // near end): the glyph atlas, the white picture of sprites without one, and a
        // stand-in for text pictures (their sides are rarely powers of two, and the driver
        // makes a state of its own for each kind of picture).
        const int flat_state = step - 2;
        const bool world_depth = flat_state < 3;
        const int kind = flat_state % 3;
        const bool coverage = kind == 2;
        use_unlit(Matrix(1), coverage, false).set("u_colour", Colour(1, 1, 1, 1));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, coverage    ? atlas_texture()
                                     : kind == 1 ? picture_stand_in_
                                                 : white_);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        if (!world_depth) over_everything(true, false);
        glBindVertexArray(quad_vao_);
        note_driver_state();
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        if (!world_depth) over_everything(false, false);
        glDepthMask(GL_TRUE);
    }
    glBindVertexArray(0);
    warming_ = false;
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    // Nothing of it is shown: the next frame draws over all of it.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Gl_Renderer::show_last_frame(bool paused) {
    if (!frame_fbo_) return;
    // Drawn once over the kept frame (the next frame drawn replaces it): the view dimmed
    // under the pause sign, two upright bars in its middle.
    if (paused && !paused_sign_drawn_) {
        paused_sign_drawn_ = true;
        glBindFramebuffer(GL_FRAMEBUFFER, frame_fbo_);
        const Screen_Mapping screen = Screen_Mapping::fit(width_, height_);
        const int* vp = screen.viewport;
        glViewport(vp[0], vp[1], vp[2], vp[3]);
        // In the screen layer's state (no state of its own to compile when the game pauses).
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        over_everything(true, merged_states_);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        const Matrix projection =
            glm::ortho(0.0f, reference_width, 0.0f, reference_height, -10.0f, 10.0f);
        lit_uniforms_.set = false;
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, white_coverage_);
        glBindVertexArray(quad_vao_);
        auto quad = [&](Vector2 centre, Vector2 size, Colour colour) {
            Matrix model =
                glm::scale(glm::translate(Matrix(1), Vector(centre, 0)), Vector(size, 1));
            use_unlit(projection * model, true, merged_states_).set("u_colour", colour);
            note_driver_state();
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        };
        const Vector2 middle(reference_width / 2, reference_height / 2);
        quad(middle, {reference_width, reference_height}, {0, 0, 0, 0.45f});
        for (float side : {-1.0f, 1.0f})
            quad(middle + Vector2(side * 24, 0), {28, 100}, {1, 1, 1, 0.9f});
        over_everything(false, merged_states_);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glBindVertexArray(0);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frame_fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

std::vector<unsigned char> Gl_Renderer::read_frame(int& width, int& height) {
    width = width_;
    height = height_;
    if (!frame_fbo_) return {};
    std::vector<unsigned char> out = read_top_down(frame_fbo_, width_, height_);
    for (std::size_t i = 3; i < out.size(); i += 4) out[i] = 255;
    return out;
}

// From OpenGL ES 3.1, which the header of 3.0 leaves out.
constexpr GLenum texture_width = 0x1000, texture_height = 0x1001, texture_internal_format = 0x1003;

void Gl_Renderer::note_driver_state() {
    if (!track_states_ || !extra_.get_tex_level_parameteriv) return;
    Driver_State s;
    glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
    glGetIntegerv(GL_DEPTH_FUNC, &s.depth_func);
    s.blend = glIsEnabled(GL_BLEND);
    s.depth_test = glIsEnabled(GL_DEPTH_TEST);
    GLboolean depth_write = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_write);
    s.depth_write = depth_write;
    if (!s.depth_test) {  // without the test nothing is written: the driver keys on neither
        s.depth_func = 0;
        s.depth_write = false;
    }
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);  // the renderer samples unit 0 only
    if (bound) {
        GLint w = 0, h = 0, below = 0;
        extra_.get_tex_level_parameteriv(GL_TEXTURE_2D, 0, texture_width, &w);
        extra_.get_tex_level_parameteriv(GL_TEXTURE_2D, 0, texture_height, &h);
        extra_.get_tex_level_parameteriv(GL_TEXTURE_2D, 0, texture_internal_format, &s.format);
        extra_.get_tex_level_parameteriv(GL_TEXTURE_2D, 1, texture_width, &below);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &s.min_filter);
        s.picture = true;
        s.width_power_of_two = is_power_of_two(w);
        s.height_power_of_two = is_power_of_two(h);
        s.levels = below > 0;
    }
    if (driver_states_.insert(s).second) ++stats_.driver_states_new;
}

}  // namespace tumble
