/*
 * Plays only when unmuted and while the sound reference resolves.
 */
#include "Scripts/Qiao_Sound_Ctrl.h"

namespace tumble {

void Qiao_Sound_Ctrl::Qiao_Sound() {
    if (cannot_play_sound) return;
    if (auto* sound = qs.get()) sound->play();
}

}  // namespace tumble
