#pragma once
// The contract every rewarded-video advertising backend fulfils. The game's advert
// controller sees only this file; the program's main picks a backend and hands it to the
// world (World::set_ad_sdk). Backends: the simulated network (sim_network.h), which
// behaves like a real one, and the scripted backend of the tests (scripted_sdk.h).
//
// What every backend guarantees, a real network's SDK adapter included:
// - Calls into the SDK and into an advert come from the main thread. `is_initialised`
//   may be asked from any thread.
// - Listener events may arrive on any thread, the main thread included, and never while
//   the caller is still inside the call that caused them (no re-entry). The receiver
//   hands them to the main thread itself; the backend never assumes either way.
// - "Is initialised" becomes true some time after a successful `initialise` and stays
//   true for the life of the backend, across scene loads. A refused initialisation
//   (bad configuration, missing keys, no network) leaves it false for ever.
// - Each advert's events come in one order per advert, from one thread at a time.
// - `dispose` releases the advert: it is never shown again. Events that were already on
//   their way may still arrive for a short while afterwards; receivers drop them.
// - Listeners are held by the backend (shared ownership) until the advert is disposed
//   and its last event delivered, so a receiver never has to outlive a scene to be safe.
// - The backend's destructor stops its threads: no event arrives after it returns.
// - The media key and the client id are secrets: a backend never writes them into a log
//   line, an error message or anything it shows.
// A real network's adapter wraps its SDK's objects behind these classes, switches
// nothing to the main thread itself, and maps its error codes to Load_Error as it finds
// them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tumble::ads {

// A text that must never be shown: no stream operator, and its description hides it.
class Secret {
  public:
    Secret() = default;
    explicit Secret(std::string value) : value_(std::move(value)) {}
    const std::string& reveal() const { return value_; }  // for the backend's own use
    bool empty() const { return value_.empty(); }
    std::size_t size() const { return value_.size(); }
    std::string describe() const { return "(hidden, " + std::to_string(size()) + " chars)"; }

  private:
    std::string value_;
};

// What the game tells the SDK at initialisation. `order` keeps the names of the items in
// the order they were given; a backend may insist on its order.
struct Sdk_Config {
    std::string media_id;
    std::string media_name;
    Secret media_key;  // 64 letters and digits
    bool debug_log = false;
    std::string media_version;
    std::string channel;
    Secret client_id;  // 18 lower-case letters and digits
    std::vector<std::string> order;

    Sdk_Config& set_media_id(std::string v) { return note("media_id", media_id, std::move(v)); }
    Sdk_Config& set_media_name(std::string v) {
        return note("media_name", media_name, std::move(v));
    }
    Sdk_Config& set_media_key(Secret v) {
        media_key = std::move(v);
        order.push_back("media_key");
        return *this;
    }
    Sdk_Config& set_debug_log(bool v) {
        debug_log = v;
        order.push_back("debug_log");
        return *this;
    }
    Sdk_Config& set_media_version(std::string v) {
        return note("media_version", media_version, std::move(v));
    }
    Sdk_Config& set_channel(std::string v) { return note("channel", channel, std::move(v)); }
    Sdk_Config& set_client_id(Secret v) {
        client_id = std::move(v);
        order.push_back("client_id");
        return *this;
    }

  private:
    Sdk_Config& note(const char* name, std::string& field, std::string v) {
        field = std::move(v);
        order.push_back(name);
        return *this;
    }
};

// The SDK's privacy questions, asked at initialisation; answered by the game.
class Privacy_Answers {
  public:
    virtual ~Privacy_Answers() = default;
    virtual bool can_use_location() const = 0;
    virtual std::optional<std::string> location() const = 0;  // none: not supplied
    virtual bool can_use_phone_state() const = 0;
    virtual std::string dev_imei() const = 0;
    virtual bool can_use_wifi_state() const = 0;
    virtual bool can_use_write_external() const = 0;
    virtual std::optional<std::string> dev_oaid() const = 0;
    virtual bool alist() const = 0;  // may read the list of installed applications
    virtual bool can_use_android_id() const = 0;
    virtual std::optional<std::string> custom_user_profile() const = 0;
};

// One record of the user-action report.
struct User_Action {
    int action_type = 0;
    std::int64_t action_time = 0;  // milliseconds since 1970-01-01 00:00 UTC
    int amount = 0;
    int win_status = 0;
};

class User_Action_Listener {
  public:
    virtual ~User_Action_Listener() = default;
    virtual void on_success() = 0;
    virtual void on_error(int code, const std::string& message) = 0;
};

// The request for one rewarded video; `order` as in Sdk_Config.
struct Reward_Video_Request {
    int space_id = 0;
    std::string extra;
    std::string reward_name;
    int reward_count = 0;
    std::vector<std::string> order;

    Reward_Video_Request& set_space_id(int v) {
        space_id = v;
        order.push_back("space_id");
        return *this;
    }
    Reward_Video_Request& set_extra(std::string v) {
        extra = std::move(v);
        order.push_back("extra");
        return *this;
    }
    Reward_Video_Request& set_reward_name(std::string v) {
        reward_name = std::move(v);
        order.push_back("reward_name");
        return *this;
    }
    Reward_Video_Request& set_reward_count(int v) {
        reward_count = v;
        order.push_back("reward_count");
        return *this;
    }
};

class Reward_Video_Ad;
using Ad_Handle = std::shared_ptr<Reward_Video_Ad>;

// Numeric codes of load and show failures. A real adapter maps its network's codes
// onto these where it can and passes the others through.
enum Load_Error : int {
    no_fill = 20001,
    network_error = 40000,
    timeout = 40001,
    invalid_request = 40006,
    rate_limited = 40029,
    not_initialised = 40100,
};

class Load_Listener {
  public:
    virtual ~Load_Listener() = default;
    // The message may be missing.
    virtual void on_error(int code, const std::optional<std::string>& message) = 0;
    virtual void on_loaded(const Ad_Handle& ad) = 0;  // the advert's description is known
    virtual void on_cached(const Ad_Handle& ad) = 0;  // its video is on the device
};

class Interaction_Listener {
  public:
    virtual ~Interaction_Listener() = default;
    virtual void on_shown(const Ad_Handle& ad) = 0;
    virtual void on_closed(const Ad_Handle& ad) = 0;
    virtual void on_video_complete(const Ad_Handle& ad) = 0;
    virtual void on_video_error(const Ad_Handle& ad) = 0;
    virtual void on_reward_verify(const Ad_Handle& ad, bool verified, int amount,
                                  const std::string& name, int code, const std::string& msg) = 0;
    virtual void on_skipped(const Ad_Handle& ad) = 0;
};

// One rewarded video, made by Ad_Sdk::create_reward_video.
class Reward_Video_Ad {
  public:
    virtual ~Reward_Video_Ad() = default;
    virtual void set_load_listener(std::shared_ptr<Load_Listener> listener) = 0;
    virtual void load() = 0;
    virtual void set_interaction_listener(std::shared_ptr<Interaction_Listener> listener) = 0;
    // Full screen over the game. Showing an advert that is not ready, expired, already
    // shown or disposed reports a video error instead.
    virtual void show() = 0;
    virtual void dispose() = 0;
    // The advert's kind as the network names it (for log lines).
    virtual std::string type() const = 0;
};

class Ad_Sdk {
  public:
    virtual ~Ad_Sdk() = default;
    // The SDK's name (for log lines).
    virtual std::string name() const = 0;
    // Asks the player for the permissions the SDK needs; no answer comes back.
    virtual void request_permissions_if_necessary() = 0;
    virtual bool is_initialised() const = 0;
    // Whether initialisation can succeed only with the network's two secrets in the
    // configuration. A replay answers from its recording instead, whatever secrets the
    // replaying machine has.
    virtual bool needs_secrets() const { return true; }
    // Starts initialisation; it may finish later, or never.
    virtual void initialise(const Sdk_Config& config, std::shared_ptr<Privacy_Answers> answers) = 0;
    virtual void upload_user_actions(std::vector<User_Action> actions,
                                     std::shared_ptr<User_Action_Listener> callback) = 0;
    virtual Ad_Handle create_reward_video(const Reward_Video_Request& request) = 0;
};

}  // namespace tumble::ads
