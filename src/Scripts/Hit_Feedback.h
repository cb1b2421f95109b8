#pragma once
// What a player feels when the thrown axe stops: a crisp sound and a short flash where it
// struck a ring, a bell and a bigger flash of another colour where it struck a sign (the
// escape or the half-back), and a soft thud and a small pale puff where it missed. The
// axe tells it; the stored sound switch silences it like every other sound of the round.
#include "engine/component.h"
#include "engine/math.h"
#include "engine/render_components.h"

namespace tumble {

class Hit_Feedback : public Component {
  public:
    enum class Struck { ring, sign, nothing };

    Ref<Audio_Source> ring_sound;
    Ref<Audio_Source> sign_sound;
    Ref<Audio_Source> miss_sound;
    Ref<Mesh_Renderer> flash_rend;  // on an object of its own, inactive until a strike
    Colour ring_flash_clr{1, 1, 0.85f, 1};
    Colour sign_flash_clr{1, 0.85f, 0.4f, 1};
    Colour miss_flash_clr{0.92f, 0.9f, 0.85f, 0.7f};
    float ring_flash_size = 2.5f;  // world units across at its widest
    float sign_flash_size = 4.5f;
    float miss_flash_size = 1.2f;
    float flash_seconds = 0.2f;
    // Toward the camera from the struck point, so the flash is not inside the target.
    float flash_lift = 0.6f;

    void on_create() override;
    void update() override;
    // The axe struck something that counts, or nothing (a miss), at that world point.
    void Axe_Struck(Struck what, Vector at);

    template <class V>
    void fields(V& v) {
        v("ring_sound", ring_sound);
        v("sign_sound", sign_sound);
        v("miss_sound", miss_sound);
        v("flash_rend", flash_rend);
        v("ring_flash_clr", ring_flash_clr);
        v("sign_flash_clr", sign_flash_clr);
        v("miss_flash_clr", miss_flash_clr);
        v("ring_flash_size", ring_flash_size);
        v("sign_flash_size", sign_flash_size);
        v("miss_flash_size", miss_flash_size);
        v("flash_seconds", flash_seconds);
        v("flash_lift", flash_lift);
    }

  private:
    void Show_Flash(float t);

    float flash_t_ = 1;  // 0 at a strike, 1 when the flash is over
    float flash_size_ = 0;
    Colour flash_clr_{1, 1, 1, 1};
};

}  // namespace tumble
