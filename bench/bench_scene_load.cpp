// Loading the game scene "0" headless, with the story (which reads its three clips and
// places 102 nodes every round) and without it; and one headless frame of the round with
// the story playing (the nodes posed every frame) beside one without.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "Scripts/Treasure_Manager.h"
#include "Scripts/stored_keys.h"
#include "engine/component_types.h"
#include "engine/log.h"
#include "engine/scene_file.h"
#include "engine/world.h"
#include "game.h"

namespace {

namespace fs = std::filesystem;

// The shipped assets without the story's scene file: the scene as it was before the story.
const fs::path& assets_without_story() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / "tumble_bench_no_story";
        fs::remove_all(d);
        fs::copy(TUMBLE_ASSET_DIR, d, fs::copy_options::recursive);
        fs::remove(d / "scenes" / "0" / "60_story.json");
        return d;
    }();
    return dir;
}

void load_game_scene(benchmark::State& state, const fs::path& assets) {
    tumble::register_game_components();
    tumble::log::set_quiet(true);
    tumble::World world(7);
    tumble::register_scene_folders(world, assets);
    world.store().set_text(tumble::stored::total_score, "16000");
    for (auto _ : state) {
        world.load_scene_now("0");
        benchmark::DoNotOptimize(world.live_object_count());
    }
}

void BM_LoadSceneWithStory(benchmark::State& state) {
    load_game_scene(state, TUMBLE_ASSET_DIR);
}
BENCHMARK(BM_LoadSceneWithStory)->Unit(benchmark::kMillisecond);

void BM_LoadSceneWithoutStory(benchmark::State& state) {
    load_game_scene(state, assets_without_story());
}
BENCHMARK(BM_LoadSceneWithoutStory)->Unit(benchmark::kMillisecond);

// Frames of the round's opening (the monk hovering, the stack flying), with or without the
// story playing a long way forward under the held button.
void round_frames(benchmark::State& state, bool story_plays) {
    tumble::register_game_components();
    tumble::log::set_quiet(true);
    tumble::World world(7);
    tumble::register_scene_folders(world, TUMBLE_ASSET_DIR);
    world.load_scene_now("0");
    if (story_plays) {
        auto story = world.find_single<tumble::Treasure_Manager>();
        story->Anim_Ctrl(true, 2'000'000'000);
        story->is_hold_on_btn = true;
    }
    for (int i = 0; i < 60; ++i) world.run_frame(1.0f / 60);
    for (auto _ : state) world.run_frame(1.0f / 60);
}

void BM_RoundFrame(benchmark::State& state) {
    round_frames(state, false);
}
BENCHMARK(BM_RoundFrame)->Unit(benchmark::kMicrosecond);

void BM_RoundFrameWithStoryPlaying(benchmark::State& state) {
    round_frames(state, true);
}
BENCHMARK(BM_RoundFrameWithStoryPlaying)->Unit(benchmark::kMicrosecond);

}  // namespace
