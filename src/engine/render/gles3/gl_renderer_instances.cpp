// Copies of one mesh drawn in one instanced call (glDrawElementsInstanced, also in
// WebGL2): each copy's model matrix, normal matrix and colour are attributes that step
// once a copy. The copies are shaded exactly as the lit program shades a mesh: the same
// fragment shader, its colour read from the copy instead of a uniform.
#include <algorithm>
#include <cstddef>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

#include "engine/log.h"
#include "engine/render/gles3/frustum.h"
#include "engine/render/gles3/gl_renderer.h"
#include "engine/result.h"
#include "engine/world.h"

namespace tumble {

namespace {

const char* copies_vertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in mat4 a_model;          // 3 to 6
layout(location = 7) in mat3 a_normal_matrix;  // 7 to 9
layout(location = 10) in vec4 a_colour;
uniform mat4 u_view_projection;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_colour;
void main() {
    vec4 world = a_model * vec4(a_position, 1.0);
    v_world = world.xyz;
    v_normal = a_normal_matrix * a_normal;
    v_uv = a_uv;
    v_colour = a_colour;
    gl_Position = u_view_projection * world;
}
)";

// A copy's floats: model matrix, normal matrix, colour.
constexpr std::size_t copy_floats = 16 + 9 + 4;
constexpr GLsizei copy_stride = copy_floats * sizeof(float);

// The lit fragment shader with its colour uniform read from the vertex shader instead.
std::string copies_fragment_from(const char* lit_fragment_source) {
    std::string source = lit_fragment_source;
    const std::string uniform = "uniform vec4 u_colour;";
    const auto at = source.find(uniform);
    if (at == std::string::npos)
        fail_invariant("the lit fragment shader declares no u_colour for its copies to replace");
    source.replace(at, uniform.size(), "in vec4 v_colour;\n#define u_colour v_colour");
    return source;
}

// The copy's attributes in the bound vertex array, from the copies' buffer.
void copy_attribute_layout(GLuint copies_vbo) {
    glBindBuffer(GL_ARRAY_BUFFER, copies_vbo);
    for (GLuint column = 0; column < 4; ++column) {
        glEnableVertexAttribArray(3 + column);
        glVertexAttribPointer(3 + column, 4, GL_FLOAT, GL_FALSE, copy_stride,
                              reinterpret_cast<void*>(column * 4 * sizeof(float)));
        glVertexAttribDivisor(3 + column, 1);
    }
    for (GLuint column = 0; column < 3; ++column) {
        glEnableVertexAttribArray(7 + column);
        glVertexAttribPointer(7 + column, 3, GL_FLOAT, GL_FALSE, copy_stride,
                              reinterpret_cast<void*>((16 + column * 3) * sizeof(float)));
        glVertexAttribDivisor(7 + column, 1);
    }
    glEnableVertexAttribArray(10);
    glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, copy_stride,
                          reinterpret_cast<void*>(25 * sizeof(float)));
    glVertexAttribDivisor(10, 1);
}

void append_copy(std::vector<float>& out, const Matrix& model, Colour colour) {
    const float* m = &model[0][0];
    out.insert(out.end(), m, m + 16);
    const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(model)));
    const float* n = &normal[0][0];
    out.insert(out.end(), n, n + 9);
    out.insert(out.end(), {colour.r, colour.g, colour.b, colour.a});
}

// The fewest segments a copy of this mesh is drawn with when small on the screen (0: its
// own count only). A copy's levels are its count halved again and again (each level a call
// of its own). A disc is flat: its segments show in nothing but its outline, so its
// levels go down to an octagon, which stays within the outline's tolerance up to a radius
// of 3.9 pixels (the trail's far rings).
int fewest_copy_segments(const Mesh_Params& mesh) {
    if (mesh.shape == "disc") return mesh.segments >= 16 ? 8 : 0;
    return has_detail_levels(mesh) ? 12 : 0;
}

// More changes of level than this along a set's drawing order, and the set is drawn in
// one call at the finest level any of its copies needs: a draw call a level is worth its
// triangles, not one a copy.
constexpr int most_copy_runs = 4;

}  // namespace

Status<Gl_Error> Gl_Renderer::init_copies(const char* lit_fragment_source) {
    const std::string fragment = copies_fragment_from(lit_fragment_source);
    glGenBuffers(1, &copies_vbo_);
    return lit_copies_.build(copies_vertex, fragment.c_str());
}

void Gl_Renderer::drop_copies() {
    for (auto& [_, vao] : copies_vaos_) glDeleteVertexArrays(1, &vao);
    copies_vaos_.clear();
    glDeleteBuffers(1, &copies_vbo_);
    copies_vbo_ = 0;
}

Gl_Renderer::Copy_Range Gl_Renderer::prepare_copies(const Mesh_Instances& m, const View& view,
                                                    const Frustum& frustum, bool transparent) {
    const float radius = mesh_of(m.mesh).radius;
    const Matrix parent = m.node().world_matrix();
    // Alpha as a mesh's: the material's "_alpha_strength" scales every copy's.
    float alpha_scale = 1;
    if (auto it = m.material.floats.find("_alpha_strength"); it != m.material.floats.end())
        alpha_scale = it->second;
    copy_order_.clear();
    if (copy_models_.size() < m.size()) copy_models_.resize(m.size());
    for (std::size_t i = 0; i < m.size(); ++i) {
        if (!m.shown[i]) continue;
        if (transparent && m.colours[i].a * alpha_scale <= 0) continue;
        // Placed as Mesh_Instances::model places it, with the parent's matrix read once.
        const Matrix& model = copy_models_[i] = parent * glm::translate(Matrix(1), m.positions[i]) *
                                                glm::mat4_cast(m.rotations[i]) *
                                                glm::scale(Matrix(1), m.scales[i]);
        if (out_of_view(frustum, model, radius)) {
            ++stats_.culled;
            continue;
        }
        const float depth = (view.view * glm::vec4(Vector(model[3]), 1)).z;
        copy_order_.emplace_back(depth, static_cast<std::uint32_t>(i));
    }
    // Near to far as opaque meshes are drawn (far to near when blended); equal depths keep
    // the copies' order, as meshes keep their creation order.
    std::sort(copy_order_.begin(), copy_order_.end(), [transparent](const auto& a, const auto& b) {
        if (a.first != b.first) return transparent ? a.first > b.first : a.first < b.first;
        return a.second < b.second;
    });
    if (!transparent) leave_out_covered_copies();
    Copy_Range range;
    range.first = copy_data_.size() / copy_floats;
    range.count = copy_order_.size();
    range.depth = copy_order_.empty() ? 0 : copy_order_.front().first;
    for (const auto& [_, i] : copy_order_) {
        Colour c = m.colours[i];
        c.a *= alpha_scale;
        append_copy(copy_data_, copy_models_[i], c);
    }
    choose_copy_segments(m.mesh, view, range);
    return range;
}

// Each copy's segments by its size on the screen, as a mesh's (segments_on_screen), in
// copy_segments_ next to its data. The drawing order stays as it is: a change of level
// along it starts another call.
void Gl_Renderer::choose_copy_segments(const Mesh_Params& mesh, const View& view,
                                       const Copy_Range& range) {
    copy_segments_.resize(range.first);
    const int fewest = fewest_copy_segments(mesh);
    int runs = 0, finest = 0;
    for (const auto& [_, i] : copy_order_) {
        const int segments =
            fewest == 0
                ? mesh.segments
                : segments_for_radius(mesh.segments, radius_on_screen(mesh, copy_models_[i], view),
                                      fewest, true);
        if (copy_segments_.size() == range.first || copy_segments_.back() != segments) ++runs;
        finest = std::max(finest, segments);
        copy_segments_.push_back(segments);
    }
    if (runs > most_copy_runs)
        std::fill(copy_segments_.begin() + static_cast<std::ptrdiff_t>(range.first),
                  copy_segments_.end(), finest);
}

// An opaque copy drawn just before one of the same set that lies exactly where it lies
// (the same model matrix: the settlement's rings piled on the board) leaves no pixel: the
// later one has the same depth at every sample, passes the LEQUAL test wherever it did and
// paints over it. Such copies come next to each other in copy_order_ (equal depths keep
// their order), and only the last of each pile is drawn.
void Gl_Renderer::leave_out_covered_copies() {
    std::size_t kept = 0;
    for (std::size_t k = 0; k < copy_order_.size(); ++k) {
        const bool covered =
            k + 1 < copy_order_.size() &&
            copy_models_[copy_order_[k + 1].second] == copy_models_[copy_order_[k].second];
        if (covered)
            ++stats_.culled;
        else
            copy_order_[kept++] = copy_order_[k];
    }
    copy_order_.resize(kept);
}

void Gl_Renderer::draw_copies(const Mesh_Instances& m, const Copy_Range& range, const View& view) {
    if (range.count == 0) return;
    lit_copies_.use();
    lit_copies_.set("u_view_projection", view.view_projection);
    lit_copies_.set("u_unlit", m.material.unlit ? 1 : 0);
    lit_copies_.set("u_light_direction", sun_direction());
    lit_copies_.set("u_eye", view.eye);
    lit_copies_.set("u_texture", 0);
    glActiveTexture(GL_TEXTURE0);
    const Texture& picture = m.material.main_texture;
    const bool left_for_later = warming_ && picture && !picture->text.empty();
    glBindTexture(GL_TEXTURE_2D, left_for_later ? white_ : texture_for(picture));
    // Copies are never mirrored: their scales are their own, and positive.
    if (mesh_of(m.mesh).double_sided) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
    }
    Mesh_Params params = m.mesh;  // a short shape name: no allocation
    const std::size_t end = range.first + range.count;
    for (std::size_t first = range.first; first < end;) {
        std::size_t last = first + 1;
        while (last < end && copy_segments_[last] == copy_segments_[first]) ++last;
        params.segments = copy_segments_[first];
        const Gpu_Mesh& mesh = mesh_of(params);
        GLuint& vao = copies_vaos_[params];
        if (!vao) {
            glGenVertexArrays(1, &vao);
            glBindVertexArray(vao);
            glBindBuffer(GL_ARRAY_BUFFER, mesh.vbo);
            mesh_vertex_layout();
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ibo);
            copy_attribute_layout(copies_vbo_);
        }
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, copies_vbo_);
        // A fresh store each draw: the driver need not wait for the draw before it.
        const auto count = static_cast<GLsizei>(last - first);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count) * copy_stride,
                     copy_data_.data() + first * copy_floats, GL_STREAM_DRAW);
        note_driver_state();
        glDrawElementsInstanced(GL_TRIANGLES, mesh.count, GL_UNSIGNED_INT, nullptr, count);
        ++stats_.draw_calls;
        stats_.triangles += static_cast<long long>(mesh.count / 3) * count;
        if (draw_list_) {
            // Listed with the nearest copy's box (drawn first when opaque).
            Draw_Entry entry;
            entry.kind = Draw_Entry::Kind::copies;
            entry.node = m.node();
            entry.mesh = m.mesh;
            entry.segments = params.segments;
            entry.triangles = static_cast<long long>(mesh.count / 3) * count;
            entry.copies = count;
            Matrix model;
            std::copy_n(copy_data_.data() + first * copy_floats, 16, &model[0][0]);
            for (std::size_t k = first; k < last; ++k) {
                Matrix each;
                std::copy_n(copy_data_.data() + k * copy_floats, 16, &each[0][0]);
                entry.radius_pixels =
                    std::max(entry.radius_pixels, radius_on_screen(m.mesh, each, view));
            }
            list_draw(std::move(entry), &mesh, &model, &view);
        }
        first = last;
    }
    glBindVertexArray(0);
}

void Gl_Renderer::warm_up_copies(World& world, const View& view) {
    // One copy at each level of the set's mesh.
    auto draw_one = [&](const Mesh_Instances& m) {
        const int fewest = fewest_copy_segments(m.mesh);
        for (int segments = m.mesh.segments;; segments /= 2) {
            copy_data_.clear();
            append_copy(copy_data_, Matrix(1), Colour(1));
            copy_segments_.assign(1, segments);
            Copy_Range range;
            range.count = 1;
            draw_copies(m, range, view);
            if (fewest == 0 || segments / 2 < fewest) break;
        }
    };
    // Sets made once the round plays (the trail) are not here yet: a copy of a mesh made
    // already stands for them, so that the program's states are ready before they come,
    // and every mesh made so far is made at the levels its copies would be drawn with.
    if (!meshes_.empty()) {
        Mesh_Instances stand_in;
        stand_in.mesh = meshes_.begin()->first;
        draw_one(stand_in);
    }
    std::vector<Mesh_Params> made;
    for (const auto& [params, _] : meshes_) made.push_back(params);
    for (Mesh_Params params : made)
        if (const int fewest = fewest_copy_segments(params); fewest > 0)
            for (; params.segments / 2 >= fewest; params.segments /= 2) mesh_of(params);
    world.find_all(copy_sets_);
    for (const Mesh_Instances* m : copy_sets_) draw_one(*m);
}

}  // namespace tumble
