#include "Scripts/Qiao_Sound_Ctrl.h"

#include "engine/component_types.h"

namespace tumble {

void Qiao_Sound_Ctrl::Qiao_Sound() {
    if (cannot_play_sound) return;
    if (auto* sound = qs.get()) sound->play();
}

TUMBLE_REGISTER_COMPONENT(Qiao_Sound_Ctrl);

}  // namespace tumble
