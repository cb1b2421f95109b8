// The engine's own transcendental functions (the same bits in every build) against the C
// library's: what the sameness costs per call. Each case works through 1024 arguments
// of the range the game uses.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/portable_math.h"

namespace {

std::vector<float> arguments(float low, float high) {
    std::vector<float> xs(1024);
    for (std::size_t i = 0; i < xs.size(); ++i)
        xs[i] = low + (high - low) * static_cast<float>(i) / static_cast<float>(xs.size());
    return xs;
}

// Through a pointer, so that both sides pay the same call.
void run(benchmark::State& state, float (*f)(float), float low, float high) {
    const auto xs = arguments(low, high);
    for (auto _ : state)
        for (float x : xs) benchmark::DoNotOptimize(f(x));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(xs.size()));
}

float lib_sin(float x) {
    return std::sin(x);
}
float lib_cos(float x) {
    return std::cos(x);
}
float lib_tan(float x) {
    return std::tan(x);
}
float lib_acos(float x) {
    return std::acos(x);
}
float lib_log(float x) {
    return std::log(x);
}
float lib_pow(float x) {
    return std::pow(x, 0.55f);
}
float own_sin(float x) {
    return tumble::portable::sin(x);
}
float own_cos(float x) {
    return tumble::portable::cos(x);
}
float own_tan(float x) {
    return tumble::portable::tan(x);
}
float own_acos(float x) {
    return tumble::portable::acos(x);
}
float own_log(float x) {
    return tumble::portable::log(x);
}
float own_pow(float x) {
    return tumble::portable::pow(x, 0.55f);
}

}  // namespace

BENCHMARK_CAPTURE(run, library_sinf, lib_sin, -7.0f, 7.0f);
BENCHMARK_CAPTURE(run, own_sin, own_sin, -7.0f, 7.0f);
BENCHMARK_CAPTURE(run, library_cosf, lib_cos, -7.0f, 7.0f);
BENCHMARK_CAPTURE(run, own_cos, own_cos, -7.0f, 7.0f);
BENCHMARK_CAPTURE(run, library_tanf, lib_tan, -1.0f, 1.0f);
BENCHMARK_CAPTURE(run, own_tan, own_tan, -1.0f, 1.0f);
BENCHMARK_CAPTURE(run, library_acosf, lib_acos, -1.0f, 1.0f);
BENCHMARK_CAPTURE(run, own_acos, own_acos, -1.0f, 1.0f);
BENCHMARK_CAPTURE(run, library_logf, lib_log, 1e-7f, 1.0f);
BENCHMARK_CAPTURE(run, own_log, own_log, 1e-7f, 1.0f);
BENCHMARK_CAPTURE(run, library_powf, lib_pow, 0.5f, 2.0f);
BENCHMARK_CAPTURE(run, own_pow, own_pow, 0.5f, 2.0f);
