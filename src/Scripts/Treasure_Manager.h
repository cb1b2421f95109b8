// The story of the monk's journey down the mountain: a model of 102 nodes posed by three
// recorded clips, played as one chain of 56 steps, each step paid for with score. The
// running total places the story when the game scene loads; after a round the story plays
// toward the new total while the player holds the story button, forward after an escape
// and backward after a catch. When the whole chain is complete the treasure box opens and
// the merit collected beyond it counts in the box. The story camera can be turned a little
// by dragging while the story plays. One per game scene, under the story root.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/render_components.h"

namespace tumble {

class Treasure_Manager : public Component {
  public:
    // Node i of every clip step, in the clips' node order.
    std::vector<Node> animed_trans;
    std::vector<std::string> anim_strs;  // the clip texts, clip 0 first
    std::vector<int> clip_trans_count_list;
    std::vector<int> clip_step_count_list;
    int clip_count = 0;
    // Clip, then step, to the recorded values of every node of that step.
    std::map<int, std::map<int, std::vector<Vector>>> aim_pos_list_dic_dic;
    std::map<int, std::map<int, std::vector<Rotation>>> aim_rot_list_dic_dic;
    std::map<int, std::map<int, std::vector<Vector>>> aim_scal_list_dic_dic;
    // True while the player holds the story button; written by the round manager's
    // button handlers, read once a frame by the playback.
    bool is_hold_on_btn = false;
    std::int64_t now_score = 0;        // the total the story shows
    std::int64_t now_total_score = 0;  // the total it plays toward
    int sign_mark = 1;                 // 1 forward, -1 backward after a lost round
    bool is_finish_all_anim = false;
    bool is_back_to_zero = false;
    Ref<Text_Mesh> score_text;                   // the score still to play
    Ref<Text_Mesh> story_title_text;             // the current step's title
    Ref<Text_Mesh> progress_text;                // "(a/b)"
    std::vector<std::string> stroy_title_names;  // entry g + 1 is the title of step g
    Ref<Animator> muyu_anim;                     // the story's wooden fish
    int clip_trans_count = 0;                    // how many nodes the current transition drives
    // The current transition's start and end poses; they point into the tables above.
    const std::vector<Vector>* Anim_Action_origin_pos_list = &no_vectors;
    const std::vector<Rotation>* Anim_Action_origin_rot_list = &no_rotations;
    const std::vector<Vector>* Anim_Action_origin_scal_list = &no_vectors;
    const std::vector<Vector>* Anim_Action_aim_pos_list = &no_vectors;
    const std::vector<Rotation>* Anim_Action_aim_rot_list = &no_rotations;
    const std::vector<Vector>* Anim_Action_aim_scal_list = &no_vectors;
    float progress = 0;                  // 0 at the start pose, 1 at the end pose
    int old_clip_total_step_length = 0;  // the total at which the current step begins
    int now_clip_step_count = 0;         // points paid into the current step
    bool is_switch_clip = false;         // the playback moved to another step this frame
    Obj sword;                           // shown from step 38 on
    Obj hat;                             // shown for steps 38 to 50
    Obj hat1;                            // shown from step 51 on
    int now_clip_index = 0;
    int now_clip_step_index = 0;
    int now_clip_length = 0;                               // the points the current step costs
    int now_index_in_all_clip = 0;                         // the current step g
    std::vector<int> all_clip_step_Need_score_list;        // Need[g]
    std::vector<int> all_clip_step_tatal_score_list;       // T[g]: the total at which g begins
    std::vector<int> all_clip_story_score_ref_list;        // progress denominators
    std::vector<int> all_clip_story_total_score_ref_list;  // progress offsets
    std::int64_t max_story_score = 0;  // the total at which the story was completed
    Node treasure_cam_trans;           // the story camera
    Node cam_trans_ref;                // the orbit reference it follows
    float touch_scal_fix = 0;          // degrees of turn per pixel of drag
    Vector began_click_pos{0};
    bool is_treasure_box_action = false;  // the playback has started: the camera follows
    Node treasure_box_cover_trans;        // the lid
    Ref<Text_Mesh> gongde_txt;            // the merit text in the open box
    Obj box;                              // hidden when the box opens

    template <class V>
    void fields(V& v) {
        v("animed_trans", animed_trans);
        v("score_text", score_text);
        v("story_title_text", story_title_text);
        v("progress_text", progress_text);
        v("stroy_title_names", stroy_title_names);
        v("muyu_anim", muyu_anim);
        v("sword", sword);
        v("hat", hat);
        v("hat1", hat1);
        v("all_clip_step_Need_score_list", all_clip_step_Need_score_list);
        v("all_clip_step_tatal_score_list", all_clip_step_tatal_score_list);
        v("all_clip_story_score_ref_list", all_clip_story_score_ref_list);
        v("all_clip_story_total_score_ref_list", all_clip_story_total_score_ref_list);
        v("treasure_cam_trans", treasure_cam_trans);
        v("cam_trans_ref", cam_trans_ref);
        v("treasure_box_cover_trans", treasure_box_cover_trans);
        v("gongde_txt", gongde_txt);
        v("box", box);
    }

    // What is wrong with the editor-set tables and nodes for the shipped clips, or "" when
    // they hold together; the scene loader refuses a story that breaks them.
    std::string field_problem() const;

    // The creation step, as the game scene loads: reads the clips, places the story at the
    // stored total (as it stands before the round) and the story camera on its reference.
    void on_create() override;
    // Follows the orbit reference once the playback has started.
    void update() override;

    // Starts playing the story toward the new total: forward after an escape, backward
    // after a catch. Called once per scene load, when the story has been brought in.
    void Anim_Ctrl(bool is_success_escape, std::int64_t m_now_total_score);

    void Load_Data();
    void Init_Data();
    void Refresh_Anim_Data();
    void Init_Anim();
    void Special_Obj_For_Clip();
    void Anim_Action();
    void Play_Foward_Anim();
    void Play_Invert_Anim();
    void Cam_Ctrl();
    void Cam_Ctrl_For_Editor();

    // The progress text of the current step, "(a/b)", and its title.
    std::string progress_label() const;
    std::string step_title() const;
    // The points per frame that reach `aim` in about 1.1 s at this frame's rate; never
    // below 2, and a distance too large for a frame's count saturates.
    std::int32_t speed_limit(std::int64_t aim) const;
    // The playback has played the whole difference and handed the continue over.
    bool has_played_the_difference() const { return has_finished_; }

  private:
    static const std::vector<Vector> no_vectors;
    static const std::vector<Rotation> no_rotations;

    Sequence Do_Anim_Ctrl();
    Sequence Open_Box();
    bool build_tables();
    void place_at_stored_total();
    void place_complete_story();
    // The whole chain is played, now or before the scene loaded: the complete title, and
    // the box opens to count the merit collected beyond the story's last total.
    void complete_story();
    // The title of the current step and its progress; "功成名就" and no progress once complete.
    void show_step_texts();
    void apply_pose();
    void turn_reference(float yaw_degrees, float pitch_degrees);

    bool has_tables_ = false;       // the clips and score tables are usable
    bool has_started_ = false;      // Anim_Ctrl has run
    bool has_finished_ = false;     // the whole difference is played
    bool has_touch_ = false;        // a first touch was seen last frame
    Vector2 last_touch_pos_{0, 0};  // where it was
    bool was_mouse_down_ = false;
};

}  // namespace tumble
