// A frame while another program holds the settings file locked: the round's change and
// the frame's retry answer at once (the lock never makes a frame wait), beside the same
// with the file free. "max_ms" is the slowest iteration.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "engine/log.h"
#include "engine/store.h"
#include "engine/world.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The round's change: what it adds to the total.
void add_round(tumble::Store::Change& c) {
    c.set_text("total_score", std::to_string(std::atoll(c.get_text("total_score").c_str()) + 10));
}

void frames(benchmark::State& state, bool locked) {
    tumble::log::set_quiet(true);
    fs::path dir = fs::temp_directory_path() / ("tumble_bench_lock_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    tumble::World world(7);
    // Tried again at every frame, the most often a try can come.
    world.set_store(std::make_unique<tumble::Store>(dir, 0ms));
    world.store().set_text("total_score", "0");
    sqlite3* other = nullptr;
    sqlite3_open((dir / tumble::Store::file_name).c_str(), &other);
    if (locked) sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    double slowest = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        world.store().change(add_round);
        world.run_frame(1.0f / 60.0f);
        std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - t0;
        slowest = std::max(slowest, took.count());
    }
    state.counters["max_ms"] = slowest;
    state.counters["unsaved"] = static_cast<double>(world.store().unsaved());
    if (locked) sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    world.store().retry();
    if (world.store().unsaved() != 0)
        state.SkipWithError("the changes did not land after the lock");
    fs::remove_all(dir);
}

void BM_RoundSaveAndFrameWhileLocked(benchmark::State& state) {
    frames(state, true);
}
BENCHMARK(BM_RoundSaveAndFrameWhileLocked)->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_RoundSaveAndFrameFileFree(benchmark::State& state) {
    frames(state, false);
}
BENCHMARK(BM_RoundSaveAndFrameFileFree)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
