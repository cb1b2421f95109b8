// Where things of the round land on the screen: world boxes projected through the main
// camera as the renderer does, and the rectangles of the screen's texts and badges, all
// in reference pixels of the 540 x 960 view (origin bottom-left). Wider windows show the
// same view between bars, so this view is every window's.
#pragma once

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "engine/render_components.h"
#include "engine/screen_projection.h"
#include "engine/text/font.h"
#include "engine/text/text_layout.h"
#include "engine/ui.h"
#include "engine/world.h"

namespace tumble::framing {

struct Rect {
    float x0 = std::numeric_limits<float>::max(), y0 = std::numeric_limits<float>::max();
    float x1 = std::numeric_limits<float>::lowest(), y1 = std::numeric_limits<float>::lowest();
    bool empty() const { return x0 > x1; }
    void add(Vector2 p) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    bool inside(const Rect& outer) const {
        return x0 >= outer.x0 && y0 >= outer.y0 && x1 <= outer.x1 && y1 <= outer.y1;
    }
    bool overlaps(const Rect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

inline const Rect whole_view{0, 0, reference_width, reference_height};

// The main camera's view-projection, as the renderer builds it.
inline Matrix view_projection(World& world) {
    Camera* camera = find_main_camera(world);
    if (!camera) return Matrix(1);
    return camera_view(*camera, reference_width / reference_height).view_projection;
}

inline Vector2 to_reference(const Matrix& vp, Vector world_point) {
    glm::vec4 clip = vp * glm::vec4(world_point, 1);
    Vector2 ndc = Vector2(clip) / clip.w;
    return {(ndc.x + 1) / 2 * reference_width, (ndc.y + 1) / 2 * reference_height};
}

// The screen box of every mesh an object and its active children draw.
inline Rect screen_box(World& world, Node node) {
    Matrix vp = view_projection(world);
    Rect box;
    auto visit = [&](auto& self, Node n) -> void {
        Obj o = n.object();
        if (!o.active_in_hierarchy()) return;
        if (auto* r = o.get<Mesh_Renderer>(); r && r->visible && r->material.colour.a > 0) {
            Matrix m = n.world_matrix();
            Vector half = r->mesh.size * 0.5f;
            const std::string& shape = r->mesh.shape;
            if (shape == "disc" || shape == "ring" || shape == "quad") half.z = 0;  // flat
            for (int i = 0; i < 8; ++i) {
                Vector corner((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y,
                              (i & 4) ? half.z : -half.z);
                box.add(to_reference(vp, Vector(m * glm::vec4(corner, 1))));
            }
        }
        for (int i = 0; i < n.child_count(); ++i) self(self, n.child(i));
    };
    visit(visit, node);
    return box;
}

// What is drawn over the scene: active screen texts and badges, each with its name.
struct Screen_Thing {
    std::string name;
    Rect rect;
};

inline std::vector<Screen_Thing> screen_things(World& world, Font& font) {
    std::vector<Screen_Thing> out;
    auto centred = [](Vector2 centre, Vector2 size) {
        Rect r;
        r.add(centre - size * 0.5f);
        r.add(centre + size * 0.5f);
        return r;
    };
    // Shrunk to nothing (a button still to grow in) covers nothing.
    auto add = [&](std::string name, Vector2 centre, Vector2 size) {
        if (size.x < 1 || size.y < 1) return;
        out.push_back({std::move(name), centred(centre, size)});
    };
    for (Text_Mesh* t : world.find_all<Text_Mesh>()) {
        if (!t->on_screen || !t->is_active() || t->text.empty() || t->colour.a <= 0) continue;
        Text_Layout layout = layout_text(font, t->text);
        Vector scale = t->node().lossy_scale();
        Vector2 size = layout.size * t->size * Vector2(scale);
        size += Vector2(2 * t->outline_width * t->size);
        add(t->object().name(), Vector2(t->node().position()), size);
    }
    for (Sprite_Renderer* s : world.find_all<Sprite_Renderer>()) {
        if (!s->on_screen || !s->is_active() || s->colour.a <= 0) continue;
        Vector scale = s->node().lossy_scale();
        add(s->object().name(), Vector2(s->node().position()), s->size * Vector2(scale));
    }
    return out;
}

// Where a text is drawn, in reference pixels: a screen text at its place, a world text
// through the camera at its node's scale.
inline Rect text_box(World& world, Font& font, const Text_Mesh& t) {
    Text_Layout layout = layout_text(font, t.text);
    Vector2 half = layout.size * t.size * 0.5f + Vector2(t.outline_width * t.size);
    Rect r;
    if (t.on_screen) {
        Vector2 c(t.node().position());
        Vector2 scaled = half * Vector2(t.node().lossy_scale());
        r.add(c - scaled);
        r.add(c + scaled);
        return r;
    }
    Matrix vp = view_projection(world);
    Matrix m = t.node().world_matrix();
    for (Vector2 corner : {Vector2(-1, -1), Vector2(1, -1), Vector2(-1, 1), Vector2(1, 1)})
        r.add(to_reference(vp, Vector(m * glm::vec4(corner * half, 0, 1))));
    return r;
}

}  // namespace tumble::framing
