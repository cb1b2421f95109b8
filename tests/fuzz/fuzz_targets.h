// The attacks kept in the tree: each target takes one input the way a hostile or unlucky
// user could hand it to the game, and stops the process (abort) on a wrong answer. The
// sanitizers catch everything else. Built as libFuzzer programs with TUMBLE_FUZZ, and
// always run over the inputs kept in tests/fuzz/regressions by the test suite.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tumble::fuzz {

// Both pose readers of the story clips and the arm, checked against the plain reader that
// cuts at every marker: whatever the single-pass reader accepts, the plain one reads the
// same, bit for bit.
int pose_text(const std::uint8_t* data, std::size_t size);
// A scene file (first byte even) or a template file (odd) of the rest, loaded beside the
// shipped templates; a scene of engine components that loads plays a few frames.
int scene(const std::uint8_t* data, std::size_t size);
// A touch script, parsed and fed into the input of a few frames.
int touch_script(const std::uint8_t* data, std::size_t size);
// A command line: the arguments are the input's NUL-separated pieces.
int command_line(const std::uint8_t* data, std::size_t size);
// The files a user hands the game: deploy.json (first byte 0 mod 3), the advert secrets
// file (1) or a recording (2), of the rest.
int user_files(const std::uint8_t* data, std::size_t size);

struct Target {
    std::string_view name;
    int (*run)(const std::uint8_t*, std::size_t);
};
inline constexpr Target targets[] = {
    {"pose_text", pose_text},       {"scene", scene},           {"touch_script", touch_script},
    {"command_line", command_line}, {"user_files", user_files},
};

// A wrong answer: says what, then aborts so that the fuzzer keeps the input.
[[noreturn]] void wrong(const char* what);

}  // namespace tumble::fuzz
