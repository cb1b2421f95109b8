#pragma once
// The advert network in a recorded run and in its replay.
//
// Recording: Recorded_Sdk stands between the game and the network. The network's answers
// arrive on its own threads after delays on the wall clock; the recorder holds each until
// the next frame begins, notes it with that frame, and hands it to the game then (on the
// main thread, which the contract allows). The videos the simulated network plays are
// noted with what they will do.
//
// Replay: Replayed_Sdk answers from the recording. No network runs: each answer reaches
// the game before the frame it reached it before in the recorded run, and a recorded
// video is played again as it was, so a run with a watched video replays exactly.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/ads/ad_sdk.h"
#include "engine/ads/video_screen_texts.h"
#include "engine/recording.h"

namespace tumble {
class World;
}

namespace tumble::ads {

class Sim_Network;
struct Playback_Plan;

class Recorded_Sdk final : public Ad_Sdk {
  public:
    explicit Recorded_Sdk(std::unique_ptr<Ad_Sdk> network);
    // The simulated network, with its videos noted too.
    static std::unique_ptr<Recorded_Sdk> around(std::unique_ptr<Sim_Network> network);
    ~Recorded_Sdk() override;

    std::string name() const override { return network_->name(); }
    void request_permissions_if_necessary() override;
    bool is_initialised() const override { return initialised_; }
    void initialise(const Sdk_Config& config, std::shared_ptr<Privacy_Answers> answers) override;
    void upload_user_actions(std::vector<User_Action> actions,
                             std::shared_ptr<User_Action_Listener> callback) override;
    Ad_Handle create_reward_video(const Reward_Video_Request& request) override;

    // Before a frame, on the main thread: every answer that has arrived since the last
    // call, in the order it arrived, first to `note`, then to the game.
    void deliver_arrived(const std::function<void(const Advert_Event&)>& note);
    // Told of each video as it starts (on the main thread, inside the game's show()).
    std::function<void(const Recorded_Video&)> on_video;

    struct Ad;
    struct Arrived {
        Advert_Event event;
        std::function<void()> deliver;  // calls the game's listener
    };
    void arrive(Arrived a);
    int number_of(const Reward_Video_Ad& network_ad) const;

  private:
    std::unique_ptr<Ad_Sdk> network_;
    bool initialised_ = false;  // as the game sees it: from the frame the network's became so
    mutable std::mutex mutex_;
    std::vector<Arrived> arrived_;
    std::vector<std::shared_ptr<Ad>> ads_;  // by number - 1
};

class Replayed_Sdk final : public Ad_Sdk {
  public:
    Replayed_Sdk(World& world, std::string name, std::vector<Recorded_Video> videos);
    ~Replayed_Sdk() override;

    std::string name() const override { return name_; }
    void request_permissions_if_necessary() override {}
    bool is_initialised() const override { return initialised_; }
    bool needs_secrets() const override { return false; }
    void initialise(const Sdk_Config&, std::shared_ptr<Privacy_Answers>) override {}
    void upload_user_actions(std::vector<User_Action> actions,
                             std::shared_ptr<User_Action_Listener> callback) override;
    Ad_Handle create_reward_video(const Reward_Video_Request& request) override;

    // Before a frame: the answers the recorded run's game had before it. An answer for an
    // advert the replay has not made is dropped (the replay has parted from the run; its
    // checks say where).
    void deliver(const std::vector<Advert_Event>& events);
    // What the video screen says, as in the recorded run.
    void set_screen_texts(Video_Screen_Texts texts) { screen_texts_ = std::move(texts); }

    struct Ad;

  private:
    World& world_;
    std::string name_;
    std::map<int, Recorded_Video> videos_;
    Video_Screen_Texts screen_texts_;
    bool initialised_ = false;
    std::vector<std::shared_ptr<Ad>> ads_;
    std::vector<std::shared_ptr<User_Action_Listener>> uploads_;  // waiting for an answer
};

}  // namespace tumble::ads
