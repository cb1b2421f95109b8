// The story of the monk's journey down the mountain, played from recorded poses toward
// the running total. One per game scene, under the story root. Only the surface the
// story button talks to is here so far; the playback itself comes with the story.
#pragma once

#include <cstdint>

#include "engine/component.h"

namespace tumble {

class Treasure_Manager : public Component {
  public:
    // True while the player holds the story button; written by the round manager's
    // button handlers, read once a frame by the playback.
    bool is_hold_on_btn = false;

    // Starts playing the story toward the new total: forward after an escape, backward
    // after a catch. Called once per scene load, when the story has been brought in.
    void Anim_Ctrl(bool is_success_escape, std::int64_t m_now_total_score);

    template <class V>
    void fields(V& v) {
        (void)v;
    }
};

}  // namespace tumble
