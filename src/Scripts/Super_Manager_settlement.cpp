// The round manager's settlement: the show that ends every round. The board scales in,
// the trail flies onto it newest first and is counted into the score, the result
// settles, an escape's trail is counted up into a level and set against the best one,
// and the story button grows.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "Scripts/Super_Manager.h"
#include "engine/portable_math.h"
#include "engine/world.h"

namespace tumble {

namespace {
// On the board's upper part, where an escape's count-down stands: the result screen has
// the score above the board, the result or the record on it, the next round's multiplier
// on its lower part.
constexpr Vector caught_board_txt_pos{0, 16.5f, -1};
constexpr Vector best_record_txt_pos{0, 16.5f, -1};
// The multiplier text's scale once it has moved aside for the board: small enough to stand
// clear of it in the corner, large enough that its lines (26 pixels at scale 1) stay at the
// 22 pixels a player reads on a phone without effort.
constexpr float beishu_aside_scale = 0.875f;

// A picture of the scene's list, or none when the list is short.
Texture picture_at(const std::vector<Texture>& texs, int i) {
    if (i < 0 || i >= static_cast<int>(texs.size())) return nullptr;
    return texs[static_cast<std::size_t>(i)];
}

void set_picture(const Ref<Mesh_Renderer>& rend, const Texture& t) {
    if (auto* r = rend.get()) r->material.main_texture = t;
}

Node node_of(const Component* c) {
    return c ? c->node() : Node();
}

// Worked in 64 bits: the stored best is read into its range, but the text never wraps.
std::string best_record_text(std::int64_t level, std::int64_t best_before) {
    const std::string best = "倍\"\n";
    const std::string times = std::to_string(best_before + 1);
    if (level > best_before)
        return "最佳纪录:\n\"x" + times + best + "此次提升:\n" +
               std::to_string(level - best_before);
    if (level < best_before)
        return "最佳纪录:\n\"x" + times + best + "此次相差:\n" +
               std::to_string(best_before - level);
    return "最佳纪录\n\"x" + times + best + "此次持平";
}
}  // namespace

void Super_Manager::Settle_Action() {
    start(Do_Settle_Action());
}

void Super_Manager::Now_Dengji_Display(int dengji_num) {
    set_text(deng_ji_txt, dengji_num != 0 ? "下局总分：x(1+" + std::to_string(dengji_num) + ")倍"
                                          : std::string("下局总分：x1倍"));
    // One rank title per ten levels, the tenth from level 90 on.
    int rank = dengji_num / 10;
    rank = rank < 0 ? 0 : (rank > 9 ? 9 : rank);
    set_picture(Cheng_Wei_rend, picture_at(Cheng_Wei_texs, rank));
    set_picture(Ji_Bie_rend, picture_at(Ji_Bie_texs, dengji_num >= 100 ? 10 : dengji_num % 10));
}

Sequence Super_Manager::Do_Settle_Action() {
    const int N = bg_target_trans_list_count;
    const std::int64_t m = this_time_beishu;
    Node board = settle_board_trans;
    Node board_txt = node_of(settle_board_txt.get());
    Node beishu = node_of(bei_shu_txt.get());
    Node score_node = node_of(score_txt.get());
    Node title = node_of(title_rend.get());
    auto frame_time = [this] { return time().frame_time; };

    // 1. Set-up.
    stop_targets_move_back_action = true;
    board.set_local_scale(Vector(0));
    board.object().set_active(true);
    set_picture(title_rend, picture_at(title_rend_texs, is_success_escape ? 0 : 1));
    float tim = 0;
    const Vector beiishu_scal_rem = beishu.local_scale();

    // 2. Board in; the multiplier text moves aside.
    while (tim < 1) {
        tim += frame_time();
        board.set_local_scale(lerp_clamped(board.local_scale(), Vector(1), tim));
        beishu.set_position(lerp_clamped(beishu.position(), beishu_aim_pos_trans.position(), tim));
        beishu.set_local_scale(lerp_clamped(beiishu_scal_rem, Vector(beishu_aside_scale), tim));
        co_await end_of_frame();
    }

    // 3. Flight set-up: where every trail target starts from, and its colours at the
    // start and on the board.
    Mesh_Instances* rings = bg_target_rings.get();
    const int present = rings ? std::min(N, static_cast<int>(rings->size())) : 0;
    std::vector<Vector> pos_list, scal_list;
    std::vector<Rotation> rot_list;
    std::vector<Colour> from_clr_list, aim_clr_list;
    for (int i = 0; i < present; ++i) {
        const auto j = static_cast<std::size_t>(i);
        pos_list.push_back(rings->positions[j]);
        rot_list.push_back(rings->rotations[j]);
        scal_list.push_back(rings->scales[j]);
        const Hsv c = rgb_to_hsv(rings->colours[j]);
        from_clr_list.push_back(hsv_to_rgb(c.h, c.s, c.v));
        aim_clr_list.push_back(hsv_to_rgb(c.h, c.s, 0.9f));
    }
    const float tim_length = static_cast<float>(N) * 0.01f + 2;
    const float wait_tim_step = N > 0 ? (tim_length - 1) / static_cast<float>(N) : 0;
    tim = 0;
    const Vector aim_pos = board.position() + Vector(0, 0, 0.05f);
    const Rotation aim_rot = identity_rotation;
    const Vector aim_size{3, 3, 1};
    const Colour beishu_clr_rem = bei_shu_txt ? bei_shu_txt->colour : Colour(1);
    Obj label = old_target_score_text_temp;  // rides on its ring, hidden with it
    int now_index = 0;

    // 4. Flight and count: each target flies for a second, the newest first, and is
    // counted one stagger after it lands. At most one count a frame, so with a long
    // trail the count falls behind and what is left uncounted is cleared away unseen.
    while (tim < tim_length) {
        tim += frame_time();
        rings = bg_target_rings.get();
        if (tim >= wait_tim_step * static_cast<float>(now_index + 1) + 1 && now_index < N) {
            const int j = N - 1 - now_index;
            if (j < present && rings) {
                rings->shown[static_cast<std::size_t>(j)] = 0;
                if (j == number_ring_ && label) label.set_active(false);
            }
            now_index += 1;
            score += now_index;
            set_text(score_txt, std::to_string(score) + "x" + std::to_string(m));
            set_text(settle_board_txt, (is_success_escape ? "+" : "-") + std::to_string(now_index));
        }
        for (int i = 0; rings && i < present; ++i) {
            const auto j = static_cast<std::size_t>(N - 1 - i);
            if (N - 1 - i >= present) continue;
            const float d = tim - wait_tim_step * static_cast<float>(i);
            if (d <= 0) continue;
            rings->positions[j] = lerp_clamped(pos_list[j], aim_pos, d);
            rings->rotations[j] = nlerp(rot_list[j], aim_rot, d);
            rings->scales[j] = lerp_clamped(scal_list[j], aim_size, d);
            rings->colours[j] = lerp_clamped(from_clr_list[j], aim_clr_list[j], d);
        }
        place_trail_number();
        if (auto* r = title_rend.get()) r->material.colour = lerp_clamped(alpha_clr, warm_clr, tim);
        if (auto* t = bei_shu_txt.get()) t->colour = lerp_clamped(beishu_clr_rem, alpha_clr, tim);
        co_await end_of_frame();
    }

    // 5. Clear away.
    beishu.object().destroy();
    if (rings) rings->object().destroy(0.1f);
    if (label) label.destroy(0.1f);
    bg_target_rings = {};
    number_ring_ = -1;
    co_await seconds(0.35f);

    // 6. The result.
    if (is_success_escape) {
        set_text(settle_board_txt, std::to_string(now_index));
        Now_Dengji_Display(0);
        set_picture(Cheng_Wei_rend, picture_at(Cheng_Wei_texs, 0));
        set_picture(Ji_Bie_rend, picture_at(Ji_Bie_texs, 10));
    } else {
        set_text(settle_board_txt, "逃脱\n失败");
        Now_Dengji_Display(0);
    }
    set_text(score_txt, std::to_string(static_cast<std::int64_t>(score) * m));
    tim = 0;

    // 7. Settle: everything moves to its place, the pictures warm up.
    const Vector board_txt_aim =
        is_success_escape ? settle_board_txt_aim_pos : caught_board_txt_pos;
    while (tim < 1) {
        tim += 0.4f * frame_time();
        if (tim > 0.5f) tim = 1;  // the last step lands every value on its aim
        board.set_local_scale(lerp_clamped(board.local_scale(), Vector(2.5f), tim));
        board_txt.set_position(lerp_clamped(board_txt.position(), board_txt_aim, tim));
        if (auto* grade = Ji_Bie_rend.get()) {
            const Colour c = lerp_clamped(grade->material.colour, warm_clr, tim);
            grade->material.colour = c;
            if (auto* rank = Cheng_Wei_rend.get()) rank->material.colour = c;
            if (auto* t = deng_ji_txt.get()) t->colour = c;
        }
        score_node.set_position(lerp_clamped(score_node.position(), score_txt_aim_pos, tim));
        score_node.set_local_scale(lerp_clamped(score_node.local_scale(), score_txt_aim_size, tim));
        title.set_position(lerp_clamped(title.position(), title_rend_aim_pos, tim));
        title.set_local_scale(lerp_clamped(title.local_scale(), title_rend_aim_size, tim));
        co_await end_of_frame();
    }

    if (is_success_escape) {
        // 8. Count-up: the board counts the trail down while the level counts up, the
        // first 10 and the last 30 units at 15 a second, the middle eased.
        constexpr float pi = 3.1415927f;
        constexpr float pireciprocal_pi = 0.31830987f;
        tim = 0;
        float cos_tim = 0;
        float now_float_count = 0;
        const float n = static_cast<float>(N);
        const float tim_aim_speed = 1 / (n * 0.002f + 1);
        if (N == 0) {
            // Nothing to count: one frame of 0 and level 0.
            Now_Dengji_Display(0);
            set_text(settle_board_txt, "0");
            co_await end_of_frame();
        }
        const float cos_tim_aim_slow_speed = N > 0 ? 15 / n : 0;
        while (N > 0 && cos_tim < 1) {
            if (now_float_count < 10) {
                cos_tim += frame_time() * cos_tim_aim_slow_speed;
                tim = portable::acos((0.5f - cos_tim) * 2) * pireciprocal_pi;
            } else if (n - now_float_count < 30) {
                cos_tim += frame_time() * cos_tim_aim_slow_speed;
            } else {
                tim += frame_time() * tim_aim_speed;
                cos_tim = 0.5f - portable::cos(tim * pi) * 0.5f;
            }
            now_float_count = cos_tim * n;
            // The last step may pass the end by up to a step's worth; what is shown
            // never counts past the trail.
            const int counted = static_cast<int>(std::min(now_float_count, n));
            Now_Dengji_Display(static_cast<int>(std::min(now_float_count, n) * 0.1f));
            set_text(settle_board_txt, std::to_string(N - counted));
            co_await end_of_frame();
        }

        // 9. Best record.
        const int a = N / 10;
        set_text(deng_ji_txt, "下局总分：x" + std::to_string(a + 1) + "倍");
        board_txt.set_position(best_record_txt_pos);
        set_text(settle_board_txt, best_record_text(a, now_dengji));
        tim = 0;
    } else {
        tim = 0;
    }

    // 10. The story button grows in.
    while (tim < 1) {
        tim += 4 * frame_time();
        do_anim_btn_trans.set_local_scale(Vector(1) * clamp01(tim));
        co_await end_of_frame();
    }

    // 11. One more frame, then the button is live.
    co_await end_of_frame();
    set_text(do_anim_btn_txt, "幻 境");
    can_do_anim = true;
}

}  // namespace tumble
