// Plays a recording back headless into a world of the shipped scenes, as
// `tumble --headless --replay FILE` does.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/ads/video_screen_texts.h"
#include "engine/game_loop.h"
#include "engine/headless.h"
#include "engine/recording.h"
#include "engine/scene_file.h"
#include "engine/world.h"
#include "game.h"

namespace tumble {

inline Replay_Result replay_headless(const std::string& text) {
    auto rec = parse_recording(text);
    EXPECT_TRUE(rec) << rec.error().text();
    if (!rec) return {false, 0, "unreadable"};
    Headless_Platform platform;
    World world(rec->seed);
    Replayer replay(std::move(*rec));
    replay.prepare_store(world);
    replay.prepare_adverts(world, advert_video_texts());
    register_scene_folders(world, TUMBLE_ASSET_DIR);
    world.load_scene_now(replay.recording().scene);
    Loop_Options loop;
    replay.attach(world, loop);
    run_game_loop(world, platform, loop);
    return replay.finish(world);
}

}  // namespace tumble
