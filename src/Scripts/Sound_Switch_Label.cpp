/*
 * Derives the text and tints from the stored switch at each refresh and keeps no copy, so a change
 * shows only once Refresh runs.
 */
#include "Scripts/Sound_Switch_Label.h"

#include "Scripts/stored_keys.h"
#include "engine/store.h"

namespace tumble {

bool Sound_Switch_Label::sound_on() const {
    return stored::read_int(store(), stored::bgm) == 0;
}

void Sound_Switch_Label::Refresh() {
    bool on = sound_on();
    if (auto* t = label_txt.get()) {
        t->text = on ? on_text : off_text;
        t->colour = on ? on_clr : off_clr;
    }
    if (auto* icon = icon_rend.get()) icon->colour = on ? icon_on_clr : icon_off_clr;
}

}  // namespace tumble
