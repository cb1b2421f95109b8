// The game thread's part of a save with the file free: the change's transaction begun, the
// disk read and its rows written, and its commit handed to the thread beside the frame.
// Each save waits, untimed, for the last one to land first, as the round's end does.
// "thread_ms" is the same on the clock of the game's thread (its CPU, not the disk's).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>

#include "engine/log.h"
#include "engine/store.h"

namespace {

namespace fs = std::filesystem;

double thread_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void BM_RoundSaveOnTheGameThread(benchmark::State& state) {
    tumble::log::set_quiet(true);
    fs::path dir = fs::temp_directory_path() / ("tumble_bench_save_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    {
        tumble::Store store(dir);
        // A settings table of a player some rounds in.
        for (int i = 0; i < 16; ++i) store.set_int("setting_" + std::to_string(i), i);
        store.set_text("total_score", "1000");
        store.wait_for_writes();
        int round = 0;
        double cpu = 0;
        for (auto _ : state) {
            const double before = thread_ms();
            // As the round's end: three keys read and written, one of them a text.
            store.change([round](tumble::Store::Change& c) {
                c.set_int("dengji", std::max(c.get_int("dengji"), round % 7));
                c.set_int("this_time_beishu", round % 3);
                c.set_text("total_score",
                           std::to_string(std::atoll(c.get_text("total_score").c_str()) + 10));
            });
            cpu += thread_ms() - before;
            state.PauseTiming();
            store.wait_for_writes();
            ++round;
            state.ResumeTiming();
        }
        state.counters["thread_ms"] = cpu / static_cast<double>(state.iterations());
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_RoundSaveOnTheGameThread)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300)
    ->Repetitions(3);

}  // namespace
