#include "engine/input.h"

#include <algorithm>

namespace tumble {

void Input::begin_frame() {
    // Fingers that ended last frame leave the list now.
    std::erase_if(fingers_, [](const Finger& f) {
        return f.phase == Touch_Phase::ended || f.phase == Touch_Phase::cancelled;
    });
    // A claimed finger stays claimed until it has lifted (a new touch with its id is free).
    std::erase_if(claimed_, [&](int id) {
        return std::none_of(fingers_.begin(), fingers_.end(),
                            [&](const Finger& f) { return f.id == id; });
    });
    for (auto& f : fingers_) {
        f.phase = Touch_Phase::stationary;
        f.moved_since_last = false;
    }

    auto find = [&](int id) {
        return std::find_if(fingers_.begin(), fingers_.end(),
                            [&](const Finger& f) { return f.id == id; });
    };
    // Each frame shows one step of a finger: it began, it moved (moves in a row merge),
    // or it ended. Whatever comes after that step waits for the next frame, so a touch
    // shows where it began and a quick flick whose press, moves and release all arrive in
    // one slow frame is still seen as began, moved, ended. The mouse button, when it is
    // not a touch, keeps the same rule: a press or release, then the rest a frame later.
    std::vector<int> stepped;
    auto already_stepped = [&](int id) {
        return std::find(stepped.begin(), stepped.end(), id) != stepped.end();
    };
    bool button_changed = false;
    while (!queue_.empty()) {
        Input_Event e = queue_.front();
        using K = Input_Event::Kind;
        if (mouse_is_touch) {
            if (e.kind == K::mouse_down)
                e.kind = K::finger_down, e.finger = -1;
            else if (e.kind == K::mouse_up)
                e.kind = K::finger_up, e.finger = -1;
            else if (e.kind == K::mouse_cancel)
                e.kind = K::finger_cancel, e.finger = -1;
            else if (e.kind == K::mouse_move && mouse_down_)
                e.kind = K::finger_move, e.finger = -1;
        }
        if (e.kind == K::resize) {
            set_screen_size(e.width, e.height);
            queue_.pop_front();
            continue;
        }
        if (e.kind == K::mouse_move) {
            if (button_changed) break;
            mouse_ = e.position;
            queue_.pop_front();
            continue;
        }
        if (e.kind == K::mouse_down || e.kind == K::mouse_up || e.kind == K::mouse_cancel) {
            if (button_changed) break;
            mouse_down_ = e.kind == K::mouse_down;
            mouse_ = e.position;
            button_changed = true;
            queue_.pop_front();
            continue;
        }
        auto it = find(e.finger);
        if (e.kind != K::finger_down && it == fingers_.end()) {  // not a finger we know
            queue_.pop_front();
            continue;
        }
        if (e.kind == K::finger_move && it->phase == Touch_Phase::moved) {
            it->position = e.position;  // moves in a row merge
        } else if (already_stepped(e.finger)) {
            break;
        } else if (e.kind == K::finger_down) {
            if (it != fingers_.end()) {
                // A down without its up: the old touch is cancelled first.
                it->phase = Touch_Phase::cancelled;
                stepped.push_back(e.finger);
                break;
            }
            fingers_.push_back({e.finger, e.position, Touch_Phase::began});
            if (e.finger == -1) mouse_down_ = true;
        } else if (e.kind == K::finger_move) {
            it->position = e.position;
            it->phase = Touch_Phase::moved;
        } else {  // up or cancel
            it->position = e.position;
            it->phase = e.kind == K::finger_up ? Touch_Phase::ended : Touch_Phase::cancelled;
            if (e.finger == -1) mouse_down_ = false;
        }
        if (e.finger == -1) mouse_ = e.position;
        if (!already_stepped(e.finger)) stepped.push_back(e.finger);
        queue_.pop_front();
    }

    touches_.clear();
    claimed_touches_.clear();
    for (auto& f : fingers_) {
        bool claimed = std::find(claimed_.begin(), claimed_.end(), f.id) != claimed_.end();
        (claimed ? claimed_touches_ : touches_).push_back({f.id, f.phase, f.position});
    }
}

void Input::claim(int finger) {
    if (std::find(claimed_.begin(), claimed_.end(), finger) != claimed_.end()) return;
    auto it = std::find_if(touches_.begin(), touches_.end(),
                           [&](const Touch& t) { return t.finger == finger; });
    if (it == touches_.end()) return;
    claimed_.push_back(finger);
    claimed_touches_.push_back(*it);
    touches_.erase(it);
}

}  // namespace tumble
