#include "Scripts/Target_Ring_Ctrl.h"

#include <algorithm>
#include <cmath>

#include "Scripts/Super_Manager.h"
#include "engine/physics.h"
#include "engine/portable_math.h"
#include "engine/render_components.h"
#include "engine/world.h"

namespace tumble {

namespace {
constexpr float pi = 3.1415927f;
constexpr float growth_seconds = 0.25f;
}  // namespace

float Target_Ring_Ctrl::hue_of(int score) {
    // Each number moves the hue on a little, from violet through red and round again.
    float h = static_cast<float>(score) * 0.005f + 0.75f;
    if (h > 1) h = std::fmod(h, 1.0f);
    return h;
}

float Target_Ring_Ctrl::saturation_of(int score) {
    return static_cast<float>(score % 2) * 0.7f + 0.2f;
}

Colour Target_Ring_Ctrl::ring_colour(int score, int index) {
    // Outer rings are darker.
    return hsv_to_rgb(hue_of(score), saturation_of(score),
                      0.95f - 0.02f * static_cast<float>(9 - index));
}

Colour Target_Ring_Ctrl::number_colour(int score) {
    return hsv_to_rgb(hue_of(score), 1 - saturation_of(score),
                      static_cast<float>(score % 2) * 0.45f + 0.5f);
}

Target_Ring_Ctrl::Landing Target_Ring_Ctrl::landing_of(int score, int rot_mark, int index) {
    Landing l;
    // Every number turns ten degrees further: anticlockwise for marks 0 and 2, clockwise
    // (with a half turn of the ring itself) for 1 and 3.
    if (rot_mark == 0 || rot_mark == 2) {
        l.theta = (10 * score - 100) % 360;
        l.phi = l.theta;
    } else {
        l.theta = (-10 * score - 80) % 360;
        l.phi = l.theta + 180;
    }
    float alpha = static_cast<float>(l.theta) * pi * 0.005555f;
    l.position = {4 * portable::cos(alpha), 4 * portable::sin(alpha),
                  static_cast<float>(10 - index) * 1.5f + 4};
    return l;
}

Mesh_Renderer* Target_Ring_Ctrl::ring_renderer() const {
    return get<Mesh_Renderer>();
}

Text_Mesh* Target_Ring_Ctrl::number_text() const {
    return node().child(0).object().get<Text_Mesh>();
}

void Target_Ring_Ctrl::Scal_Action(float m_size, int m_index, float m_wait_time) {
    size = m_size;
    wait_time = m_wait_time;
    index = m_index;
    clr_h = hue_of(score);
    clr_s = saturation_of(score);
    if (auto* r = ring_renderer()) r->material.colour = ring_colour(score, m_index);
    if (auto* t = number_text()) t->colour = number_colour(score);
    // An earlier growth keeps running; both end at the newest size.
    start(Do_Scal());
}

Sequence Target_Ring_Ctrl::Do_Scal() {
    co_await seconds(wait_time);
    is_scaling = true;
    float tim = 0;
    Vector aim_size{size, size, 1};
    Vector now_scal = node().local_scale();
    for (;;) {
        if (tim >= growth_seconds) {
            is_scaling = false;
            co_return;
        }
        tim = std::min(tim + time().frame_time, growth_seconds);
        node().set_local_scale(now_scal + (aim_size - now_scal) * clamp01(tim * 4));
        co_await end_of_frame();
    }
}

void Target_Ring_Ctrl::Jump_Back(int hit_index) {
    // A ring knocked off while it still grows stops growing: from here on only its
    // flight sets its scale.
    stop_all_sequences();
    is_scaling = false;
    start(Do_Jump_Back(hit_index));
}

Sequence Target_Ring_Ctrl::Do_Jump_Back(int hit_index) {
    // Off the stack at once: no more hits, full colour, number hidden, free of the
    // spawner, a step towards the trail.
    if (auto* c = get<Collider>()) world().destroy_component(c->id());
    if (auto* r = ring_renderer()) r->material.colour = hsv_to_rgb(clr_h, clr_s, 0.9f);
    if (auto* t = number_text()) t->colour = {1, 1, 1, 0};
    node().set_parent(Node(), true);
    node().set_position(node().position() + Vector(0, 0, 1.5f));
    // The outermost ring leaves first, each further one 0.05 s later.
    co_await seconds(static_cast<float>(index + 1) * 0.05f);

    Vector aim_scal{3, 3, 1};
    Landing landing = landing_of(score, rot_mark, index);
    Rotation aim_rot = angle_axis(static_cast<float>(landing.phi), {0, 0, 1});
    Vector aim_pos = landing.position;
    Vector pos_rem = node().position();
    float tim = 0;
    while (tim < 1) {
        tim += time().frame_time * 2.5f;
        node().set_position(pos_rem + (aim_pos - pos_rem) * clamp01(tim));
        Vector scal = node().local_scale();
        node().set_local_scale(scal + (aim_scal - scal) * clamp01(tim));
        node().set_rotation(nlerp(identity_rotation, aim_rot, tim));
        // Only the innermost leaving ring brings its number into the trail.
        if (hit_index == index)
            if (auto* t = number_text()) t->colour = {1, 1, 1, 0.5f * tim};
        co_await end_of_frame();
    }

    Ref<Super_Manager> manager = find_single<Super_Manager>();
    if (hit_index == index) {
        if (manager) manager->New_Bg_Target(node(), node().child(0).object());
    } else {
        node().child(0).object().destroy();
        if (manager) manager->New_Bg_Target(node(), Obj());
    }
    // The ring object stays as a trail target; the round manager owns it from now on.
    destroy();
}

}  // namespace tumble
