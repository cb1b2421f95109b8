// A small world for the advert controller: the controller on "UI", its panel with a
// button and a label, and a player component (never run) that receives the answer. The
// network is the scripted backend unless a test wires another, and the secrets come from
// the environment as in a deployment.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "Scripts/Ads_Ctrl.h"
#include "Scripts/Player_Ctrl.h"
#include "engine/ads/scripted_sdk.h"
#include "engine/component_types.h"
#include "engine/deployment.h"
#include "engine/log.h"
#include "engine/render_components.h"
#include "engine/world.h"
#include "game.h"

namespace tumble {

// Known secret values: tests check that they never reach the log.
inline constexpr const char* test_media_key =
    "K3y0fTheMed1aZq9Wx8Vc7Ub6Ta5Sy4Rx3Qw2Pv1Ou0Nt9Ms8Lr7Kq6Jp5Io4Hn3";
inline constexpr const char* test_client_id = "c1ientid0f18chars9";

// Sets the two secrets in the environment for the life of the object.
struct Secret_Environment {
    Secret_Environment() {
        setenv("TUMBLE_AD_MEDIA_KEY", test_media_key, 1);
        setenv("TUMBLE_AD_CLIENT_ID", test_client_id, 1);
    }
    ~Secret_Environment() {
        unsetenv("TUMBLE_AD_MEDIA_KEY");
        unsetenv("TUMBLE_AD_CLIENT_ID");
    }
};

// The shipped deployment (the assets' deploy.json and the environment, read as the
// program reads it at start), handed to the world.
inline void deploy_as_shipped(World& world) {
    world.set_deployment(std::make_shared<Deployment>(read_deployment(TUMBLE_ASSET_DIR)));
}

struct Advert_World : ::testing::Test {
    Secret_Environment secrets;
    log::Capture log_lines;  // every line the controller writes, kept from the terminal
    World world{1};
    ads::Scripted_Sdk* sdk = nullptr;
    Ads_Ctrl* ads = nullptr;
    Player_Ctrl* player = nullptr;
    Obj panel;
    Button* button = nullptr;
    Text_Mesh* label = nullptr;
    static constexpr const char* scene_label = "scene label";

    Advert_World() {
        register_game_components();
        deploy_as_shipped(world);
        auto scripted = std::make_unique<ads::Scripted_Sdk>();
        sdk = scripted.get();
        world.set_ad_sdk(std::move(scripted));
    }

    void SetUp() override { build(); }

    void build() {
        world.begin_build();
        Obj player_obj = world.create_object("Player");
        player_obj.set_active(false);  // only its answer field is used
        player = &player_obj.add<Player_Ctrl>();
        Obj ui = world.create_object("UI");
        panel = world.create_object("Panel", ui.node());
        Obj b = world.create_object("Button", panel.node());
        button = &b.add<Button>();
        Obj l = world.create_object("Label", panel.node());
        label = &l.add<Text_Mesh>();
        label->text = scene_label;
        ads = &ui.add<Ads_Ctrl>();
        ads->Ads_Btn = Ref<Button>(button);
        ads->ads_btn_text = Ref<Text_Mesh>(label);
        world.end_build();
    }

    void frame() { world.run_frame(1.0f / 60); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // The half-back starts and the network is ready: a new advert is loading.
    void start_loading() {
        std::size_t made = sdk->ads.size();
        ads->Initt();
        sdk->finish_initialisation();
        frame();
        ASSERT_EQ(sdk->ads.size(), made + 1);
    }
    // A new advert loaded and shown.
    void show_loaded_advert() {
        start_loading();
        sdk->last_ad().send_loaded();
        frame();
        ads->Do_Ads();
        ASSERT_EQ(sdk->last_ad().shows, 1);
        sdk->last_ad().send_shown();
        frame();
    }
    // The advert shown last: its display events come even once a new one is loading.
    ads::Scripted_Ad& shown_ad() {
        for (auto it = sdk->ads.rbegin(); it != sdk->ads.rend(); ++it)
            if ((*it)->shows > 0) return **it;
        return sdk->last_ad();
    }
    bool logged(const std::string& part) const { return log_lines.contains(part); }
};

}  // namespace tumble
