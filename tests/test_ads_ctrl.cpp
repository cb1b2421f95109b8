// The advert controller over the scripted network: what it asks of the network, the
// button's labels and tappability through a load and a show, the reward and the decline,
// and events that arrive late, for a disposed advert or after the controller has gone.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "advert_world.h"
#include "engine/ads/sim_network.h"

namespace tumble {
namespace {

using Step = std::function<void(Advert_World&)>;

// A table row's name as a test name.
const auto case_name = [](const auto& info) {
    // Googletest accepts only letters, digits and underscores in a parameter's name and wants each
    // name unique, so "before any load event" becomes before_any_load_event. Two rows whose names
    // differ only in punctuation would collide. The cast to unsigned char keeps isalnum defined
    // for bytes outside ASCII.
    std::string n = info.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
};

// A row is run step by step and its three expectations are read only after the last step. The test
// also expects no reward, no decline and an open panel, so a step that causes one of those does
// not belong here.
struct Label_Case {
    const char* name;
    std::vector<Step> steps;  // after start_loading
    const char* label;        // nullptr: the scene's own label
    bool tappable;
    bool can_play;
};

// The load steps speak for the newest advert and the display steps for shown_ad(). After a close,
// `loaded` therefore answers the replacement, while a late `reward` can still come from the advert
// that was watched.
void loaded(Advert_World& w) {
    w.sdk->last_ad().send_loaded();
}
void cached(Advert_World& w) {
    w.sdk->last_ad().send_cached();
}
void load_fails(Advert_World& w) {
    w.sdk->last_ad().send_load_error(ads::Load_Error::no_fill, std::nullopt);
}
// Calls the controller directly instead of going through the button, so a tap takes effect even
// where `interactable` is false. The row "tapped while not ready" depends on that.
void tap(Advert_World& w) {
    w.ads->Do_Ads();
}
void shown(Advert_World& w) {
    w.shown_ad().send_shown();
}
void video_fails(Advert_World& w) {
    w.shown_ad().send_video_error();
}
void closed(Advert_World& w) {
    w.shown_ad().send_closed();
}
// Sets the flag against its usual value so that a row can tell a controller that switches the
// button on from one that leaves it alone: a failed load must bring it back to true, a tap must
// leave it false.
void untappable(Advert_World& w) {
    w.button->interactable = false;
}

// Rows extend one another, so neighbours show what a single event changes. With loaded, tap, shown
// the button is untappable; adding video_fails makes it tappable again and keeps can_play true,
// because the same advert can be replayed; adding closed instead makes can_play false until the
// replacement has loaded.
const Label_Case label_cases[] = {
    {"before any load event", {}, nullptr, true, false},
    {"loaded", {loaded}, Ads_Ctrl::ready_text, true, true},
    {"cached only", {cached}, Ads_Ctrl::ready_text, true, true},
    {"loaded and cached", {loaded, cached}, Ads_Ctrl::ready_text, true, true},
    {"cached then loaded", {cached, loaded}, Ads_Ctrl::ready_text, true, true},
    {"load failed makes the button tappable",
     {untappable, load_fails},
     Ads_Ctrl::load_failed_text,
     true,
     false},
    {"tapped while not ready", {untappable, tap}, Ads_Ctrl::loading_text, false, false},
    {"tapped after a failed load", {load_fails, tap}, Ads_Ctrl::loading_text, true, false},
    {"video showing", {loaded, tap, shown}, Ads_Ctrl::ready_text, false, true},
    {"video failed", {loaded, tap, shown, video_fails}, Ads_Ctrl::play_failed_text, true, true},
    // That advert is used up: a new one loads, and its label says so.
    {"closed without a reward", {loaded, tap, shown, closed}, Ads_Ctrl::loading_text, true, false},
    {"closed without a reward, the next one loaded",
     {loaded, tap, shown, closed, loaded},
     Ads_Ctrl::ready_text,
     true,
     true},
};

// Advert_World is already a googletest fixture, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base. Each row gets a newly
// constructed fixture, so nothing carries over between rows.
struct Advert_Labels : Advert_World, ::testing::WithParamInterface<Label_Case> {};

TEST_P(Advert_Labels, TheButtonFollowsTheAdvert) {
    const Label_Case& c = GetParam();
    start_loading();
    for (const Step& step : c.steps) {
        step(*this);
        frame();  // each event is handled in the frame after it arrives
    }
    EXPECT_EQ(label->text, c.label ? c.label : scene_label);
    EXPECT_EQ(button->interactable, c.tappable);
    EXPECT_EQ(ads->can_play_reward_video, c.can_play);
    // Holds even for the rows that close the video: a close without a reward neither moves the
    // player on nor takes the panel away.
    EXPECT_EQ(player->fly_up_mark, 0);
    EXPECT_TRUE(panel.active_self());
}

// The row's name ends the test's full name, as in
// States/Advert_Labels.TheButtonFollowsTheAdvert/loaded, which is what a test filter has to match.
INSTANTIATE_TEST_SUITE_P(States, Advert_Labels, ::testing::ValuesIn(label_cases), case_name);

using Advert = Advert_World;

TEST_F(Advert, CreationAsksForPermissionsAndLogsItWithTagAndTime) {
    EXPECT_EQ(sdk->calls, std::vector<std::string>{"permissions"});
    auto lines = log_lines.lines();
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 can match only at the start, so this is a starts-with check. The rest
    // of the line is the current time and cannot be compared exactly.
    EXPECT_EQ(lines[0].rfind("tumble info: [tumble ScriptedAds] 请求权限 | Time: ", 0), 0u)
        << lines[0];
    // The local short date and time: year/month/day hour:minutes.
    std::string time = lines[0].substr(lines[0].find("Time: ") + 6);
    EXPECT_NE(time.find('/'), std::string::npos);
    EXPECT_NE(time.find(':'), std::string::npos);
}

// Initt is never called here, so the request must be let through on the network being initialised,
// not on this controller having asked for it. The count of 1 is the request made at creation.
TEST_F(Advert, RequestPermissionWantsTheNetworkInitialisedFirst) {
    ads->RequestPermission();
    EXPECT_TRUE(logged("ScriptedAds 需要先初始化!"));
    EXPECT_EQ(sdk->calls.size(), 1u);
    sdk->finish_initialisation();
    ads->RequestPermission();
    EXPECT_EQ(sdk->calls.back(), "permissions");
}

TEST_F(Advert, InitialisationCarriesTheConfigurationInOrderAndTheSecretsFromTheEnvironment) {
    ads->Initt();
    ASSERT_EQ(sdk->configs.size(), 1u);
    const ads::Sdk_Config& c = sdk->configs[0];
    // An exact comparison of the sequence: a missing, additional or swapped field fails here even
    // when the values checked below are right.
    EXPECT_EQ(c.order, (std::vector<std::string>{"media_id", "media_name", "media_key", "debug_log",
                                                 "media_version", "channel", "client_id"}));
    // The expected ids are read from the deployment in the asset folder, so changing them there
    // needs no change here. The name and the version are literals and do.
    ads::Ad_Deployment d = read_deployment(TUMBLE_ASSET_DIR).advert;
    EXPECT_EQ(c.media_id, d.media_id);
    EXPECT_EQ(c.media_name, "Orlavind");
    EXPECT_EQ(c.media_key.reveal(), test_media_key);
    EXPECT_FALSE(c.debug_log);
    EXPECT_EQ(c.media_version, "1");
    EXPECT_EQ(c.channel, d.channel);
    EXPECT_EQ(c.client_id.reveal(), test_client_id);
    EXPECT_TRUE(ads::check_config(c));
    EXPECT_TRUE(logged("初始化完毕"));
}

TEST_F(Advert, ThePrivacyAnswersAreTheGamesFixedOnes) {
    ads->Initt();
    ASSERT_EQ(sdk->answers.size(), 1u);
    const ads::Privacy_Answers& a = *sdk->answers[0];
    // Permission and data are separate answers: use of the location is allowed, yet no location is
    // supplied.
    EXPECT_TRUE(a.can_use_location());
    EXPECT_EQ(a.location(), std::nullopt);
    EXPECT_TRUE(a.can_use_phone_state());
    EXPECT_EQ(a.dev_imei(), "");
    EXPECT_TRUE(a.can_use_wifi_state());
    EXPECT_TRUE(a.can_use_write_external());
    EXPECT_EQ(a.dev_oaid(), std::nullopt);
    EXPECT_TRUE(a.alist());
    EXPECT_TRUE(a.can_use_android_id());
    EXPECT_EQ(a.custom_user_profile(), std::nullopt);
}

TEST_F(Advert, TheUserActionReportHasThreeRecordsStampedInMilliseconds) {
    auto now_ms = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    // The clock is read on both sides of the call, so the stamps must lie between the two
    // readings, ends included. A stamp in seconds would be about a thousand times too small and
    // fail the lower bound.
    auto before = now_ms();
    ads->Initt();
    auto after = now_ms();
    ASSERT_EQ(sdk->uploads.size(), 1u);
    const auto& records = sdk->uploads[0];
    ASSERT_EQ(records.size(), 3u);
    const int amounts[] = {0, 1000, 2000};
    const int wins[] = {0, 1, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(records[i].action_type, i);
        EXPECT_EQ(records[i].amount, amounts[i]);
        EXPECT_EQ(records[i].win_status, wins[i]);
        EXPECT_GE(records[i].action_time, before);
        EXPECT_LE(records[i].action_time, after);
    }
    EXPECT_TRUE(ads::check_user_actions(records));

    sdk->send_upload_success();
    frame();
    EXPECT_TRUE(logged("上报成功"));
    // The same upload is answered a second time, now with a failure. The earlier success must not
    // silence it, and both the code and the message must reach the log.
    sdk->send_upload_error(40000, "network unreachable");
    frame();
    EXPECT_TRUE(logged("上报失败 code: 40000 message: network unreachable"));
}

TEST_F(Advert, InitialisationThatNeverFinishesKeepsWaitingAndTheDeclineStillWorks) {
    ads->Initt();
    frames(600);
    // No create or load call may appear yet: the advert is made only after initialisation has
    // finished, however many frames pass.
    EXPECT_EQ(sdk->calls, (std::vector<std::string>{"permissions", "initialise", "upload"}));
    EXPECT_EQ(label->text, scene_label);
    // The decline acts while the load is still waiting and does not cancel it, as the "load 1"
    // after initialisation shows.
    ads->Dis_Ads_Panel();
    EXPECT_EQ(player->fly_up_mark, -1);
    // Once it does finish, the waiting load goes on.
    sdk->finish_initialisation();
    frame();
    EXPECT_EQ(sdk->calls.back(), "load 1");
}

TEST_F(Advert, AVideoClosedWithoutARewardIsReplacedAndATapShowsTheNewOne) {
    show_loaded_advert();
    closed(*this);
    frame();
    // The replacement is created by the close itself; no tap has happened since. The later tap
    // must then raise the second advert's show count and leave the first one's at 1.
    ASSERT_EQ(sdk->ads.size(), 2u);
    EXPECT_FALSE(sdk->ads[0]->disposed) << "its reward may still be verified";
    sdk->ads[1]->send_loaded();
    frame();
    tap(*this);
    EXPECT_EQ(sdk->ads[0]->shows, 1);
    EXPECT_EQ(sdk->ads[1]->shows, 1);
    // The round's end releases both.
    world.find_object("UI").destroy();
    frame();
    EXPECT_TRUE(sdk->ads[0]->disposed);
    EXPECT_TRUE(sdk->ads[1]->disposed);
}

// A network that refused to start (no secrets, or a wrong key) stays so for the run: the
// offer says the video cannot play instead of loading for ever, the decline still goes
// on, and the refusal is said once, not again in every round.
TEST_F(Advert, ARefusedNetworkIsSaidOnceAndEveryRoundsOfferSaysNoVideo) {
    // The expected calls span both rounds. Each build() asks for permissions once. Without
    // secrets, Initt never reaches the network, which leaves two permission calls; with a refusal,
    // only the first round initialises and uploads, and the second adds nothing but its permission
    // call.
    struct Case {
        const char* name;
        bool secrets;
        std::vector<std::string> calls;  // of the whole run
    } cases[] = {
        {"no secrets", false, {"permissions", "permissions"}},
        {"refused by the network", true, {"permissions", "initialise", "upload", "permissions"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto scripted = std::make_unique<ads::Scripted_Sdk>();  // a new run's network
        sdk = scripted.get();
        world.set_ad_sdk(std::move(scripted));
        Secret_Environment secrets_set;
        if (!c.secrets) {
            // Must stay between Secret_Environment and deploy_as_shipped: the deployment has to be
            // made with the variables already gone.
            unsetenv("TUMBLE_AD_MEDIA_KEY");
            unsetenv("TUMBLE_AD_CLIENT_ID");
        }
        deploy_as_shipped(world);  // the run starts with the environment as it is now
        log::Capture lines;
        for (int round = 0; round < 2; ++round) {
            // Every round is a new scene.
            world.find_object("UI").destroy();
            world.find_object("Player").destroy();
            frame();
            build();
            ads->Initt();
            frame();
            // The refusal arrives as an upload error and is sent in the first round only. The
            // second round has a new controller and receives no such event, so its label shows
            // that the refusal outlives the scene.
            if (round == 0 && c.secrets)
                sdk->send_upload_error(ads::Load_Error::not_initialised, "not initialised");
            frames(3);
            EXPECT_EQ(label->text, Ads_Ctrl::unavailable_text) << "round " << round;
            EXPECT_FALSE(button->interactable);
            ads->Dis_Ads_Panel();
            EXPECT_EQ(player->fly_up_mark, -1);
        }
        EXPECT_EQ(sdk->calls, c.calls);
        EXPECT_EQ(lines.errors().size(), 1u) << "the refusal is said once";
    }
}

TEST_F(Advert, TheRequestNamesThePlacementAndTheReward) {
    start_loading();
    const ads::Reward_Video_Request& r = sdk->last_ad().request;
    ads::Ad_Deployment d = read_deployment(TUMBLE_ASSET_DIR).advert;
    EXPECT_EQ(r.order,
              (std::vector<std::string>{"space_id", "extra", "reward_name", "reward_count"}));
    EXPECT_EQ(r.space_id, d.space_id);
    EXPECT_EQ(ads->PORTRAIT_REWARD_ID, d.space_id);
    EXPECT_EQ(r.extra, "{}");
    // With a reward id of 1 this gives quorvane-1-cn, the form of name that the reward events
    // below carry.
    EXPECT_EQ(r.reward_name, "quorvane-" + d.reward_id + "-cn");
    EXPECT_EQ(r.reward_count, 10);
    EXPECT_TRUE(ads::check_request(r));
}

TEST_F(Advert, TwoTapsBeforeReadyRestartTheLoadAndDisposeTheEarlierAdverts) {
    start_loading();
    tap(*this);
    frame();
    tap(*this);
    frame();
    // The numbers in the calls count adverts from 1 while `ads` is indexed from 0, so ads[2] is
    // "create 3". An advert is disposed before its successor is created, and the listener is set
    // before the load so that an early answer finds it.
    EXPECT_EQ(sdk->calls,
              (std::vector<std::string>{"permissions", "initialise", "upload", "create 1",
                                        "set_load_listener 1", "load 1", "dispose 1", "create 2",
                                        "set_load_listener 2", "load 2", "dispose 2", "create 3",
                                        "set_load_listener 3", "load 3"}));
    // A disposed advert's late answer changes nothing; the current one's does.
    sdk->ads[0]->send_loaded();
    frame();
    EXPECT_FALSE(ads->can_play_reward_video);
    EXPECT_EQ(label->text, Ads_Ctrl::loading_text);
    sdk->ads[2]->send_loaded();
    frame();
    EXPECT_TRUE(ads->can_play_reward_video);
    tap(*this);
    EXPECT_EQ(sdk->ads[2]->shows, 1);
}

TEST_F(Advert, TwoLoadsWaitingForInitialisationBothInitialiseAndTheSecondAdvertStays) {
    ads->Initt();
    ads->Initt();
    EXPECT_EQ(sdk->configs.size(), 2u);
    sdk->finish_initialisation();
    frame();
    // Both waiting loads resume in the same frame: the first creates ads[0], then the second
    // disposes it and creates ads[1].
    ASSERT_EQ(sdk->ads.size(), 2u);
    EXPECT_TRUE(sdk->ads[0]->disposed);
    EXPECT_FALSE(sdk->ads[1]->disposed);
    EXPECT_EQ(ads->_rewardVideoAd, sdk->ads[1]);
}

TEST_F(Advert, LoadedAndCachedAreLoggedWithTheThreadTheyArrivedOn) {
    start_loading();
    loaded(*this);
    cached(*this);
    // Handed to the main thread: nothing happens before the next frame.
    EXPECT_FALSE(ads->can_play_reward_video);
    frame();
    EXPECT_TRUE(
        logged("ScriptedVideo素材 Load 完毕! ad != null: True Thread On MainThread: False"));
    EXPECT_TRUE(
        logged("ScriptedVideo素材 Cached 完毕! ad != null: True Thread On MainThread: False"));
    EXPECT_EQ(label->text, Ads_Ctrl::ready_text);
    // The "False" in the log lines is about the thread an event arrived on; this counter is about
    // where it was handled. It is static and so shared by the whole process: an off-thread event
    // in an earlier test would fail this line too.
    EXPECT_EQ(Ads_Ctrl::events_handled_off_main_thread(), 0);
}

TEST_F(Advert, ALoadErrorIsAnErrorLineWithoutTagAndTime) {
    start_loading();
    sdk->last_ad().send_load_error(40000, std::nullopt);
    sdk->last_ad().send_load_error(20001, std::string("no fill"));
    frame();
    auto lines = log_lines.lines();
    // Compares whole lines, so a tag or a time added to the error would fail. An absent message is
    // written as NULL.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "tumble error: 加载激励视频错误! 错误 code: 40000 message: NULL"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "tumble error: 加载激励视频错误! 错误 code: 20001 message: no fill"),
              lines.end());
    // A tap loads again.
    tap(*this);
    frame();
    EXPECT_EQ(sdk->calls.back(), "load 2");
}

// A mark of 1 means the reward was granted, 0 that it was not. No row declines, so -1 does not
// occur.
struct Show_Case {
    const char* name;
    std::vector<Step> events;  // after the advert was loaded, tapped and shown
    int fly_up_mark;
};

void reward(Advert_World& w) {
    w.shown_ad().send_reward_verify(true, 10, "quorvane-1-cn", 0, "");
}
void reward_refused(Advert_World& w) {
    w.shown_ad().send_reward_verify(false, 0, "quorvane-1-cn", 50002, "not verified");
}
void complete(Advert_World& w) {
    w.shown_ad().send_video_complete();
}
void skipped(Advert_World& w) {
    w.shown_ad().send_skipped();
}

// A reward alone only waits; the close grants it. If the close came first, the reward is granted
// on arrival, unless another video is showing by then, in which case it waits for that one's
// close.
const Show_Case show_cases[] = {
    {"reward then close", {complete, reward, closed}, 1},
    {"reward before complete", {reward, complete, closed}, 1},
    {"close without reward", {complete, closed}, 0},
    {"skipped and closed", {skipped, closed}, 0},
    {"video error after the reward", {reward, video_fails, closed}, 1},
    {"a reward whose flag says false", {complete, reward_refused, closed}, 1},
    {"reward after the close is granted then", {complete, closed, reward}, 1},
    // The closed advert is not shown again: the tap loads a new one, and the late
    // reward of the one watched is still granted.
    {"a late reward after a close and a tap is granted", {complete, closed, tap, reward}, 1},
    {"a reward while the next advert shows waits for its close",
     {complete, closed, loaded, tap, shown, reward},
     0},
    {"two closes grant once", {reward, closed, closed}, 1},
};

struct Advert_Shows : Advert_World, ::testing::WithParamInterface<Show_Case> {};

TEST_P(Advert_Shows, TheRewardIsGrantedAtTheCloseOnly) {
    const Show_Case& c = GetParam();
    show_loaded_advert();
    for (const Step& e : c.events) {
        e(*this);
        frame();
    }
    EXPECT_EQ(player->fly_up_mark, c.fly_up_mark);
    EXPECT_EQ(panel.active_self(), c.fly_up_mark != 1);  // the panel goes with the reward
    // A granted reward must clear its flag, or a second close would grant it again. In rows that
    // end at 0 the flag may still be set, as when the reward waits for the next advert's close.
    EXPECT_FALSE(ads->do_reward && c.fly_up_mark == 1);
}

INSTANTIATE_TEST_SUITE_P(Events, Advert_Shows, ::testing::ValuesIn(show_cases), case_name);

TEST_F(Advert, EveryDisplayEventIsLoggedInItsWords) {
    show_loaded_advert();
    complete(*this);
    reward(*this);
    skipped(*this);
    video_fails(*this);
    closed(*this);
    // Five events are queued before this single frame, which must handle them all. The loop checks
    // that each line is present, not their order.
    frame();
    for (const char* line :
         {"[激励视频] ScriptedVideo OnAdShow", "[激励视频] ScriptedVideo OnVideoComplete",
          "[激励视频] ScriptedVideo OnRewardVerify rewardVerify: True rewardAmount: 10 "
          "rewardName: quorvane-1-cn code: 0 msg: ",
          "[激励视频] ScriptedVideo OnSkippedVideo", "[激励视频] ScriptedVideo OnVideoError",
          "[激励视频] ScriptedVideo OnAdClose"})
        EXPECT_TRUE(logged(line)) << line;
}

TEST_F(Advert, APlaybackErrorLetsATapShowTheSameAdvertAgain) {
    show_loaded_advert();
    video_fails(*this);
    frame();
    tap(*this);
    // Unlike a close, a playback error does not use the advert up: no second one is created, and
    // the show count goes to 2.
    EXPECT_EQ(sdk->ads.size(), 1u);
    EXPECT_EQ(sdk->last_ad().shows, 2);
}

TEST_F(Advert, TheDeclineAnswersAtAnyMoment) {
    const std::vector<std::pair<const char*, Step>> moments = {
        {"before the half-back", [](Advert_World&) {}},
        {"waiting for initialisation", [](Advert_World& w) { w.ads->Initt(); }},
        {"loading", [](Advert_World& w) { w.start_loading(); }},
        {"ready", [](Advert_World& w) { w.start_loading(), loaded(w), w.frame(); }},
        {"showing", [](Advert_World& w) { w.show_loaded_advert(); }},
    };
    for (const auto& [name, reach] : moments) {
        SCOPED_TRACE(name);
        // Each moment starts from a new scene, so a mark left by the previous decline cannot pass
        // for this one's. The mark is read without a frame in between: the decline must act within
        // the call.
        world.clear();
        build();
        reach(*this);
        ads->Dis_Ads_Panel();
        EXPECT_EQ(player->fly_up_mark, -1);
    }
}

TEST_F(Advert, EventsForAControllerThatHasGoneAreDroppedSafely) {
    show_loaded_advert();
    auto& advert = sdk->last_ad();
    world.clear();  // the round's scene goes, the network stays
    EXPECT_TRUE(advert.disposed);
    reward(*this);
    closed(*this);
    loaded(*this);
    // Gives the queued events frames to run in while no controller exists, before the next one is
    // built. Its handled count must then still be 0.
    frames(2);
    // A new round's controller is untouched by them.
    build();
    frame();
    EXPECT_EQ(player->fly_up_mark, 0);
    EXPECT_EQ(ads->events_handled(), 0);
}

// A test that asks for the newest advert before the game has made one fails on that
// line, with the reason, and the tests after it still run.
TEST(Scripted_Ads, TheNewestAdvertBeforeAnyIsAFailureNotACrash) {
    // Uses the scripted network alone, without a world or a controller. Throwing lets googletest
    // report the failure and go on, where a reference to a missing advert would be undefined
    // behaviour.
    ads::Scripted_Sdk sdk;
    EXPECT_THROW(sdk.last_ad(), std::logic_error);
    sdk.create_reward_video({});
    EXPECT_EQ(sdk.last_ad().number, 1);
    // The same for answering an upload the game never sent.
    EXPECT_THROW(sdk.send_upload_success(), std::logic_error);
    EXPECT_THROW(sdk.send_upload_error(1, "no"), std::logic_error);
}

}  // namespace
}  // namespace tumble
