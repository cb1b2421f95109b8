// Recorded touches as touch scripts: the first round of the notes (docs/round-touches.txt)
// and the test rounds kept under tests/data/rounds.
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
    return touch_script_file(TUMBLE_DOCS_DIR "/round-touches.txt");
}

// A round kept under tests/data/rounds, or the notes' round when none is named.
inline Touch_Script recorded_round(const char* kept_round) {
    if (!kept_round) return recorded_round();
    return touch_script_file(std::string(TUMBLE_TEST_DATA_DIR "/rounds/") + kept_round);
}

}  // namespace tumble
