#pragma once
// Replays touches exactly: a small text file of lines "frame phase x y [finger]".
//
//     # a drag from the middle downwards, then a release
//     30 down 270 480
//     31 move 270 430
//     36 move 270 300
//     40 up   270 300
//
// frame: the frame (1 = the first) at whose start the event arrives; phase: down, move,
// up or cancel; x, y: screen pixels, origin bottom-left, y up; finger: 0 when left out.
// Blank lines and lines starting with # are ignored. Events of one frame keep their order.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input.h"

namespace tumble {

struct Scripted_Touch {
    std::int64_t frame = 0;
    Input_Event event;
};

struct Touch_Script {
    std::vector<Scripted_Touch> touches;  // in frame order
};

struct Touch_Script_Error {
    int line = 0;
    std::string message;
};

std::optional<Touch_Script> parse_touch_script(std::string_view text, Touch_Script_Error& error);

// Feeds a script into an Input, frame by frame.
class Touch_Script_Player {
  public:
    explicit Touch_Script_Player(Touch_Script s) : script_(std::move(s)) {}
    // Pushes the events that arrive at the start of `frame`.
    void feed(Input& input, std::int64_t frame);
    bool finished() const { return next_ >= script_.touches.size(); }

  private:
    Touch_Script script_;
    std::size_t next_ = 0;
};

}  // namespace tumble
