#pragma once
// Touch and mouse input. Positions are screen pixels with the origin at the bottom-left
// and y up. Backends push raw events; the world turns them into this frame's touches
// at the start of every frame, one step per finger per frame (began, moved or ended), so
// a quick flick that begins, moves and ends inside one slow frame still shows as began
// where it began, then moved, then ended.
#include <deque>
#include <functional>
#include <vector>

#include "engine/math.h"

namespace tumble {

enum class Touch_Phase { began, moved, stationary, ended, cancelled };

struct Touch {
    int finger = 0;
    Touch_Phase phase = Touch_Phase::began;
    Vector2 position{0, 0};
};

struct Input_Event {
    enum class Kind {
        finger_down,
        finger_move,
        finger_up,
        finger_cancel,
        mouse_move,
        mouse_down,
        mouse_up,
        resize,
        // The system took the held button away (focus lost): no release, no click.
        mouse_cancel
    };
    Kind kind;
    int finger = 0;
    Vector2 position{0, 0};     // pixels, bottom-left origin
    int width = 0, height = 0;  // resize only
};

class Input {
  public:
    // The first touch first; empty when no finger is on the screen.
    const std::vector<Touch>& touches() const { return touches_; }
    int touch_count() const { return static_cast<int>(touches_.size()); }
    const Touch* touch(int i) const { return i >= 0 && i < touch_count() ? &touches_[i] : nullptr; }

    Vector2 mouse_position() const { return mouse_; }
    bool mouse_down() const { return mouse_down_; }
    int screen_width() const { return width_; }
    int screen_height() const { return height_; }

    // Backends and scripts.
    void push(const Input_Event& e) {
        if (!on_push || on_push(e)) queue_.push_back(e);
    }
    // Every event pushed passes here first: a recording writes it down (and returns true);
    // a replay keeps the window's own events out (false).
    std::function<bool(const Input_Event&)> on_push;
    // Past on_push: the events a replay plays back.
    void push_replayed(const Input_Event& e) { queue_.push_back(e); }
    void set_screen_size(int w, int h) {
        width_ = w;
        height_ = h;
    }
    // Called by the world once at the start of each frame.
    void begin_frame();
    // Takes a finger out of touches() until it lifts (a button holds it). Its touches
    // are then seen only in claimed_touches().
    void claim(int finger);
    const std::vector<Touch>& claimed_touches() const { return claimed_touches_; }

    // When set (the mouse stands in for the finger), the left button drives finger -1.
    bool mouse_is_touch = true;

  private:
    struct Finger {
        int id;
        Vector2 position;
        Touch_Phase phase;
        bool moved_since_last = false;
    };
    std::deque<Input_Event> queue_;
    std::vector<Finger> fingers_;  // in the order they touched down
    std::vector<Touch> touches_;
    std::vector<int> claimed_;
    std::vector<Touch> claimed_touches_;
    Vector2 mouse_{0, 0};
    bool mouse_down_ = false;
    int width_ = 540, height_ = 960;
};

}  // namespace tumble
