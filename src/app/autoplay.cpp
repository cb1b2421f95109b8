#include "app/autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "Scripts/Ads_Ctrl.h"
#include "Scripts/Player_Ctrl.h"
#include "Scripts/Super_Manager.h"
#include "Scripts/Treasure_Manager.h"
#include "Scripts/stored_keys.h"
#include "engine/portable_math.h"
#include "engine/render_components.h"
#include "engine/screen_projection.h"
#include "engine/ui.h"
#include "engine/world.h"

namespace tumble {

namespace {

using K = Input_Event::Kind;
constexpr int finger = 0;

long resident_kb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return resident * 4;  // 4 KiB pages
}

float length(Vector2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

}  // namespace

Autoplayer::Autoplayer(float skill, std::uint32_t seed)
    : skill_(std::clamp(skill, 0.0f, 1.0f)), seed_(seed), rng_(seed ^ 0x9e3779b9u) {}

float Autoplayer::gauss(float sigma) {
    // Box-Muller, written out and with the engine's log and cos: the standard
    // distributions and the C libraries' logf and cosf differ between builds.
    float u1 = std::max(chance(), 1e-7f), u2 = chance();
    return sigma * std::sqrt(-2 * portable::log(u1)) * portable::cos(6.2831853f * u2);
}

// What the screen shows --------------------------------------------------------------------

// The screen pixel of an object that shows: active, not shrunk to nothing, inside the
// picture. World objects go through the camera; screen ones through the letterbox.
std::optional<Vector2> Autoplayer::seen(World& world, const char* path, bool world_space) const {
    Obj o = world.find_object(path);
    if (!o.valid() || !o.active_in_hierarchy()) return std::nullopt;
    Matrix m = o.node().world_matrix();
    if (glm::length(Vector(m[0])) < 0.05f) return std::nullopt;
    const Input& in = world.input();
    Vector p = o.node().position();
    if (world_space) return world_to_screen(world, p, in.screen_width(), in.screen_height());
    return Screen_Mapping::fit(in.screen_width(), in.screen_height()).to_drawable({p.x, p.y});
}

// The axe shows at the gourd while it is aimed, then flies on its own.
std::optional<Vector2> Autoplayer::axe_seen(World& world) const {
    if (auto held = seen(world, "Monk/Axe_Start/Axe", true)) return held;
    return seen(world, "Axe", true);
}

std::optional<Vector2> Autoplayer::button(World& world, const char* path) const {
    auto at = seen(world, path, false);
    Obj o = world.find_object(path);
    auto* b = o.get<Button>();
    if (!at || !b || !b->interactable) return std::nullopt;
    return at;
}

void Autoplayer::tap(std::int64_t frame, Vector2 at, int delay) {
    planned_.push_back({frame + delay, {K::finger_down, finger, at}});
    planned_.push_back({frame + delay + 3, {K::finger_up, finger, at}});
    busy_until_ = frame + delay + 4;
}

// The player ----------------------------------------------------------------------------

void Autoplayer::before_frame(World& world, std::int64_t frame) {
    frame_ = frame;
    while (!planned_.empty() && planned_.front().frame <= frame) {
        world.input().push(planned_.front().event);
        planned_.pop_front();
    }
    if (auto stack = seen(world, "Shot_Target", true)) {
        stack_track_.push_back(*stack);
        if (stack_track_.size() > 8) stack_track_.pop_front();
    } else {
        stack_track_.clear();
    }
    watch_axe(world, frame);
    if (throwing_) {
        finish_throw(world, frame);
        return;
    }
    if (frame < busy_until_ || !planned_.empty()) return;

    // A rewarded video over everything: watch it to its end and close it; now and then
    // an impatient player skips it (and goes without the reward).
    if (seen(world, "Advert_Video", false)) {
        if (auto close = button(world, "Advert_Video/Close")) {
            tap(frame, *close, 20 + static_cast<int>(chance() * 40));
        } else if (auto skip = button(world, "Advert_Video/Skip"); skip && !skip_decided_) {
            skip_decided_ = true;
            if (chance() < 0.2f) tap(frame, *skip, 30 + static_cast<int>(chance() * 60));
        }
        return;
    }
    skip_decided_ = false;
    // The front page: play.
    if (auto play = button(world, "UI/Play_Btn")) {
        tap(frame, *play, 20 + static_cast<int>(chance() * 30));
        return;
    }
    // After the settlement, the story button: open the story, hold the button while it
    // plays until it offers to go on, then tap it once more for the next round.
    if (auto story = button(world, "Settlement_UI/Story_Btn")) {
        story_button(world, frame, *story);
        return;
    }
    if (holding_story_) {  // the button went away under the finger
        world.input().push({K::finger_up, finger, story_at_});
        holding_story_ = false;
    }
    look_started_ = -1;
    play_round(world, frame);
}

// The story button's caption says what it does next.
void Autoplayer::story_button(World& world, std::int64_t frame, Vector2 at) {
    auto* label = world.find_object("Settlement_UI/Story_Btn/Label").get<Text_Mesh>();
    const std::string caption = label ? label->text : "";
    if (caption == open_story_caption || caption == continue_caption) {
        if (holding_story_) {
            world.input().push({K::finger_up, finger, story_at_});
            holding_story_ = false;
            busy_until_ = frame + 10;
            return;
        }
        // A look at the result first (or at the story's end), then the tap.
        if (look_started_ < 0) look_started_ = frame;
        if (frame - look_started_ > 40 + static_cast<int>(chance() * 40)) {
            tap(frame, at, 0);
            look_started_ = -1;
        }
        return;
    }
    if (caption.empty() || holding_story_) return;  // the story is opening, or held
    // The story plays while the button is held.
    world.input().push({K::finger_down, finger, at});
    holding_story_ = true;
    story_at_ = at;
}

void Autoplayer::play_round(World& world, std::int64_t frame) {
    // The advert offer: watch it or fall on; a video that does not come in time is given up.
    auto watch = button(world, "UI/Ads_Btn/Button");
    auto decline = button(world, "UI/Dis_Ads_Btn");
    if (watch || decline) {
        if (offer_seen_at_ < 0) offer_seen_at_ = frame;
        int think = 30 + static_cast<int>(chance() * 30);
        if (frame - offer_seen_at_ < think) return;
        // The advert button says when its video is ready; a player who wants it waits
        // for that (or taps anyway when the button asks to try again).
        auto* label = world.find_object("UI/Ads_Btn/Label").get<Text_Mesh>();
        std::string says = label ? label->text : "";
        bool ready = says == Ads_Ctrl::ready_text || says == Ads_Ctrl::load_failed_text ||
                     says == Ads_Ctrl::play_failed_text;
        if (offer_wanted_ < 0) offer_wanted_ = chance() < 0.7f ? 1 : 0;
        if (watch && offer_wanted_ == 1 && ready && !tapped_watch_) {
            tapped_watch_ = true;
            asked_for_video_ = true;
            tap(frame, *watch, 0);
        } else if (watch && offer_wanted_ == 1 && frame - offer_seen_at_ <= video_patience) {
            // waiting for the video
        } else if (decline) {
            tap(frame, *decline, 0);
        }
        return;
    }
    offer_seen_at_ = -1;
    offer_wanted_ = -1;
    tapped_watch_ = false;
    if (axe_flying_ || axe_seen(world)) return;  // the gourd is not ready yet

    auto escape = seen(world, "Targets/Escape", true);
    if (!escape) escape_seen_at_ = -1;
    if (escape && escape_seen_at_ < 0) escape_seen_at_ = frame;
    // Greed: a strong player keeps throwing at the stack longer before going for the
    // escape; everyone goes once the target has been up a while (the ground is near).
    float wait_seconds = 0.5f + 2.5f * skill_ + gauss(0.4f);
    bool go_escape = escape && (frame - escape_seen_at_) > wait_seconds * 60;
    if (go_escape) {
        begin_throw(world, frame, Goal::escape);
        return;
    }
    auto half_back = seen(world, "Targets/Half_Back", true);
    if (half_back && !tried_half_back_) {
        tried_half_back_ = true;
        going_for_half_back_ = chance() < 0.15f + 0.25f * skill_;
    }
    if (!half_back) going_for_half_back_ = false;
    if (going_for_half_back_) {
        begin_throw(world, frame, Goal::half_back);
        return;
    }
    if (stack_track_.size() >= 4) begin_throw(world, frame, Goal::stack);
}

// A throw: the finger goes down and makes a small start of a drag, so the axe comes out of
// the gourd; the next frames aim from where it shows.
void Autoplayer::begin_throw(World& world, std::int64_t frame, Goal goal) {
    const Input& in = world.input();
    drag_start_ = {in.screen_width() * 0.5f, in.screen_height() * 0.5f};
    world.input().push({K::finger_down, finger, drag_start_});
    planned_.push_back({frame + 1, {K::finger_move, finger, drag_start_ + Vector2(0, -12)}});
    throwing_ = goal;
    throw_frame_ = frame;
}

void Autoplayer::finish_throw(World& world, std::int64_t frame) {
    if (frame < throw_frame_ + 3) return;
    const Input& in = world.input();
    auto axe = axe_seen(world);
    std::optional<Vector2> target;
    if (*throwing_ == Goal::escape) target = seen(world, "Targets/Escape", true);
    if (*throwing_ == Goal::half_back) target = seen(world, "Targets/Half_Back", true);
    if (*throwing_ == Goal::stack && stack_track_.size() >= 4) {
        // Lead the roaming stack by its speed on the screen over the last frames.
        Vector2 v = (stack_track_.back() - stack_track_.front()) /
                    static_cast<float>(stack_track_.size() - 1);
        float lead = (flight_seconds_ + 4 / 60.0f) * 60 * (0.4f + 0.6f * skill_);
        target = stack_track_.back() + v * lead;
    }
    if (!axe || !target || frame > throw_frame_ + 30) {
        // Lost sight of it: lift the finger where it started (no throw).
        world.input().push({K::finger_move, finger, drag_start_});
        planned_.push_back({frame + 1, {K::finger_up, finger, drag_start_}});
        throwing_.reset();
        busy_until_ = frame + 10;
        return;
    }
    // The aim wavers with the skill; now and then a throw slips badly.
    float sigma = 4 + 45 * (1 - skill_);
    // One draw after the other: the order in which a call's arguments are worked out is
    // the compiler's (GCC right to left, clang left to right), so two draws as arguments of
    // one call would aim differently in the browser's build.
    Vector2 aim = *target;
    aim.x += gauss(sigma);
    aim.y += gauss(sigma);
    if (chance() < 0.12f * (1 - skill_)) {
        aim.x += gauss(120);
        aim.y += gauss(120);
    }
    Vector2 way = aim - *axe;
    Vector2 drag = way * drag_gain_;
    // The drag runs from where the finger went down; it cannot leave the screen.
    Vector2 start = drag_start_;
    float fit = 1;
    for (int k = 0; k < 2; ++k) {
        float edge =
            k == 0 ? static_cast<float>(in.screen_width()) : static_cast<float>(in.screen_height());
        float room = drag[k] > 0 ? edge - 2 - start[k] : start[k] - 2;
        if (std::abs(drag[k]) > room) fit = std::min(fit, room / std::abs(drag[k]));
    }
    float longest = 0.45f * length(Vector2(in.screen_width(), in.screen_height()));
    fit = std::min(fit, longest / std::max(length(drag), 1e-3f));
    clamped_ = fit < 1;
    if (clamped_) drag *= fit;
    Vector2 to = start + drag;
    world.input().push({K::finger_move, finger, start + drag * 0.5f});
    planned_.push_back({frame + 1, {K::finger_move, finger, to}});
    planned_.push_back({frame + 2, {K::finger_up, finger, to}});
    axe_aim_ = aim;
    axe_from_ = *axe;
    axe_flying_ = true;
    released_at_ = frame + 2;
    axe_last_ = *axe;
    throwing_.reset();
    int rest = static_cast<int>((0.15f + 0.5f * (1 - skill_)) * 60);
    busy_until_ = frame + 3 + rest;
}

// Watches the thrown axe until it is gone (it stops, shrinks away and the gourd is ready
// again), and learns from where it was last seen: the feel of the drag and the flight.
void Autoplayer::watch_axe(World& world, std::int64_t frame) {
    if (!axe_flying_ || frame <= released_at_) return;
    if (auto axe = axe_seen(world)) {
        axe_last_ = *axe;
        return;
    }
    axe_flying_ = false;
    // The stop came a fifth of a second before it vanished.
    float seconds = static_cast<float>(frame - released_at_) / 60 - 0.2f;
    flight_seconds_ += (std::clamp(seconds, 0.2f, 1.5f) - flight_seconds_) * 0.3f;
    float wanted = length(axe_aim_ - axe_from_), got = length(axe_last_ - axe_from_);
    if (clamped_ || wanted < 20 || got < 10) return;
    float learn = 0.3f + 0.5f * skill_;
    float ratio = std::clamp(wanted / got, 0.5f, 2.0f);
    drag_gain_ *= portable::pow(ratio, learn);
}

// The observer ----------------------------------------------------------------------------

void Autoplayer::after_frame(World& world) {
    auto* player = world.find_single<Player_Ctrl>().get();
    if (player && player->wait_watch_ads) half_back_this_round_ = true;
    // The offer's first answer is what happened: a decline tapped after the reward (the
    // button may still be up while he rises) changes nothing.
    if (player && player->fly_up_mark != 0 && advert_this_round_ == "none")
        advert_this_round_ = player->fly_up_mark > 0 ? "granted"
                             : asked_for_video_      ? "failed"
                                                     : "declined";
    if (!player) round_started_ = frame_;
    // The story's step once it has played after the round toward the new total; until
    // then (a run may end first) it is unknown.
    if (auto* story = world.find_single<Treasure_Manager>().get();
        story && !rounds_.empty() && player && story_round_.get() == player)
        rounds_.back().story_step =
            story->has_played_the_difference() ? story->now_index_in_all_clip : -1;

    std::uint64_t writes = world.store().write_count();
    if (writes == store_writes_) return;
    store_writes_ = writes;
    auto* manager = world.find_single<Super_Manager>().get();
    if (!manager || !player || player->is_start_fighting) return;  // the sound switch
    Store& store = world.store();
    Autoplay_Round r;
    r.round = static_cast<int>(rounds_.size()) + 1;
    r.seed = seed_;
    r.skill = skill_;
    r.rings = manager->bg_target_trans_list_count;
    r.multiplier = manager->this_time_beishu;
    r.escaped = manager->is_success_escape;
    r.score = round_score(r.rings, r.multiplier);
    r.total = parse_total_score(store.get_text(stored::total_score));
    r.beishu = store.get_int(stored::this_time_beishu);
    r.dengji = store.get_int(stored::dengji);
    r.half_back = half_back_this_round_;
    r.advert = half_back_this_round_ ? advert_this_round_ : "none";
    r.frames = frame_ - round_started_;
    r.rss_kb = resident_kb();
    rounds_.push_back(r);
    story_round_ = Ref<Player_Ctrl>(player);
    last_progress_ = frame_;
    round_started_ = frame_;
    half_back_this_round_ = false;
    advert_this_round_ = "none";
    asked_for_video_ = false;
    escape_seen_at_ = -1;
    tried_half_back_ = false;
    going_for_half_back_ = false;
}

// The report ---------------------------------------------------------------------------

std::string autoplay_csv_header() {
    return "round,seed,skill,rings,multiplier,outcome,score,total,this_time_beishu,dengji,"
           "story_step,half_back,advert,frames,rss_kb";
}

std::string autoplay_csv_line(const Autoplay_Round& r) {
    char skill[16];
    std::snprintf(skill, sizeof skill, "%.2f", r.skill);
    std::ostringstream s;
    s << r.round << ',' << r.seed << ',' << skill << ',' << r.rings << ',' << r.multiplier << ','
      << (r.escaped ? "escape" : "caught") << ',' << r.score << ',' << r.total << ',' << r.beishu
      << ',' << r.dengji << ',' << r.story_step << ',' << (r.half_back ? 1 : 0) << ',' << r.advert
      << ',' << r.frames << ',' << r.rss_kb;
    return s.str();
}

std::string autoplay_summary(const std::vector<Autoplay_Round>& rounds, double seconds,
                             std::int64_t frames) {
    int escapes = 0;
    double sum = 0, sum2 = 0, score = 0;
    int story = -1;
    for (auto& r : rounds) {
        escapes += r.escaped;
        sum += r.rings;
        sum2 += static_cast<double>(r.rings) * r.rings;
        score += static_cast<double>(r.escaped ? r.score : -r.score);
        story = std::max(story, r.story_step);
    }
    double n = std::max<double>(1, static_cast<double>(rounds.size()));
    double mean = sum / n, spread = std::sqrt(std::max(0.0, sum2 / n - mean * mean));
    char buf[1024];
    std::snprintf(buf, sizeof buf,
                  "  rounds            %zu\n"
                  "  escapes           %d\n"
                  "  catches           %zu\n"
                  "  rings per round   %.1f (spread %.1f)\n"
                  "  score per round   %.1f\n"
                  "  final total       %lld\n"
                  "  story step        %s\n"
                  "  frames per second %.0f (%lld frames in %.1f s)\n",
                  rounds.size(), escapes, rounds.size() - static_cast<std::size_t>(escapes), mean,
                  spread, score / n,
                  static_cast<long long>(rounds.empty() ? 0 : rounds.back().total),
                  story < 0 ? "- (no story yet)" : std::to_string(story).c_str(),
                  seconds > 0 ? static_cast<double>(frames) / seconds : 0.0,
                  static_cast<long long>(frames), seconds);
    return buf;
}

}  // namespace tumble
