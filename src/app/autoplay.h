#pragma once
// The game playing itself, for tests, balance and soaks. The player it simulates has
// only the screen: it finds what it wants to touch by where it shows (the ring stack,
// the escape and half-back targets, the axe in flight, the buttons), drags and taps
// through the same input queue as a finger, aims with an error that grows as the skill
// falls, learns the feel of the drag from where its axes land, and sometimes slips.
//
// What a round came to (rings, multiplier, score, stored total) is read by a separate
// observer for the report only; the player never sees it.
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/handles.h"
#include "engine/input.h"
#include "engine/math.h"

namespace tumble {

class Player_Ctrl;
class World;

struct Autoplay_Round {
    int round = 0;
    std::uint32_t seed = 0;
    float skill = 0;
    int rings = 0;
    int multiplier = 1;
    bool escaped = false;
    std::int64_t score = 0;
    std::int64_t total = 0;  // the stored total after the round
    int beishu = 0;          // stored "this_time_beishu" after the round
    int dengji = 0;          // stored "dengji" after the round
    int story_step = -1;     // -1: no story in this build
    bool half_back = false;  // the half-back target was struck
    // What the half-back's offer came to: none (no offer), granted (the video paid out),
    // failed (a video was asked for and did not pay: it failed or was skipped, then the
    // fall went on), declined (no video asked for).
    std::string advert = "none";
    std::int64_t frames = 0;  // frames the round took
    long rss_kb = 0;          // the process's resident memory at the round's end
};

// The columns of the CSV, in order.
std::string autoplay_csv_header();
std::string autoplay_csv_line(const Autoplay_Round& r);
// The summary table printed at the end.
std::string autoplay_summary(const std::vector<Autoplay_Round>& rounds, double seconds,
                             std::int64_t frames);

class Autoplayer {
  public:
    Autoplayer(float skill, std::uint32_t seed);
    // Looks at the screen before a frame and touches it (pushes input events).
    void before_frame(World& world, std::int64_t frame);
    // After the frame: notes a round that has ended (the observer's part).
    void after_frame(World& world);

    const std::vector<Autoplay_Round>& rounds() const { return rounds_; }
    // True once nothing has happened for long: no round ends (a stuck game).
    bool stuck() const { return frame_ - last_progress_ > stuck_frames; }
    // True once `rounds` rounds have ended and the last one's end has played out.
    bool done(std::size_t rounds) const {
        return rounds_.size() >= rounds && frame_ - last_progress_ > 600;
    }
    static constexpr std::int64_t stuck_frames = 60 * 60 * 5;
    // True from the tap on this round's watch button to the round's end: the player waits
    // on the network's answers (the video's close, its reward) from then on.
    bool asked_for_video() const { return asked_for_video_; }

  private:
    struct Planned {
        std::int64_t frame;
        Input_Event event;
    };
    enum class Goal { stack, escape, half_back };

    std::optional<Vector2> seen(World& world, const char* path, bool world_space) const;
    std::optional<Vector2> axe_seen(World& world) const;
    std::optional<Vector2> button(World& world, const char* path) const;
    void tap(std::int64_t frame, Vector2 at, int delay);
    void play_round(World& world, std::int64_t frame);
    void story_button(World& world, std::int64_t frame, Vector2 at);
    void begin_throw(World& world, std::int64_t frame, Goal goal);
    void finish_throw(World& world, std::int64_t frame);
    void watch_axe(World& world, std::int64_t frame);
    float gauss(float sigma);
    // 0..1, 1 excluded: the draw over 2^32 as float, kept below 1 (the value GCC's
    // uniform_real_distribution gave, written out so that every library gives it).
    float chance() {
        const float u = static_cast<float>(rng_()) / 4294967296.0f;
        return u < 1 ? u : 0.99999994f;
    }

    float skill_;
    std::uint32_t seed_;
    std::mt19937 rng_;
    std::deque<Planned> planned_;
    std::int64_t busy_until_ = 0;  // no new decision before this frame

    // The stack's screen positions over the last frames, to judge its speed.
    std::deque<Vector2> stack_track_;
    // The feel of the drag: drag pixels per pixel of throw, learned from landings.
    float drag_gain_ = 1.0f;
    float flight_seconds_ = 0.6f;  // how long a throw takes to land, learned
    // The throw in hand.
    std::optional<Goal> throwing_;
    std::int64_t throw_frame_ = 0;
    Vector2 drag_start_{0, 0};
    Vector2 aim_{0, 0}, axe_start_{0, 0};
    bool clamped_ = false;
    // The axe in flight, watched until it stops.
    bool axe_flying_ = false;
    std::int64_t released_at_ = 0;
    Vector2 axe_last_{0, 0};
    Vector2 axe_aim_{0, 0}, axe_from_{0, 0};

    // This round.
    std::int64_t escape_seen_at_ = -1;
    bool tried_half_back_ = false;
    bool going_for_half_back_ = false;
    std::int64_t offer_seen_at_ = -1;
    bool tapped_watch_ = false;
    int offer_wanted_ = -1;  // -1 undecided, 0 fall on, 1 watch
    bool skip_decided_ = false;
    // How long a player waits for a video that was asked for before falling on: ten
    // seconds of play. (The simulated network answers on the wall clock, so a headless
    // run, many times faster than that, seldom sees a video in time.)
    static constexpr std::int64_t video_patience = 600;
    std::int64_t look_started_ = -1;
    bool holding_story_ = false;
    Vector2 story_at_{0, 0};
    // The story button's captions that ask for a tap: open the story; go on.
    static constexpr const char* open_story_caption = "幻 境";
    static constexpr const char* continue_caption = "继 续";

    // The observer.
    std::vector<Autoplay_Round> rounds_;
    std::uint64_t store_writes_ = 0;
    std::int64_t round_started_ = 0;
    std::int64_t last_progress_ = 0;
    bool half_back_this_round_ = false;
    std::string advert_this_round_ = "none";
    bool asked_for_video_ = false;  // this round's offer: the watch button was tapped
    std::int64_t frame_ = 0;
    // The round whose story is playing, by its player (gone once the scene reloads).
    Ref<Player_Ctrl> story_round_;
};

}  // namespace tumble
