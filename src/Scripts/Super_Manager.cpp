#include "Scripts/Super_Manager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "Scripts/Player_Ctrl.h"
#include "Scripts/Qiao_Sound_Ctrl.h"
#include "Scripts/Shrink_Des.h"
#include "Scripts/Treasure_Manager.h"
#include "engine/portable.h"
#include "engine/store.h"
#include "engine/world.h"

namespace tumble {

namespace {
constexpr float trail_animation_seconds = 1.5f;

void set_sprite_colour(Node text_node, Colour c) {
    if (text_node.child_count() < 1) return;
    if (auto* s = text_node.child(0).object().get<Sprite_Renderer>()) s->colour = c;
}
}  // namespace

std::int64_t parse_total_score(std::string_view text) {
    auto is_space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return 0;  // "+-5" is no number
    }
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

std::int64_t round_score(std::int32_t hits, std::int32_t multiplier) {
    // n * m * (n + 1) / 2. Worked in 64 bits so that a huge round cannot wrap into a
    // negative score; beyond even that it saturates.
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    std::int64_t a = hits, b = multiplier, c = static_cast<std::int64_t>(hits) + 1;
    auto saturating_mul = [](std::int64_t x, std::int64_t y) -> std::int64_t {
        if (x == 0 || y == 0) return 0;
        bool negative = (x < 0) != (y < 0);
        std::uint64_t ux =
            x < 0 ? 0 - static_cast<std::uint64_t>(x) : static_cast<std::uint64_t>(x);
        std::uint64_t uy =
            y < 0 ? 0 - static_cast<std::uint64_t>(y) : static_cast<std::uint64_t>(y);
        if (ux > static_cast<std::uint64_t>(most) / uy) return negative ? -most : most;
        auto r = static_cast<std::int64_t>(ux * uy);
        return negative ? -r : r;
    };
    return saturating_mul(saturating_mul(a, b), c) / 2;
}

std::int64_t next_total_score(std::int64_t old_total, std::int64_t round, bool escaped) {
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
    round = std::max<std::int64_t>(round, 0);  // a round never takes away on an escape
    std::int64_t total;
    if (escaped)
        total = old_total > most - round ? most : old_total + round;
    else
        total = old_total < least + round ? 0 : old_total - round;
    return std::max<std::int64_t>(total, 0);
}

std::int32_t round_multiplier(std::int32_t stored_bonus) {
    if (stored_bonus < 0) return 1;
    if (stored_bonus == std::numeric_limits<std::int32_t>::max()) return stored_bonus;
    return stored_bonus + 1;
}

// Start-up --------------------------------------------------------------------------------

void Super_Manager::on_create() {
    Ref<Qiao_Sound_Ctrl> knock = find_single<Qiao_Sound_Ctrl>();
    if (stored::read_int(store(), stored::bgm) == 0) {
        if (auto* music = sound_source.get()) music->play();
        if (knock) knock->cannot_play_sound = false;
    } else {
        if (knock) knock->cannot_play_sound = true;
    }
    world().set_target_frame_rate(60);
    this_time_beishu = round_multiplier(stored::read_int(store(), stored::this_time_beishu));
    if (auto* t = bei_shu_txt.get())
        t->text = "此局总分\nx" + std::to_string(this_time_beishu) + "倍";
    m_Player_Ctrl = find_single<Player_Ctrl>();
    m_Treasure_Manager = find_single<Treasure_Manager>();
    start(Do_Move_Back());
}

// The trail -----------------------------------------------------------------------------

void Super_Manager::New_Bg_Target(Node t, Obj target_score_text) {
    if (is_round_saved_) {
        // Knocked off just before the catch, landed after the round was stored: it would
        // be counted on the board but not in the total, so it fades away instead.
        if (target_score_text) target_score_text.destroy();
        if (!t.object().get<Shrink_Des>()) t.object().add<Shrink_Des>();
        return;
    }
    const Mesh_Renderer* rend = t.object().get<Mesh_Renderer>();
    if (!bg_target_rings) {
        Obj trail = world().create_object("Trail");
        auto& rings = trail.add<Mesh_Instances>();
        if (rend) {
            rings.mesh = rend->mesh;
            rings.material = rend->material;
        }
        bg_target_rings = Ref<Mesh_Instances>(&rings);
    }
    Mesh_Instances& rings = *bg_target_rings;
    const auto index = static_cast<int>(rings.size());
    if (target_score_text) {
        // Only the latest hit's number stays in the trail. It leaves its ring, which is no
        // node from now on, and follows the ring's copy.
        can_change_old_target_display = true;
        if (old_target_score_text_temp) old_target_score_text_temp.destroy();
        old_target_score_text_temp = target_score_text;
        Node number = target_score_text.node();
        number_ring_ = -1;
        if (number.parent() == t) {
            number_ring_ = index;
            number_offset_ = number.local_position();
            number_turn_ = number.local_rotation();
            number_scale_ = number.local_scale();
            number.set_parent(Node(), true);
        }
    }
    rings.add(t.position(), t.rotation(), t.local_scale(),
              rend ? rend->material.colour : Colour(1));
    // Not drawn again: its copy stands where it was.
    t.object().set_active(false);
    t.object().destroy();
    move_back_time_length = trail_animation_seconds;  // the whole trail moves on again
    bg_target_trans_list_count = static_cast<std::int32_t>(rings.size());
    lerp_dis_tim_length = 1.0f / static_cast<float>(bg_target_trans_list_count);
}

void Super_Manager::place_trail_number() {
    const Mesh_Instances* rings = bg_target_rings.get();
    if (number_ring_ < 0 || !rings || !old_target_score_text_temp) return;
    const auto i = static_cast<std::size_t>(number_ring_);
    if (i >= rings->size()) return;
    Node number = old_target_score_text_temp.node();
    const Vector s = rings->scales[i];
    const Rotation r = rings->rotations[i];
    number.set_position(rings->positions[i] + r * (s * number_offset_));
    number.set_rotation(r * number_turn_);
    number.set_local_scale(s * number_scale_);
}

void Super_Manager::Old_Target_Change_Display() {
    if (auto* player = m_Player_Ctrl.get()) player->slow_in_air = true;
    if (!old_target_score_text_temp) return;
    can_change_old_target_display = false;
    if (auto* t = old_target_score_text_temp.get<Text_Mesh>()) t->colour = {1, 1, 1, 0.5f};
    set_sprite_colour(old_target_score_text_temp.node(), {1, 1, 1, 0});
}

namespace {
// The trail's formulas of an age rank k, for one copy or four at once (the same operations
// in the same order either way, so the same bits).
template <class F>
F radius_at(F k) {
    return (0.01f * k + 0.8f) * k + 4.0f;
}
template <class F>
F depth_at(F k) {
    return (0.015f * k + 4.0f) * k + 19.0f;
}
template <class F>
F scale_at(F k) {
    return (0.002f * k + 0.2f) * k + 3.0f;
}
// Older targets are darker: 0.4 at age 100, down to 0.05 for the oldest.
float darkening_of(int trail_length) {
    return trail_length >= 171 ? 0.35f / static_cast<float>(trail_length - 100) : 0.005f;
}
template <class F>
F young_value(F k) {  // k <= 99
    return 0.9f - 0.005f * k;
}
template <class F>
F old_value(F past_100, float darkening) {
    return 0.4f - darkening * past_100;
}
}  // namespace

float Super_Manager::trail_radius(int k) {
    return radius_at(static_cast<float>(k));
}

float Super_Manager::trail_depth(int k) {
    return depth_at(static_cast<float>(k));
}

float Super_Manager::trail_scale(int k) {
    return scale_at(static_cast<float>(k));
}

float Super_Manager::trail_value(int k, int trail_length) {
    if (k <= 99) return young_value(static_cast<float>(k));
    return old_value(static_cast<float>(k - 100), darkening_of(trail_length));
}

void Super_Manager::move_trail_target(Mesh_Instances& rings, int i, int n, float step, float rem) {
    const int k = n - i;
    // Older targets start earlier: 1 s before the end for the newest, up to 2 s.
    const float c = step * static_cast<float>(n - i - 1) + 1;
    if (rem > c) return;
    const float t = clamp01((c - rem) / c);
    const auto j = static_cast<std::size_t>(i);

    Vector& p = rings.positions[j];
    Vector2 xy{p.x, p.y};
    float len = glm::length(xy);
    Vector2 d = len > 0.00001f ? xy / len : Vector2(0);
    float r = trail_radius(k);
    Vector aim{d.x * r, d.y * r, trail_depth(k)};
    p = p + (aim - p) * t;

    float w = trail_scale(k);
    Vector& s = rings.scales[j];
    s = s + (Vector(w) - s) * t;

    Colour& now = rings.colours[j];
    Colour aim_clr = with_hsv_value(now, trail_value(k, n));
    now = now + (aim_clr - now) * t;
}

namespace {
using portable::f32x4;
using i32x4 = std::int32_t __attribute__((vector_size(16)));

// Lane by lane: a where `pick` is set (all ones), b where it is clear; the bits of either.
inline f32x4 pick(i32x4 pick, f32x4 a, f32x4 b) {
    return (f32x4)((pick & (i32x4)a) | (~pick & (i32x4)b));
}

// Four vectors of three in a row (48 bytes) as their x, y and z lanes, and back: three wide
// loads or stores and a few shuffles instead of twelve narrow ones.
static_assert(sizeof(Vector) == 12 && sizeof(Colour) == 16);
struct Lanes3 {
    f32x4 x, y, z;
};
inline Lanes3 load_lanes(const Vector* v) {
    f32x4 a, b, c;  // x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3
    std::memcpy(&a, v, 16);
    std::memcpy(&b, reinterpret_cast<const char*>(v) + 16, 16);
    std::memcpy(&c, reinterpret_cast<const char*>(v) + 32, 16);
    return {__builtin_shufflevector(__builtin_shufflevector(a, b, 0, 3, 6, 7), c, 0, 1, 2, 5),
            __builtin_shufflevector(__builtin_shufflevector(a, b, 1, 4, 7, 4), c, 0, 1, 2, 6),
            __builtin_shufflevector(__builtin_shufflevector(a, b, 2, 5, 2, 5), c, 0, 1, 4, 7)};
}
inline void store_lanes(Vector* v, Lanes3 l) {
    const f32x4 xy01 = __builtin_shufflevector(l.x, l.y, 0, 4, 1, 5);  // x0 y0 x1 y1
    const f32x4 xy23 = __builtin_shufflevector(l.x, l.y, 2, 6, 3, 7);  // x2 y2 x3 y3
    const f32x4 a = __builtin_shufflevector(xy01, l.z, 0, 1, 4, 2);
    const f32x4 b =
        __builtin_shufflevector(__builtin_shufflevector(l.y, l.z, 1, 5, 1, 5), xy23, 0, 1, 4, 5);
    const f32x4 c = __builtin_shufflevector(l.z, xy23, 2, 6, 7, 3);
    std::memcpy(v, &a, 16);
    std::memcpy(reinterpret_cast<char*>(v) + 16, &b, 16);
    std::memcpy(reinterpret_cast<char*>(v) + 32, &c, 16);
}

// Four rows of four turned into four columns (its own inverse).
struct Lanes4 {
    f32x4 r, g, b, a;
};
inline Lanes4 transpose(f32x4 o0, f32x4 o1, f32x4 o2, f32x4 o3) {
    const f32x4 t0 = __builtin_shufflevector(o0, o1, 0, 4, 1, 5);
    const f32x4 t1 = __builtin_shufflevector(o2, o3, 0, 4, 1, 5);
    const f32x4 t2 = __builtin_shufflevector(o0, o1, 2, 6, 3, 7);
    const f32x4 t3 = __builtin_shufflevector(o2, o3, 2, 6, 3, 7);
    return {
        __builtin_shufflevector(t0, t1, 0, 1, 4, 5), __builtin_shufflevector(t0, t1, 2, 3, 6, 7),
        __builtin_shufflevector(t2, t3, 0, 1, 4, 5), __builtin_shufflevector(t2, t3, 2, 3, 6, 7)};
}
inline Lanes4 load_lanes(const Colour* c) {
    f32x4 o[4];
    std::memcpy(o, c, sizeof o);
    return transpose(o[0], o[1], o[2], o[3]);
}
inline void store_lanes(Colour* c, Lanes4 l) {
    const Lanes4 rows = transpose(l.r, l.g, l.b, l.a);
    const f32x4 o[4] = {rows.r, rows.g, rows.b, rows.a};
    std::memcpy(c, o, sizeof o);
}
}  // namespace

// move_trail_target's formulas, four copies to a vector: every lane does the same IEEE
// operations in the same order as the one-copy form (products, sums, quotients and roots
// are rounded alike in any width), its comparisons and choices the same selections, and a
// lane that does not move keeps its bits. Four quotients and a root cost about what one
// does, and they were most of a long trail's frame.
void Super_Manager::move_trail_targets(Mesh_Instances& rings, int count, int n, float step,
                                       float rem) {
    const float darkening = darkening_of(n);
    const f32x4 zero{0, 0, 0, 0};
    const f32x4 one{1, 1, 1, 1};
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const i32x4 k = n - (i32x4{0, 1, 2, 3} + i);
        const f32x4 fk = __builtin_convertvector(k, f32x4);
        const f32x4 c = step * __builtin_convertvector(k - 1, f32x4) + 1.0f;
        const i32x4 moves = ~(rem > c);
        if ((moves[0] | moves[1] | moves[2] | moves[3]) == 0) continue;
        const f32x4 q = (c - rem) / c;  // std::clamp's choices
        const f32x4 t = pick(q < 0.0f, zero, pick(1.0f < q, one, q));
        const auto j = static_cast<std::size_t>(i);

        Vector* p = &rings.positions[j];
        const auto [px, py, pz] = load_lanes(p);
        const f32x4 squares = px * px + py * py;
        const f32x4 len = portable::sqrt(squares);
        const i32x4 away = len > 0.00001f;
        const f32x4 dx = pick(away, px / len, zero);
        const f32x4 dy = pick(away, py / len, zero);
        const f32x4 r = radius_at(fk);
        const f32x4 ax = dx * r, ay = dy * r;
        const f32x4 az = depth_at(fk);
        store_lanes(p, {pick(moves, px + (ax - px) * t, px), pick(moves, py + (ay - py) * t, py),
                        pick(moves, pz + (az - pz) * t, pz)});

        Vector* s = &rings.scales[j];
        const auto [sx, sy, sz] = load_lanes(s);
        const f32x4 w = scale_at(fk);
        store_lanes(s, {pick(moves, sx + (w - sx) * t, sx), pick(moves, sy + (w - sy) * t, sy),
                        pick(moves, sz + (w - sz) * t, sz)});

        Colour* o = &rings.colours[j];
        const auto [cr, cg, cb, ca] = load_lanes(o);
        const f32x4 v = pick(k <= 99, young_value(fk),
                             old_value(__builtin_convertvector(k - 100, f32x4), darkening));
        f32x4 mx = pick(cr < cg, cg, cr);  // std::max's: the first of the largest
        mx = pick(mx < cb, cb, mx);
        const f32x4 scale = v / mx;
        const i32x4 dark = mx <= 0.0f;
        const f32x4 ar = pick(dark, v, cr * scale);
        const f32x4 ag = pick(dark, v, cg * scale);
        const f32x4 ab = pick(dark, v, cb * scale);
        store_lanes(o, {pick(moves, cr + (ar - cr) * t, cr), pick(moves, cg + (ag - cg) * t, cg),
                        pick(moves, cb + (ab - cb) * t, cb), pick(moves, ca + (one - ca) * t, ca)});
    }
    for (; i < count; ++i) move_trail_target(rings, i, n, step, rem);
}

Sequence Super_Manager::Do_Move_Back() {
    stop_targets_move_back_action = false;
    for (;;) {
        if (stop_targets_move_back_action) co_return;
        if (move_back_time_length > 0) {
            move_back_time_length -= time().frame_time;
            const float rem = move_back_time_length;
            const int n = bg_target_trans_list_count;
            if (Mesh_Instances* rings = bg_target_rings.get(); rings && n != 0) {
                const int present = static_cast<int>(rings->size());
                move_trail_targets(*rings, std::min(n, present), n, lerp_dis_tim_length, rem);
                place_trail_number();
            }
            // The latest number fades out while the sprite behind it fades in.
            if (rem < 1 && can_change_old_target_display && old_target_score_text_temp) {
                set_sprite_colour(old_target_score_text_temp.node(), {1, 1, 1, (1 - rem) * 0.5f});
                if (auto* t = old_target_score_text_temp.get<Text_Mesh>())
                    t->colour = {1, 1, 1, clamp01(rem - 0.5f)};
            }
            // The last frame of the animation lets the monk fall on.
            if (rem < 1 && rem < time().frame_time) {
                if (auto* player = m_Player_Ctrl.get()) {
                    player->hold_on_in_air = false;
                    player->slow_in_air = false;
                }
            }
        }
        co_await end_of_frame();
    }
}

// Score keeping -----------------------------------------------------------------------------

void Super_Manager::Save_Scoree_Data(bool success_escape, Store::Change_Body also) {
    is_success_escape = success_escape;
    is_round_saved_ = true;
    // The trail's latest number becomes the round's result label.
    if (old_target_score_text_temp) {
        Node label = old_target_score_text_temp.node();
        if (auto* t = old_target_score_text_temp.get<Text_Mesh>()) {
            // Opaque, on its outline: the player reads it against the sky and the trail.
            t->colour = {1, 1, 1, 1};
            t->outline_colour = {0.12f, 0.08f, 0.16f, 1};
            t->outline_width = 0.14f;
            t->size = std::max(t->size, 0.95f);  // larger than a ring's number
            t->text = success_escape ? "及时\n收手" : "被抓\n走了";
        }
        if (number_ring_ >= 0)
            number_scale_ *= 1.25f;  // it follows its ring: its scale is kept with it
        else
            label.set_local_scale(label.local_scale() * 1.25f);
        place_trail_number();
        if (label.child_count() > 0) label.child(0).object().destroy();
    }
    // The round's keys are read and written as one change: a game killed meanwhile keeps
    // its progress as before the round or as after it, and two games on one data folder
    // both count. The change may run again later against what the disk holds then (a
    // locked or full disk), so it holds the round's facts by value and reports through
    // `found`; after change() its last run is the one the game reads.
    struct Found {
        std::int32_t best_before = 0;
        std::int64_t total = 0;
    };
    auto found = std::make_shared<Found>();
    const std::int32_t rings = bg_target_trans_list_count, multiplier = this_time_beishu;
    store().change(
        [found, rings, multiplier, success_escape, also = std::move(also)](Store::Change& saved) {
            if (also) also(saved);
            const std::int32_t best = stored::read_int(saved, stored::dengji);
            found->best_before = best;
            std::int32_t bonus = 0;
            if (success_escape) bonus = std::min(rings / 10, stored::most_bonus);
            // A damaged best level (read as 0) is written again even if this round is not
            // better than it.
            if (bonus > best || saved.get_int(stored::dengji) != best)
                saved.set_int(stored::dengji, std::max(bonus, best));
            saved.set_int(stored::this_time_beishu, bonus);
            std::int64_t s = round_score(rings, multiplier);
            found->total = next_total_score(stored::read_total(saved), s, success_escape);
            saved.set_text(stored::total_score, std::to_string(found->total));
        });
    now_dengji = found->best_before;
    now_total_score = found->total;
}

// Sound -------------------------------------------------------------------------------------

void Super_Manager::BGM_Switch() {
    Ref<Qiao_Sound_Ctrl> knock = find_single<Qiao_Sound_Ctrl>();
    if (stored::read_int(store(), stored::bgm) != 0) {
        store().set_int(stored::bgm, 0);
        if (knock) knock->cannot_play_sound = false;
        if (auto* music = sound_source.get()) music->play();
    } else {
        store().set_int(stored::bgm, 1);
        if (knock) knock->cannot_play_sound = true;
        if (auto* music = sound_source.get()) music->stop();
    }
}

}  // namespace tumble
