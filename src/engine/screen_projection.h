#pragma once
// Where things show on the screen: the main camera's view and projection (the renderer
// draws with them), and a world point's pixel on the screen.
#include <optional>

#include "engine/math.h"

namespace tumble {

class Camera;
class World;

struct Camera_View {
    Vector eye{0};
    Matrix view{1};
    Matrix view_projection{1};
};

// The camera's view for a picture of this width over height.
Camera_View camera_view(const Camera& camera, float aspect);

// The pixel (origin bottom-left, y up) at which a world point shows on a screen of
// width x height pixels, through the main camera into the letterboxed picture; empty
// when there is no camera or the point is behind it or outside the picture.
std::optional<Vector2> world_to_screen(World& world, Vector point, int width, int height);

}  // namespace tumble
