#pragma once
// The wooden fish's knock: one per game scene. The monk's fall calls Qiao_Sound() at
// every knock; the round manager mutes it when the player has turned sound off.
#include "engine/component.h"
#include "engine/render_components.h"

namespace tumble {

class Qiao_Sound_Ctrl : public Component {
  public:
    bool cannot_play_sound = false;
    Ref<Audio_Source> qs;

    // Plays the knock from its start, unless muted.
    void Qiao_Sound();

    template <class V>
    void fields(V& v) {
        v("cannot_play_sound", cannot_play_sound);
        v("qs", qs);
    }
    template <class M>
    static void methods(M& m) {
        m("Qiao_Sound", &Qiao_Sound_Ctrl::Qiao_Sound);
    }
};

}  // namespace tumble
