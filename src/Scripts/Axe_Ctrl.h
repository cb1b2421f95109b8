// One thrown axe, on a copy of the axe template. While aimed it shows the throw's
// strength with its head and two rows of points; after the release it flies toward its
// end point, stops, looks along the world's +z for what lies behind it (a ring, the
// escape target, the half-back target), reports a hit and shrinks away.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace tumble {

class Mesh_Renderer;
class Player_Ctrl;

class Axe_Ctrl : public Component {
  public:
    // Strength range and how far a unit of strength throws.
    static constexpr float min_strength = 0.025f;
    static constexpr float max_strength = 0.55f;
    static constexpr float reach_per_strength = 60;
    // Leaving this height band ends a flight at once.
    static constexpr float top_y = 26;
    static constexpr float bottom_y = -20;
    // The hit ray: along +z, this long, on every layer but 1 and 2.
    static constexpr float ray_length = 10;
    static constexpr int ray_layer_mask = -7;

    // The coloured parts, two matching sets: part i of 0..4 matches part i + 5.
    std::vector<Ref<Mesh_Renderer>> rends;
    float fly_out_dis = 0;  // throw strength, written by the player while aiming
    Ref<Player_Ctrl> m_Player_Ctrl;
    bool cannot_throw_axe = false;  // set at the release: the flight starts
    bool stop_update_action = false;
    Vector aim_pos{0};  // the flight's end point
    std::vector<Node> points_r_trans;
    std::vector<Node> points_l_trans;
    float fly_tim_length = 0;  // flight progress, 0..1
    Node head_trans;
    bool shut_down = false;  // the flight left the height band

    void on_create() override;
    void update() override;
    void Stop_Fly();

    template <class V>
    void fields(V& v) {
        v("rends", rends);
        v("cannot_throw_axe", cannot_throw_axe);
        v("points_r_trans", points_r_trans);
        v("points_l_trans", points_l_trans);
        v("head_trans", head_trans);
    }
    template <class M>
    static void methods(M& m) {
        m("Stop_Fly", &Axe_Ctrl::Stop_Fly);
    }

  private:
    void Init_Clr();
    void Take_Aim();
    void Strength_Points_Scal_Change(float scal_fac);
    void Fly_Motion();
    void Test_Hit();
    Sequence Speed_Zero_Action();

    bool has_aimed_ = false;  // the end point has been set at least once
};

}  // namespace tumble
