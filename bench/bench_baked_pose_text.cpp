// Reading the three story clips: the single-pass reader beside the plain reader that cuts the
// text into strings at every marker. Prints the speed-up of one over the other at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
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

// Reads the three clips with `read` once per iteration.
template <class Read>
void read_story_clips(benchmark::State& state, Read read) {
    const Story_Texts& texts = story_texts();
    for (auto _ : state) {
        for (const std::string& text : texts.clips) {
            auto clip = read(text);
            if (!clip) {
                state.SkipWithError("a story clip cannot be read");
                return;
            }
            benchmark::DoNotOptimize(clip);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * texts.characters));
}

BENCHMARK_CAPTURE(read_story_clips, single_pass, [](const std::string& text) {
    return tumble::read_clip(text);
})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_story_clips, cut_at_every_marker, [](const std::string& text) {
    return reference_pose_reader::read_clip(text);
})->Unit(benchmark::kMillisecond);

// The console report, keeping each benchmark's real time per iteration for the ratio.
class Ratio_Reporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the mean is kept, otherwise the single run.
        for (const Run& run : runs) {
            const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
            if ((run.run_type == Run::RT_Iteration || mean) && !run.error_occurred &&
                run.iterations > 0 && (mean || !means_.count(run.run_name.function_name))) {
                seconds_[run.run_name.function_name] =
                    run.real_accumulated_time / static_cast<double>(run.iterations);
                if (mean) means_.insert(run.run_name.function_name);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    const std::map<std::string, double>& seconds() const { return seconds_; }

  private:
    std::map<std::string, double> seconds_;
    std::set<std::string> means_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Ratio_Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& s = reporter.seconds();
    const auto fast = s.find("read_story_clips/single_pass");
    const auto plain = s.find("read_story_clips/cut_at_every_marker");
    if (fast != s.end() && plain != s.end() && fast->second > 0.0) {
        std::printf(
            "three clips, %zu characters: single pass %.3f ms, cut at every marker %.3f ms, "
            "speed-up %.1fx\n",
            story_texts().characters, fast->second * 1e3, plain->second * 1e3,
            plain->second / fast->second);
    }
    benchmark::Shutdown();
    return 0;
}
