#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/result.h"

namespace tumble {

struct Options {
    bool headless = false;
    bool validate = false;
    bool help = false;
    std::int64_t frames = 0;  // 0: until quit (window) / 600 (headless)
    std::optional<float> frame_time;
    std::uint32_t seed = 0;  // 0: from the clock
    std::filesystem::path data_dir;
    std::filesystem::path asset_dir;
    std::filesystem::path touches;
    std::filesystem::path screenshot;
    std::filesystem::path font;
    std::string scene;
    bool fullscreen = false;
    int window_width = 540, window_height = 960;
    int msaa = -1;                 // -1: chosen by the renderer
    std::filesystem::path record;  // write the run here
    std::filesystem::path replay;  // play this recording back and check it
    bool autoplay = false;
    float skill = 0.5f;         // 0 (weakest) .. 1 (strongest)
    std::int64_t rounds = 0;    // autoplay: stop after this many rounds (0: 10)
    std::filesystem::path csv;  // autoplay: every round's line
    int ready_fd = -1;          // one byte written here once the first frame is shown
};

// What is wrong with a command line. The problem's `where` is the argument at fault;
// its message names it too, ready to print.
enum class Option_Error {
    unknown_option,       // no such option
    missing_value,        // the last option needs a value and has none
    bad_value,            // a value the option does not take
    conflicting_options,  // two options that do not go together
    unusable_file,        // a file an option names cannot serve
};

// Parses the command line (the arguments after the program's name).
Result<Options, Option_Error> parse_options(const std::vector<std::string>& args);
// The help text, written from the same table parse_options reads.
std::string usage();
// A file an option names that cannot serve, said before any frame runs: a touch script
// that is no file, a screenshot in a folder that does not exist, a --ready-fd that is
// not open for writing.
Status<Option_Error> check_option_files(const Options& options);

}  // namespace tumble
