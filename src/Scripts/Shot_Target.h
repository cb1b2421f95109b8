// The target: a stack of ten numbered, concentric rings that roams in front of the
// falling monk. Builds the stack from the ring template, sends the rings outside a
// struck one to the trail, closes the stack up and refills it with higher numbers, and
// shrinks it away when the round ends.
#pragma once

#include <array>
#include <deque>

#include "engine/component.h"
#include "engine/math.h"

namespace tumble {

class Super_Manager;
class Target_Ring_Ctrl;
class Rigid_Body;

class Shot_Target : public Component {
  public:
    static constexpr int stack_size = 10;

    Ref<Super_Manager> m_Super_Manager;
    int target_index_Count = 0;  // rings in the stack, and the index the next one takes
    int score_level = 0;         // rings made so far: the newest ring's number
    std::array<Ref<Target_Ring_Ctrl>, stack_size> m_target_Ring_Ctrls;  // slot i: index i
    int hit_ring_index_plus_1 = 0;  // how many outer rings the last hit removes
    int rot_mark = 0;               // 0..3: how leaving rings turn into the trail
    Node hulu_mouth_trans;          // the gourd's mouth: its height steers the flight

    // A throw hit the ring at index hrip1: that many outer rings leave the stack.
    void New_Target(int hrip1);
    // The round is over: the stack stops and shrinks away.
    void Des_Action();

    void on_start() override { Init_Action(); }

    template <class V>
    void fields(V& v) {
        v("m_Super_Manager", m_Super_Manager);
        v("target_prefab", target_prefab);
        v("hulu_mouth_trans", hulu_mouth_trans);
    }

    // Hits reported while the stack is busy closing up or refilling, waiting their turn.
    int queued_hit_count() const { return static_cast<int>(queued_hits_.size()); }
    // Where the flight is heading now.
    Vector flight_aim() const { return flight_aim_; }
    // The size of a ring at this index: 2.6 outermost down to 0.8 innermost.
    static float ring_size(int index) { return static_cast<float>(9 - index) * 0.2f + 0.8f; }

  private:
    Template target_prefab;

    void Init_Action();
    Sequence Target_Manager();
    Sequence Fly_Motion();
    Sequence Do_Des_Action();
    void restack();
    void make_ring();
    Vector new_aim_pos();

    // What the stack manager is doing. A hit is taken at once only while it idles on a
    // full stack; any other hit waits in the queue for the next restack.
    enum class Phase { not_started, idle, closing_up, refilling };
    Phase phase_ = Phase::not_started;
    // A hit waiting its turn remembers the ring it struck: the restacks before it move
    // that ring inwards or send it to the trail.
    struct Queued_Hit {
        int reported;                  // the struck ring's index when the hit came
        Ref<Target_Ring_Ctrl> struck;  // that ring, if a slot held one
        bool struck_known;
    };
    std::deque<Queued_Hit> queued_hits_;
    int rings_to_send(const Queued_Hit& hit) const;
    int accepted_hit_ = 0;  // the hit the next restack serves
    Vector flight_aim_{0};
};

}  // namespace tumble
