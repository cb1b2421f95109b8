#include "Scripts/Axe_Ctrl.h"

#include <algorithm>

#include "Scripts/Hit_Feedback.h"
#include "Scripts/Player_Ctrl.h"
#include "Scripts/Shot_Target.h"
#include "Scripts/Target_Ring_Ctrl.h"
#include "engine/physics.h"
#include "engine/render_components.h"
#include "engine/world.h"

namespace tumble {

namespace {
constexpr float flight_rate = 1.5f;  // the flight lasts 2/3 s
constexpr float shrink_rate = 5;     // the stop's shrink lasts 0.2 s
}  // namespace

void Axe_Ctrl::on_create() {
    m_Player_Ctrl = find_single<Player_Ctrl>();
    Init_Clr();
}

void Axe_Ctrl::update() {
    if (stop_update_action) return;
    if (cannot_throw_axe) {
        // A quick flick can be released before the axe's first aiming frame: it then
        // takes aim where it was let go, not at the world's origin.
        if (!has_aimed_) Take_Aim();
        Fly_Motion();
        return;
    }
    Take_Aim();
}

// Aimed: the end point and the strength display follow the drag.
void Axe_Ctrl::Take_Aim() {
    has_aimed_ = true;
    aim_pos = node().position() + node().forward() * fly_out_dis * reach_per_strength;
    Strength_Points_Scal_Change(fly_out_dis);
}

// The template's first part gives the hue and saturation; the five shades run from
// light to dark, the same in both sets.
void Axe_Ctrl::Init_Clr() {
    if (rends.empty() || !rends[0]) return;
    Hsv hsv = rgb_to_hsv(rends[0]->material.colour);
    for (std::size_t i = 0; i < 5; ++i) {
        Colour c = hsv_to_rgb(hsv.h, hsv.s, 0.9f - 0.08f * static_cast<float>(i));
        for (std::size_t part : {i + 5, i})
            if (part < rends.size() && rends[part]) rends[part]->material.colour = c;
    }
}

void Axe_Ctrl::Strength_Points_Scal_Change(float scal_fac) {
    head_trans.set_local_scale(Vector(1.5f * scal_fac + 0.5f, 0.1f, 1));
    float b = (scal_fac - 0.05f) * 10;
    std::size_t count = std::min(points_r_trans.size(), points_l_trans.size());
    for (std::size_t i = 0; i < std::min<std::size_t>(count, 5); ++i) {
        float fi = static_cast<float>(i);
        Vector scale(0);
        if (b >= fi) {
            float x = (9 - fi) * 0.1f * clamp01(b - fi);
            scale = Vector(x, 0.1f, x);
        }
        points_r_trans[i].set_local_scale(scale);
        points_l_trans[i].set_local_scale(scale);
    }
}

void Axe_Ctrl::Fly_Motion() {
    if (fly_tim_length < 1) {
        float dt = time().frame_time;
        fly_tim_length = std::min(fly_tim_length + flight_rate * dt, 1.0f);
        Vector p = node().position();
        node().set_position(p + (aim_pos - p) * clamp01(5 * dt));
        float t = clamp01(fly_tim_length);
        Strength_Points_Scal_Change(fly_out_dis * (1 - t));
        Vector head = head_trans.local_scale();
        head_trans.set_local_scale(head + (Vector(1, 0.1f, 1) - head) * t);
        float y = node().position().y;
        if (y <= top_y && y >= bottom_y) return;
        shut_down = true;
    }
    stop_update_action = true;
    start(Speed_Zero_Action());
}

void Axe_Ctrl::Stop_Fly() {
    stop_update_action = true;
    start(Speed_Zero_Action());
}

// What lies behind the stop point decides: the escape, the half-back, or a ring; anything
// else is a miss, and feels like one.
void Axe_Ctrl::Test_Hit() {
    Ray_Hit hit = world().ray_cast(node().position(), Vector(0, 0, 1), ray_length, ray_layer_mask);
    auto feedback = find_single<Hit_Feedback>();
    if (!hit) {
        if (feedback) feedback->Axe_Struck(Hit_Feedback::Struck::nothing, node().position());
        return;
    }
    Obj struck = hit.collider->object();
    auto feel = [&](Hit_Feedback::Struck what) {
        if (feedback) feedback->Axe_Struck(what, hit.point);
    };
    if (struck.tag() == "back") {
        feel(Hit_Feedback::Struck::sign);
        if (m_Player_Ctrl) m_Player_Ctrl->Escape_Success();
    } else if (struck.tag() == "halfback") {
        feel(Hit_Feedback::Struck::sign);
        if (m_Player_Ctrl) m_Player_Ctrl->Half_Back();
    } else if (auto* ring = struck.get<Target_Ring_Ctrl>();
               ring && ring->index >= 1 && !ring->is_scaling) {
        feel(Hit_Feedback::Struck::ring);
        if (auto spawner = find_single<Shot_Target>()) spawner->New_Target(ring->index);
    } else {
        feel(Hit_Feedback::Struck::nothing);
    }
}

// The stop: the hit test, then a fifth of a second of shrinking, then the gourd is ready.
Sequence Axe_Ctrl::Speed_Zero_Action() {
    Test_Hit();
    float tim_length = 1;
    do {
        tim_length = std::max(tim_length - shrink_rate * time().frame_time, 0.0f);
        if (shut_down) {
            fly_tim_length += (1 - fly_tim_length) * clamp01(1 - tim_length);
            Strength_Points_Scal_Change(fly_out_dis * (1 - clamp01(fly_tim_length)));
        }
        float w = 1.25f * tim_length + 0.1f;
        head_trans.set_local_scale(Vector(w, 0.1f, w));
        co_await end_of_frame();
    } while (tim_length > 0);
    if (m_Player_Ctrl) m_Player_Ctrl->Can_Throw_Axe();
    object().destroy();
}

}  // namespace tumble
