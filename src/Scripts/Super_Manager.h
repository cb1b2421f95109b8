// The round manager: one per game scene. Shows this round's multiplier, keeps the trail
// of knocked-out targets streaming into the depth (and paces the monk's fall with it),
// turns the round's hits into score and stored progress, and switches the sound.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Scripts/stored_keys.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/render_components.h"

namespace tumble {

class Player_Ctrl;
class Treasure_Manager;

// The stored total read back: signed decimal, white space and a leading sign allowed;
// anything else counts as 0.
std::int64_t parse_total_score(std::string_view text);
// The triangular number of the round's hits times its multiplier, never overflowing
// (saturates at the largest 64-bit value).
std::int64_t round_score(std::int32_t hits, std::int32_t multiplier);
// The running total after a round of `round` points: added on an escape, taken away on a
// catch, never below 0 and saturating at the largest 64-bit value.
std::int64_t next_total_score(std::int64_t old_total, std::int64_t round, bool escaped);
// This round's multiplier from the stored bonus: one more, and never below 1 (a stored
// value the game never writes, negative or the largest, still gives a playable round).
std::int32_t round_multiplier(std::int32_t stored_bonus);

class Super_Manager : public Component {
  public:
    Ref<Player_Ctrl> m_Player_Ctrl;
    Ref<Treasure_Manager> m_Treasure_Manager;  // the story, when the scene has one
    std::int64_t now_total_score = 0;
    // The trail, oldest first: one copy of the ring mesh a ring, moved in one pass and drawn
    // in one call (the rings that land are no nodes once they are in it). Made when the
    // first ring lands; gone once the settlement has counted it.
    Ref<Mesh_Instances> bg_target_rings;
    Obj old_target_score_text_temp;  // the latest hit's number in the trail
    bool can_change_old_target_display = false;
    float move_back_time_length = 0;              // seconds left of the trail animation
    float lerp_dis_tim_length = 0;                // 1 / N
    std::int32_t bg_target_trans_list_count = 0;  // N
    bool stop_targets_move_back_action = false;
    Node settle_board_trans;
    Ref<Text_Mesh> settle_board_txt;
    Vector settle_board_txt_aim_pos{0};
    Ref<Mesh_Renderer> title_rend;
    std::vector<Texture> title_rend_texs;
    Vector title_rend_aim_pos{0};
    Vector title_rend_aim_size{1};
    Ref<Text_Mesh> bei_shu_txt;
    Node beishu_aim_pos_trans;
    Ref<Text_Mesh> score_txt;
    Vector score_txt_aim_pos{0};
    Vector score_txt_aim_size{1};
    std::vector<Texture> Cheng_Wei_texs;
    std::vector<Texture> Ji_Bie_texs;
    Ref<Mesh_Renderer> Cheng_Wei_rend;
    Ref<Mesh_Renderer> Ji_Bie_rend;
    Ref<Text_Mesh> deng_ji_txt;
    Colour warm_clr{1, 0.9568f, 0.8392f, 1};
    Colour alpha_clr{1, 1, 1, 0};
    std::int32_t score = 0;
    std::int32_t this_time_beishu = 0;  // m, this round's multiplier
    std::int32_t do_anim_action_index = 0;
    bool is_hold_on_btnn = false;
    bool can_do_anim = false;
    Node do_anim_btn_trans;
    Node do_anim_btn_aim_pos_trans;
    Ref<Text_Mesh> do_anim_btn_txt;
    std::vector<Node> txt_scal_to_zero_transs;
    Obj anim_scene_obj;
    Ref<Mesh_Renderer> treasure_img_rend;
    bool is_success_escape = false;
    std::int32_t now_dengji = 0;
    Obj load_info;
    Ref<Audio_Source> sound_source;

    void on_create() override;

    // A ring has landed in the trail; `target_score_text` is its number when it is the
    // one that carries the hit's number, else empty.
    void New_Bg_Target(Node t, Obj target_score_text);
    // A throw has hit a ring: the fall slows and the previous number freezes.
    void Old_Target_Change_Display();
    // The end of the round's bookkeeping: score, total, next multiplier, best level.
    // `also`: more of the same change (the guide's end is saved with the round).
    void Save_Scoree_Data(bool success_escape, Store::Change_Body also = {});
    // The end of the round's show: the trail flies onto the board and is counted, the
    // result settles, and the story button grows. Called once, when the arm is done.
    void Settle_Action();

    // The story button. Its press and release (held or not)...
    void Anim_Action_Btn(bool is_hold_on_btn);
    // ...and its click: open the story, later replay.
    void Big_Btn_Action();
    // The story has played the whole difference: the story button offers to continue.
    void Final_Continue_Btn();
    // Shrinks the result away and starts the next round, whatever the button's state.
    void Replay();
    // The level display: next round's multiplier text, rank and grade pictures of level
    // k. The settlement's own; public for its tests.
    void Now_Dengji_Display(int dengji_num);
    // The game scene's sound button.
    void BGM_Switch();

    template <class V>
    void fields(V& v) {
        v("settle_board_trans", settle_board_trans);
        v("settle_board_txt", settle_board_txt);
        v("settle_board_txt_aim_pos", settle_board_txt_aim_pos);
        v("title_rend", title_rend);
        v("title_rend_texs", title_rend_texs);
        v("title_rend_aim_pos", title_rend_aim_pos);
        v("title_rend_aim_size", title_rend_aim_size);
        v("bei_shu_txt", bei_shu_txt);
        v("beishu_aim_pos_trans", beishu_aim_pos_trans);
        v("score_txt", score_txt);
        v("score_txt_aim_pos", score_txt_aim_pos);
        v("score_txt_aim_size", score_txt_aim_size);
        v("Cheng_Wei_texs", Cheng_Wei_texs);
        v("Ji_Bie_texs", Ji_Bie_texs);
        v("Cheng_Wei_rend", Cheng_Wei_rend);
        v("Ji_Bie_rend", Ji_Bie_rend);
        v("deng_ji_txt", deng_ji_txt);
        v("do_anim_action_index", do_anim_action_index);
        v("do_anim_btn_trans", do_anim_btn_trans);
        v("do_anim_btn_aim_pos_trans", do_anim_btn_aim_pos_trans);
        v("do_anim_btn_txt", do_anim_btn_txt);
        v("txt_scal_to_zero_transs", txt_scal_to_zero_transs);
        v("anim_scene_obj", anim_scene_obj);
        v("treasure_img_rend", treasure_img_rend);
        v("load_info", load_info);
        v("sound_source", sound_source);
    }
    template <class M>
    static void methods(M& m) {
        m("BGM_Switch", &Super_Manager::BGM_Switch);
        m("Settle_Action", &Super_Manager::Settle_Action);
        m("Anim_Action_Btn(true)", &Super_Manager::Anim_Action_Btn, true);
        m("Anim_Action_Btn(false)", &Super_Manager::Anim_Action_Btn, false);
        m("Big_Btn_Action", &Super_Manager::Big_Btn_Action);
        m("Replay", &Super_Manager::Replay);
    }

    // Where the target of age rank k (1 = newest) settles in the trail, and its value.
    static float trail_radius(int k);
    static float trail_depth(int k);
    static float trail_scale(int k);
    static float trail_value(int k, int trail_length);

    // The trail's ring copies, or null before the first ring lands (and once counted).
    Mesh_Instances* trail_rings() const { return bg_target_rings.get(); }

    // One frame of the trail's animation for copy i of a trail of n (its age rank k = n - i),
    // `step` being 1 / n and `rem` the seconds of the animation left: the copy moves, grows
    // and darkens toward the place of its age...
    static void move_trail_target(Mesh_Instances& rings, int i, int n, float step, float rem);
    // ...and the same for copies 0 to count - 1, four at a time: the same bits as one by one.
    static void move_trail_targets(Mesh_Instances& rings, int count, int n, float step, float rem);

  private:
    Sequence Do_Move_Back();
    // The latest number follows its ring's copy as it did as the ring's child.
    void place_trail_number();
    // The ring copy that carries the latest number (-1 none), and the number's placement
    // under it.
    int number_ring_ = -1;
    Vector number_offset_{0};
    Rotation number_turn_ = identity_rotation;
    Vector number_scale_{1};
    Sequence Do_Settle_Action();
    Sequence Do_Anim_Action();
    Sequence Do_Replay();
    bool is_replaying_ = false;
    // The round's bookkeeping is done: the trail counted into the stored total is closed.
    bool is_round_saved_ = false;
};

}  // namespace tumble
