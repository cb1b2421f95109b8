#include "Scripts/Shot_Target.h"

#include <algorithm>
#include <string>

#include "Scripts/Mr_Tovik_Ctrl.h"
#include "Scripts/Super_Manager.h"
#include "Scripts/Target_Ring_Ctrl.h"
#include "engine/physics.h"
#include "engine/render_components.h"
#include "engine/world.h"

namespace tumble {

namespace {
constexpr float ring_spacing = 0.01f;  // each inner ring sits this much further along -z
Vector stack_position(int index) {
    return {0, 0, -ring_spacing * static_cast<float>(index)};
}
}  // namespace

void Shot_Target::Init_Action() {
    rot_mark = random().range(0, 4);
    New_Target(hit_ring_index_plus_1);
    start(Fly_Motion());
    start(Target_Manager());
}

// Hits and the stack manager ---------------------------------------------------------------
//
// A hit may be reported at any moment, but the stack can only take one in while it idles
// full: during the pause after a restack and during the refill the slots are still being
// rewritten, and lowering the count then would make the refill overwrite rings that are
// still in the stack. So a hit that arrives while the stack is busy (or before it has
// been built) is queued, and each queued hit is taken at the next idle poll, one restack
// per hit, in the order reported. A queued hit is served against the ring it struck,
// wherever the restacks before it have moved that ring: the rings outside it leave and it
// becomes the outermost, as if it had been struck then; if it has already left with an
// earlier hit, nothing more leaves. (A hit on a slot that held no ring, which only a
// scripted hit can make, sends its count.) The stack always closes up to ten again. The
// round manager hears of every hit at once, queued or not: the fall slows when the axe
// strikes. A hit of more than ten rings takes the whole stack. The restack serves the hit
// it took in, not whatever the last report left in hit_ring_index_plus_1.

void Shot_Target::New_Target(int hrip1) {
    hit_ring_index_plus_1 = hrip1;
    if (hrip1 <= 0) return;
    int k = std::min(hrip1, stack_size);
    if (phase_ == Phase::idle && target_index_Count >= stack_size && queued_hits_.empty()) {
        accepted_hit_ = k;
        target_index_Count -= k;
    } else {
        Ref<Target_Ring_Ctrl> struck;
        if (k < stack_size) struck = m_target_Ring_Ctrls[static_cast<std::size_t>(k)];
        queued_hits_.push_back({k, struck, struck.valid()});
    }
    if (auto* manager = m_Super_Manager.get()) manager->Old_Target_Change_Display();
}

Sequence Shot_Target::Target_Manager() {
    for (;;) {
        // Restack check: idle while the stack is full and no hit waits.
        phase_ = Phase::idle;
        while (target_index_Count > 9) {
            if (!queued_hits_.empty()) {
                int k = rings_to_send(queued_hits_.front());
                queued_hits_.pop_front();
                if (k == 0) continue;  // the struck ring has already left
                accepted_hit_ = k;
                target_index_Count -= accepted_hit_;
                break;
            }
            co_await end_of_frame();
        }
        phase_ = Phase::closing_up;
        restack();
        co_await seconds(0.4f);

        phase_ = Phase::refilling;
        while (target_index_Count < stack_size) {
            make_ring();
            co_await seconds(0.05f);
        }
        co_await end_of_frame();
    }
}

int Shot_Target::rings_to_send(const Queued_Hit& hit) const {
    if (!hit.struck_known) return hit.reported;
    for (int slot = 0; slot < stack_size; ++slot)
        if (hit.struck.valid() && m_target_Ring_Ctrls[static_cast<std::size_t>(slot)] == hit.struck)
            return slot;
    return 0;
}

void Shot_Target::restack() {
    // Work from a copy: rings move into lower slots during the pass.
    const auto rings = m_target_Ring_Ctrls;
    // The hit being served, whatever was reported since it was taken in.
    hit_ring_index_plus_1 = accepted_hit_;
    accepted_hit_ = 0;
    const int k = hit_ring_index_plus_1;
    for (int i = 0; i < stack_size; ++i) {
        Target_Ring_Ctrl* ring = rings[static_cast<std::size_t>(i)].get();
        if (!ring) continue;
        if (i <= k - 1) {
            ring->Jump_Back(k - 1);
        } else {
            int j = i - k;
            m_target_Ring_Ctrls[static_cast<std::size_t>(j)] = Ref<Target_Ring_Ctrl>(ring);
            ring->Scal_Action(ring_size(j), j, 0.2f);
            ring->node().set_local_position(stack_position(j));
        }
    }
    // The inner slots are free until the refill fills them again.
    for (int j = std::max(0, stack_size - k); j < stack_size; ++j)
        m_target_Ring_Ctrls[static_cast<std::size_t>(j)] = {};
}

void Shot_Target::make_ring() {
    Obj obj = world().instantiate(target_prefab, node());
    const int c = target_index_Count;
    obj.node().set_local_position(stack_position(c));
    score_level += 1;
    Target_Ring_Ctrl* ring = obj.get<Target_Ring_Ctrl>();
    m_target_Ring_Ctrls[static_cast<std::size_t>(c)] = Ref<Target_Ring_Ctrl>(ring);
    ring->score = score_level;
    ring->Scal_Action(ring_size(c), c, 0);
    ring->rot_mark = rot_mark;
    if (auto* number = obj.node().child(0).object().get<Text_Mesh>())
        number->text = std::to_string(score_level);
    target_index_Count += 1;
}

// Flight -----------------------------------------------------------------------------------

Vector Shot_Target::new_aim_pos() {
    // High up the stack roams below the gourd, low down above it; always at the sides.
    float h = std::min(hulu_mouth_trans.position().y, 30.0f);
    float y;
    if (h > 6.5f)
        y = h - static_cast<float>(random().range(10, 20));
    else
        y = h + random().range(10.0f, 17.5f);
    float u = random().range(0.0f, 1.0f);
    int x = u < 0.5f ? random().range(5, 15) : random().range(-15, -5);
    return {static_cast<float>(x), y, 0};
}

Sequence Shot_Target::Fly_Motion() {
    Ref<Rigid_Body> rig = Ref<Rigid_Body>(get<Rigid_Body>());
    Vector aim_pos{0, 0, 0};
    for (;;) {
        Vector here = rig->node().position();
        Vector to_aim = aim_pos - here;
        if (glm::dot(to_aim, to_aim) < 4) {
            aim_pos = new_aim_pos();
            flight_aim_ = aim_pos;
            to_aim = aim_pos - here;
        }
        float len = glm::length(to_aim);
        Vector d = len > 0.00001f ? to_aim / len : Vector(0);
        Vector v = rig->velocity;
        // Eases toward 4 units per second in the direction of the aim.
        rig->velocity = v + (4.0f * d - v) * clamp01(time().frame_time);
        co_await end_of_frame();
    }
}

// Shut-down --------------------------------------------------------------------------------

void Shot_Target::Des_Action() {
    if (Ref<Mr_Tovik_Ctrl> watcher = find_single<Mr_Tovik_Ctrl>()) watcher->stop_look_at = true;
    stop_all_sequences();
    start(Do_Des_Action());
}

Sequence Shot_Target::Do_Des_Action() {
    float tim = 0;
    while (tim < 1) {
        tim += time().frame_time;
        Vector s = node().local_scale();
        node().set_local_scale(s + (Vector(0) - s) * clamp01(tim));
        co_await end_of_frame();
    }
    // Rings still in the stack go with it; rings already flying keep on to the trail.
    Ref<Rigid_Body> rig = Ref<Rigid_Body>(get<Rigid_Body>());
    object().set_active(false);
    if (rig) rig->is_kinematic = true;
}

}  // namespace tumble
