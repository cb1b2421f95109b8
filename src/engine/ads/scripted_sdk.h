#pragma once
// The scripted advertising backend of the tests: it records every call the game makes
// and sends exactly the events a test asks for, each from a thread of its own (as a
// network does), waiting until the event has been delivered.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ads/ad_sdk.h"

namespace tumble::ads {

class Scripted_Ad final : public Reward_Video_Ad, public std::enable_shared_from_this<Scripted_Ad> {
  public:
    Scripted_Ad(std::vector<std::string>& calls, Reward_Video_Request request, int number);

    void set_load_listener(std::shared_ptr<Load_Listener> listener) override;
    void load() override;
    void set_interaction_listener(std::shared_ptr<Interaction_Listener> listener) override;
    void show() override;
    void dispose() override;
    std::string type() const override { return "ScriptedVideo"; }

    const Reward_Video_Request request;
    const int number;  // 1 for the first advert made
    bool disposed = false;
    int shows = 0;
    std::shared_ptr<Load_Listener> load_listener;
    std::shared_ptr<Interaction_Listener> interaction_listener;

    // Events, each from a thread of its own.
    void send_loaded();
    void send_cached();
    void send_load_error(int code, std::optional<std::string> message);
    void send_shown();
    void send_video_complete();
    void send_video_error();
    void send_reward_verify(bool verified, int amount, const std::string& name, int code,
                            const std::string& message);
    void send_skipped();
    void send_closed();

  private:
    std::vector<std::string>& calls_;
};

class Scripted_Sdk final : public Ad_Sdk {
  public:
    std::string name() const override { return "ScriptedAds"; }
    void request_permissions_if_necessary() override;
    bool is_initialised() const override { return initialised; }
    // Becomes initialised only when the test says so (finish_initialisation).
    void initialise(const Sdk_Config& config, std::shared_ptr<Privacy_Answers> answers) override;
    void upload_user_actions(std::vector<User_Action> actions,
                             std::shared_ptr<User_Action_Listener> callback) override;
    Ad_Handle create_reward_video(const Reward_Video_Request& request) override;

    void finish_initialisation() { initialised = true; }
    // Answer the newest upload; with none sent, std::logic_error, as last_ad.
    void send_upload_success();
    void send_upload_error(int code, const std::string& message);
    // The newest advert. Asked for before the game has made one, it throws
    // std::logic_error saying so: the test fails there with that reason (GoogleTest reports
    // an exception from a test as its failure) and the tests after it run.
    Scripted_Ad& last_ad();

    // What the game did, in order: "permissions", "initialise", "upload", "create",
    // "set_load_listener", "load", "set_interaction_listener", "show", "dispose"
    // (advert calls carry the advert's number: "load 2").
    std::vector<std::string> calls;
    std::vector<Sdk_Config> configs;
    std::vector<std::shared_ptr<Privacy_Answers>> answers;
    std::vector<std::vector<User_Action>> uploads;
    std::vector<std::shared_ptr<User_Action_Listener>> upload_callbacks;
    std::vector<std::shared_ptr<Scripted_Ad>> ads;
    std::atomic<bool> initialised{false};

  private:
    User_Action_Listener& last_upload();
};

// Runs `event` on a new thread and waits for it to finish.
void from_network_thread(const std::function<void()>& event);

}  // namespace tumble::ads
