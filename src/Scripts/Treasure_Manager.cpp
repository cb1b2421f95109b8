/*
 * Plays the story as a count from the stored total to the round's new total, moving the animated
 * nodes between recorded poses as it goes. At creation the clip texts become pose tables, the
 * tables are checked, and the stored total decides the step, clip and progress to show. Anim_Ctrl
 * then starts a per-frame loop that moves now_score while the button is held. Anim_Action turns
 * each new score into a pose or a change of step, and the loop ends by telling Super_Manager. The
 * global step index, the clip and step indices and now_score describe one position and must change
 * together.
 */
#include "Scripts/Treasure_Manager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Scripts/Baked_Pose_Text.h"
#include "Scripts/Story_Clip_Texts.h"
#include "Scripts/Super_Manager.h"
#include "Scripts/stored_keys.h"
#include "engine/log.h"
#include "engine/result.h"
#include "engine/store.h"
#include "engine/ui.h"
#include "engine/world.h"

namespace tumble {

const std::vector<Vector> Treasure_Manager::no_vectors;
const std::vector<Rotation> Treasure_Manager::no_rotations;

namespace {

constexpr const char* complete_title = "功成名就";
constexpr std::size_t story_node_count = 102;

// Switches off the whole object the text sits on, not just its wording. A reference that holds
// nothing is passed over.
void hide_object_of(const Ref<Text_Mesh>& text) {
    if (auto* t = text.get()) t->object().set_active(false);
}

void show_object_of(const Ref<Text_Mesh>& text) {
    if (auto* t = text.get()) t->object().set_active(true);
}

void set_knock(const Ref<Animator>& fish, bool knock) {
    if (auto* a = fish.get()) a->set_bool("settle_knock", knock);
}

// The 32-bit view of a total that the step arithmetic works in.
int as_int32(std::int64_t v) {
    // Keeps the low 32 bits only: a total of 4294967301 (2^32 + 5) comes out as 5.
    return static_cast<int>(static_cast<std::int32_t>(v));
}

// The recorded values of one step of one clip. The playback asks only for steps the clips
// have (the tables hold every step of every clip), and never adds one by asking.
template <class Value>
const std::vector<Value>& recorded_step(
    const std::map<int, std::map<int, std::vector<Value>>>& table, int clip, int step) {
    if (auto c = table.find(clip); c != table.end())
        if (auto s = c->second.find(step); s != c->second.end()) return s->second;
    fail_invariant("the story has no recorded step " + std::to_string(step) + " of clip " +
                   std::to_string(clip));
}

}  // namespace

// The tables ----------------------------------------------------------------------------------

std::string Treasure_Manager::field_problem() const {
    // Returns the first mismatch found, or an empty text when the tables agree. The playback
    // indexes these lists without further checks, so every size it relies on is settled here.
    // Totals mark the borders of steps, which is why n steps need n + 1 of them.
    const std::size_t steps = story_clip_transition_count;
    const auto& T = all_clip_step_tatal_score_list;
    const auto& need = all_clip_step_Need_score_list;
    auto count = [](std::size_t n) { return std::to_string(n); };
    if (animed_trans.size() < story_node_count)
        return "animed_trans lists " + count(animed_trans.size()) + " nodes; the clips animate " +
               count(story_node_count);
    if (T.size() != steps + 1)
        return "all_clip_step_tatal_score_list has " + count(T.size()) +
               " entries; the story has " + count(steps) + " steps, so it needs " +
               count(steps + 1);
    // The totals must rise strictly: the search for the current step takes the first border above
    // the score, and an equal pair would give a step of length zero, by which progress is divided.
    for (std::size_t g = 0; g < steps; ++g)
        if (T[g] >= T[g + 1])
            return "all_clip_step_tatal_score_list does not rise at entry " + count(g + 1) + " (" +
                   std::to_string(T[g]) + " then " + std::to_string(T[g + 1]) + ")";
    if (need.size() < steps)
        return "all_clip_step_Need_score_list has " + count(need.size()) + " entries; it needs " +
               count(steps);
    // The difference is taken in 64 bits so that two distant totals cannot overflow. Totals 10 and
    // 30 require a need of 20.
    for (std::size_t g = 0; g < steps; ++g)
        if (static_cast<std::int64_t>(need[g]) != static_cast<std::int64_t>(T[g + 1]) - T[g])
            return "all_clip_step_Need_score_list entry " + count(g) + " is " +
                   std::to_string(need[g]) + " but the totals differ by " +
                   std::to_string(static_cast<std::int64_t>(T[g + 1]) - T[g]);
    if (all_clip_story_score_ref_list.size() < steps)
        return "all_clip_story_score_ref_list has " + count(all_clip_story_score_ref_list.size()) +
               " entries; it needs " + count(steps);
    if (all_clip_story_total_score_ref_list.size() < steps + 1)
        return "all_clip_story_total_score_ref_list has " +
               count(all_clip_story_total_score_ref_list.size()) + " entries; it needs " +
               count(steps + 1);
    if (stroy_title_names.size() < steps + 1)
        return "stroy_title_names has " + count(stroy_title_names.size()) + " entries; it needs " +
               count(steps + 1);
    return "";
}

void Treasure_Manager::on_create() {
    // The texts must be loaded first, since Init_Data takes the number of clips from them.
    Load_Data();
    Init_Data();
    // The title and progress of the step the total stands at, already there when the story
    // comes in (the playback writes the same when it starts a second later), so that the
    // title band never shows empty.
    if (has_tables_) show_step_texts();
    // The points still to play are known only when the story opens: until then their
    // badge is not shown (it came in empty).
    hide_object_of(score_text);
    // The camera starts exactly on its reference; update would otherwise glide it there from
    // wherever the scene left it.
    if (treasure_cam_trans && cam_trans_ref)
        treasure_cam_trans.set_position_and_rotation(cam_trans_ref.position(),
                                                     cam_trans_ref.rotation());
    // Against the view the player sees, not the whole window (a wide one has bars).
    const float diagonal =
        Screen_Mapping::fit(input().screen_width(), input().screen_height()).view_diagonal();
    // Degrees per pixel: a drag as long as the view's diagonal asks for 100 degrees, so a diagonal
    // of 2000 gives 0.05. With no diagonal the factor is 0 and drags turn nothing, which avoids a
    // division by zero.
    touch_scal_fix = diagonal > 0 ? 100.0f / diagonal : 0.0f;
}

void Treasure_Manager::Load_Data() {
    for (std::string_view text : story_clip_texts) anim_strs.emplace_back(text);
}

void Treasure_Manager::Init_Data() {
    // If the tables fail, the story is never placed and no pose is touched. Do_Anim_Ctrl looks at
    // the same flag and then sets the score straight to the new total.
    has_tables_ = build_tables();
    if (!has_tables_) return;
    place_at_stored_total();
}

// Reads every clip into tables keyed by clip and step, and succeeds only if all clips can be read
// and the lists agree. A failure part way leaves the tables half filled, so nothing may use them
// unless this returned true.
bool Treasure_Manager::build_tables() {
    clip_count = static_cast<int>(anim_strs.size());
    for (int c = 0; c < clip_count; ++c) {
        auto clip = read_clip(anim_strs[static_cast<std::size_t>(c)]);
        if (!clip) {
            log::error("story clip " + std::to_string(c) + " cannot be read (" +
                       clip.error().text() + "); the story stays as it is");
            return false;
        }
        clip_trans_count_list.push_back(clip->node_count);
        clip_step_count_list.push_back(static_cast<int>(clip->steps.size()));
        auto& positions = aim_pos_list_dic_dic[c];
        auto& rotations = aim_rot_list_dic_dic[c];
        auto& scales = aim_scal_list_dic_dic[c];
        for (std::size_t s = 0; s < clip->steps.size(); ++s) {
            Pose_Step& step = clip->steps[s];
            // The parsed clip is local and about to be dropped, so its lists are moved into the
            // tables instead of copied.
            positions[static_cast<int>(s)] = std::move(step.positions);
            rotations[static_cast<int>(s)] = std::move(step.rotations);
            scales[static_cast<int>(s)] = std::move(step.scales);
        }
    }
    if (std::string problem = field_problem(); !problem.empty()) {
        log::error("the story cannot play: " + problem);
        return false;
    }
    return true;
}

void Treasure_Manager::place_at_stored_total() {
    now_score = stored::read_total(store());
    // A stored total is never negative; a damaged one counts as the start of the story.
    if (now_score < 0) now_score = 0;

    const auto& T = all_clip_step_tatal_score_list;
    const int L = static_cast<int>(T.size());
    int g = L - 1;
    bool found = false;
    // Finds the first step whose end lies above the score, so a score exactly on a border belongs
    // to the step that begins there. With totals 0, 10, 30: a score of 10 gives g = 1, and 30
    // finds no step, which means the story is complete.
    for (int i = 0; i + 1 < L; ++i) {
        if (now_score < T[static_cast<std::size_t>(i) + 1]) {
            g = i;
            found = true;
            break;
        }
    }
    now_index_in_all_clip = g;
    if (!found) {
        place_complete_story();
        return;
    }
    // Splits the score into the step's start and the points gained within it. With totals 0, 10,
    // 30 and a score of 15: start 10, length 20, count 5, progress 0.25.
    old_clip_total_step_length = T[static_cast<std::size_t>(g)];
    now_clip_length = all_clip_step_Need_score_list[static_cast<std::size_t>(g)];
    now_clip_step_count = as_int32(now_score) - old_clip_total_step_length;
    progress = static_cast<float>(now_clip_step_count) / static_cast<float>(now_clip_length);

    bool matched = false;
    int offset = 0;
    // Turns the global step into a clip and a step within it. A clip with n poses has n - 1
    // transitions. With clips of 4 and 3 poses, steps 0 to 2 fall in clip 0 and steps 3 and 4 in
    // clip 1, so g = 3 becomes clip 1, step 0.
    for (int c = 0; c < clip_count; ++c) {
        const int steps = clip_step_count_list[static_cast<std::size_t>(c)];
        if (g < offset + steps - 1 && !matched) {
            now_clip_index = c;
            now_clip_step_index = g - offset;
            matched = true;
        }
        offset += steps - 1;
    }
    Special_Obj_For_Clip();
    // Must come before Init_Anim, which reads the poses through the pointers set here.
    Refresh_Anim_Data();
    Init_Anim();
}

// Shows the very last recorded pose with no blending. The box and the complete state's score base
// are left to complete_story, which runs when the playback starts. The flag set here already makes
// on_create show the closing title.
void Treasure_Manager::place_complete_story() {
    is_finish_all_anim = true;
    now_clip_index = clip_count - 1;
    const int last_step = clip_step_count_list.back() - 1;
    now_clip_step_index = last_step;
    clip_trans_count = clip_trans_count_list.back();
    // The pointers refer to lists inside the tables. Entries of a std::map stay where they are, so
    // the pointers hold as long as the tables are not emptied or replaced.
    Anim_Action_origin_pos_list = &recorded_step(aim_pos_list_dic_dic, now_clip_index, last_step);
    Anim_Action_origin_rot_list = &recorded_step(aim_rot_list_dic_dic, now_clip_index, last_step);
    Anim_Action_origin_scal_list = &recorded_step(aim_scal_list_dic_dic, now_clip_index, last_step);
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(clip_trans_count), animed_trans.size());
    for (std::size_t i = 0; i < n; ++i) {
        Node node = animed_trans[i];
        node.set_rotation((*Anim_Action_origin_rot_list)[i]);
        node.set_local_position((*Anim_Action_origin_pos_list)[i]);
        node.set_local_scale((*Anim_Action_origin_scal_list)[i]);
    }
    sword.set_active(true);
}

// Points the pose lists at the two ends of the current transition. Call it after every change of
// clip or step index, before apply_pose.
void Treasure_Manager::Refresh_Anim_Data() {
    const int c = now_clip_index, k = now_clip_step_index;
    const int steps = clip_step_count_list[static_cast<std::size_t>(c)];
    clip_trans_count = clip_trans_count_list[static_cast<std::size_t>(c)];
    Anim_Action_origin_pos_list = &recorded_step(aim_pos_list_dic_dic, c, k);
    Anim_Action_origin_rot_list = &recorded_step(aim_rot_list_dic_dic, c, k);
    Anim_Action_origin_scal_list = &recorded_step(aim_scal_list_dic_dic, c, k);
    // True only on a clip's final pose, where the target becomes the next clip's first pose. With
    // 4 poses, k = 2 aims at pose 3, while k = 3 aims at pose 0 of the next clip. Placement and
    // forward play stop at k = 2; only Play_Invert_Anim sets k = 3.
    const bool last_step = k + 2 > steps;
    const int aim_clip = last_step ? c + 1 : c;
    const int aim_step = last_step ? 0 : k + 1;
    Anim_Action_aim_pos_list = &recorded_step(aim_pos_list_dic_dic, aim_clip, aim_step);
    Anim_Action_aim_rot_list = &recorded_step(aim_rot_list_dic_dic, aim_clip, aim_step);
    Anim_Action_aim_scal_list = &recorded_step(aim_scal_list_dic_dic, aim_clip, aim_step);
}

void Treasure_Manager::Init_Anim() {
    apply_pose();
}

void Treasure_Manager::apply_pose() {
    // The two ends may come from different clips with different node counts, so only nodes present
    // in both are posed. The rotation and scale lists are not measured here and must be as long as
    // the position lists.
    const std::size_t n =
        std::min({static_cast<std::size_t>(std::max(clip_trans_count, 0)), animed_trans.size(),
                  Anim_Action_origin_pos_list->size(), Anim_Action_aim_pos_list->size()});
    const float t = clamp01(progress);
    for (std::size_t i = 0; i < n; ++i) {
        Node node = animed_trans[i];
        node.set_rotation(
            nlerp((*Anim_Action_origin_rot_list)[i], (*Anim_Action_aim_rot_list)[i], t));
        node.set_local_position(
            lerp_clamped((*Anim_Action_origin_pos_list)[i], (*Anim_Action_aim_pos_list)[i], t));
        node.set_local_scale(
            lerp_clamped((*Anim_Action_origin_scal_list)[i], (*Anim_Action_aim_scal_list)[i], t));
    }
}

void Treasure_Manager::Special_Obj_For_Clip() {
    // Depends on the step index alone, so it gives the same result in either direction: going back
    // from step 51 to 50 swaps hat1 for hat again.
    const int g = now_index_in_all_clip;
    sword.set_active(g >= 38);
    hat.set_active(g >= 38 && g <= 50);
    hat1.set_active(g >= 51);
}

// For step g the count starts from entry g + 1 of the total list, and the goal is entry g of the
// score list. At g = 2, a score of 130 with 100 in total entry 3 and 50 in score entry 2 reads
// "(30/50)". Not for a complete story, where g + 1 lies beyond the checked sizes.
std::string Treasure_Manager::progress_label() const {
    const auto g = static_cast<std::size_t>(now_index_in_all_clip);
    const std::int64_t a =
        static_cast<std::int64_t>(as_int32(now_score)) - all_clip_story_total_score_ref_list[g + 1];
    return "(" + std::to_string(a) + "/" + std::to_string(all_clip_story_score_ref_list[g]) + ")";
}

std::string Treasure_Manager::step_title() const {
    return stroy_title_names[static_cast<std::size_t>(now_index_in_all_clip) + 1];
}

// Playback ------------------------------------------------------------------------------------

void Treasure_Manager::Anim_Ctrl(bool is_success_escape, std::int64_t m_now_total_score) {
    // Once per scene load: a second call would restart the count and the box.
    if (has_started_) return;
    has_started_ = true;
    now_total_score = m_now_total_score;
    // A lost round counts down: the sign turns the distance, the border to stop at and the
    // direction in which steps change.
    if (!is_success_escape) sign_mark = -1;
    start(Do_Anim_Ctrl());
}

std::int32_t Treasure_Manager::speed_limit(std::int64_t aim) const {
    // Gives the most points a single frame may add: 0.9 of the distance per second, but at least
    // 2, so the count cannot stall near its goal. A distance of 1000 at 0.025 s per frame gives
    // 22.5, cut to 22.
    const std::int64_t distance = (aim - now_score) * sign_mark;
    const float limit = time().frame_time * static_cast<float>(distance) * 0.9f;
    // A huge distance saturates instead of wrapping.
    if (!(limit < static_cast<float>(std::numeric_limits<std::int32_t>::max())))
        return std::numeric_limits<std::int32_t>::max();
    const auto speed = static_cast<std::int32_t>(limit);
    return speed < 3 ? 2 : speed;
}

void Treasure_Manager::show_step_texts() {
    // The complete case must be told apart first, because the step index then stands past the last
    // step and has no label or title of its own.
    if (is_finish_all_anim) {
        hide_object_of(progress_text);
        set_text(story_title_text, complete_title);
    } else {
        set_text(progress_text, progress_label());
        set_text(story_title_text, step_title());
    }
}

Sequence Treasure_Manager::Do_Anim_Ctrl() {
    set_text(score_text, std::to_string(now_total_score - now_score));
    show_object_of(score_text);
    is_treasure_box_action = true;
    if (!has_tables_) {
        // The story cannot move (its tables are broken): the round still goes on.
        now_score = now_total_score;
    } else if (is_finish_all_anim) {
        complete_story();
    } else {
        show_step_texts();
    }
    std::int64_t speed = 0;
    std::int64_t max_speed = speed_limit(now_total_score);

    for (;;) {
        // Tested before anything moves, so a round that changes nothing ends without a hold. After
        // a normal run the final score has already been posed in the previous pass. The call to
        // the manager ends the wait in Do_Anim_Action.
        if (now_score == now_total_score) {
            co_await end_of_frame();
            set_knock(muyu_anim, false);
            has_finished_ = true;
            if (auto manager = find_single<Super_Manager>()) manager->Final_Continue_Btn();
            co_return;
        }
        if (is_hold_on_btn) {
            set_knock(muyu_anim, true);
            // Speed builds by 2 a frame and falls by 5, so a release coasts briefly to a stop.
            // With a limit of 22, full speed takes 11 frames.
            speed = std::min(speed + 2, max_speed);
        } else {
            set_knock(muyu_anim, false);
            speed = std::max<std::int64_t>(speed - 5, 0);
        }
        // A change of step gets one pass even at speed 0, so that the new limit is worked out and
        // the flag cleared.
        if (is_switch_clip || speed > 0) {
            const auto& T = all_clip_step_tatal_score_list;
            const auto g = static_cast<std::size_t>(now_index_in_all_clip);
            // The score may not jump over a step's border. With totals 0, 10, 30, a goal of 25, a
            // score of 8 and speed 5, it stops at 10 instead of 13. Anim_Action compares for
            // equality, so without this stop a change of step could be missed.
            std::int64_t bound = now_total_score;
            if (!is_finish_all_anim) {
                if (sign_mark > 0)
                    bound = std::min<std::int64_t>(bound, T[g + 1]);
                else if (now_index_in_all_clip > 0)
                    bound = std::max<std::int64_t>(bound, T[g]);
            }
            // From the first change of step on, the limit follows the distance to the next stop,
            // not to the final total.
            if (is_switch_clip) max_speed = speed_limit(bound);

            now_score += speed * sign_mark;
            now_score = sign_mark > 0 ? std::min(now_score, bound) : std::max(now_score, bound);

            set_text(score_text, std::to_string(now_total_score - now_score));
            if (now_score == now_total_score) hide_object_of(score_text);

            if (!is_finish_all_anim) {
                now_clip_step_count = as_int32(now_score) - old_clip_total_step_length;
                progress =
                    static_cast<float>(now_clip_step_count) / static_cast<float>(now_clip_length);
                set_text(progress_text, progress_label());
            }
            // Once the story is complete the score still runs on to the total, but only the
            // surplus label follows it; the pose stays.
            if (is_finish_all_anim) {
                is_switch_clip = false;
                set_text(gongde_txt, "功德量\n" + std::to_string(now_score - max_story_score));
            } else if (!is_back_to_zero) {
                Anim_Action();
            }
        }
        co_await end_of_frame();
    }
}

void Treasure_Manager::Anim_Action() {
    is_switch_clip = false;
    // Standing at a step's end changes step only when counting up, and at its start only when
    // counting down. A step just entered backward begins with its count equal to its length, so
    // the direction test keeps it from switching straight back.
    if (now_clip_step_count == now_clip_length) {
        if (sign_mark > 0) {
            is_switch_clip = true;
            Play_Foward_Anim();
        }
    } else if (now_clip_step_count == 0 && sign_mark < 0) {
        is_switch_clip = true;
        Play_Invert_Anim();
    }
    if (is_finish_all_anim && is_switch_clip) {
        // Just completed: the last frame stopped short of the final pose, which the story
        // holds from now on (as a story loaded complete shows it).
        progress = 1;
        apply_pose();
    }
    // Both end states leave an index outside the tables: the clip index past the last clip, or the
    // step index at -1. Refreshing from them would fail.
    if (is_finish_all_anim || is_back_to_zero) return;
    if (is_switch_clip) {
        const auto g = static_cast<std::size_t>(now_index_in_all_clip);
        now_clip_length = all_clip_step_Need_score_list[g];
        old_clip_total_step_length = all_clip_step_tatal_score_list[g];
        set_text(story_title_text, step_title());
        Special_Obj_For_Clip();
        Refresh_Anim_Data();
    }
    apply_pose();
}

void Treasure_Manager::Play_Foward_Anim() {
    progress = 0;
    const int old_k = now_clip_step_index;
    ++now_clip_step_index;
    ++now_index_in_all_clip;
    // With 4 poses, finishing the transition from pose 2 to 3 has old_k = 2, and 2 + 2 reaches 4,
    // so the next clip starts at step 0.
    if (old_k + 2 >= clip_step_count_list[static_cast<std::size_t>(now_clip_index)]) {
        ++now_clip_index;
        now_clip_step_index = 0;
    }
    if (now_clip_index >= clip_count) complete_story();
}

void Treasure_Manager::complete_story() {
    // Set before the texts are written, since show_step_texts chooses by it.
    is_finish_all_anim = true;
    show_step_texts();
    // The total at which the last step ends, the table's last entry: the step index stands
    // there both when a step played forward completes the story and when a stored total
    // placed it complete.
    max_story_score = all_clip_step_tatal_score_list.back();
    // Runs alongside the counting loop, which goes on if points remain.
    start(Open_Box());
}

void Treasure_Manager::Play_Invert_Anim() {
    // Going backward, the earlier step is entered at its end, so its pose starts at the target and
    // moves toward the origin.
    progress = 1;
    --now_clip_step_index;
    --now_index_in_all_clip;
    if (now_clip_step_index > 0) return;
    if (now_clip_index != 0) {
        // Leaving a clip's first transition backward. From step 1 the story shows the
        // previous clip's last step, whose pose the two clips share; from step 0 (a story
        // placed at the start of a clip) that pose has already been passed, so it goes on
        // to the previous clip's last transition and the step stays the one the total is in.
        const bool passed_first_step = now_clip_step_index < 0;
        --now_clip_index;
        const int steps = clip_step_count_list[static_cast<std::size_t>(now_clip_index)];
        // If the previous clip has 4 poses, arriving from step 1 gives its step 3, and arriving
        // from step 0 gives step 2.
        now_clip_step_index = passed_first_step ? steps - 2 : steps - 1;
    } else if (now_clip_step_index < 0) {
        now_index_in_all_clip = 0;
        // The story is back at its start: the loop stops calling Anim_Action, while the score may
        // still run down to the total.
        is_back_to_zero = true;
    }
}

// The story camera and the box ----------------------------------------------------------------

void Treasure_Manager::update() {
    // Nothing moves until Do_Anim_Ctrl has begun. The reference is turned first, then the camera
    // covers part of the remaining way: 6 percent at 0.02 s per frame, all of it once a frame
    // lasts a third of a second.
    if (!is_treasure_box_action) return;
    Cam_Ctrl();
    const float f = clamp01(3 * time().frame_time);
    treasure_cam_trans.set_position(
        lerp_clamped(treasure_cam_trans.position(), cam_trans_ref.position(), f));
    treasure_cam_trans.set_rotation(
        nlerp(treasure_cam_trans.rotation(), cam_trans_ref.rotation(), f));
}

void Treasure_Manager::turn_reference(float yaw_degrees, float pitch_degrees) {
    cam_trans_ref.rotate_about_own_axis(yaw_degrees, Vector(0, 1, 0));
    cam_trans_ref.rotate_about_own_axis(pitch_degrees, Vector(-1, 0, 0));
    // At most 20 degrees either way in pitch and yaw, no roll.
    auto limit = [](float a) {
        // Works on angles from 0 to 360, where 350 means 10 degrees the other way. So 25 becomes
        // 20, 330 becomes 340, and 350 stays.
        if (a > 180) return a < 340 ? 340.0f : a;
        return a > 20 ? 20.0f : std::max(a, 0.0f);
    };
    Vector e = cam_trans_ref.local_euler_angles();
    cam_trans_ref.set_local_euler_angles(Vector(limit(e.x), limit(e.y), 0));
}

void Treasure_Manager::Cam_Ctrl() {
    const Touch* touch = input().touch(0);
    if (!touch) {
        has_touch_ = false;
        return;
    }
    // The movement since the last frame; a finger seen for the first time has not moved.
    const Vector2 delta = has_touch_ ? touch->position - last_touch_pos_ : Vector2(0, 0);
    // Forgotten when the finger lifts, so the next touch is not measured from where the last one
    // ended.
    has_touch_ = touch->phase != Touch_Phase::ended && touch->phase != Touch_Phase::cancelled;
    last_touch_pos_ = touch->position;
    switch (touch->phase) {
        case Touch_Phase::began:
        case Touch_Phase::ended:
            // Only the reference snaps level; the camera eases back to it in update.
            cam_trans_ref.set_local_rotation(identity_rotation);
            break;
        case Touch_Phase::moved:
            turn_reference(delta.x * touch_scal_fix, delta.y * touch_scal_fix);
            break;
        case Touch_Phase::stationary:
        case Touch_Phase::cancelled:
            break;
    }
}

void Treasure_Manager::Cam_Ctrl_For_Editor() {
    const Vector2 mouse = input().mouse_position();
    const bool held = input().mouse_down();
    // The frame the button goes down.
    if (held && !was_mouse_down_) began_click_pos = Vector(mouse.x, mouse.y, 0);
    was_mouse_down_ = held;
    if (!held) {
        cam_trans_ref.set_local_rotation(identity_rotation);
        return;
    }
    turn_reference((mouse.x - began_click_pos.x) * touch_scal_fix,
                   (mouse.y - began_click_pos.y) * touch_scal_fix);
    // The start point follows the mouse, so each frame turns by the new movement only. Kept at the
    // first click, the whole drag would be added again every frame.
    began_click_pos = Vector(mouse.x, mouse.y, 0);
}

Sequence Treasure_Manager::Open_Box() {
    box.set_active(false);
    Node gongde_trans = gongde_txt ? gongde_txt->node() : Node();
    // The label stays invisible until the cover has opened, which takes a quarter of a second.
    gongde_trans.set_local_scale(Vector(0));
    float tim = 0;
    const Rotation origin_rot = euler_to_rotation(Vector(-90, 0, 0));
    const Rotation aim_rot = euler_to_rotation(Vector(-200, 0, 0));
    while (tim < 1) {
        tim += 4 * time().frame_time;
        treasure_box_cover_trans.set_local_rotation(nlerp(origin_rot, aim_rot, tim));
        co_await end_of_frame();
    }
    // The score is read only now, because the counting loop may have moved it while the cover
    // turned. With a last table total of 5000 and a score of 5120 the label shows 120.
    set_text(gongde_txt, "功德量\n" + std::to_string(now_score - max_story_score));
    tim = 0;
    do {
        tim += 2 * time().frame_time;
        // Each pass starts from the scale already reached, so the growth runs ahead of a straight
        // line and ends on 0.2 when tim reaches 1, after about half a second.
        gongde_trans.set_local_scale(lerp_clamped(gongde_trans.local_scale(), Vector(0.2f), tim));
        co_await end_of_frame();
    } while (tim < 1);
}

}  // namespace tumble
