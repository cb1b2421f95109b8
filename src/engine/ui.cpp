/*
 * Fits the reference screen into the drawable and turns touches into button presses and releases.
 * A pass first ends the presses whose claimed finger was lifted or cancelled, then offers touches
 * that have just begun to the buttons. Button::finger_ links a press to its later release across
 * frames, and both steps read positions through the same mapping.
 */
#include "engine/ui.h"

#include <algorithm>
#include <cmath>

#include "engine/render_components.h"
#include "engine/world.h"

namespace tumble {

Screen_Mapping Screen_Mapping::fit(int w, int h) {
    Screen_Mapping m;
    // A drawable without area keeps the default mapping, whose scale of 1 leaves to_reference a
    // divisor that is not zero.
    if (w <= 0 || h <= 0) return m;
    // The tighter axis decides. For 1080 x 2400 the ratios are 2 and 2.5, so the scale is 2, the
    // viewport 1080 x 1920, and the spare 480 rows are split into bars of 240.
    m.scale = std::min(w / reference_width, h / reference_height);
    int vw = std::max(1, static_cast<int>(std::lround(reference_width * m.scale)));
    int vh = std::max(1, static_cast<int>(std::lround(reference_height * m.scale)));
    m.viewport[0] = (w - vw) / 2;
    m.viewport[1] = (h - vh) / 2;
    m.viewport[2] = vw;
    m.viewport[3] = vh;
    m.offset = {static_cast<float>(m.viewport[0]), static_cast<float>(m.viewport[1])};
    return m;
}

float Screen_Mapping::view_diagonal() const {
    // The sum of squares as an integer, then the root in floating point.
    const long long w = viewport[2], h = viewport[3];
    return std::sqrt(static_cast<float>(w * w + h * h));
}

namespace {

// Tests an upright box: the node's rotation is ignored and points on the edge count as inside. A
// size of 100 x 40 at scale (-2, 0.5) gives half extents of 100 and 10; abs keeps a mirrored
// button touchable.
bool contains(const Button& b, Vector2 reference_pixel) {
    Node n = b.node();
    Vector centre = n.position();
    Vector scale = n.lossy_scale();
    Vector2 half = b.size * Vector2(std::abs(scale.x), std::abs(scale.y)) * 0.5f;
    Vector2 d = reference_pixel - Vector2(centre);
    // A button scaled to nothing (hidden by a shrink effect) takes no touches.
    return half.x > 0 && half.y > 0 && std::abs(d.x) <= half.x && std::abs(d.y) <= half.y;
}

}  // namespace

void route_touches_to_buttons(World& world) {
    Input& input = world.input();
    Screen_Mapping mapping = Screen_Mapping::fit(input.screen_width(), input.screen_height());

    auto held_by = [&](int finger) -> Button* {
        for (Button* b : world.find_all<Button>())
            if (b->is_held() && b->finger_ == finger) return b;
        return nullptr;
    };

    // Fingers already on a button: follow them to their end.
    for (const Touch& t : input.claimed_touches()) {
        if (t.phase != Touch_Phase::ended && t.phase != Touch_Phase::cancelled) continue;
        Button* b = held_by(t.finger);
        if (!b) continue;
        // Only a lifted finger can click. A cancelled touch, or a button deactivated while held,
        // is released with false.
        bool inside = t.phase == Touch_Phase::ended && b->is_active() &&
                      contains(*b, mapping.to_reference(t.position));
        b->finger_.reset();
        b->release(inside);
    }

    // New touches: the button drawn on top (created last) takes the touch.
    std::vector<int> pressed;
    std::vector<Button*> buttons;
    for (const Touch& t : input.touches()) {
        if (t.phase != Touch_Phase::began) continue;
        if (buttons.empty()) buttons = world.find_all<Button>();
        Vector2 p = mapping.to_reference(t.position);
        for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
            Button* b = *it;
            if (!b->interactable || b->is_held() || !b->is_active() || !contains(*b, p)) continue;
            pressed.push_back(t.finger);
            b->finger_ = t.finger;
            b->press();
            break;
        }
    }
    // Claims wait until the walk over input.touches() is done, so the loop does not depend on what
    // claiming does to that list.
    for (int finger : pressed) input.claim(finger);
}

}  // namespace tumble
