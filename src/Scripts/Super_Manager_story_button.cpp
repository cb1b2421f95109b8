// The round manager's story button, left on screen by the settlement. It leads through
// three uses in turn: open the story, continue once the story has played, replay.
//
// do_anim_action_index:   0 ready to open the story (once can_do_anim is set)
//                       -99 a sequence started by the button is running
//                       888 the story plays; holds of the button go to the story
//                         1 the story has played; "继 续", waiting for the release
//                         2 ready to replay
#include "Scripts/Cam_Ctrl.h"
#include "Scripts/Player_Ctrl.h"
#include "Scripts/Super_Manager.h"
#include "Scripts/Treasure_Manager.h"
#include "engine/world.h"
#include "game.h"

namespace tumble {

namespace {
constexpr int story_ready = 0;
constexpr int button_busy = -99;
constexpr int story_playing = 888;
constexpr int story_played = 1;
constexpr int replay_ready = 2;

constexpr Vector score_txt_story_pos{0, 16, 0};
constexpr const char* alpha_strength = "_alpha_strength";

void set_overlay(const Ref<Mesh_Renderer>& rend, float strength) {
    if (auto* r = rend.get()) r->material.set_float(alpha_strength, strength);
}
}  // namespace

void Super_Manager::Anim_Action_Btn(bool is_hold_on_btn) {
    is_hold_on_btnn = is_hold_on_btn;
    if (do_anim_action_index == story_playing)
        if (auto* story = m_Treasure_Manager.get()) story->is_hold_on_btn = is_hold_on_btn;
}

void Super_Manager::Big_Btn_Action() {
    if (!can_do_anim) return;
    if (do_anim_action_index == replay_ready) {
        do_anim_action_index = button_busy;
        Replay();
    } else if (do_anim_action_index == story_ready) {
        do_anim_action_index = button_busy;
        start(Do_Anim_Action());
    }
}

void Super_Manager::Final_Continue_Btn() {
    // Only the story that the button opened can finish it.
    if (do_anim_action_index != story_playing) return;
    set_text(do_anim_btn_txt, "继 续");
    do_anim_action_index = story_played;
}

void Super_Manager::Replay() {
    if (is_replaying_) return;  // one reload, however often it is asked for
    is_replaying_ = true;
    do_anim_action_index = button_busy;
    start(Do_Replay());
}

Sequence Super_Manager::Do_Anim_Action() {
    // 1. The story comes in: the camera turns to it. The button says at once what holding
    // it will do (a blank button for the second of the opening looked broken); it answers
    // only once the story plays.
    set_text(do_anim_btn_txt, is_success_escape ? "收获成果" : "进退舍得");
    float tim = 0;
    if (auto* player = m_Player_Ctrl.get())
        if (auto* cam = player->m_Cam_Ctrl.get()) cam->cam_action_mark = Cam_Ctrl::story_view;
    anim_scene_obj.set_active(true);
    const Vector do_anim_btn_trans_origin_pos_rem = do_anim_btn_trans.position();

    // 2. The result texts shrink away, the score goes up, the story picture fades in and
    // the button moves aside, over one second.
    Node score_node = score_txt ? score_txt->node() : Node();
    while (tim < 1) {
        tim = clamp01(tim + time().frame_time);
        for (Node n : txt_scal_to_zero_transs)
            n.set_local_scale(lerp(n.local_scale(), Vector(0), tim));
        score_node.set_position(lerp(score_node.position(), score_txt_story_pos, tim));
        set_overlay(treasure_img_rend, tim);
        do_anim_btn_trans.set_position(
            lerp(do_anim_btn_trans_origin_pos_rem, do_anim_btn_aim_pos_trans.position(), tim));
        co_await end_of_frame();
    }

    // 3. The story plays toward the new total while the button is held.
    set_text(do_anim_btn_txt, is_success_escape ? "收获成果" : "进退舍得");
    do_anim_action_index = story_playing;
    if (auto* story = m_Treasure_Manager.get()) {
        story->Anim_Ctrl(is_success_escape, now_total_score);
        // A stale hold does not count, but a press made while the story came in (its
        // caption already invites it) and still held does: the story plays at once.
        story->is_hold_on_btn = is_hold_on_btnn;
    } else {
        // The story's place: a scene without one has nothing to play, so it is over at once.
        Final_Continue_Btn();
    }

    // 4. Until the story calls Final_Continue_Btn.
    while (do_anim_action_index == story_playing) co_await end_of_frame();

    // 5. A press still held from the story does not count: replay only after the release.
    while (do_anim_action_index == story_played) {
        co_await end_of_frame();
        if (!is_hold_on_btnn) do_anim_action_index = replay_ready;
    }
}

Sequence Super_Manager::Do_Replay() {
    // 1. The camera goes back to where the round starts.
    if (auto* player = m_Player_Ctrl.get())
        if (auto* cam = player->m_Cam_Ctrl.get()) cam->cam_action_mark = Cam_Ctrl::back_home;
    float tim = 0;

    // 2. The result screen shrinks away and the story picture fades out, over one second.
    Node score_node = score_txt ? score_txt->node() : Node();
    do {
        tim = clamp01(tim + time().frame_time);
        score_node.set_local_scale(lerp(score_node.local_scale(), Vector(0), tim));
        settle_board_trans.set_local_scale(lerp(settle_board_trans.local_scale(), Vector(0), tim));
        for (Node n : txt_scal_to_zero_transs)
            n.set_local_scale(lerp(n.local_scale(), Vector(0), tim));
        do_anim_btn_trans.set_local_scale(lerp(do_anim_btn_trans.local_scale(), Vector(0), tim));
        set_overlay(treasure_img_rend, 1 - tim);
        co_await end_of_frame();
    } while (tim < 1);

    // 3. The loading notice, for one frame.
    load_info.set_active(true);
    co_await end_of_frame();

    // 4. The next round.
    world().load_scene(round_scene);
}

}  // namespace tumble
