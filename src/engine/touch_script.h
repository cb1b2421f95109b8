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
#include <string>
#include <string_view>
#include <vector>

#include "engine/input.h"
#include "engine/result.h"

namespace tumble {

struct Scripted_Touch {
    std::int64_t frame = 0;
    Input_Event event;
};

struct Touch_Script {
    std::vector<Scripted_Touch> touches;  // in frame order
};

// Why a script was refused.
enum class Touch_Script_Error {
    wrong_words,    // not "frame phase x y [finger]"
    bad_frame,      // not a whole number from 1
    unknown_phase,  // not down, move, up or cancel
    bad_position,   // x or y not a finite number
    bad_finger,     // not a whole number from 0
    out_of_order,   // a frame before the one of the line above
};

// The problem's where is "SOURCE:LINE" (a file's name, as a compiler says it), or "line
// LINE" when the text has no source named.
Result<Touch_Script, Touch_Script_Error> parse_touch_script(std::string_view text,
                                                            std::string_view source = {});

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
