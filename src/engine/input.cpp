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
    // A finger may change phase once per frame; an event that would change it a second
    // time waits for the next frame (moves only update the position).
    std::vector<int> changed;
    auto already_changed = [&](int id) {
        return std::find(changed.begin(), changed.end(), id) != changed.end();
    };
    while (!queue_.empty()) {
        Input_Event e = queue_.front();
        using K = Input_Event::Kind;
        if (mouse_is_touch) {
            if (e.kind == K::mouse_down)
                e.kind = K::finger_down, e.finger = -1;
            else if (e.kind == K::mouse_up)
                e.kind = K::finger_up, e.finger = -1;
            else if (e.kind == K::mouse_move && mouse_down_) {
                mouse_ = e.position;
                e.kind = K::finger_move, e.finger = -1;
            }
        }
        if (e.kind == K::mouse_move) {
            mouse_ = e.position;
            queue_.pop_front();
            continue;
        }
        if (e.kind == K::resize) {
            set_screen_size(e.width, e.height);
            queue_.pop_front();
            continue;
        }
        if (e.kind == K::mouse_down || e.kind == K::mouse_up) {
            mouse_down_ = e.kind == K::mouse_down;
            mouse_ = e.position;
            queue_.pop_front();
            continue;
        }
        auto it = find(e.finger);
        if (e.kind == K::finger_down) {
            if (already_changed(e.finger) || it != fingers_.end()) {
                if (it != fingers_.end() && !already_changed(e.finger)) {
                    // A down without its up: treat the old touch as cancelled first.
                    it->phase = Touch_Phase::cancelled;
                    changed.push_back(e.finger);
                }
                break;
            }
            if (e.finger == -1) mouse_down_ = true, mouse_ = e.position;
            fingers_.push_back({e.finger, e.position, Touch_Phase::began});
            changed.push_back(e.finger);
        } else if (e.kind == K::finger_move) {
            if (it == fingers_.end()) {
                queue_.pop_front();
                continue;
            }
            if (it->phase == Touch_Phase::ended || it->phase == Touch_Phase::cancelled) break;
            it->position = e.position;
            if (e.finger == -1) mouse_ = e.position;
            if (it->phase == Touch_Phase::stationary) it->phase = Touch_Phase::moved;
        } else {  // up or cancel
            if (it == fingers_.end()) {
                queue_.pop_front();
                continue;
            }
            if (already_changed(e.finger)) break;
            it->position = e.position;
            it->phase = e.kind == K::finger_up ? Touch_Phase::ended : Touch_Phase::cancelled;
            if (e.finger == -1) mouse_down_ = false, mouse_ = e.position;
            changed.push_back(e.finger);
        }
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
