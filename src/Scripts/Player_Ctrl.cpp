#include "Scripts/Player_Ctrl.h"

#include <algorithm>
#include <cmath>

#include "Scripts/Active_And_Des.h"
#include "Scripts/Ads_Ctrl.h"
#include "Scripts/Arm_Ctrl.h"
#include "Scripts/Axe_Ctrl.h"
#include "Scripts/Cam_Ctrl.h"
#include "Scripts/Mr_Tovik_Ctrl.h"
#include "Scripts/Qiao_Sound_Ctrl.h"
#include "Scripts/Shot_Target.h"
#include "Scripts/Super_Manager.h"
#include "engine/input.h"
#include "engine/render_components.h"
#include "engine/store.h"
#include "engine/ui.h"
#include "engine/world.h"

namespace tumble {

namespace {
constexpr int hulu_busy = 0;   // an axe is out, or the round is over
constexpr int hulu_ready = 1;  // an axe can be drawn

// Entry i of an effect list, or null: the effects are optional in small test worlds.
Active_And_Des* effect_at(const std::vector<Ref<Active_And_Des>>& list, std::size_t i) {
    return i < list.size() ? list[i].get() : nullptr;
}
}  // namespace

void Player_Ctrl::on_create() {
    measure_drags_against_the_view();
    m_Shot_Target = find_single<Shot_Target>();
    m_Cam_Ctrl = find_single<Cam_Ctrl>();
    m_Arm_Ctrl = find_single<Arm_Ctrl>();

    Come_Out();
}

// The drag length is measured against half the diagonal of the view the player sees,
// not of the whole window: a wide window shows the same portrait view between bars, and
// the same gesture throws the same there. On a phone the view is the whole screen.
void Player_Ctrl::measure_drags_against_the_view() {
    float diagonal =
        Screen_Mapping::fit(input().screen_width(), input().screen_height()).view_diagonal();
    touch_scal_fix = diagonal > 0 ? 2.0f / diagonal : 0.0f;
}

void Player_Ctrl::update() {
    if (is_start_fighting && !wait_watch_ads) Shot_Ctrl();
}

void Player_Ctrl::Come_Out() {
    start(Come_Out_Action());
}

void Player_Ctrl::set_hulu_colour(int index) {
    if (hulu_rend && index < static_cast<int>(hulu_clrs.size()))
        hulu_rend->material.colour = hulu_clrs[static_cast<std::size_t>(index)];
}

// The entrance: the upper hole opens in an empty sky, then the monk comes out of it,
// closing in on (0, 32) for a second. He waits hidden behind the hole (the scene starts
// him there) until it is open, so he is never seen in the sky before it.
Sequence Player_Ctrl::Come_Out_Action() {
    player_trans.object().set_active(false);
    float tim = 0;
    do {
        tim += time().frame_time;
        Vector scale = hole_trans.local_scale();
        hole_trans.set_local_scale(scale + (Vector(8) - scale) * clamp01(tim));
        co_await end_of_frame();
    } while (tim < 1);
    player_trans.object().set_active(true);

    tim = 0;
    Vector player_aim_pos(0, entrance_y, player_trans.position().z);
    while (tim < 1) {
        tim += time().frame_time;
        Vector p = player_trans.position();
        player_trans.set_position(p + (player_aim_pos - p) * clamp01(5 * time().frame_time));
        co_await end_of_frame();
    }

    set_hulu_colour(hulu_ready);
    Start_Fight();
}

void Player_Ctrl::Start_Fight() {
    if (auto manager = find_single<Super_Manager>(); manager && manager->bei_shu_txt)
        manager->bei_shu_txt->object().set_active(true);
    start(Motion());
}

// The fall: hover until the round manager lets go, then fall faster and faster along
// the monk's up direction (the scene points it down), knocking at each stage height.
Sequence Player_Ctrl::Motion() {
    if (stored::read_int(store(), stored::has_tutorial_info_finished_2) == 1)
        has_tutorial_info_finished = true;
    fall_down_stage_mark = 0;
    hold_on_in_air = true;
    is_start_fighting = true;
    bool do_half_back_action = false;
    float base_speed = 1;
    float move_speed = 0;

    while (true) {
        // Round check.
        if (!is_start_fighting) {
            if (axe_trans) axe_trans.object().destroy();
            if (guide_running() && info_objs.size() > 1) info_objs[1].set_active(false);
            co_return;
        }
        if (is_half_back && !do_half_back_action) {
            do_half_back_action = true;
            co_await Half_Back_Action(base_speed, move_speed);
        }

        // Hover: the round check waits until the hover ends.
        while (hold_on_in_air) {
            if (guide_running() && info_objs.size() > 1 && !info_objs[0].active_self() &&
                !info_objs[1].active_self())
                info_objs[0].set_active(true);
            move_speed = base_speed;
            co_await end_of_frame();
        }

        // Movement; during the guide the monk waits after the third knock.
        if (!guide_running() || fall_down_stage_mark != 4) {
            float dt = time().frame_time;
            if (slow_in_air)
                move_speed = std::max(move_speed - dt, base_speed);
            else
                move_speed += 0.5f * dt;
            player_trans.set_position(player_trans.position() +
                                      player_trans.up() * dt * move_speed);
        } else if (m_Shot_Target) {
            m_Shot_Target->Des_Action();
        }

        // Stage check: the first row that matches the height decides.
        float y = player_trans.position().y;
        if (y <= catch_y) {
            if (fall_down_stage_mark == 4) Catch();
            End_Of_Fight();
        } else if (y <= third_knock_y) {
            if (fall_down_stage_mark == 3) Third_Knock();
        } else if (y <= second_knock_y) {
            if (fall_down_stage_mark == 2) Second_Knock();
        } else if (y <= first_knock_y) {
            if (fall_down_stage_mark == 1) First_Knock();
        } else if (fall_down_stage_mark == 0) {
            fall_down_stage_mark = 1;
            if (auto* ring = effect_at(btn_rings_Active_And_Des, 0)) ring->Sacl();
        }

        co_await end_of_frame();
    }
}

// The half-back: the fall pauses and a rewarded video is offered; its reward lifts the
// monk to 19.25, declining lets him fall on from where he is.
Sequence Player_Ctrl::Half_Back_Action(float& base_speed, float& move_speed) {
    in_half_back_ = true;
    if (auto* target = effect_at(btn_targets_Active_And_Des, 1)) target->Half_Back_Btn();
    Ref<Mr_Tovik_Ctrl> m_Mr_Tovik_Ctrl = find_single<Mr_Tovik_Ctrl>();
    if (m_Mr_Tovik_Ctrl) m_Mr_Tovik_Ctrl->stop_look_at = true;
    if (auto ads = find_single<Ads_Ctrl>()) ads->Initt();
    cannot_throw_axe = true;
    wait_watch_ads = true;
    if (m_Cam_Ctrl) m_Cam_Ctrl->cam_action_mark = Cam_Ctrl::centred;

    co_await seconds(1);
    ads_btn_obj.set_active(true);
    dis_ads_btn_obj.set_active(true);
    while (fly_up_mark == 0) co_await end_of_frame();
    wait_watch_ads = false;

    if (fly_up_mark == 1) {
        float half_back_tim = 0;
        Vector origin_pos = player_trans.position();
        Vector aim_poss(0, half_back_rise_y, origin_pos.z);
        while (half_back_tim < 1) {
            half_back_tim += time().frame_time;
            player_trans.set_position(origin_pos +
                                      (aim_poss - origin_pos) * clamp01(half_back_tim));
            co_await end_of_frame();
        }
    }

    if (m_Cam_Ctrl) m_Cam_Ctrl->cam_action_mark = Cam_Ctrl::follow;
    ads_btn_obj.set_active(false);
    dis_ads_btn_obj.set_active(false);
    if (auto* target = effect_at(btn_targets_Active_And_Des, 1)) target->Target_Fast_Disactive();
    if (m_Mr_Tovik_Ctrl) m_Mr_Tovik_Ctrl->stop_look_at = false;
    slow_in_air = true;
    move_speed = base_speed;
    cannot_throw_axe = false;
    in_half_back_ = false;
}

// The monk strikes the wooden fish: the mallet swings and the knock sounds.
void Player_Ctrl::Knock_The_Fish() {
    if (monk_anim) monk_anim->play("knock");
    if (auto knock = find_single<Qiao_Sound_Ctrl>()) knock->Qiao_Sound();
}

void Player_Ctrl::First_Knock() {
    Knock_The_Fish();
    if (m_Arm_Ctrl) m_Arm_Ctrl->Anim(1, 1);
    fall_down_stage_mark = 2;
    if (auto* half_back = effect_at(btn_targets_Active_And_Des, 1))
        half_back->object().set_active(true);
    if (auto* ring = effect_at(btn_rings_Active_And_Des, 0)) ring->Des();
    if (auto* ring = effect_at(btn_rings_Active_And_Des, 1)) ring->Sacl();
}

void Player_Ctrl::Second_Knock() {
    fall_down_stage_mark = 3;
    Knock_The_Fish();
    if (m_Arm_Ctrl) m_Arm_Ctrl->Anim(2, 0.5f);
    if (auto* escape = effect_at(btn_targets_Active_And_Des, 0)) escape->object().set_active(true);
    if (auto* ring = effect_at(btn_rings_Active_And_Des, 1)) ring->Des();
    if (auto* ring = effect_at(btn_rings_Active_And_Des, 2)) ring->Sacl();
}

void Player_Ctrl::Third_Knock() {
    fall_down_stage_mark = 4;
    if (m_Cam_Ctrl) m_Cam_Ctrl->cam_action_mark = Cam_Ctrl::centred;
    san_qiao_txt.set_active(true);
    Knock_The_Fish();
    if (auto* escape = effect_at(btn_targets_Active_And_Des, 0))
        escape->Target_Scal_Big(4.5f, 4.5f);
    if (auto* half_back = effect_at(btn_targets_Active_And_Des, 1))
        half_back->Target_Fast_Disactive();
    if (m_Arm_Ctrl) m_Arm_Ctrl->Anim(4, 0.6f);
    if (auto* ring = effect_at(btn_rings_Active_And_Des, 2)) ring->Des();
    if (guide_running() && info_objs.size() > 1) {
        info_objs[0].set_active(false);
        info_objs[1].set_active(true);
    }
}

void Player_Ctrl::Catch() {
    fall_down_stage_mark = 5;
    if (auto manager = find_single<Super_Manager>()) manager->Save_Scoree_Data(false);
    if (m_Arm_Ctrl) m_Arm_Ctrl->Anim(5, 0.2f);
    if (auto* escape = effect_at(btn_targets_Active_And_Des, 0)) escape->Target_Fast_Disactive();
}

void Player_Ctrl::End_Of_Fight() {
    is_start_fighting = false;
    set_hulu_colour(hulu_busy);
    if (m_Shot_Target) m_Shot_Target->Des_Action();
}

void Player_Ctrl::Half_Back() {
    if (!is_half_back) is_half_back = true;
}

void Player_Ctrl::Escape_Success() {
    // The round ends once: a late hit after the end (or a second one) changes nothing.
    if (!is_start_fighting) return;
    if (guide_running() && info_objs.size() > 1) info_objs[1].set_active(false);
    // The guide's end and the round's result are saved as one change.
    has_tutorial_info_finished = true;
    is_start_fighting = false;
    auto guide_done = [](Store::Change& saved) {
        saved.set_int(stored::has_tutorial_info_finished_2, 1);
    };
    if (auto manager = find_single<Super_Manager>())
        manager->Save_Scoree_Data(true, guide_done);
    else
        store().change(guide_done);
    if (m_Cam_Ctrl) m_Cam_Ctrl->cam_action_mark = Cam_Ctrl::centred;
    if (m_Arm_Ctrl) m_Arm_Ctrl->Stop_Anim();
    start(Escape_Success_Action());
}

// The escape: the lower hole opens, the monk drops through it, the hole closes and the
// arm goes back into its own hole.
Sequence Player_Ctrl::Escape_Success_Action() {
    set_hulu_colour(hulu_busy);
    if (m_Shot_Target) m_Shot_Target->Des_Action();
    for (std::size_t i = 0; i < 2; ++i)
        if (auto* target = effect_at(btn_targets_Active_And_Des, i))
            target->Target_Fast_Disactive();
    for (std::size_t i = 0; i < 3; ++i)
        if (auto* ring = effect_at(btn_rings_Active_And_Des, i)) ring->Des();

    float tim = 0;
    do {
        tim += time().frame_time;
        Vector scale = hole_down_trans.local_scale();
        hole_down_trans.set_local_scale(scale + (Vector(6) - scale) * clamp01(tim));
        co_await end_of_frame();
    } while (tim < 1);

    tim = 0;
    Vector origin_pos = player_trans.position();
    Vector player_aim_pos(0, -18, origin_pos.z);
    while (tim < 1) {
        tim += 0.8f * time().frame_time;
        player_trans.set_position(origin_pos + (player_aim_pos - origin_pos) * clamp01(tim));
        co_await end_of_frame();
    }

    player_trans.object().set_active(false);

    tim = 0;
    do {
        tim += time().frame_time;
        Vector scale = hole_down_trans.local_scale();
        hole_down_trans.set_local_scale(scale - scale * clamp01(5 * time().frame_time));
        co_await end_of_frame();
    } while (tim < 1);

    hole_down_trans.object().set_active(false);
    if (m_Arm_Ctrl) m_Arm_Ctrl->Back_Hole();
}

// Touch reading: the first finger's drag aims, its release throws.
void Player_Ctrl::Shot_Ctrl() {
    if (input().touch_count() == 0) return;
    const Touch& touch = input().touches().front();
    Vector touch_pos(touch.position.x, touch.position.y, 0);

    if (touch.phase == Touch_Phase::began) {
        measure_drags_against_the_view();  // the window may have been resized since
        has_began_touch = true;
        began_touch_pos = touch_pos;
        return;
    }
    if (!has_began_touch) return;

    if (touch.phase == Touch_Phase::moved) {
        if (cannot_throw_axe) return;
        touch_pos_dir = began_touch_pos - touch_pos;
        float d = glm::length(touch_pos_dir) * touch_scal_fix;
        if (d < 0.01f) {
            if (axe_trans) axe_trans.object().destroy();
            set_hulu_colour(hulu_ready);
            return;
        }
        if (!axe_trans) New_Axe();
        // Forward along the drag, up toward the world's +z.
        axe_trans.look_at(axe_start_pos_trans.position() - touch_pos_dir, Vector(0, 0, 1));
        if (m_Axe_Ctrl)
            m_Axe_Ctrl->fly_out_dis = d < Axe_Ctrl::min_strength
                                          ? Axe_Ctrl::min_strength
                                          : std::min(d, Axe_Ctrl::max_strength);
    } else if (touch.phase == Touch_Phase::ended) {
        has_began_touch = false;
        if (axe_trans && axe_trans.parent()) {
            axe_trans.set_parent(Node(), true);
            if (m_Axe_Ctrl) m_Axe_Ctrl->cannot_throw_axe = true;
            cannot_throw_axe = true;
        }
    } else if (touch.phase == Touch_Phase::cancelled) {
        // The system took the touch away (a call, the window losing focus): no throw, and
        // the aim goes with it, so no axe is left aimed with nothing holding it.
        has_began_touch = false;
        if (axe_trans && axe_trans.parent()) {
            axe_trans.object().destroy();
            set_hulu_colour(hulu_ready);
        }
    }
}

void Player_Ctrl::New_Axe() {
    set_hulu_colour(hulu_busy);
    Obj axe = world().instantiate(axe_prefab, axe_start_pos_trans);
    axe_trans = axe.node();
    axe_trans.set_local_position(Vector(0));
    m_Axe_Ctrl = Ref<Axe_Ctrl>(axe.get<Axe_Ctrl>());
}

void Player_Ctrl::Can_Throw_Axe() {
    // During a half-back the gourd shows ready, but throwing waits until play resumes;
    // after the round it keeps its round-over colour.
    if (!in_half_back_) cannot_throw_axe = false;
    if (is_start_fighting) set_hulu_colour(hulu_ready);
}

}  // namespace tumble
