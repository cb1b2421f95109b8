// The monk's round, from his side: the entrance through the upper hole, the hover, the
// fall through the stages with a knock at each of the last three, the half-back with its
// advert, the escape through the lower hole and the catch at the bottom. It also reads
// the touch screen and throws the axe out of the gourd.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace tumble {

class Arm_Ctrl;
class Shot_Target;
class Cam_Ctrl;
class Active_And_Des;
class Mesh_Renderer;
class Animator;
class Axe_Ctrl;
class Mr_Tovik_Ctrl;

class Player_Ctrl : public Component {
  public:
    // Stage heights of the fall: the first, second and third knock, and the catch.
    static constexpr float first_knock_y = 16.5f;
    static constexpr float second_knock_y = 10.375f;
    static constexpr float third_knock_y = 4.25f;
    static constexpr float catch_y = 0;
    static constexpr float entrance_y = 32;
    static constexpr float half_back_rise_y = 19.25f;

    Ref<Arm_Ctrl> m_Arm_Ctrl;
    Ref<Shot_Target> m_Shot_Target;
    Ref<Cam_Ctrl> m_Cam_Ctrl;  // the round manager reaches the camera through this
    Obj ads_btn_obj;           // offers the rewarded video during a half-back
    Obj dis_ads_btn_obj;       // declines it
    // First-play guide: 0 while the monk hovers, 1 from the third knock to the escape.
    std::vector<Obj> info_objs;
    // 0: the escape target (tag "back"); 1: the half-back target (tag "halfback").
    std::vector<Ref<Active_And_Des>> btn_targets_Active_And_Des;
    Node hole_trans;       // the upper hole
    Node hole_down_trans;  // the lower hole
    bool is_start_fighting = false;
    Node player_trans;  // the monk; his world height decides the stages
    // Steered by the round manager: hover, and the fall easing back after a hit.
    bool hold_on_in_air = false;
    bool slow_in_air = false;
    int fall_down_stage_mark = 0;                               // 0..5, see the fall
    std::vector<Ref<Active_And_Des>> btn_rings_Active_And_Des;  // the three stage rings
    Obj san_qiao_txt;                                           // shown at the third knock
    Ref<Animator> monk_anim;
    bool is_half_back = false;
    // The advert's answer during a half-back: 0 none yet, 1 reward (rise), -1 declined.
    int fly_up_mark = 0;
    bool wait_watch_ads = false;
    float touch_scal_fix = 0;  // 2 / diagonal of the view in pixels
    Vector began_touch_pos{0};
    Vector touch_pos_dir{0};
    bool has_began_touch = false;
    bool cannot_throw_axe = false;
    Ref<Mesh_Renderer> hulu_rend;   // the gourd
    std::vector<Colour> hulu_clrs;  // 0: axe out or round over; 1: axe ready
    Ref<Axe_Ctrl> m_Axe_Ctrl;       // the current axe
    Node axe_trans;                 // the current axe, or none
    Node axe_start_pos_trans;       // where a new axe appears
    Template axe_prefab;
    bool has_tutorial_info_finished = false;

    void on_create() override;
    void update() override;

    void Come_Out();
    void Half_Back();
    void Escape_Success();
    void Can_Throw_Axe();

    // True while the half-back runs (from its start until play resumes).
    bool is_in_half_back() const { return in_half_back_; }

    template <class V>
    void fields(V& v) {
        v("ads_btn_obj", ads_btn_obj);
        v("dis_ads_btn_obj", dis_ads_btn_obj);
        v("info_objs", info_objs);
        v("btn_targets_Active_And_Des", btn_targets_Active_And_Des);
        v("hole_trans", hole_trans);
        v("hole_down_trans", hole_down_trans);
        v("player_trans", player_trans);
        v("btn_rings_Active_And_Des", btn_rings_Active_And_Des);
        v("san_qiao_txt", san_qiao_txt);
        v("monk_anim", monk_anim);
        v("hulu_rend", hulu_rend);
        v("hulu_clrs", hulu_clrs);
        v("axe_start_pos_trans", axe_start_pos_trans);
        v("axe_prefab", axe_prefab);
    }
    template <class M>
    static void methods(M& m) {
        m("Come_Out", &Player_Ctrl::Come_Out);
    }

  private:
    void measure_drags_against_the_view();
    void Start_Fight();
    void Shot_Ctrl();
    void New_Axe();
    void set_hulu_colour(int index);
    bool guide_running() const { return !has_tutorial_info_finished; }

    Sequence Come_Out_Action();
    Sequence Motion();
    Sequence Half_Back_Action(float& base_speed, float& move_speed);
    Sequence Escape_Success_Action();
    void Knock_The_Fish();
    void First_Knock();
    void Second_Knock();
    void Third_Knock();
    void Catch();
    void End_Of_Fight();

    bool in_half_back_ = false;
};

}  // namespace tumble
