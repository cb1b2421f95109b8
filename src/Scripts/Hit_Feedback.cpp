/*
 * Answers a strike with a sound and a flash chosen by what was struck. Axe_Struck stores the
 * flash's size and colour and sets its clock to 0; update runs the clock to 1, redrawing as it
 * goes, then hides the object.
 */
#include "Scripts/Hit_Feedback.h"

#include <algorithm>

#include "Scripts/stored_keys.h"
#include "engine/store.h"
#include "engine/time.h"

namespace tumble {

void Hit_Feedback::on_create() {
    if (auto* flash = flash_rend.get()) flash->object().set_active(false);
}

void Hit_Feedback::Axe_Struck(Struck what, Vector at) {
    const Ref<Audio_Source>& sound = what == Struck::ring   ? ring_sound
                                     : what == Struck::sign ? sign_sound
                                                            : miss_sound;
    // A stored value of 0 means sound is on. The flash below does not depend on it.
    if (stored::read_int(store(), stored::bgm) == 0)
        if (auto* s = sound.get()) s->play();
    auto* flash = flash_rend.get();
    if (!flash) return;
    flash_size_ = what == Struck::ring   ? ring_flash_size
                  : what == Struck::sign ? sign_flash_size
                                         : miss_flash_size;
    flash_clr_ = what == Struck::ring   ? ring_flash_clr
                 : what == Struck::sign ? sign_flash_clr
                                        : miss_flash_clr;
    flash->node().set_position(at - Vector(0, 0, flash_lift));
    flash->object().set_active(true);
    flash_t_ = 0;
    // Drawn at once, so the reactivated object does not appear with the size and faded colour of
    // the previous flash.
    Show_Flash(0);
}

void Hit_Feedback::update() {
    if (flash_t_ >= 1) return;
    // A duration of zero or less ends the flash on the next update instead of dividing by it.
    flash_t_ = flash_seconds > 0 ? std::min(flash_t_ + time().frame_time / flash_seconds, 1.0f) : 1;
    Show_Flash(flash_t_);
    if (flash_t_ >= 1)
        if (auto* flash = flash_rend.get()) flash->object().set_active(false);
}

// Bursts out to its full size and fades as it goes.
void Hit_Feedback::Show_Flash(float t) {
    auto* flash = flash_rend.get();
    if (!flash) return;
    // Growth is fast first: at t = 0.5 grown is 0.75, so the size is 0.85 of full while alpha is
    // halved.
    float grown = 1 - (1 - t) * (1 - t);
    float size = flash_size_ * (0.4f + 0.6f * grown);
    flash->node().set_local_scale(Vector(size, size, size));
    Colour c = flash_clr_;
    c.a *= 1 - t;
    flash->material.colour = c;
}

}  // namespace tumble
