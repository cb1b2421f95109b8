/*
 * Checks what the game sends, draws the outcome at random and delivers every answer later through
 * timed work. Create, load and show run on the caller's thread and only decide what will happen;
 * Sim_Ad::send and Sim_Network::schedule then carry the events to the listeners. An advert must be
 * loaded after initialisation has finished, and becomes showable when its first load event is
 * delivered. Showing draws a Playback_Plan and opens the video screen, whose screen_ calls come
 * back here and turn into listener events. An advert's state is guarded by its own mutex, which is
 * released before a listener is called.
 */
#include "engine/ads/sim_network.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "engine/ads/sim_video_screen.h"
#include "engine/log.h"
#include "engine/world.h"

namespace tumble::ads {

using Clock = std::chrono::steady_clock;

namespace {

// A negative delay counts as none, so the work is due at once rather than in the past.
Clock::duration as_duration(double seconds) {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(std::max(0.0, seconds)));
}

// The unsigned char matters: the C character tests are undefined for negative values, which a
// plain char may hold. An empty string passes, so callers test emptiness or length themselves.
bool all_of(const std::string& s, int (*pred)(int)) {
    return std::all_of(s.begin(), s.end(), [&](unsigned char c) { return pred(c) != 0; });
}

int is_lower_or_digit(int c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

// Each profile changes only what differs from the defaults of Network_Behaviour, so "good" is
// those defaults. The seed stays 0 unless the caller sets one.
std::optional<Network_Behaviour> network_profile(const std::string& name) {
    Network_Behaviour b;
    b.profile = name;
    if (name == "good") return b;
    if (name == "slow") {
        b.init_delay = 2.5;
        b.load_delay_min = 1.5;
        b.load_delay_max = 3;
        b.event_gap = 0.4;
        b.no_fill_rate = 0.1;
        b.reward_after_close_rate = 0.2;
        return b;
    }
    if (name == "offline") {
        // Initialisation is local and succeeds; nothing that needs the network does.
        b.init_delay = 0.2;
        // At rate 1 chance() says yes without a draw, so a sound load ends in a network error or
        // time-out and the later rates are never reached.
        b.network_error_rate = 1;
        b.load_delay_min = 1;
        b.load_delay_max = 3;
        b.upload_failure_rate = 1;
        return b;
    }
    // load() tries its rates one after another, so they don't add up: 0.85 x 0.95 x 0.85 leaves
    // about 69% of sound loads filled. Of those, 20% send only "loaded", 16% (0.2 of the other
    // 0.8) only "cached", and 64% both.
    if (name == "flaky") {
        b.threads = 3;
        b.init_delay = 1;
        b.load_delay_min = 0.2;
        b.load_delay_max = 3;
        b.network_error_rate = 0.15;
        b.rate_limit_rate = 0.05;
        b.no_fill_rate = 0.15;
        b.loaded_only_rate = 0.2;
        b.cached_only_rate = 0.2;
        b.video_error_rate = 0.2;
        b.verify_false_rate = 0.1;
        b.no_verify_rate = 0.1;
        b.reward_after_close_rate = 0.3;
        b.late_event_rate = 0.5;
        b.upload_failure_rate = 0.3;
        return b;
    }
    return std::nullopt;
}

namespace {
Problem<Ad_Input_Error> refused(Ad_Input_Error kind, std::string why) {
    return problem(kind, "", std::move(why));
}
}  // namespace

Status<Ad_Input_Error> check_config(const Sdk_Config& c) {
    const std::vector<std::string> order = {"media_id",      "media_name", "media_key", "debug_log",
                                            "media_version", "channel",    "client_id"};
    // The whole list must match: a missing, extra or swapped name refuses the configuration before
    // any value is looked at.
    if (c.order != order)
        return refused(Ad_Input_Error::out_of_order,
                       "the configuration's items are missing or out of order");
    if (c.media_id.empty() || !all_of(c.media_id, isdigit))
        return refused(Ad_Input_Error::bad_value, "the media id is not a number");
    if (c.media_name.empty()) return refused(Ad_Input_Error::bad_value, "the media name is empty");
    // The revealed key goes only into the character test; the message carries describe() instead.
    // Keep it so, since initialise() writes this message to the log.
    if (c.media_key.size() != 64 || !all_of(c.media_key.reveal(), isalnum))
        return refused(Ad_Input_Error::bad_value,
                       "the media key is not 64 letters and digits " + c.media_key.describe());
    if (c.media_version.empty())
        return refused(Ad_Input_Error::bad_value, "the media version is empty");
    if (c.channel.empty()) return refused(Ad_Input_Error::bad_value, "the channel is empty");
    if (c.client_id.size() != 18 || !all_of(c.client_id.reveal(), is_lower_or_digit))
        return refused(
            Ad_Input_Error::bad_value,
            "the client id is not 18 lower-case letters and digits " + c.client_id.describe());
    return Done{};
}

Status<Ad_Input_Error> check_request(const Reward_Video_Request& r) {
    const std::vector<std::string> order = {"space_id", "extra", "reward_name", "reward_count"};
    if (r.order != order)
        return refused(Ad_Input_Error::out_of_order,
                       "the request's items are missing or out of order");
    if (r.space_id <= 0)
        return refused(Ad_Input_Error::bad_value,
                       "no placement has the space id " + std::to_string(r.space_id));
    // The false turns exceptions off, so malformed text comes back as a discarded value. "{}"
    // passes; an empty string, "[]" and "5" do not.
    auto extra = nlohmann::json::parse(r.extra, nullptr, false);
    if (extra.is_discarded() || !extra.is_object())
        return refused(Ad_Input_Error::bad_value, "the extra data is not a JSON object");
    // The limit counts bytes, and isgraph refuses spaces, so "gold_coins" passes and "gold coins"
    // does not.
    if (r.reward_name.empty() || r.reward_name.size() > 64 || !all_of(r.reward_name, isgraph))
        return refused(Ad_Input_Error::bad_value,
                       "the reward name is empty, too long or not printable");
    if (r.reward_count <= 0 || r.reward_count > 100000)
        return refused(Ad_Input_Error::bad_value, "the reward count is out of range");
    return Done{};
}

Status<Ad_Input_Error> check_user_actions(const std::vector<User_Action>& actions) {
    if (actions.empty() || actions.size() > 100)
        return refused(Ad_Input_Error::wrong_count, "a report has 1 to 100 user actions");
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    // The lower bound catches times given in seconds: 1700000000 is far below it. The upper bound
    // allows one day (86400000 ms) ahead of this machine's clock. One bad action refuses the whole
    // report.
    const std::int64_t year_2001 = 978307200000;
    for (const auto& a : actions) {
        if (a.action_type < 0)
            return refused(Ad_Input_Error::bad_value, "an action type is negative");
        if (a.action_time < year_2001 || a.action_time > now + 86400000)
            return refused(Ad_Input_Error::bad_value,
                           "an action time is not milliseconds since 1970");
        if (a.amount < 0) return refused(Ad_Input_Error::bad_value, "an amount is negative");
        if (a.win_status != 0 && a.win_status != 1)
            return refused(Ad_Input_Error::bad_value, "a win status is neither 0 nor 1");
    }
    return Done{};
}

// Network ---------------------------------------------------------------------------

Sim_Network::Sim_Network(World& world, Network_Behaviour behaviour, Delivery delivery)
    : world_(world), behaviour_(std::move(behaviour)), delivery_(delivery) {
    // A seed other than 0 repeats the same sequence of draws, but which event gets which draw
    // still depends on the order of the calls.
    std::uint32_t seed = behaviour_.seed;
    if (seed == 0) seed = static_cast<std::uint32_t>(Clock::now().time_since_epoch().count());
    random_.seed(seed);
    // No workers exist in this mode, so schedule() must return before it picks one.
    if (delivery_ == Delivery::main_thread) return;
    // At least one worker is needed, because schedule() divides by their number.
    int threads = std::clamp(behaviour_.threads, 1, 16);
    for (int i = 0; i < threads; ++i) {
        workers_.push_back(std::make_unique<Worker>());
        // The reference stays good while workers_ grows, because each Worker sits in its own heap
        // block and only the pointers move.
        Worker& w = *workers_.back();
        w.thread = std::thread([this, &w] { run_worker(w); });
    }
}

// All workers are told to stop before the first join, so they wind down together. Work already
// running is finished; work still queued is dropped. The flag is set under the mutex so that a
// worker about to wait cannot miss the wake-up. This must not run on a worker, which could not
// join itself.
Sim_Network::~Sim_Network() {
    for (auto& w : workers_) {
        std::lock_guard lock(w->mutex);
        w->stopping = true;
        w->wake.notify_all();
    }
    for (auto& w : workers_) w->thread.join();
}

// The multimap keeps the earliest task first, and tasks with equal times in the order they were
// added. After every wait the loop looks again, which covers false wake-ups, a stop, and a new
// task due sooner than the one waited for.
void Sim_Network::run_worker(Worker& w) {
    std::unique_lock lock(w.mutex);
    while (!w.stopping) {
        if (w.tasks.empty()) {
            w.wake.wait(lock);
            continue;
        }
        // A copy, because the map may change while the wait has released the lock.
        auto due = w.tasks.begin()->first;
        if (Clock::now() < due) {
            w.wake.wait_until(lock, due);
            continue;
        }
        auto work = std::move(w.tasks.begin()->second);
        w.tasks.erase(w.tasks.begin());
        // The work runs unlocked so that it can schedule more work on this same worker; the mutex
        // is not recursive, and holding it would deadlock.
        lock.unlock();
        work();
        lock.lock();
    }
}

void Sim_Network::schedule(int strand, double delay, std::function<void()> work) {
    if (delivery_ == Delivery::main_thread) {
        // The strand plays no part here: all work goes to the one queue.
        world_.main_thread().post_at(
            Clock::now() + as_duration(delay),
            [alive = std::weak_ptr<const bool>(alive_), work = std::move(work)] {
                if (alive.lock()) work();
            });
        return;
    }
    // A strand keeps to one worker, so events of one advert never run at the same time. With two
    // workers, strands 1 and 3 share one, while strand 2 shares the other with strand 0, which
    // initialisation and uploads use.
    Worker& w = *workers_[static_cast<std::size_t>(strand) % workers_.size()];
    std::lock_guard lock(w.mutex);
    w.tasks.emplace(Clock::now() + as_duration(delay), std::move(work));
    w.wake.notify_all();
}

// Rates of 0 and 1 use up no random number, so raising a rate from 0 shifts all later draws of a
// seeded run.
bool Sim_Network::chance(double rate) {
    if (rate <= 0) return false;
    if (rate >= 1) return true;
    std::lock_guard lock(random_mutex_);
    return std::uniform_real_distribution<double>(0, 1)(random_) < rate;
}

double Sim_Network::uniform(double low, double high) {
    // The distribution requires low <= high; equal or reversed bounds give low without a draw.
    if (high <= low) return low;
    std::lock_guard lock(random_mutex_);
    return std::uniform_real_distribution<double>(low, high)(random_);
}

void Sim_Network::request_permissions_if_necessary() {
    // A phone shows its permission dialogs once; the desktop has none to show.
    ++permission_requests_;
}

void Sim_Network::initialise(const Sdk_Config& config, std::shared_ptr<Privacy_Answers> answers) {
    Status<Ad_Input_Error> sound = check_config(config);
    if (sound && !answers)
        sound = refused(Ad_Input_Error::missing, "no privacy answers were given");
    if (!sound) {
        // A real network refuses quietly and stays uninitialised; its log says why.
        schedule(0, behaviour_.init_delay, [why = sound.error().message] {
            log::error("SimAds: initialisation refused: " + why);
        });
        return;
    }
    // The exchange tests and sets in one step, so two calls at once start only one initialisation.
    // A refused configuration returns earlier and may be tried again.
    if (initialising_.exchange(true)) return;  // already on its way
    // The flag stays set, so later calls do nothing and loads keep failing as not initialised.
    if (behaviour_.init_never_finishes) return;
    schedule(0, behaviour_.init_delay, [this, answers] {
        // The answers are read on the network's thread, as a real SDK does.
        (void)answers->can_use_location();
        (void)answers->dev_imei();
        initialised_ = true;
    });
}

void Sim_Network::upload_user_actions(std::vector<User_Action> actions,
                                      std::shared_ptr<User_Action_Listener> callback) {
    // With nobody to answer, the report is neither checked nor queued.
    if (!callback) return;
    Status<Ad_Input_Error> sound = check_user_actions(actions);
    bool fails = chance(behaviour_.upload_failure_rate);
    double delay = uniform(behaviour_.load_delay_min, behaviour_.load_delay_max);
    // A report made while initialisation is on its way waits for it, as real SDKs queue
    // them; the initialisation runs on the same thread, before it.
    if (initialising_ && !initialised_) delay += behaviour_.init_delay;
    // Whether the SDK is initialised is read on delivery, not at the call. With an init_delay of
    // 0.3, a report sent 0.1 s after initialise() with a drawn delay of 0.2 is due at 0.1 + 0.2 +
    // 0.3 = 0.6 s, after initialisation at 0.3 s.
    schedule(0, delay, [this, callback, sound, fails] {
        count_delivery();
        if (!sound)
            callback->on_error(Load_Error::invalid_request, sound.error().message);
        else if (!initialised_)
            callback->on_error(Load_Error::not_initialised, "the SDK is not initialised");
        else if (fails)
            callback->on_error(Load_Error::network_error, "network unreachable");
        else
            callback->on_success();
    });
}

// A malformed request still gives an advert; the game hears of the refusal from load().
Ad_Handle Sim_Network::create_reward_video(const Reward_Video_Request& request) {
    return std::make_shared<Sim_Ad>(*this, request, check_request(request), next_strand_++);
}

// Advert ----------------------------------------------------------------------------

Sim_Ad::Sim_Ad(Sim_Network& network, Reward_Video_Request request,
               Status<Ad_Input_Error> request_check, int strand)
    : network_(network),
      request_(std::move(request)),
      request_check_(std::move(request_check)),
      strand_(strand) {}

// The listener is looked up when an event is delivered, so a replacement also receives events
// queued before it was set, and null silences them.
void Sim_Ad::set_load_listener(std::shared_ptr<Load_Listener> listener) {
    std::lock_guard lock(mutex_);
    load_listener_ = std::move(listener);
}

void Sim_Ad::set_interaction_listener(std::shared_ptr<Interaction_Listener> listener) {
    std::lock_guard lock(mutex_);
    interaction_listener_ = std::move(listener);
}

bool Sim_Ad::disposed() const {
    std::lock_guard lock(mutex_);
    return state_ == State::disposed;
}

void Sim_Ad::send(double delay, std::function<void(const Ad_Handle&)> event) {
    // The queued event shares ownership, so the advert outlives the game's handle until the event
    // has run. That is also why send_load and send_show may capture this.
    auto self = shared_from_this();
    bool late_ok = network_.chance(network_.behaviour().late_event_rate);
    network_.schedule(strand_, delay, [self, event = std::move(event), late_ok] {
        {
            std::lock_guard lock(self->mutex_);
            // Some networks still send an event for a short while after dispose.
            if (self->state_ == State::disposed &&
                (!late_ok || Clock::now() - self->disposed_at_ > std::chrono::seconds(1)))
                return;
        }
        // Counted even when no listener is set, since that is found out only inside the event.
        self->network_.count_delivery();
        // Called without the lock, so a listener may call show() or dispose() on the advert, which
        // take the same mutex.
        event(self);
    });
}

void Sim_Ad::send_load(double delay, std::function<void(Load_Listener&, const Ad_Handle&)> event,
                       bool makes_ready) {
    send(delay, [this, event = std::move(event), makes_ready](const Ad_Handle& self) {
        std::shared_ptr<Load_Listener> listener;
        {
            std::lock_guard lock(mutex_);
            // Only the first of two load events starts the expiry time, and a late event cannot
            // revive a disposed advert. The state changes before the listener is told, so show()
            // works from inside on_loaded. An error leaves the state at loading, so that advert
            // can be neither loaded again nor shown.
            if (makes_ready && state_ == State::loading) {
                state_ = State::ready;
                ready_at_ = Clock::now();
            }
            listener = load_listener_;
        }
        if (listener) event(*listener, self);
    });
}

void Sim_Ad::send_show(double delay,
                       std::function<void(Interaction_Listener&, const Ad_Handle&)> event) {
    send(delay, [this, event = std::move(event)](const Ad_Handle& self) {
        std::shared_ptr<Interaction_Listener> listener;
        {
            std::lock_guard lock(mutex_);
            listener = interaction_listener_;
        }
        if (listener) event(*listener, self);
    });
}

void Sim_Ad::load() {
    const Network_Behaviour& b = network_.behaviour();
    double delay = network_.uniform(b.load_delay_min, b.load_delay_max);
    auto fail = [&](int code, std::optional<std::string> message) {
        send_load(
            delay,
            [code, message](Load_Listener& l, const Ad_Handle&) { l.on_error(code, message); },
            false);
    };
    State was;
    {
        // Reading and changing the state under one lock lets only one of two simultaneous calls go
        // on. Even a load that then fails has used the advert up.
        std::lock_guard lock(mutex_);
        was = state_;
        if (was == State::fresh) state_ = State::loading;
    }
    if (was == State::disposed) return;
    if (was != State::fresh)
        return fail(Load_Error::invalid_request, "this advert was loaded already");
    if (!network_.is_initialised()) return fail(Load_Error::not_initialised, std::nullopt);
    if (!request_check_) return fail(Load_Error::invalid_request, request_check_.error().message);
    if (network_.chance(b.network_error_rate)) {
        // Half of the network errors are time-outs. Listeners must cope with a message that is
        // text, empty (time-out) or absent (no fill, not initialised).
        if (network_.chance(0.5)) return fail(Load_Error::network_error, "network unreachable");
        return fail(Load_Error::timeout, "");
    }
    if (network_.chance(b.rate_limit_rate))
        return fail(Load_Error::rate_limited, "too many requests, try later");
    if (network_.chance(b.no_fill_rate)) return fail(Load_Error::no_fill, std::nullopt);

    // Neither lambda captures anything, so both convert to the same function pointer type, which
    // the choice with ?: below depends on.
    auto loaded = [](Load_Listener& l, const Ad_Handle& ad) { l.on_loaded(ad); };
    auto cached = [](Load_Listener& l, const Ad_Handle& ad) { l.on_cached(ad); };
    if (network_.chance(b.loaded_only_rate)) return send_load(delay, loaded, true);
    if (network_.chance(b.cached_only_rate)) return send_load(delay, cached, true);
    bool cached_first = network_.chance(0.3);
    // Either event makes the advert ready, so it can be shown after the first. Both use the same
    // strand and the second is due event_gap later, which keeps their order.
    send_load(delay, cached_first ? cached : loaded, true);
    send_load(delay + b.event_gap, cached_first ? loaded : cached, true);
}

void Sim_Ad::show() {
    const Network_Behaviour& b = network_.behaviour();
    bool ok = false;
    {
        std::lock_guard lock(mutex_);
        if (state_ == State::disposed) return;
        // Expiry is noticed only here, and the state stays ready, so every later show() of an
        // expired advert reports the error again.
        bool expired = state_ == State::ready &&
                       Clock::now() - ready_at_ > std::chrono::duration<double>(b.expiry);
        ok = state_ == State::ready && !expired;
        if (ok) {
            // Set under the same lock as the test, so a second show() fails instead of opening a
            // second screen.
            state_ = State::showing;
            plan_.video_seconds = b.video_seconds;
            plan_.skip_after = b.skip_after;
        }
    }
    if (!ok) {
        // Not loaded, expired, or shown already: a real network reports a video error.
        send_show(b.event_gap,
                  [](Interaction_Listener& l, const Ad_Handle& ad) { l.on_video_error(ad); });
        return;
    }
    Playback_Plan plan = plan_;
    // A 6 s video fails somewhere between 0.5 and 5.5 s; one of 1 s or less has no range left and
    // fails at 0.5 s.
    if (network_.chance(b.video_error_rate))
        plan.error_at = network_.uniform(0.5, std::max(0.5, b.video_seconds - 0.5));
    // The first rate that hits decides. With "flaky" that gives none 10%, refused 9%, after the
    // close 24.3%, before completion 17%, and the default after completion for the remaining
    // 39.7%.
    if (network_.chance(b.no_verify_rate))
        plan.reward = Playback_Plan::Reward::none;
    else if (network_.chance(b.verify_false_rate))
        plan.reward = Playback_Plan::Reward::refused;
    else if (network_.chance(b.reward_after_close_rate))
        plan.reward = Playback_Plan::Reward::after_close;
    else if (network_.chance(b.reward_before_complete_rate))
        plan.reward = Playback_Plan::Reward::before_complete;
    {
        // The plan must be stored before the screen opens, because screen_finished, screen_closed
        // and send_reward read it from plan_.
        std::lock_guard lock(mutex_);
        plan_ = plan;
    }
    if (network_.on_video_shown) network_.on_video_shown(*this, plan);
    Sim_Video_Screen::open(network_.world(), shared_from_this(), plan, network_.screen_texts());
}

void Sim_Ad::dispose() {
    std::lock_guard lock(mutex_);
    // A second call keeps the first time, so it cannot lengthen the period in which late events
    // pass. Queued events are not removed here; send() drops them when they come due.
    if (state_ == State::disposed) return;
    state_ = State::disposed;
    disposed_at_ = Clock::now();
}

void Sim_Ad::send_reward(double delay) {
    Playback_Plan::Reward reward;
    {
        std::lock_guard lock(mutex_);
        // The flag is tested and set under one lock, so an advert sends at most one verification,
        // whether it grants or refuses.
        if (reward_sent_) return;
        reward_sent_ = true;
        reward = plan_.reward;
    }
    if (reward == Playback_Plan::Reward::none) return;
    bool verified = reward != Playback_Plan::Reward::refused;
    int amount = request_.reward_count;
    std::string name = request_.reward_name;
    send_show(delay, [verified, amount, name](Interaction_Listener& l, const Ad_Handle& ad) {
        if (verified)
            l.on_reward_verify(ad, true, amount, name, 0, "");
        else
            l.on_reward_verify(ad, false, 0, name, 50002, "the reward could not be verified");
    });
}

void Sim_Ad::screen_started() {
    // Even with no delay the event goes through the queue, so the listener is not called from
    // inside the screen's own call.
    send_show(0, [](Interaction_Listener& l, const Ad_Handle& ad) { l.on_shown(ad); });
}

void Sim_Ad::screen_video_error() {
    send_show(0, [](Interaction_Listener& l, const Ad_Handle& ad) { l.on_video_error(ad); });
}

void Sim_Ad::screen_finished() {
    Playback_Plan::Reward reward;
    {
        std::lock_guard lock(mutex_);
        reward = plan_.reward;
        finished_ = true;
    }
    double gap = network_.behaviour().event_gap;
    // Before_complete, refused and none pass this test. With a gap of 0.05 the verification is due
    // at 0 and completion at 0.05 s; for after_complete, completion is due at 0.05 and the
    // verification at 0.10 s.
    if (reward != Playback_Plan::Reward::after_close &&
        reward != Playback_Plan::Reward::after_complete)
        send_reward(0);
    send_show(gap, [](Interaction_Listener& l, const Ad_Handle& ad) { l.on_video_complete(ad); });
    if (reward == Playback_Plan::Reward::after_complete) send_reward(2 * gap);
}

void Sim_Ad::screen_skipped() {
    {
        // A skipped video earns nothing that was not verified already.
        std::lock_guard lock(mutex_);
        // Marking the reward as sent makes any later send_reward() return early; a verification
        // already queued still arrives.
        reward_sent_ = true;
    }
    send_show(0, [](Interaction_Listener& l, const Ad_Handle& ad) { l.on_skipped(ad); });
}

void Sim_Ad::screen_closed() {
    bool reward_late = false;
    {
        std::lock_guard lock(mutex_);
        // Only a showing advert becomes shown, so closing the screen does not undo a dispose.
        if (state_ == State::showing) state_ = State::shown;
        reward_late =
            plan_.reward == Playback_Plan::Reward::after_close && finished_ && !reward_sent_;
    }
    double gap = network_.behaviour().event_gap;
    send_show(0, [](Interaction_Listener& l, const Ad_Handle& ad) { l.on_closed(ad); });
    // Due one gap after on_closed. If the game disposes of the advert in on_closed, this
    // verification is dropped unless its late-event draw lets it through.
    if (reward_late) send_reward(gap);
}

}  // namespace tumble::ads
