/*
 * Builds the camera's matrices and runs a world point through them to a pixel. Both use the same
 * camera_view, so a computed pixel agrees with what is drawn with those matrices.
 */
#include "engine/screen_projection.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/portable_math.h"
#include "engine/render_components.h"
#include "engine/ui.h"
#include "engine/world.h"

namespace tumble {

Camera_View camera_view(const Camera& camera, float aspect) {
    Node eye = camera.node();
    Camera_View v;
    v.eye = eye.position();
    // The node's scale is left out, so scaling the camera cannot distort the picture.
    v.view = glm::inverse(glm::translate(Matrix(1), v.eye) * glm::mat4_cast(eye.rotation()));
    // glm::perspectiveLH_NO, with the engine's tangent: touches are aimed through this
    // matrix, so it must be the same in every build.
    const float tan_half = portable::tan(glm::radians(camera.field_of_view) / 2);
    const float n = camera.near_plane, f = camera.far_plane;
    Matrix projection(0.0f);
    projection[0][0] = 1 / (aspect * tan_half);
    projection[1][1] = 1 / tan_half;
    projection[2][2] = (f + n) / (f - n);
    // Copies view-space depth into clip w, so w <= 0 below means at or behind the eye.
    projection[2][3] = 1;
    projection[3][2] = -(2 * f * n) / (f - n);
    v.view_projection = projection * v.view;
    return v;
}

std::optional<Vector2> world_to_screen(World& world, Vector point, int width, int height) {
    Camera* camera = find_main_camera(world);
    if (!camera) return std::nullopt;
    Screen_Mapping screen = Screen_Mapping::fit(width, height);
    const int* vp = screen.viewport;
    Camera_View view = camera_view(*camera, static_cast<float>(vp[2]) / static_cast<float>(vp[3]));
    glm::vec4 clip = view.view_projection * glm::vec4(point, 1);
    if (clip.w <= 0) return std::nullopt;
    Vector2 ndc(clip.x / clip.w, clip.y / clip.w);
    // Depth is not tested: points beyond the far plane still get a pixel.
    if (ndc.x < -1 || ndc.x > 1 || ndc.y < -1 || ndc.y > 1) return std::nullopt;
    // With vp[0] = 100 and vp[2] = 800, ndc.x = 0.5 gives 100 + 0.75 * 800 = 700.
    return Vector2(vp[0] + (ndc.x + 1) / 2 * vp[2], vp[1] + (ndc.y + 1) / 2 * vp[3]);
}

}  // namespace tumble
