// The game playing itself from the front page: whole rounds through the touch screen,
// the stored settings after each following the score rules (worked out here, not by the
// game), a stronger player scoring more, and an autoplayed run recorded and replayed
// exactly (its touches go through the same queue as a finger's).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "Scripts/Ads_Ctrl.h"
#include "Scripts/Player_Ctrl.h"
#include "Scripts/Treasure_Manager.h"
#include "Scripts/stored_keys.h"
#include "advert_world.h"
#include "app/autoplay.h"
#include "engine/ads/recorded_sdk.h"
#include "engine/ads/sim_network.h"
#include "engine/component_types.h"
#include "engine/game_loop.h"
#include "engine/headless.h"
#include "engine/log.h"
#include "engine/recording.h"
#include "engine/scene_file.h"
#include "engine/world.h"
#include "game.h"
#include "headless_replay.h"
#include "scratch_folder.h"

namespace tumble {
namespace {

struct Autoplay : ::testing::Test {
    Scratch_Folder folder{"autoplay_"};
    void SetUp() override {
        register_game_components();
        log::set_quiet(true);
    }
    void TearDown() override { log::set_quiet(false); }

    // Plays `rounds` rounds from the front page on fresh settings.
    // `network`, when given, is wired in and given time to answer between frames.
    std::vector<Autoplay_Round> play(
        float skill, std::uint32_t seed, std::size_t rounds,
        const std::filesystem::path& record = {},
        std::function<std::unique_ptr<ads::Ad_Sdk>(World&)> network = {}) {
        Headless_Platform platform;
        World world(seed);
        register_scene_folders(world, TUMBLE_ASSET_DIR);
        deploy_as_shipped(world);
        if (network) world.set_ad_sdk(network(world));
        std::unique_ptr<Recorder> recorder;
        if (!record.empty()) {
            auto opened = Recorder::open(record, world, "front");
            EXPECT_TRUE(opened) << opened.error().text();
            if (opened) recorder = std::move(*opened);
        }
        world.load_scene_now("front");
        Autoplayer player(skill, seed);
        Loop_Options loop;
        loop.fixed_frame_time = 1.0f / 60;
        loop.before_frame = [&](World& w, std::int64_t f) {
            // Time for the network's answers: more while the half-back's offer waits for
            // its video (the player waits ten seconds of play, 600 frames, for it), and
            // more again while the video is not ready, or once it was asked for (its close
            // and reward come from the network's threads too): on a loaded machine those
            // threads may answer a second late, and the player would give up on it.
            if (network) {
                auto* p = w.find_single<Player_Ctrl>().get();
                const bool offer = p && p->wait_watch_ads;
                auto* label = w.find_object("UI/Ads_Btn/Label").get<Text_Mesh>();
                const bool ready = label && label->text == Ads_Ctrl::ready_text;
                const int wait_us = !offer                               ? 100
                                    : ready && !player.asked_for_video() ? 2000
                                                                         : 20000;
                std::this_thread::sleep_for(std::chrono::microseconds(wait_us));
            }
            player.before_frame(w, f);
        };
        loop.after_frame = [&](World& w) { player.after_frame(w); };
        loop.keep_running = [&](World&) { return !player.done(rounds) && !player.stuck(); };
        if (recorder) recorder->attach(world, loop);
        run_game_loop(world, platform, loop);
        if (recorder) recorder->finish(world);
        EXPECT_FALSE(player.stuck())
            << "the game stopped going after round " << player.rounds().size();
        return player.rounds();
    }

    // The story's step for a stored total: where the game scene places it on loading.
    static int story_step_for(std::int64_t total) {
        Headless_Platform platform;
        World world(1);
        world.set_store(std::make_unique<Store>());
        world.store().set_text(stored::total_score, std::to_string(total));
        register_scene_folders(world, TUMBLE_ASSET_DIR);
        world.load_scene_now("0");
        world.run_frame(1.0f / 60);
        auto* story = world.find_single<Treasure_Manager>().get();
        return story ? story->now_index_in_all_clip : -2;
    }
};

TEST_F(Autoplay, WholeRoundsFromTheFrontPageStoreWhatTheScoreRulesSay) {
    auto rounds = play(0.5f, 11, 4);
    ASSERT_EQ(rounds.size(), 4u);
    std::int64_t total = 0;
    int bonus = 0, best = 0;
    for (const auto& r : rounds) {
        SCOPED_TRACE("round " + std::to_string(r.round));
        EXPECT_EQ(r.multiplier, bonus + 1);
        std::int64_t s = static_cast<std::int64_t>(r.rings) * r.multiplier * (r.rings + 1) / 2;
        total = std::max<std::int64_t>(0, r.escaped ? total + s : total - s);
        bonus = r.escaped ? r.rings / 10 : 0;
        if (r.escaped) best = std::max(best, r.rings / 10);
        EXPECT_EQ(r.total, total);
        EXPECT_EQ(r.beishu, bonus);
        EXPECT_EQ(r.dengji, best);
        EXPECT_GT(r.frames, 0);
    }
    // It really plays: rings go to the trail.
    EXPECT_GT(rounds[0].rings, 0);
}

// Each round's story step is where its story played to: the step of the round's total.
// The run ends before the last round's story plays, so that one is unknown (-1), not the
// step the story stood at before the round; the last round here moves the story.
TEST_F(Autoplay, EachRoundsStoryStepIsTheStepOfItsTotalAndTheLastIsUnknown) {
    auto rounds = play(0.5f, 11, 4);
    ASSERT_EQ(rounds.size(), 4u);
    ASSERT_NE(story_step_for(rounds[3].total), story_step_for(rounds[2].total));
    for (const auto& r : rounds) {
        SCOPED_TRACE("round " + std::to_string(r.round));
        EXPECT_EQ(r.story_step, r.round < 4 ? story_step_for(r.total) : -1);
    }
}

TEST_F(Autoplay, AStrongPlayerKnocksOffMoreRingsThanAWeakOne) {
    auto mean = [](const std::vector<Autoplay_Round>& rs) {
        double sum = 0;
        for (auto& r : rs) sum += r.rings;
        return sum / std::max<std::size_t>(1, rs.size());
    };
    double weak = mean(play(0.0f, 5, 4)), strong = mean(play(1.0f, 5, 4));
    EXPECT_GT(strong, weak * 1.5) << "weak " << weak << ", strong " << strong;
}

TEST_F(Autoplay, AnAutoplayedRunReplaysExactlyFromItsRecording) {
    auto file = folder.path / "auto.rec";
    auto rounds = play(0.7f, 21, 2, file);
    ASSERT_EQ(rounds.size(), 2u);
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    Replay_Result r = replay_headless(text.str());
    EXPECT_TRUE(r.matches) << r.difference;
    EXPECT_GE(r.checks, 3);  // two rounds' bookkeeping and the end
}

TEST(Autoplay_Report, TheCsvHasOneColumnPerHeaderName) {
    Autoplay_Round r;
    r.round = 3, r.seed = 9, r.skill = 0.25f, r.rings = 12, r.multiplier = 2, r.escaped = true;
    r.score = 156, r.total = 200, r.half_back = true, r.advert = "declined";
    std::string line = autoplay_csv_line(r);
    auto commas = [](const std::string& s) { return std::count(s.begin(), s.end(), ','); };
    EXPECT_EQ(commas(line), commas(autoplay_csv_header()));
    EXPECT_EQ(line.substr(0, 33), "3,9,0.25,12,2,escape,156,200,0,0,");
}

}  // namespace
}  // namespace tumble

namespace tumble {
namespace {

// The simulated network answers on its threads after delays on the wall clock, so a run
// with a video is never the same twice; its recording keeps the answers and the video,
// and the replay (no network at all) is the same run, frame for frame.
TEST_F(Autoplay, ARunWithAWatchedVideoReplaysExactlyFromItsRecording) {
    Secret_Environment secrets;
    log::Capture log_lines;  // the advert controller's lines
    auto quick = [](World& w) -> std::unique_ptr<ads::Ad_Sdk> {
        ads::Network_Behaviour b = *ads::network_profile("good");
        b.seed = 5;
        b.init_delay = 0.01;
        b.load_delay_min = b.load_delay_max = 0.01;
        b.event_gap = 0.001;
        b.video_seconds = 2;
        return ads::Recorded_Sdk::around(std::make_unique<ads::Sim_Network>(w, b));
    };
    auto file = folder.path / "video.rec";
    auto rounds = play(0.8f, 1, 1, file, quick);
    ASSERT_EQ(rounds.size(), 1u);
    // The player watches the video; now and then an impatient one skips it (how many
    // draws come before that choice depends on when the network answered).
    const std::string advert = rounds[0].advert;
    EXPECT_TRUE(advert == "granted" || advert == "failed") << advert;
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\nvideo "), std::string::npos);
    EXPECT_EQ(text.str().find(" reward yes ") != std::string::npos, advert == "granted");
    Replay_Result r = replay_headless(text.str());
    EXPECT_TRUE(r.matches) << r.difference;
    EXPECT_GT(r.placements, 30);
}

}  // namespace
}  // namespace tumble
