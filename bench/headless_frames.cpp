// Headless frames of the game scene (no drawing): the round as it starts, and with a long
// trail of knocked-out rings streaming into the depth.
//
//   build/bench/tumble_headless_bench
#include <benchmark/benchmark.h>

#include "engine/component_types.h"
#include "engine/log.h"
#include "game.h"
#include "long_trail.h"

namespace tumble {
namespace {

void headless_frame(benchmark::State& state) {
    log::set_quiet(true);
    register_game_components();
    World world(7);
    register_scene_folders(world, TUMBLE_ASSET_DIR);
    world.load_scene_now("0");
    Super_Manager* manager = &add_long_trail(world, static_cast<int>(state.range(0)));
    for (int i = 0; i < 10; ++i) world.run_frame(1.0f / 60);
    for (auto _ : state) {
        // The trail keeps moving: its animation restarts before it ends.
        if (manager->move_back_time_length < 0.5f) manager->move_back_time_length = 1.5f;
        world.run_frame(1.0f / 60);
    }
}
BENCHMARK(headless_frame)->Arg(0)->Arg(600)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tumble

BENCHMARK_MAIN();
