/*
 * Reads a script of finger events, one per line, and plays it back into the input by frame number.
 * Parsing stops at the first bad line and returns a problem that says where it is, so a script is
 * accepted whole or not at all. Playback relies on the frame order that parsing enforces.
 */
#include "engine/touch_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/portable.h"

namespace tumble {

namespace {
// The words are views into the line, valid as long as the text behind it. "\r" counts as a blank,
// so files with CRLF line ends parse alike.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The number must use up the whole word: "12px" fails instead of reading as 12.
template <class T>
bool number(std::string_view s, T& out) {
    auto [p, ec] = portable::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}
}  // namespace

Result<Touch_Script, Touch_Script_Error> parse_touch_script(std::string_view text,
                                                            std::string_view source) {
    using E = Touch_Script_Error;
    Touch_Script script;
    int line_number = 0;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without a final newline the rest of the text is the last line, and emptying text ends
        // the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++line_number;
        auto w = words(line);
        // Blank and "#" lines are skipped after being counted, so reported line numbers match the
        // file.
        if (w.empty() || w[0].front() == '#') continue;
        auto fail = [&](E kind, std::string message) {
            std::string line = std::to_string(line_number);
            return problem(kind, source.empty() ? "line " + line : std::string(source) + ":" + line,
                           std::move(message));
        };
        if (w.size() != 4 && w.size() != 5)
            return fail(E::wrong_words, "expected \"frame phase x y [finger]\", found " +
                                            std::to_string(w.size()) + " words");
        Scripted_Touch t;
        if (!number(w[0], t.frame) || t.frame < 1)
            return fail(E::bad_frame, "the frame must be a whole number from 1");
        using K = Input_Event::Kind;
        if (w[1] == "down")
            t.event.kind = K::finger_down;
        else if (w[1] == "move")
            t.event.kind = K::finger_move;
        else if (w[1] == "up")
            t.event.kind = K::finger_up;
        else if (w[1] == "cancel")
            t.event.kind = K::finger_cancel;
        else
            return fail(E::unknown_phase, "the phase must be down, move, up or cancel, not \"" +
                                              std::string(w[1]) + "\"");
        // The finite check is needed because from_chars also accepts "inf" and "nan".
        if (!number(w[2], t.event.position.x) || !number(w[3], t.event.position.y) ||
            !std::isfinite(t.event.position.x) || !std::isfinite(t.event.position.y))
            return fail(E::bad_position, "x and y must be numbers of pixels");
        if (w.size() == 5 && (!number(w[4], t.event.finger) || t.event.finger < 0))
            return fail(E::bad_finger, "the finger must be a whole number from 0");
        // Equal frames are allowed, so several fingers can act in one frame; they keep their order
        // in the script.
        if (!script.touches.empty() && t.frame < script.touches.back().frame)
            return fail(E::out_of_order, "frames must not go backwards");
        script.touches.push_back(t);
    }
    return script;
}

void Touch_Script_Player::feed(Input& input, std::int64_t frame) {
    // The <= also delivers events whose frame was passed over: after a call for frame 3, a call
    // for frame 6 pushes those of 4, 5 and 6. next_ moves past each event, so none is pushed
    // twice.
    while (next_ < script_.touches.size() && script_.touches[next_].frame <= frame) {
        input.push(script_.touches[next_].event);
        ++next_;
    }
}

}  // namespace tumble
