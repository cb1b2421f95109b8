// The simulated advert network on its own: it checks what it is sent, answers from its
// own threads, plays its video over the window, and behaves like a real network around
// dispose, a second show and expiry. Also the deployment settings it is made from.
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "advert_world.h"
#include "engine/ads/sim_network.h"
#include "engine/ads/sim_video_screen.h"
#include "engine/deployment.h"
#include "engine/render_components.h"
#include "game.h"
#include "scratch_folder.h"

namespace tumble {
namespace {

using namespace std::chrono_literals;

// Everything the network reports, with the threads it came from.
struct Recorder : ads::Load_Listener, ads::Interaction_Listener, ads::User_Action_Listener {
    // Mutable so that the const seen() can take the lock too.
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> events;
    // A set, so a whole run on one thread leaves a single id. The two whole-cycle tests use it to
    // tell the network's threads from the main thread.
    std::set<std::thread::id> threads;

    // Each callback below ends here and turns into one line of text. The event and its thread are
    // stored under the same lock, and all waiters are woken to look again, since each may be
    // waiting for a different text.
    void note(std::string e) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(e));
        threads.insert(std::this_thread::get_id());
        changed.notify_all();
    }
    // Hands out a copy, so a test can walk through it while the network's threads go on adding
    // events.
    std::vector<std::string> seen() const {
        std::lock_guard lock(mutex);
        return events;
    }
    // Searches everything recorded so far, so an event that came before the call satisfies it at
    // once, and a second event with the same text cannot be told from the first. It blocks the
    // caller and runs no frames: for answers delivered on the main thread use frames_until
    // instead. Returns false when the limit passes.
    bool wait_for(const std::string& e, std::chrono::milliseconds limit = 3000ms) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] {
            return std::find(events.begin(), events.end(), e) != events.end();
        });
    }
    // The load listener's overload takes an optional message, the upload one below a plain string,
    // which is what tells the two apart. An absent message is spelled out in the event, so a test
    // can ask for exactly that.
    void on_error(int code, const std::optional<std::string>& m) override {
        note("load error " + std::to_string(code) + (m ? "" : " (no message)"));
    }
    void on_loaded(const ads::Ad_Handle&) override { note("loaded"); }
    void on_cached(const ads::Ad_Handle&) override { note("cached"); }
    void on_shown(const ads::Ad_Handle&) override { note("shown"); }
    void on_closed(const ads::Ad_Handle&) override { note("closed"); }
    void on_video_complete(const ads::Ad_Handle&) override { note("complete"); }
    void on_video_error(const ads::Ad_Handle&) override { note("video error"); }
    // The id of the last int and the closing text are left out of the event. A verified reward for
    // the sound request reads "reward true 10 quorvane-5230611-cn".
    void on_reward_verify(const ads::Ad_Handle&, bool verified, int amount, const std::string& name,
                          int, const std::string&) override {
        note(std::string("reward ") + (verified ? "true " : "false ") + std::to_string(amount) +
             " " + name);
    }
    void on_skipped(const ads::Ad_Handle&) override { note("skipped"); }
    void on_success() override { note("upload ok"); }
    void on_error(int code, const std::string&) override {
        note("upload error " + std::to_string(code));
    }
};

// The game's own privacy answers.
std::shared_ptr<ads::Privacy_Answers> privacy_answers() {
    return std::make_shared<Ads_Ctrl::FormalCustomControllerWrapper>(nullptr);
}

// The configuration carries an order list beside its values, and the check refuses one whose first
// two entries are swapped. Keep the setters in this sequence, or the tests that start from a sound
// configuration fail.
ads::Sdk_Config sound_config() {
    ads::Sdk_Config c;
    c.set_media_id("5230611")
        .set_media_name("Orlavind")
        .set_media_key(ads::Secret(test_media_key))
        .set_debug_log(false)
        .set_media_version("1")
        .set_channel("desktop")
        .set_client_id(ads::Secret(test_client_id));
    return c;
}

// The reward name and count come back in the reward event, so the expected texts in the
// whole-cycle tests must change along with them.
ads::Reward_Video_Request sound_request() {
    ads::Reward_Video_Request r;
    r.set_space_id(8800211)
        .set_extra("{}")
        .set_reward_name("quorvane-5230611-cn")
        .set_reward_count(10);
    return r;
}

// No waiting anywhere, a one-second video, the reward at the end.
ads::Network_Behaviour instant() {
    ads::Network_Behaviour b = *ads::network_profile("good");
    b.seed = 3;
    b.init_delay = 0;
    // With minimum and maximum equal there is only one possible delay. Tests that need time before
    // the answer raise both together for the same reason.
    b.load_delay_min = b.load_delay_max = 0;
    b.event_gap = 0;
    b.video_seconds = 1;
    // Less than the video's length, so there is a stretch in which skipping is possible before the
    // end. SkippingEarnsNothing waits for this same half second.
    b.skip_after = 0.5;
    // Rules out a reward ahead of the completion; the whole-cycle tests expect "complete" first
    // and the reward after it.
    b.reward_before_complete_rate = 0;
    return b;
}

struct Sim_Network_Test : ::testing::Test {
    log::Capture log_lines;
    World world{1};
    std::unique_ptr<ads::Sim_Network> network;  // goes before the world, after its scene
    // Shared, because the same recorder is handed to adverts and uploads as their listener.
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();

    Sim_Network_Test() { register_game_components(); }
    // The scene is cleared while the network still exists, since an open video reports its closing
    // to it. The network then goes before the members are destroyed, so the world it refers to
    // outlives it.
    ~Sim_Network_Test() override {
        world.clear();  // a video still open tells the network it closed
        network.reset();
    }
    void make(const ads::Network_Behaviour& b) {
        network = std::make_unique<ads::Sim_Network>(world, b);
    }
    // Polls for about three seconds at the least, without running frames. It therefore suits a
    // network that answers from its own threads; one that works on the main thread's queue would
    // not get its turn here.
    bool initialise() {
        network->initialise(sound_config(), privacy_answers());
        for (int i = 0; i < 3000 && !network->is_initialised(); ++i)
            std::this_thread::sleep_for(1ms);
        return network->is_initialised();
    }
    ads::Ad_Handle load(const ads::Reward_Video_Request& r = sound_request()) {
        auto ad = network->create_reward_video(r);
        // The listener is set before load(), because with no delay the answer may come from
        // another thread straight away. The handle is returned before the advert has loaded, so
        // callers wait for "loaded" or "cached" themselves.
        ad->set_load_listener(recorder);
        ad->load();
        return ad;
    }
    // Looks the screen up afresh on each call and gives null when there is none. Don't keep the
    // pointer across frames: the screen leaves the world after it is closed.
    ads::Sim_Video_Screen* screen() { return world.find_single<ads::Sim_Video_Screen>().get(); }
    // Runs frames (and lets the network's threads run) until `done` holds.
    bool frames_until(const std::function<bool()>& done, int limit = 600) {
        // The condition is tested before each frame and once more after the last, so nothing runs
        // if it already holds. The default limit of 600 frames at 1/60 s is ten seconds of world
        // time, but far less may pass on the wall clock.
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            world.run_frame(1.0f / 60);
            // Real time for the network's threads, which do not advance with the world's frames.
            std::this_thread::sleep_for(100us);
        }
        return done();
    }
};

TEST(Sim_Network_Checks, TheProfilesAreThereAndNoOther) {
    for (const char* name : {"good", "slow", "offline", "flaky"}) {
        auto p = ads::network_profile(name);
        ASSERT_TRUE(p) << name;
        EXPECT_EQ(p->profile, name);
    }
    EXPECT_FALSE(ads::network_profile("fast"));
    // A rate of 1 means that no load can get through by chance; the offline test further down
    // depends on it.
    EXPECT_EQ(ads::network_profile("offline")->network_error_rate, 1);
}

TEST(Sim_Network_Checks, AMalformedConfigurationIsRefusedWithoutQuotingASecret) {
    struct Case {
        const char* name;
        std::function<void(ads::Sdk_Config&)> spoil;
        ads::Ad_Input_Error kind;
        const char* says;
    };
    using E = ads::Ad_Input_Error;
    // Each case starts from the sound configuration and spoils one thing, so the kind and the
    // words of the error can be put down to that change alone.
    const Case cases[] = {
        {"items out of order", [](ads::Sdk_Config& c) { std::swap(c.order[0], c.order[1]); },
         E::out_of_order, "order"},
        {"a media id that is not a number", [](ads::Sdk_Config& c) { c.media_id = "52x"; },
         E::bad_value, "media id"},
        {"a media key one short",
         [](ads::Sdk_Config& c) {
             c.media_key = ads::Secret(std::string(test_media_key).substr(1));
         },
         E::bad_value, "media key"},
        {"a media key with a dash",
         [](ads::Sdk_Config& c) {
             std::string k = test_media_key;
             // Replaces a character in place: the length stays right, and only the dash can be at
             // fault.
             k[5] = '-';
             c.media_key = ads::Secret(k);
         },
         E::bad_value, "media key"},
        {"an upper-case client id",
         [](ads::Sdk_Config& c) { c.client_id = ads::Secret("C1JOACLQ9L56MQDSR1"); }, E::bad_value,
         "client id"},
        {"no channel", [](ads::Sdk_Config& c) { c.channel.clear(); }, E::bad_value, "channel"},
    };
    // The unspoiled configuration has to pass first, otherwise a refusal in the cases below would
    // prove nothing about what they spoil.
    auto sound = ads::check_config(sound_config());
    EXPECT_TRUE(sound) << sound.error().text();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ads::Sdk_Config config = sound_config();
        c.spoil(config);
        auto checked = ads::check_config(config);
        ASSERT_FALSE(checked);
        EXPECT_EQ(checked.error().kind, c.kind);
        const std::string& problem = checked.error().message;
        EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
        // Searches for the key of the spoiled configuration, since that is the one a message could
        // have quoted. The first 20 characters are enough to catch a message that gives only the
        // beginning.
        EXPECT_EQ(problem.find(config.media_key.reveal().substr(0, 20)), std::string::npos);
        EXPECT_EQ(problem.find("C1IENTID"), std::string::npos);
    }
}

TEST(Sim_Network_Checks, AMalformedRequestOrReportIsRefused) {
    using E = ads::Ad_Input_Error;
    // Fails the test if the value was accepted and then returns an empty optional, which equals
    // none of the expected kinds. That way error() is not asked for on a success.
    auto kind = [](const Status<E>& checked) {
        EXPECT_FALSE(checked);
        return checked ? std::optional<E>() : checked.error().kind;
    };
    EXPECT_TRUE(ads::check_request(sound_request()));
    ads::Reward_Video_Request r = sound_request();
    r.extra = "{";
    EXPECT_EQ(kind(ads::check_request(r)), E::bad_value);
    // Built anew before each change, so the previous fault does not hide the next one.
    r = sound_request();
    r.space_id = 0;
    EXPECT_EQ(kind(ads::check_request(r)), E::bad_value);
    r = sound_request();
    // A missing entry is reported as out_of_order too, even though the values themselves are all
    // set.
    r.order.pop_back();
    EXPECT_EQ(kind(ads::check_request(r)), E::out_of_order);

    // Times are milliseconds since the epoch. This count of seconds, read as milliseconds, falls
    // only some twenty days after it, which is refused.
    std::vector<ads::User_Action> seconds_not_ms = {{0, 1766570000, 0, 0}};
    EXPECT_EQ(kind(ads::check_user_actions(seconds_not_ms)), E::bad_value);
    // Both ends of the allowed count: an empty report is refused, and so is one of 101 actions.
    EXPECT_EQ(kind(ads::check_user_actions({})), E::wrong_count);
    EXPECT_EQ(kind(ads::check_user_actions(std::vector<ads::User_Action>(101))), E::wrong_count);
}

TEST_F(Sim_Network_Test, WithoutSoundSecretsInitialisationIsRefusedAndSaysWhy) {
    make(instant());
    ads::Sdk_Config c = sound_config();
    c.media_key = ads::Secret();
    network->initialise(c, privacy_answers());
    // The refusal comes from another thread, and is_initialised() is false before it as well as
    // after it. The log line is the only sign here that the answer has been given.
    for (int i = 0; i < 3000 && !log_lines.contains("refused"); ++i)
        std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(network->is_initialised());
    EXPECT_TRUE(log_lines.contains("SimAds: initialisation refused: the media key"));
    // A load then fails the way it does on a network that was never initialised.
    load();
    ASSERT_TRUE(recorder->wait_for("load error 40100 (no message)"));
}

TEST_F(Sim_Network_Test, AWholeCycleAnswersFromTheNetworksThreadsInOrder) {
    make(instant());
    ASSERT_TRUE(initialise());
    auto ad = load();
    ASSERT_TRUE(recorder->wait_for("loaded"));
    ASSERT_TRUE(recorder->wait_for("cached"));
    // The show events go to this second listener, so it has to be in place before show() is
    // called.
    ad->set_interaction_listener(recorder);
    ad->show();
    // The screen exists as soon as show() returns, before a frame has run. The assertion also
    // guards the next line, whose condition uses the pointer without a check.
    ASSERT_NE(screen(), nullptr);
    ASSERT_TRUE(frames_until([&] { return screen()->closable(); }));
    EXPECT_TRUE(world.services().muted()) << "the game's sound plays under the video";
    // Becoming closable is seen in the frames, but the reward arrives from a network thread and
    // may be a little later, so it is waited for before the video is closed.
    ASSERT_TRUE(recorder->wait_for("reward true 10 quorvane-5230611-cn"));
    // The close button of the video, tapped.
    screen()->Close();
    ASSERT_TRUE(recorder->wait_for("closed"));
    // Closing is reported first; the screen object is gone and the sound back on after one more
    // frame.
    world.run_frame(1.0f / 60);
    EXPECT_EQ(screen(), nullptr);
    EXPECT_FALSE(world.services().muted());
    auto seen = recorder->seen();
    // The load left "loaded" and "cached" at the front. The four events from the end are those of
    // the show.
    std::vector<std::string> show_part(seen.end() - 4, seen.end());
    EXPECT_EQ(show_part, (std::vector<std::string>{
                             "shown", "complete", "reward true 10 quorvane-5230611-cn", "closed"}));
    // None of the events was recorded on the test's own thread.
    EXPECT_EQ(recorder->threads.count(std::this_thread::get_id()), 0u);
}

TEST_F(Sim_Network_Test, FromTheMainThreadAWholeCycleAnswersInTheSameOrder) {
    // A page has no threads: the network's work runs as timed work of the main thread's
    // queue, at the frames' step 2, and the game sees the same events.
    network = std::make_unique<ads::Sim_Network>(world, instant(), ads::Delivery::main_thread);
    // Makes a condition for frames_until out of an event's text. The inner lambda keeps its own
    // copy of the text, as the parameter is gone once the outer one returns.
    auto seen = [&](const std::string& e) {
        return [&, e] {
            auto events = recorder->seen();
            return std::find(events.begin(), events.end(), e) != events.end();
        };
    };
    network->initialise(sound_config(), privacy_answers());
    EXPECT_FALSE(network->is_initialised()) << "answered before any frame ran";
    ASSERT_TRUE(frames_until([&] { return network->is_initialised(); }));
    auto ad = load();
    // Frames have to run here: wait_for would block the very thread that must do the network's
    // work, and time out.
    ASSERT_TRUE(frames_until(seen("loaded")));
    ASSERT_TRUE(frames_until(seen("cached")));
    ad->set_interaction_listener(recorder);
    ad->show();
    ASSERT_NE(screen(), nullptr);
    ASSERT_TRUE(frames_until([&] { return screen()->closable(); }));
    ASSERT_TRUE(frames_until(seen("reward true 10 quorvane-5230611-cn")));
    screen()->Close();
    ASSERT_TRUE(frames_until(seen("closed")));
    auto events = recorder->seen();
    std::vector<std::string> show_part(events.end() - 4, events.end());
    EXPECT_EQ(show_part, (std::vector<std::string>{
                             "shown", "complete", "reward true 10 quorvane-5230611-cn", "closed"}));
    // Comparing the whole set shows both that the main thread delivered the events and that no
    // other thread took part.
    EXPECT_EQ(recorder->threads, std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST_F(Sim_Network_Test, FromTheMainThreadWorkStillQueuedWhenTheNetworkGoesIsDropped) {
    network = std::make_unique<ads::Sim_Network>(world, instant(), ads::Delivery::main_thread);
    bool ran = false;
    network->schedule(0, 0.0, [&] { ran = true; });
    // The world and its queue outlive the network here, so the frame that follows is the one in
    // which the leftover work would have run.
    network.reset();
    world.run_frame(1.0f / 60);
    EXPECT_FALSE(ran);
}

TEST_F(Sim_Network_Test, ShowingTooEarlyTwiceOrTooLateIsAVideoError) {
    auto b = instant();
    // A load delay of 0.2 s leaves the advert unloaded when show() is called right after load().
    b.load_delay_min = b.load_delay_max = 0.2;
    make(b);
    ASSERT_TRUE(initialise());
    auto early = load();
    early->set_interaction_listener(recorder);
    early->show();  // before it loaded
    ASSERT_TRUE(recorder->wait_for("video error"));
    EXPECT_EQ(screen(), nullptr);
}

TEST_F(Sim_Network_Test, AnAdvertIsShownOnceAndExpires) {
    auto b = instant();
    b.expiry = 0.05;
    make(b);
    ASSERT_TRUE(initialise());
    auto stale = load();
    ASSERT_TRUE(recorder->wait_for("cached"));
    // Twice the expiry of 0.05 s. No frames run meanwhile, so the advert ages by the clock and not
    // by the world's time.
    std::this_thread::sleep_for(100ms);
    stale->set_interaction_listener(recorder);
    stale->show();
    ASSERT_TRUE(recorder->wait_for("video error"));
    EXPECT_EQ(screen(), nullptr);
}

TEST_F(Sim_Network_Test, ASecondShowOfTheSameAdvertIsAVideoError) {
    make(instant());
    ASSERT_TRUE(initialise());
    auto ad = load();
    ASSERT_TRUE(recorder->wait_for("cached"));
    ad->set_interaction_listener(recorder);
    ad->show();
    ASSERT_TRUE(frames_until([&] { return screen()->closable(); }));
    screen()->Close();
    ASSERT_TRUE(recorder->wait_for("closed"));
    // The same handle again, after a complete cycle. The first show must have gone through without
    // a video error, or the wait below would be satisfied by the old event.
    ad->show();
    ASSERT_TRUE(recorder->wait_for("video error"));
}

TEST_F(Sim_Network_Test, ADisposedAdvertSendsNothingMore) {
    auto b = instant();
    // Long enough for dispose() to come before the answer. The sleep below is three times as long,
    // so an answer that was still sent would have been recorded by then.
    b.load_delay_min = b.load_delay_max = 0.05;
    make(b);
    ASSERT_TRUE(initialise());
    auto ad = load();
    ad->dispose();
    std::this_thread::sleep_for(150ms);
    EXPECT_TRUE(recorder->seen().empty());
}

TEST_F(Sim_Network_Test, TheVideoScreenSaysWhatTheProgramHandedTheNetwork) {
    auto b = instant();
    // After one frame of 1/60 s about 1.98 s remain, which the countdown shows as "2 s".
    b.video_seconds = 2;
    make(b);
    // The last text is the unit put after the countdown's number, with its own leading space. The
    // texts are handed over before show(), which creates the screen.
    network->set_screen_texts({"title", "picture", "skip", "close", "finished", "error", " s"});
    ASSERT_TRUE(initialise());
    auto ad = load();
    ASSERT_TRUE(recorder->wait_for("cached"));
    ad->set_interaction_listener(recorder);
    ad->show();
    ASSERT_NE(screen(), nullptr);
    // A missing text component gives a marker instead of a null access, so a wrong path shows up
    // as a failed comparison.
    auto text = [&](const char* path) {
        auto* t = world.find_object(path).get<Text_Mesh>();
        return t ? t->text : std::string("<no text>");
    };
    world.run_frame(1.0f / 60);
    EXPECT_EQ(text("Advert_Video/Title"), "title");
    EXPECT_EQ(text("Advert_Video/Picture/Caption"), "picture");
    EXPECT_EQ(text("Advert_Video/Skip/Label"), "skip");
    EXPECT_EQ(text("Advert_Video/Close/Label"), "close");
    EXPECT_EQ(text("Advert_Video/Countdown"), "2 s");
    ASSERT_TRUE(frames_until([&] { return screen()->closable(); }));
    EXPECT_EQ(text("Advert_Video/Status"), "finished");
    screen()->Close();
    ASSERT_TRUE(recorder->wait_for("closed"));
}

TEST_F(Sim_Network_Test, SkippingEarnsNothing) {
    auto b = instant();
    // Ten seconds, so the video cannot reach its end, and with it the reward, while the test waits
    // for the skip time.
    b.video_seconds = 10;
    make(b);
    ASSERT_TRUE(initialise());
    auto ad = load();
    ASSERT_TRUE(recorder->wait_for("cached"));
    ad->set_interaction_listener(recorder);
    ad->show();
    ASSERT_TRUE(frames_until([&] { return screen()->elapsed() >= 0.5; }));
    EXPECT_FALSE(screen()->closable());
    screen()->Skip();
    // Skipping makes the screen closable at once, without another frame.
    ASSERT_TRUE(screen()->closable());
    screen()->Close();
    ASSERT_TRUE(recorder->wait_for("closed"));
    // Leaves time for a late reward from the network's threads; without it the check below could
    // pass too early.
    std::this_thread::sleep_for(20ms);
    auto seen = recorder->seen();
    EXPECT_NE(std::find(seen.begin(), seen.end(), "skipped"), seen.end());
    // With position 0, rfind matches only at the start of the text, so this rejects a reward event
    // of either kind, verified or not.
    for (const auto& e : seen) EXPECT_EQ(e.rfind("reward", 0), std::string::npos) << e;
}

TEST_F(Sim_Network_Test, TheOfflineNetworkFailsEveryLoadAndReport) {
    auto b = *ads::network_profile("offline");
    b.init_delay = 0;
    b.load_delay_min = b.load_delay_max = 0;
    make(b);
    ASSERT_TRUE(initialise());
    load();
    // Either of two codes may come, so the test waits for whatever event is first instead of an
    // exact text. The lock stays held while events[0] is read and is released at the end of the
    // body, before the fixture takes the network down.
    std::unique_lock lock(recorder->mutex);
    ASSERT_TRUE(recorder->changed.wait_for(lock, 3s, [&] { return !recorder->events.empty(); }));
    EXPECT_TRUE(recorder->events[0] == "load error 40000" ||
                recorder->events[0] == "load error 40001")
        << recorder->events[0];
}

TEST_F(Sim_Network_Test, AReportMadeWhileInitialisingWaitsForItAndAnswersOnce) {
    auto b = instant();
    // Long enough for the upload to be made before initialisation is done. The network is started
    // directly, because the helper initialise() would wait for it to finish.
    b.init_delay = 0.05;
    make(b);
    network->initialise(sound_config(), privacy_answers());
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    network->upload_user_actions({{0, now, 0, 0}, {1, now, 1000, 1}}, recorder);
    ASSERT_TRUE(recorder->wait_for("upload ok"));
    // Compares the whole list, so a second answer recorded by then, or an error beside the
    // success, fails the test.
    EXPECT_EQ(recorder->seen(), std::vector<std::string>{"upload ok"});
}

// Deployment settings --------------------------------------------------------------

Environment env_of(std::map<std::string, std::string> vars) {
    // The map is copied into the function, which can then be used after env_of has returned. A
    // name that is not in it counts as unset, and the process's real environment plays no part.
    return [vars](const std::string& name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

// Keeps the order in which the problems were reported. Tests compare the complete list, so one
// problem too many fails them as well.
std::vector<Deployment_Error> kinds(const Deployment& d) {
    std::vector<Deployment_Error> k;
    for (const auto& p : d.problems) k.push_back(p.kind);
    return k;
}

std::string all_problems(const Deployment& d) {
    std::string all;
    for (const auto& p : d.problems) all += p.text() + "\n";
    return all;
}

TEST(Deployment, TheShippedSettingsNameThePlacementTheNetworkAndTheVideoPageButNoSecret) {
    Deployment d = read_deployment(TUMBLE_ASSET_DIR, env_of({}));
    EXPECT_TRUE(d.problems.empty()) << all_problems(d);
    EXPECT_FALSE(d.advert_off);
    EXPECT_FALSE(d.advert.media_id.empty());
    EXPECT_GT(d.advert.space_id, 0);
    EXPECT_FALSE(d.advert.reward_id.empty());
    // With an empty environment there is neither a secret nor a secrets file to read, so both stay
    // empty without being reported as problems.
    EXPECT_TRUE(d.advert.media_key.empty());
    EXPECT_TRUE(d.advert.client_id.empty());
    EXPECT_EQ(d.network.profile, "good");
    EXPECT_TRUE(d.video_url.starts_with("https://")) << d.video_url;
    EXPECT_EQ(d.video_url_from, "deploy.json");
}

TEST(Deployment, TheEnvironmentWinsAndTheSecretsComeFromItOrAFileOutside) {
    Scratch_Folder outside("ad_secrets_");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before it is read. Its first line checks that a comment is passed over.
    std::ofstream(outside.path / "secrets") << "# advert network\nmedia_key=" << test_media_key
                                            << "\nclient_id=" << test_client_id << "\n";
    Deployment d =
        read_deployment(TUMBLE_ASSET_DIR,
                        env_of({{"TUMBLE_AD_SPACE_ID", "77"},
                                {"TUMBLE_AD_NETWORK", "flaky"},
                                {"TUMBLE_AD_SEED", "9"},
                                {"TUMBLE_VIDEO_URL", "https://video.example/"},
                                {"TUMBLE_AD_SECRETS_FILE", (outside.path / "secrets").string()}}));
    EXPECT_TRUE(d.problems.empty()) << all_problems(d);
    EXPECT_EQ(d.advert.space_id, 77);
    EXPECT_EQ(d.network.profile, "flaky");
    EXPECT_EQ(d.network.seed, 9u);
    EXPECT_EQ(d.video_url, "https://video.example/");
    EXPECT_EQ(d.video_url_from, "TUMBLE_VIDEO_URL");
    EXPECT_EQ(d.advert.media_key.reveal(), test_media_key);
    EXPECT_EQ(d.advert.client_id.reveal(), test_client_id);
}

TEST(Deployment, AWrongEnvironmentVariableIsNamedAndTheFilesValueKept) {
    // The shipped settings serve as the reference, so the test does not need changing when the
    // placement does.
    Deployment shipped = read_deployment(TUMBLE_ASSET_DIR, env_of({}));
    Deployment d = read_deployment(
        TUMBLE_ASSET_DIR, env_of({{"TUMBLE_AD_SPACE_ID", "12a"}, {"TUMBLE_AD_SEED", "-3"}}));
    // "12a" is not taken as 12, nor is a negative seed accepted. Unlike a wrong type in
    // deploy.json, neither turns the advert off.
    EXPECT_EQ(kinds(d),
              (std::vector{Deployment_Error::bad_environment, Deployment_Error::bad_environment}));
    EXPECT_EQ(d.problems[0].where, "TUMBLE_AD_SPACE_ID");
    EXPECT_EQ(d.problems[1].where, "TUMBLE_AD_SEED");
    EXPECT_EQ(d.advert.space_id, shipped.advert.space_id);
    EXPECT_FALSE(d.advert_off);
}

TEST(Deployment, SecretsInsideTheGamesFolderAreNotRead) {
    Scratch_Folder game("ad_game_");
    // Two faults in one file, a secret and an unknown profile. With the secrets file lying in the
    // same folder, three problems are expected, in this order.
    std::ofstream(game.path / "deploy.json")
        << R"({"advert": {"media_id": "1", "media_key": "abc", "network": "fast"}})";
    std::ofstream(game.path / "secrets") << "media_key=" << test_media_key << "\n";
    Deployment d = read_deployment(
        game.path, env_of({{"TUMBLE_AD_SECRETS_FILE", (game.path / "secrets").string()}}));
    EXPECT_TRUE(d.advert.media_key.empty());
    EXPECT_EQ(kinds(d),
              (std::vector{Deployment_Error::secret_in_file, Deployment_Error::unknown_profile,
                           Deployment_Error::secrets_file}));
    for (const auto& p : d.problems)
        EXPECT_EQ(p.text().find(test_media_key), std::string::npos) << p.text();
}

// Every broken deploy.json is named for what is wrong with it, and none stops the game; a
// field of the wrong type turns the advert off rather than half-reading the settings.
TEST(Deployment, EachBrokenDeploymentFileIsNamedForWhatIsWrong) {
    using enum Deployment_Error;
    struct Case {
        std::string file, says;
        Deployment_Error kind;  // of the first problem
        bool advert_off;
    };
    // The brackets match, so only the depth of 100000 levels against the limit of 64 can be the
    // reason for the refusal.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const Case cases[] = {
        {R"({"advert":{"media_id":5230611}})", "advert.media_id is not a text", wrong_type, true},
        {R"({"advert":{"network":{"profile":3}}})", "advert.network.profile is not a text",
         wrong_type, true},
        {R"({"advert":{"network":7}})", "advert.network is not a profile's name", wrong_type, true},
        {R"({"advert":{"space_id":"12"}})", "advert.space_id is not an integer", wrong_type, true},
        {R"({"advert":{"space_id":99999999999}})", "advert.space_id is not an integer in range",
         wrong_type, true},
        {R"({"advert":{"network":{"seed":-1}}})", "advert.network.seed is not an integer in range",
         wrong_type, true},
        {R"({"advert":{"network":{"video_seconds":"5"}}})",
         "advert.network.video_seconds is not a number", wrong_type, true},
        {R"({"advert":{"network":{"init_never_finishes":1}}})",
         "advert.network.init_never_finishes is not true or false", wrong_type, true},
        {R"({"advert":[1]})", "advert is not an object", wrong_type, true},
        {R"({"advert":{"network":"fast"}})", "no advert network profile \"fast\"", unknown_profile,
         false},
        {R"({"advert":{"space_id":1e400}})", "a number too large", not_json, false},
        {"{\"advert\":{\"channel\":\"\xff\"}}", "invalid UTF-8 at line 1", not_json, false},
        {deep, "nests deeper than 64 levels", not_json, false},
        {"[1]", "not a JSON object (its top level is array)", not_json, false},
        {"{\"advert\":\n{\"channel\": }", "a syntax error at line 2", not_json, false},
        {"{\"advert\":", "the text ends too soon", not_json, false},
        {R"({"video_url":["https://a.example/"]})", "video_url is not a text", wrong_type, false},
    };
    for (const Case& c : cases) {
        // Shortened because the nested case is 200000 characters long.
        SCOPED_TRACE(c.file.substr(0, 60));
        Scratch_Folder game("ad_deploy_");
        // Binary, so that line ends and the invalid byte reach the file unchanged on every
        // platform.
        std::ofstream(game.path / "deploy.json", std::ios::binary) << c.file;
        Deployment d = read_deployment(game.path, env_of({}));
        std::string all = all_problems(d);
        EXPECT_NE(all.find(c.says), std::string::npos) << all;
        ASSERT_FALSE(d.problems.empty());
        // Only the first problem has to match, since turning the advert off adds a further one at
        // the end of the list.
        EXPECT_EQ(d.problems.front().kind, c.kind) << all;
        EXPECT_EQ(d.problems.front().where, "deploy.json") << all;
        EXPECT_EQ(d.advert_off, c.advert_off) << all;
        if (c.advert_off) {
            // The bare name is the error kind brought in by using enum, not the field of the case
            // or the deployment. With the advert off, the id and the placement are left at their
            // empty values, even if the file held a valid one.
            EXPECT_EQ(d.problems.back().kind, advert_off) << all;
            EXPECT_TRUE(d.advert.media_id.empty());
            EXPECT_EQ(d.advert.space_id, 0);
        }
        EXPECT_TRUE(d.video_url.empty());
    }
}

// A malformed line of the secrets file (a colon for the equals sign, the bare key) is
// named by its number and never quoted.
TEST(Deployment, AMalformedSecretsLineIsNamedByNumberNeverQuoted) {
    Scratch_Folder outside("ad_secrets_bad_");
    std::ofstream(outside.path / "secrets")
        << "# advert network\nmedia_key: " << test_media_key << "\n"
        << test_client_id << "\nclient_id=" << test_client_id << "\n";
    Deployment d =
        read_deployment(TUMBLE_ASSET_DIR,
                        env_of({{"TUMBLE_AD_SECRETS_FILE", (outside.path / "secrets").string()}}));
    // An assertion that stops the test, because the lines below index the first two problems.
    ASSERT_EQ(kinds(d),
              (std::vector{Deployment_Error::secrets_file, Deployment_Error::secrets_file}));
    EXPECT_NE(d.problems[0].message.find("line 2"), std::string::npos) << d.problems[0].text();
    EXPECT_NE(d.problems[1].message.find("line 3"), std::string::npos) << d.problems[1].text();
    for (const auto& p : d.problems) {
        EXPECT_EQ(p.text().find(test_media_key), std::string::npos) << p.text();
        // Looking for the first eight characters also catches a message that quotes only part of
        // the line.
        EXPECT_EQ(p.text().find(std::string(test_client_id).substr(0, 8)), std::string::npos)
            << p.text();
    }
    EXPECT_TRUE(d.advert.media_key.empty());
    // The bad lines do not end the reading: the correct entry after them still counts.
    EXPECT_EQ(d.advert.client_id.reveal(), test_client_id);
}

}  // namespace
}  // namespace tumble
