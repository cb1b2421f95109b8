#pragma once
// The simulated advert network: a backend of the advertising contract (ad_sdk.h) that
// behaves like a real network. It answers after delays, on threads of its own, sometimes
// slowly and sometimes with failures, as its behaviour settings say; it checks what the
// game sends and refuses what a real network would refuse; and it plays its video over
// the game's window (sim_video_screen.h).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/ads/ad_sdk.h"
#include "engine/ads/video_screen_texts.h"
#include "engine/result.h"

namespace tumble {
class World;
}

namespace tumble::ads {

// Why the network refuses what the game sent it, as a real network checks it. The
// problem's sentence names the field (its where stays empty).
enum class Ad_Input_Error {
    out_of_order,  // items missing, or not in the order the network reads them
    bad_value,     // a field the network does not take as it is
    wrong_count,   // a report of no actions, or of more than the network takes
    missing,       // something the network needs was not given (the privacy answers)
};

// How the network behaves. Rates are chances in 0..1, times seconds.
struct Network_Behaviour {
    std::string profile = "good";
    std::uint32_t seed = 0;  // 0: a new one every run
    int threads = 2;         // the network's own threads that deliver events
    double init_delay = 0.3;
    bool init_never_finishes = false;
    double load_delay_min = 0.2, load_delay_max = 0.8;
    double event_gap = 0.05;        // between two events of one advert
    double network_error_rate = 0;  // network error or time-out
    double rate_limit_rate = 0;
    double no_fill_rate = 0;
    double loaded_only_rate = 0;  // only "loaded" arrives; the same for "cached"
    double cached_only_rate = 0;  // otherwise both arrive, in either order
    double expiry = 3600;         // how long a loaded advert can be shown
    double video_seconds = 6;
    double skip_after = 3;  // the skip button shows then; < 0: no skipping
    double video_error_rate = 0;
    double verify_false_rate = 0;        // the verification server says no
    double no_verify_rate = 0;           // no verification arrives at all
    double reward_after_close_rate = 0;  // it arrives only after the close
    double reward_before_complete_rate = 0.3;
    double late_event_rate = 0;  // an event still arrives after dispose
    double upload_failure_rate = 0;
};

// The named profiles: good, slow, offline, flaky; none for another name.
std::optional<Network_Behaviour> network_profile(const std::string& name);

class Sim_Network;

// What a shown video does, drawn when it starts.
struct Playback_Plan {
    double video_seconds = 6;
    double skip_after = 3;
    std::optional<double> error_at;  // seconds into the video
    enum class Reward { before_complete, after_complete, after_close, refused, none };
    Reward reward = Reward::after_complete;
};

// What the video screen tells the advert it plays (on the main thread).
class Video_Screen_Owner {
  public:
    virtual ~Video_Screen_Owner() = default;
    virtual void screen_started() = 0;
    virtual void screen_video_error() = 0;
    virtual void screen_finished() = 0;
    virtual void screen_skipped() = 0;
    virtual void screen_closed() = 0;
};

// One advert of the simulated network.
class Sim_Ad final : public Reward_Video_Ad,
                     public Video_Screen_Owner,
                     public std::enable_shared_from_this<Sim_Ad> {
  public:
    Sim_Ad(Sim_Network& network, Reward_Video_Request request, Status<Ad_Input_Error> request_check,
           int strand);

    void set_load_listener(std::shared_ptr<Load_Listener> listener) override;
    void load() override;
    void set_interaction_listener(std::shared_ptr<Interaction_Listener> listener) override;
    void show() override;
    void dispose() override;
    std::string type() const override { return "RewardVideo"; }

    // From the video screen, on the main thread.
    void screen_started() override;
    void screen_video_error() override;
    void screen_finished() override;
    void screen_skipped() override;
    void screen_closed() override;
    bool disposed() const;

  private:
    enum class State { fresh, loading, ready, showing, shown, disposed };
    // Sends one event from the advert's thread after `delay`; dropped if the advert was
    // disposed meanwhile (unless the network is one that still sends a late one).
    void send(double delay, std::function<void(const Ad_Handle&)> event);
    void send_load(double delay, std::function<void(Load_Listener&, const Ad_Handle&)> event,
                   bool makes_ready);
    void send_show(double delay,
                   std::function<void(Interaction_Listener&, const Ad_Handle&)> event);
    void send_reward(double delay);

    Sim_Network& network_;
    const Reward_Video_Request request_;
    const Status<Ad_Input_Error> request_check_;  // why the request is malformed
    const int strand_;
    mutable std::mutex mutex_;
    State state_ = State::fresh;
    std::chrono::steady_clock::time_point ready_at_{};
    std::chrono::steady_clock::time_point disposed_at_{};
    std::shared_ptr<Load_Listener> load_listener_;
    std::shared_ptr<Interaction_Listener> interaction_listener_;
    Playback_Plan plan_;
    bool reward_sent_ = false;
    bool finished_ = false;  // the video played to its end
};

// Where the network's work runs: on threads of its own, as a real SDK on a phone does, or
// as timed work on the world's main-thread queue (a page, which has no threads). The
// game's side is the same either way: it takes every event over to the main thread.
enum class Delivery { own_threads, main_thread };

class Sim_Network final : public Ad_Sdk {
  public:
    // `world`: where the video is shown. The network must go before the world does.
    Sim_Network(World& world, Network_Behaviour behaviour,
                Delivery delivery = Delivery::own_threads);
    ~Sim_Network() override;
    Sim_Network(const Sim_Network&) = delete;
    Sim_Network& operator=(const Sim_Network&) = delete;

    std::string name() const override { return "SimAds"; }
    void request_permissions_if_necessary() override;
    bool is_initialised() const override { return initialised_; }
    void initialise(const Sdk_Config& config, std::shared_ptr<Privacy_Answers> answers) override;
    void upload_user_actions(std::vector<User_Action> actions,
                             std::shared_ptr<User_Action_Listener> callback) override;
    Ad_Handle create_reward_video(const Reward_Video_Request& request) override;

    const Network_Behaviour& behaviour() const { return behaviour_; }
    // What the video screen says; empty until the program sets it.
    const Video_Screen_Texts& screen_texts() const { return screen_texts_; }
    void set_screen_texts(Video_Screen_Texts texts) { screen_texts_ = std::move(texts); }
    // Told on the main thread when a video starts, with what it will do (a recording
    // keeps it, so that the replay shows the same video).
    std::function<void(const Reward_Video_Ad&, const Playback_Plan&)> on_video_shown;
    World& world() { return world_; }
    // Runs `work` on one of the network's threads (`strand` picks which) after `delay`;
    // with main-thread delivery, on the main thread's queue once `delay` has passed.
    void schedule(int strand, double delay, std::function<void()> work);
    Delivery delivery() const { return delivery_; }
    // Random draws, from any thread.
    bool chance(double rate);
    double uniform(double low, double high);
    // How many events the network has delivered (for tests and the stress run).
    std::uint64_t delivered() const { return delivered_; }
    void count_delivery() { ++delivered_; }
    int permission_requests() const { return permission_requests_; }

  private:
    struct Worker {
        std::thread thread;
        std::mutex mutex;
        std::condition_variable wake;
        std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> tasks;
        bool stopping = false;
    };
    void run_worker(Worker& w);

    World& world_;
    const Network_Behaviour behaviour_;
    const Delivery delivery_;
    Video_Screen_Texts screen_texts_;
    std::vector<std::unique_ptr<Worker>> workers_;
    // Held by work queued on the main thread: work that comes due after the network has
    // gone finds it expired and does nothing.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
    std::mutex random_mutex_;
    std::mt19937 random_;
    std::atomic<bool> initialised_{false};
    std::atomic<bool> initialising_{false};
    std::atomic<std::uint64_t> delivered_{0};
    std::atomic<int> next_strand_{1};
    int permission_requests_ = 0;
};

// Whether the network takes a configuration as it is, and why not. Never quotes a secret.
Status<Ad_Input_Error> check_config(const Sdk_Config& config);
// The same for a rewarded-video request and a user-action report.
Status<Ad_Input_Error> check_request(const Reward_Video_Request& request);
Status<Ad_Input_Error> check_user_actions(const std::vector<User_Action>& actions);

}  // namespace tumble::ads
