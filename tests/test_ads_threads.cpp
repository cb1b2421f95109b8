// The simulated network pouring events in from several threads while the round's scene is
// rebuilt every few frames: every event is handled on the main thread or dropped with its
// controller, never one touching a destroyed component. Run under ThreadSanitizer too
// (scripts/test.sh), where a race fails it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "advert_world.h"
#include "engine/ads/sim_network.h"
#include "engine/ads/sim_video_screen.h"
#include "game.h"

namespace tumble {
namespace {

using namespace std::chrono_literals;

// Starts a new load every few frames, taps the advert button when it is ready (and
// now and then when it is not), and closes the video
// as soon as it may.
struct Impatient_Player : Component {
    int frame = 0;
    void update() override {
        auto ads = find_single<Ads_Ctrl>();
        if (!ads) return;
        if (frame % 5 == 0) ads->Initt();
        if (ads->can_play_reward_video || frame % 5 == 4) ads->Do_Ads();
        ++frame;
        ads->RequestPermission();
        if (auto screen = find_single<ads::Sim_Video_Screen>(); screen && screen->closable())
            screen->Close();
    }
};

void build_round(World& world) {
    Obj player = world.create_object("Player");
    player.set_active(false);
    player.add<Player_Ctrl>();
    Obj ui = world.create_object("UI");
    Obj panel = world.create_object("Panel", ui.node());
    auto& button = world.create_object("Button", panel.node()).add<Button>();
    auto& label = world.create_object("Label", panel.node()).add<Text_Mesh>();
    auto& ads = ui.add<Ads_Ctrl>();
    ads.Ads_Btn = Ref<Button>(&button);
    ads.ads_btn_text = Ref<Text_Mesh>(&label);
    world.create_object("Driver").add<Impatient_Player>();
}

TEST(Advert_Threads, ThousandsOfEventsWhileScenesReloadReachOnlyLiveControllers) {
    Secret_Environment secrets;
    log::Capture log_lines;
    register_game_components();
    World world{5};
    deploy_as_shipped(world);
    ads::Network_Behaviour b = *ads::network_profile("flaky");
    b.seed = 11;
    b.threads = 4;
    b.init_delay = 0.001;
    b.load_delay_min = 0;
    b.load_delay_max = 0.001;
    b.event_gap = 0.0005;
    b.video_seconds = 0.05;
    b.skip_after = -1;
    b.late_event_rate = 1;  // every event that can still arrive after dispose does
    auto network = std::make_unique<ads::Sim_Network>(world, b);
    ads::Sim_Network& sim = *network;
    world.set_ad_sdk(std::move(network));
    world.register_scene("round", build_round);
    world.load_scene_now("round");

    const int off_main_before = Ads_Ctrl::events_handled_off_main_thread();
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    std::int64_t frames = 0;
    while (sim.delivered() < 4000 && std::chrono::steady_clock::now() < deadline) {
        world.run_frame(1.0f / 60);
        if (++frames % 7 == 0) world.load_scene("round");
        std::this_thread::sleep_for(200us);
    }
    EXPECT_GE(sim.delivered(), 4000u);
    EXPECT_EQ(Ads_Ctrl::events_handled_off_main_thread(), off_main_before);
    EXPECT_TRUE(log_lines.contains("素材"));      // loads did succeed between the reloads
    EXPECT_TRUE(log_lines.contains("OnAdShow"));  // and videos were shown
}

}  // namespace
}  // namespace tumble
