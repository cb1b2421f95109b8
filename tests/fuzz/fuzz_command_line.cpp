/*
 * Cuts the fuzz input at its zero bytes into arguments for parse_options, then stops on a refusal
 * without a message or on accepted options that break a range or exclude each other.
 */
#include <string>
#include <vector>

#include "app/options.h"
#include "fuzz_targets.h"

namespace tumble::fuzz {

int command_line(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args;
    std::string piece;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(piece);
            piece.clear();
        } else {
            piece += static_cast<char>(data[i]);
        }
    }
    // A closing zero byte adds no empty argument, but an empty input still gives one: "a\0" yields
    // {"a"}, no bytes yield {""}.
    if (!piece.empty() || args.empty()) args.push_back(piece);

    auto options = parse_options(args);
    if (!options) {
        if (options.error().message.empty()) wrong("a refused command line says nothing");
        return 0;
    }
    if (options->frames < 0) wrong("a negative number of frames was accepted");
    // The negated range also catches NaN, which fails both comparisons.
    if (options->frame_time && !(*options->frame_time > 0 && *options->frame_time <= 1))
        wrong("a frame time outside 0..1 was accepted");
    if (options->headless && !options->screenshot.empty())
        wrong("--headless with --screenshot was accepted");
    (void)check_option_files(*options);
    return 0;
}

}  // namespace tumble::fuzz
