// Reading the three story clips: the single-pass reader against the plain reader that cuts the
// text into strings at every marker, timed in alternation.
//
// The ratio of two readers timed at different moments moves with the machine's load (the plain
// reader alone moved between 3.4 and 6 ms from one minute to the next), so each repetition
// times pairs: one read of the three clips by each reader, back to back, the order swapped from
// one pair to the next. Before each timed read the texts are touched again (every cache line),
// and each reader's results are kept until its clock has stopped and freed untimed, so both
// start from the same cache and heap. The speed-up printed at the end is the median of the
// pairs' ratios, with its spread; the bytes a second come from the median time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Scripts/Baked_Pose_Text.h"
#include "reference_pose_reader.h"

namespace {

struct Story_Texts {
    std::vector<std::string> clips;
    std::size_t characters = 0;
};

const Story_Texts& story_texts() {
    static const Story_Texts texts = [] {
        Story_Texts t;
        for (const char* name : {"clip_0.txt", "clip_1.txt", "clip_2.txt"}) {
            std::ifstream in(std::string(TUMBLE_ASSET_DIR) + "/poses/" + name, std::ios::binary);
            std::ostringstream s;
            s << in.rdbuf();
            t.clips.push_back(s.str());
            t.characters += t.clips.back().size();
        }
        return t;
    }();
    return texts;
}

// One pair: the seconds of one read of the three clips by each reader.
struct Pair {
    double single_pass;
    double cut_at_every_marker;
    double ratio() const { return cut_at_every_marker / single_pass; }
};

// Every pair of the run, all repetitions, for the line at the end.
std::vector<Pair>& all_pairs() {
    static std::vector<Pair> pairs;
    return pairs;
}

// Brings every cache line of the texts in, so that neither reader finds them left by the other.
void touch(const Story_Texts& texts) {
    unsigned sum = 0;
    for (const std::string& text : texts.clips)
        for (std::size_t i = 0; i < text.size(); i += 64)
            sum += static_cast<unsigned char>(text[i]);
    benchmark::DoNotOptimize(sum);
}

// The seconds `read` takes for the three clips, or a negative number when one is refused. The
// results live until the clock has stopped.
template <class Read>
double timed_read(const Story_Texts& texts, Read read) {
    using Clip_Result = decltype(read(texts.clips[0]));
    std::optional<Clip_Result> results[3];
    touch(texts);
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < 3; ++i) {
        results[i].emplace(read(texts.clips[i]));
        benchmark::DoNotOptimize(*results[i]);
    }
    const auto stop = std::chrono::steady_clock::now();
    for (const auto& r : results)
        if (!*r) return -1.0;
    return std::chrono::duration<double>(stop - start).count();
}

const auto single_pass = [](const std::string& text) { return tumble::read_clip(text); };
const auto cut_at_every_marker = [](const std::string& text) {
    return reference_pose_reader::read_clip(text);
};

template <class T>
T median_of(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The value at fraction f of the sorted values.
double quantile(std::vector<double> values, double f) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(f * static_cast<double>(values.size() - 1))];
}

constexpr int pairs_per_repetition = 60;

// Each iteration is one pair; the time reported is the single-pass reader's.
void read_story_clips_paired(benchmark::State& state) {
    const Story_Texts& texts = story_texts();
    std::vector<Pair> pairs;
    pairs.reserve(pairs_per_repetition);
    for (auto _ : state) {
        Pair pair{};
        // Swapped from one pair to the next, so that neither reader always runs after the other.
        if ((all_pairs().size() + pairs.size()) % 2 == 0) {
            pair.single_pass = timed_read(texts, single_pass);
            pair.cut_at_every_marker = timed_read(texts, cut_at_every_marker);
        } else {
            pair.cut_at_every_marker = timed_read(texts, cut_at_every_marker);
            pair.single_pass = timed_read(texts, single_pass);
        }
        if (pair.single_pass <= 0.0 || pair.cut_at_every_marker <= 0.0) {
            state.SkipWithError("a story clip cannot be read");
            return;
        }
        state.SetIterationTime(pair.single_pass);
        pairs.push_back(pair);
    }
    std::vector<double> ratios, single;
    for (const Pair& p : pairs) {
        ratios.push_back(p.ratio());
        single.push_back(p.single_pass);
    }
    state.counters["GB/s"] = static_cast<double>(texts.characters) / median_of(single) / 1e9;
    state.counters["x_plain"] = median_of(ratios);
    all_pairs().insert(all_pairs().end(), pairs.begin(), pairs.end());
}
BENCHMARK(read_story_clips_paired)
    ->Name("read_story_clips/paired")
    ->UseManualTime()
    ->Iterations(pairs_per_repetition)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    const std::vector<Pair>& pairs = all_pairs();
    if (!pairs.empty()) {
        std::vector<double> ratios, single, plain;
        for (const Pair& p : pairs) {
            ratios.push_back(p.ratio());
            single.push_back(p.single_pass);
            plain.push_back(p.cut_at_every_marker);
        }
        const double single_median = median_of(single);
        std::printf(
            "three clips, %zu characters, %zu pairs in alternation: single pass %.3f ms "
            "(%.2f GB/s), cut at every marker %.3f ms (medians); speed-up %.1fx (the median of "
            "the pairs' ratios; middle half %.1f-%.1fx, tenth to ninetieth %.1f-%.1fx)\n",
            story_texts().characters, pairs.size(), single_median * 1e3,
            static_cast<double>(story_texts().characters) / single_median / 1e9,
            median_of(plain) * 1e3, median_of(ratios), quantile(ratios, 0.25),
            quantile(ratios, 0.75), quantile(ratios, 0.1), quantile(ratios, 0.9));
    }
    benchmark::Shutdown();
    return 0;
}
