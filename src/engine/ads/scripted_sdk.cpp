/*
 * Acts as a network that does nothing by itself: it writes down what the game asks and leaves the
 * answers to the test. Each call is kept as a short text in the order made, with the advert's
 * number where there is one, and the adverts are handed the SDK's own list to write to. The
 * `send_` methods then play the network's part, calling the game's listener on another thread.
 */
#include "engine/ads/scripted_sdk.h"

#include <stdexcept>
#include <thread>

namespace tumble::ads {

// Joining before returning means the listener has finished when the test goes on, so its effects
// can be checked at once. It also keeps the callers' by-reference captures valid. A listener must
// not wait for the calling thread, which is blocked here.
void from_network_thread(const std::function<void()>& event) {
    std::thread t(event);
    t.join();
}

Scripted_Ad::Scripted_Ad(std::vector<std::string>& calls, Reward_Video_Request r, int n)
    : request(std::move(r)), number(n), calls_(calls) {}

void Scripted_Ad::set_load_listener(std::shared_ptr<Load_Listener> listener) {
    calls_.push_back("set_load_listener " + std::to_string(number));
    load_listener = std::move(listener);
}
void Scripted_Ad::load() {
    calls_.push_back("load " + std::to_string(number));
}
void Scripted_Ad::set_interaction_listener(std::shared_ptr<Interaction_Listener> listener) {
    calls_.push_back("set_interaction_listener " + std::to_string(number));
    interaction_listener = std::move(listener);
}
// Only counts; the shown, complete and closed events follow when the test sends them.
void Scripted_Ad::show() {
    calls_.push_back("show " + std::to_string(number));
    ++shows;
}
void Scripted_Ad::dispose() {
    calls_.push_back("dispose " + std::to_string(number));
    disposed = true;
}

// The game must have set its load listener before this. The sends do not look at the advert's
// state, so a test can also deliver events late, after `dispose`, or in an unusual order.
void Scripted_Ad::send_loaded() {
    from_network_thread([&] { load_listener->on_loaded(shared_from_this()); });
}
void Scripted_Ad::send_cached() {
    from_network_thread([&] { load_listener->on_cached(shared_from_this()); });
}
void Scripted_Ad::send_load_error(int code, std::optional<std::string> message) {
    from_network_thread([&] { load_listener->on_error(code, message); });
}
void Scripted_Ad::send_shown() {
    from_network_thread([&] { interaction_listener->on_shown(shared_from_this()); });
}
void Scripted_Ad::send_video_complete() {
    from_network_thread([&] { interaction_listener->on_video_complete(shared_from_this()); });
}
void Scripted_Ad::send_video_error() {
    from_network_thread([&] { interaction_listener->on_video_error(shared_from_this()); });
}
// The values go to the listener as given, so a test can send a refused reward or an unexpected
// amount or name.
void Scripted_Ad::send_reward_verify(bool verified, int amount, const std::string& name, int code,
                                     const std::string& message) {
    from_network_thread([&] {
        interaction_listener->on_reward_verify(shared_from_this(), verified, amount, name, code,
                                               message);
    });
}
void Scripted_Ad::send_skipped() {
    from_network_thread([&] { interaction_listener->on_skipped(shared_from_this()); });
}
void Scripted_Ad::send_closed() {
    from_network_thread([&] { interaction_listener->on_closed(shared_from_this()); });
}

void Scripted_Sdk::request_permissions_if_necessary() {
    calls.push_back("permissions");
}
// Keeps the configuration and the privacy answers for the test to inspect; neither is checked or
// used here.
void Scripted_Sdk::initialise(const Sdk_Config& config, std::shared_ptr<Privacy_Answers> a) {
    calls.push_back("initialise");
    configs.push_back(config);
    answers.push_back(std::move(a));
}
void Scripted_Sdk::upload_user_actions(std::vector<User_Action> actions,
                                       std::shared_ptr<User_Action_Listener> callback) {
    calls.push_back("upload");
    // Actions and callback are added together, so the same index in both lists means the same
    // upload.
    uploads.push_back(std::move(actions));
    upload_callbacks.push_back(std::move(callback));
}
Ad_Handle Scripted_Sdk::create_reward_video(const Reward_Video_Request& request) {
    // Counted before the advert is added, so the first is number 1 and logs "create 1".
    int n = static_cast<int>(ads.size()) + 1;
    calls.push_back("create " + std::to_string(n));
    ads.push_back(std::make_shared<Scripted_Ad>(calls, request, n));
    return ads.back();
}
Scripted_Ad& Scripted_Sdk::last_ad() {
    if (ads.empty())
        throw std::logic_error("the test asks for the newest advert, but the game has made none");
    // The reference is to the advert, not to its slot in the list, so it stays valid when more
    // adverts are made.
    return *ads.back();
}
// Checked here, on the test's thread: thrown on the network's thread it would end the
// whole test program.
User_Action_Listener& Scripted_Sdk::last_upload() {
    if (upload_callbacks.empty())
        throw std::logic_error("the test answers an upload, but the game has sent none");
    return *upload_callbacks.back();
}
void Scripted_Sdk::send_upload_success() {
    // Answers the newest upload only, and leaves it in the list, so a second send would reach the
    // same listener.
    User_Action_Listener& listener = last_upload();
    from_network_thread([&] { listener.on_success(); });
}
void Scripted_Sdk::send_upload_error(int code, const std::string& message) {
    User_Action_Listener& listener = last_upload();
    from_network_thread([&] { listener.on_error(code, message); });
}

}  // namespace tumble::ads
