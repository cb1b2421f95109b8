// Recorded touches as touch scripts: the rounds kept under tests/data/rounds, the first
// round (first-round.txt, the one the notes replay) unless another is named.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/touch_script.h"

namespace tumble {

inline Touch_Script touch_script_file(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << path << " is missing";
    std::stringstream text;
    text << in.rdbuf();
    auto script = parse_touch_script(text.str(), path);
    EXPECT_TRUE(script) << script.error().text();
    return script ? *script : Touch_Script{};
}

inline Touch_Script recorded_round() {
    return touch_script_file(TUMBLE_TEST_DATA_DIR "/rounds/first-round.txt");
}

// A round kept under tests/data/rounds, or the first round when none is named.
inline Touch_Script recorded_round(const char* kept_round) {
    if (!kept_round) return recorded_round();
    return touch_script_file(std::string(TUMBLE_TEST_DATA_DIR "/rounds/") + kept_round);
}

}  // namespace tumble
