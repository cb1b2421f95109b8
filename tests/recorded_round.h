// The recorded first round of the notes (docs/round-touches.txt) as a touch script.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/touch_script.h"

namespace tumble {

inline Touch_Script recorded_round() {
    std::ifstream in(TUMBLE_DOCS_DIR "/round-touches.txt");
    EXPECT_TRUE(in) << "docs/round-touches.txt is missing";
    std::stringstream text;
    text << in.rdbuf();
    Touch_Script_Error error;
    auto script = parse_touch_script(text.str(), error);
    EXPECT_TRUE(script) << "line " << error.line << ": " << error.message;
    return script ? *script : Touch_Script{};
}

}  // namespace tumble
