/*
 * Puts a recorder between the game and a network, and answers from the recording when a run is
 * replayed. While recording, the game's calls go straight through to the network, but its
 * listeners are replaced by holders that turn each callback into an event and a closure, queued
 * under a mutex. `deliver_arrived` empties that queue on the main thread, noting each event before
 * the game hears it. In a replay, `deliver` finds the advert or waiting upload an event belongs to
 * and calls the game's listener directly. Both sides number adverts from 1 in order of creation,
 * which is how an event finds its advert again.
 */
#include "engine/ads/recorded_sdk.h"

#include "engine/ads/sim_network.h"
#include "engine/ads/sim_video_screen.h"

namespace tumble::ads {

using Kind = Advert_Event::Kind;

namespace {
// Fills only what most answers carry; the advert's number and the reward's fields keep their
// defaults until `arrive` or `on_reward_verify` sets them.
Advert_Event answer(Kind kind, int code = 0, std::optional<std::string> message = {}) {
    Advert_Event e;
    e.kind = kind;
    e.code = code;
    e.message = std::move(message);
    return e;
}
}  // namespace

// Recording ------------------------------------------------------------------------------

struct Recorded_Sdk::Ad final : Reward_Video_Ad, std::enable_shared_from_this<Ad> {
    Recorded_Sdk& sdk;
    const int number;
    Ad_Handle network_ad;
    std::shared_ptr<Load_Listener> load_listener;
    std::shared_ptr<Interaction_Listener> interaction_listener;

    Ad(Recorded_Sdk& s, int n, Ad_Handle a) : sdk(s), number(n), network_ad(std::move(a)) {}
    void set_load_listener(std::shared_ptr<Load_Listener> listener) override;
    void load() override { network_ad->load(); }
    void set_interaction_listener(std::shared_ptr<Interaction_Listener> listener) override;
    void show() override { network_ad->show(); }
    void dispose() override { network_ad->dispose(); }
    std::string type() const override { return network_ad->type(); }

    // An answer for this advert, held for the next frame.
    void arrive(Advert_Event e, std::function<void(const Ad_Handle&)> deliver) {
        // Stamps the number here, in one place, so the holders need not know it. The queued
        // closure has only a weak pointer and is skipped if the advert has gone by the time it is
        // delivered.
        e.ad = number;
        std::weak_ptr<Ad> self = weak_from_this();
        sdk.arrive({std::move(e), [self, deliver = std::move(deliver)] {
                        if (auto ad = self.lock()) deliver(ad);
                    }});
    }
};

namespace {

// Listeners the network calls, on its threads: each answer is held for the next frame.
struct Held_Load final : Load_Listener {
    // Weak, because the network's advert holds this listener and the game's advert holds the
    // network's: a shared pointer here would close a ring that is never freed.
    std::weak_ptr<Recorded_Sdk::Ad> ad;
    explicit Held_Load(std::weak_ptr<Recorded_Sdk::Ad> a) : ad(std::move(a)) {}
    void on_error(int code, const std::optional<std::string>& message) override {
        // The code and message are copied into the closure, since it runs at a later frame, when
        // the network's own string may be gone. The raw pointer stays valid there because `arrive`
        // locks the advert around the call.
        if (auto a = ad.lock())
            a->arrive(answer(Kind::load_error, code, message),
                      [a = a.get(), code, message](const Ad_Handle&) {
                          if (a->load_listener) a->load_listener->on_error(code, message);
                      });
    }
    void on_loaded(const Ad_Handle&) override { pass(Kind::loaded); }
    void on_cached(const Ad_Handle&) override { pass(Kind::cached); }
    void pass(Kind k) {
        if (auto a = ad.lock())
            a->arrive(answer(k), [a = a.get(), k](const Ad_Handle& h) {
                // The listener is looked up at delivery and not on arrival, so the one set at that
                // moment gets the answer, and none set means the answer is noted but goes nowhere.
                if (!a->load_listener) return;
                if (k == Kind::loaded)
                    a->load_listener->on_loaded(h);
                else
                    a->load_listener->on_cached(h);
            });
    }
};

// Shared by the recording and the replay, so that both turn an event into the same callback. A
// reward without a message is passed on with an empty text, as this callback has no way to say
// "missing".
void call_interaction(Interaction_Listener& l, const Advert_Event& e, const Ad_Handle& h) {
    switch (e.kind) {
        case Kind::shown:
            return l.on_shown(h);
        case Kind::closed:
            return l.on_closed(h);
        case Kind::complete:
            return l.on_video_complete(h);
        case Kind::video_error:
            return l.on_video_error(h);
        case Kind::skipped:
            return l.on_skipped(h);
        case Kind::reward:
            return l.on_reward_verify(h, e.verified, e.amount, e.name, e.code,
                                      e.message.value_or(""));
        default:
            return;
    }
}

// Every callback goes through `pass`, with the event itself as the carrier of the arguments. What
// is noted in the recording and what the game's listener receives therefore come from the same
// values.
struct Held_Interaction final : Interaction_Listener {
    std::weak_ptr<Recorded_Sdk::Ad> ad;
    explicit Held_Interaction(std::weak_ptr<Recorded_Sdk::Ad> a) : ad(std::move(a)) {}
    void on_shown(const Ad_Handle&) override { pass(answer(Kind::shown)); }
    void on_closed(const Ad_Handle&) override { pass(answer(Kind::closed)); }
    void on_video_complete(const Ad_Handle&) override { pass(answer(Kind::complete)); }
    void on_video_error(const Ad_Handle&) override { pass(answer(Kind::video_error)); }
    void on_skipped(const Ad_Handle&) override { pass(answer(Kind::skipped)); }
    void on_reward_verify(const Ad_Handle&, bool verified, int amount, const std::string& name,
                          int code, const std::string& msg) override {
        Advert_Event e = answer(Kind::reward, code, msg);
        e.verified = verified;
        e.amount = amount;
        e.name = name;
        pass(std::move(e));
    }
    void pass(Advert_Event e) {
        // The event is copied twice: `arrive` stamps the advert's number on its own copy, while
        // the closure's copy stays without one, which `call_interaction` does not need.
        if (auto a = ad.lock())
            a->arrive(e, [a = a.get(), e](const Ad_Handle& h) {
                if (a->interaction_listener) call_interaction(*a->interaction_listener, e, h);
            });
    }
};

// Uploads belong to no advert, so these answers go to the recorder's queue directly. The closure
// takes a share of the game's listener, which keeps it alive until delivery even if the network
// has let go of this holder.
struct Held_Upload final : User_Action_Listener {
    Recorded_Sdk& sdk;
    std::shared_ptr<User_Action_Listener> game;
    Held_Upload(Recorded_Sdk& s, std::shared_ptr<User_Action_Listener> g)
        : sdk(s), game(std::move(g)) {}
    void on_success() override {
        sdk.arrive({answer(Kind::upload_ok), [g = game] {
                        if (g) g->on_success();
                    }});
    }
    void on_error(int code, const std::string& message) override {
        sdk.arrive({answer(Kind::upload_error, code, message), [g = game, code, message] {
                        if (g) g->on_error(code, message);
                    }});
    }
};

}  // namespace

// The game's listener stays here and the network gets a holder instead. `weak_from_this` works
// only on an advert already owned by a shared pointer, which `create_reward_video` sees to.
void Recorded_Sdk::Ad::set_load_listener(std::shared_ptr<Load_Listener> listener) {
    load_listener = std::move(listener);
    network_ad->set_load_listener(std::make_shared<Held_Load>(weak_from_this()));
}

void Recorded_Sdk::Ad::set_interaction_listener(std::shared_ptr<Interaction_Listener> listener) {
    interaction_listener = std::move(listener);
    network_ad->set_interaction_listener(std::make_shared<Held_Interaction>(weak_from_this()));
}

Recorded_Sdk::Recorded_Sdk(std::unique_ptr<Ad_Sdk> network) : network_(std::move(network)) {}

std::unique_ptr<Recorded_Sdk> Recorded_Sdk::around(std::unique_ptr<Sim_Network> network) {
    // Taken before the move, which leaves `network` empty; the object itself stays where it is,
    // now owned by the recorder.
    Sim_Network* sim = network.get();
    auto sdk = std::make_unique<Recorded_Sdk>(std::move(network));
    // The network reports its own advert object, so `number_of` translates it to the recorder's
    // number. `on_video` is checked at each call, so it may be set after this function returns.
    sim->on_video_shown = [r = sdk.get()](const Reward_Video_Ad& ad, const Playback_Plan& plan) {
        if (r->on_video)
            r->on_video({r->number_of(ad), plan.video_seconds, plan.skip_after, plan.error_at});
    };
    return sdk;
}

// The network (and its threads) goes first: nothing arrives after this.
Recorded_Sdk::~Recorded_Sdk() {
    // Members are destroyed in reverse order of declaration, which would leave the network until
    // last, with its threads still calling `arrive` on a mutex and queue already gone.
    network_.reset();
}

void Recorded_Sdk::request_permissions_if_necessary() {
    network_->request_permissions_if_necessary();
}

void Recorded_Sdk::initialise(const Sdk_Config& config, std::shared_ptr<Privacy_Answers> answers) {
    network_->initialise(config, std::move(answers));
}

void Recorded_Sdk::upload_user_actions(std::vector<User_Action> actions,
                                       std::shared_ptr<User_Action_Listener> callback) {
    network_->upload_user_actions(std::move(actions),
                                  std::make_shared<Held_Upload>(*this, std::move(callback)));
}

Ad_Handle Recorded_Sdk::create_reward_video(const Reward_Video_Request& request) {
    Ad_Handle network_ad = network_->create_reward_video(request);
    if (!network_ad) return nullptr;
    // The number is one more than the adverts so far: the first is 1 and sits at index 0. The list
    // keeps its share for the recorder's life, so `number_of` still finds an advert after it was
    // disposed.
    auto ad = std::make_shared<Ad>(*this, static_cast<int>(ads_.size()) + 1, std::move(network_ad));
    ads_.push_back(ad);
    return ad;
}

void Recorded_Sdk::arrive(Arrived a) {
    std::lock_guard lock(mutex_);
    arrived_.push_back(std::move(a));
}

// Compares the address of the network's advert, not of the wrapper the game holds. The result 0
// means unknown, as real numbers start at 1.
int Recorded_Sdk::number_of(const Reward_Video_Ad& network_ad) const {
    for (const auto& ad : ads_)
        if (ad->network_ad.get() == &network_ad) return ad->number;
    return 0;
}

void Recorded_Sdk::deliver_arrived(const std::function<void(const Advert_Event&)>& note) {
    // Asked at each call until it turns true, and before the queue is emptied, so that a listener
    // called in this same frame already sees `is_initialised` as true.
    if (!initialised_ && network_->is_initialised()) {
        initialised_ = true;
        note(answer(Kind::initialised));
    }
    std::vector<Arrived> now;
    {
        // The lock covers only the swap. Listeners run without it, so network threads are not held
        // up by the game, and an answer that arrives meanwhile waits for the next call.
        std::lock_guard lock(mutex_);
        now.swap(arrived_);
    }
    for (Arrived& a : now) {
        // Noted first, so that whatever the listener sets off, such as a video reported through
        // `on_video`, comes after its cause.
        note(a.event);
        a.deliver();
    }
}

// Replay ---------------------------------------------------------------------------------

struct Replayed_Sdk::Ad final : Reward_Video_Ad, Video_Screen_Owner {
    Replayed_Sdk& sdk;
    const int number;
    std::shared_ptr<Load_Listener> load_listener;
    std::shared_ptr<Interaction_Listener> interaction_listener;
    bool disposed = false, shown = false;

    Ad(Replayed_Sdk& s, int n) : sdk(s), number(n) {}
    void set_load_listener(std::shared_ptr<Load_Listener> l) override {
        load_listener = std::move(l);
    }
    // Nothing to start: the recorded loaded, cached or error event comes through `deliver`.
    void load() override {}
    void set_interaction_listener(std::shared_ptr<Interaction_Listener> l) override {
        interaction_listener = std::move(l);
    }
    void show() override;
    void dispose() override { disposed = true; }
    std::string type() const override { return "RewardVideo"; }
    // The screen's own doings: what they caused comes from the recording.
    void screen_started() override {}
    void screen_video_error() override {}
    void screen_finished() override {}
    void screen_skipped() override {}
    void screen_closed() override {}
};

void Replayed_Sdk::Ad::show() {
    // Without a recorded video for this number no screen opens; a video error the recorded run had
    // instead still comes as an event.
    auto v = sdk.videos_.find(number);
    if (disposed || shown || v == sdk.videos_.end()) return;
    shown = true;
    Playback_Plan plan;
    plan.video_seconds = v->second.seconds;
    plan.skip_after = v->second.skip_after;
    plan.error_at = v->second.error_at;
    // Owned by the replay's list, so the screen may keep a share of it.
    for (auto& ad : sdk.ads_)
        if (ad.get() == this) Sim_Video_Screen::open(sdk.world_, ad, plan, sdk.screen_texts_);
}

Replayed_Sdk::Replayed_Sdk(World& world, std::string name, std::vector<Recorded_Video> videos)
    : world_(world), name_(std::move(name)) {
    // Keyed by advert number for the lookup in `show`; if two videos carry the same number, the
    // later one replaces the earlier.
    for (auto& v : videos) videos_[v.ad] = v;
}

Replayed_Sdk::~Replayed_Sdk() = default;

void Replayed_Sdk::upload_user_actions(std::vector<User_Action>,
                                       std::shared_ptr<User_Action_Listener> callback) {
    // A null callback is queued too, so that its answer takes its own place and does not go to the
    // next upload.
    uploads_.push_back(std::move(callback));
}

Ad_Handle Replayed_Sdk::create_reward_video(const Reward_Video_Request&) {
    auto ad = std::make_shared<Ad>(*this, static_cast<int>(ads_.size()) + 1);
    ads_.push_back(ad);
    return ad;
}

void Replayed_Sdk::deliver(const std::vector<Advert_Event>& events) {
    for (const Advert_Event& e : events) {
        if (e.kind == Kind::initialised) {
            initialised_ = true;
            continue;
        }
        if (e.kind == Kind::upload_ok || e.kind == Kind::upload_error) {
            if (uploads_.empty()) continue;
            auto l = uploads_.front();
            // Removed before the call, so that a listener that uploads again only appends to the
            // list. Answers go to the oldest waiting upload first.
            uploads_.erase(uploads_.begin());
            if (!l) continue;
            if (e.kind == Kind::upload_ok)
                l->on_success();
            else
                l->on_error(e.code, e.message.value_or(""));
            continue;
        }
        // With two adverts made, numbers 1 and 2 pass and lead to indexes 0 and 1, while 0 or 3 is
        // dropped.
        if (e.ad < 1 || e.ad > static_cast<int>(ads_.size())) continue;
        const std::shared_ptr<Ad>& ad = ads_[static_cast<std::size_t>(e.ad - 1)];
        switch (e.kind) {
            case Kind::loaded:
                if (ad->load_listener) ad->load_listener->on_loaded(ad);
                break;
            case Kind::cached:
                if (ad->load_listener) ad->load_listener->on_cached(ad);
                break;
            case Kind::load_error:
                if (ad->load_listener) ad->load_listener->on_error(e.code, e.message);
                break;
            default:
                // The remaining kinds are the interaction ones; `call_interaction` ignores a kind
                // it has no callback for.
                if (ad->interaction_listener) call_interaction(*ad->interaction_listener, e, ad);
        }
    }
}

}  // namespace tumble::ads
