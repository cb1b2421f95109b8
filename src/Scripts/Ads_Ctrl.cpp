#include "Scripts/Ads_Ctrl.h"

#include "Scripts/Player_Ctrl.h"
#include "engine/component_types.h"
#include "engine/render_components.h"
#include "engine/world.h"

namespace tumble {

void Ads_Ctrl::Initt() {
    // No video network yet: nothing to load.
}

void Ads_Ctrl::Do_Ads() {
    // Never a reward without a video: the button only repeats that none is available.
    if (ads_btn_text) ads_btn_text->text = no_video_text;
}

void Ads_Ctrl::Dis_Ads_Panel() {
    if (auto player = find_single<Player_Ctrl>()) player->fly_up_mark = -1;
}

TUMBLE_REGISTER_COMPONENT(Ads_Ctrl);

}  // namespace tumble
