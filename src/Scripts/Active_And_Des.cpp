/*
 * Runs timed scale, fade and position changes on one object, each as a sequence that raises a
 * progress value tim from 0 and applies it once per frame. The plain methods start the sequences,
 * and on_enable picks one from the editor fields. Effects that hide the object end by switching it
 * off. The loops test at the end, so the last pass has tim at 1 or more and lerp_clamped lands on
 * the aim.
 */
#include "Scripts/Active_And_Des.h"

#include "engine/physics.h"
#include "engine/render_components.h"
#include "engine/world.h"

namespace tumble {

namespace {

// What a fade changes: the object's sprite, or else its text, so that a sign made of
// either can fade. Held by reference: the renderer may go while the fade runs.
struct Fade_Target {
    Ref<Sprite_Renderer> sprite;
    Ref<Text_Mesh> text;

    // The sprite wins when an object has both. With neither, set_colour does nothing, yet a fade
    // out still runs its time and switches the object off.
    explicit Fade_Target(Obj o) {
        if (auto* s = o.get<Sprite_Renderer>())
            sprite = Ref<Sprite_Renderer>(s);
        else if (auto* t = o.get<Text_Mesh>())
            text = Ref<Text_Mesh>(t);
    }
    Colour colour() const {
        if (auto* s = sprite.get()) return s->colour;
        if (auto* t = text.get()) return t->colour;
        return Colour(1);
    }
    void set_colour(Colour c) const {
        if (auto* s = sprite.get()) s->colour = c;
        if (auto* t = text.get()) t->colour = c;
    }
};

}  // namespace

void Active_And_Des::on_enable() {
    // enable_action takes precedence: with it true and a mark of 7, nothing runs even if
    // is_fade_des is set.
    if (enable_action) {
        switch (enable_action_mark) {
            case 0:
                start(Scal_Action());
                break;
            case 1:
                start(Alpha_Lerp_To_1_Action());
                break;
            case 2:
                start(San_Qiao_Fade_Des_Action());
                break;
            default:
                break;
        }
    } else if (is_fade_des) {
        start(Fade_Des_Action());
    }
}

void Active_And_Des::Sacl() {
    start(Scal_Action());
}

void Active_And_Des::Des() {
    if (!object().active_self()) return;
    start(Scal_Des_Action());
}

void Active_And_Des::Target_Fast_Disactive() {
    if (!object().active_self()) return;
    // Stop first: after the start, this call would end the new sequence too.
    stop_all_sequences();
    start(Target_Fast_Disactive_Action());
}

void Active_And_Des::Target_Scal_Big(float size_x, float size_y) {
    if (!object().active_self()) return;
    start(Target_Scal_Big_Action(size_x, size_y));
}

void Active_And_Des::Half_Back_Btn() {
    start(Half_Back_Btn_Action());
}

Sequence Active_And_Des::Scal_Action() {
    float tim = 0;
    do {
        tim += 4 * time().frame_time;
        node().set_local_scale(lerp_clamped(Vector(0), aim_size, tim));
        co_await end_of_frame();
    } while (tim < 1);
}

Sequence Active_And_Des::Scal_Des_Action() {
    float tim = 0;
    do {
        tim += 2 * time().frame_time;
        // The blend starts from the current scale, not the first one, so the shrink compounds.
        // With 0.05 s frames tim goes 0.1, 0.2, 0.3 and a scale of 1 goes 0.9, 0.72, 0.504; the
        // last step gives zero.
        node().set_local_scale(lerp_clamped(node().local_scale(), Vector(0), tim));
        co_await end_of_frame();
    } while (tim < 1);
    object().set_active(false);
}

Sequence Active_And_Des::Target_Fast_Disactive_Action() {
    // Nothing may hit the target while it shrinks away.
    while (auto* collider = object().get<Collider>()) collider->destroy();
    float tim = 0;
    do {
        tim += time().frame_time;
        node().set_local_scale(lerp_clamped(node().local_scale(), Vector(0), tim));
        co_await end_of_frame();
    } while (tim < 1);
    object().set_active(false);
}

Sequence Active_And_Des::Target_Scal_Big_Action(float size_x, float size_y) {
    // This effect's own aim; the grow in's aim_size field is not involved.
    Vector aim_size(size_x, size_y, 1);
    float tim = 0;
    do {
        tim += time().frame_time;
        node().set_local_scale(lerp_clamped(node().local_scale(), aim_size, tim));
        co_await end_of_frame();
    } while (tim < 1);
}

Sequence Active_And_Des::Alpha_Lerp_To_1_Action() {
    return Fade(5, false);
}

Sequence Active_And_Des::Fade_Des_Action() {
    return Fade(5, true);
}

Sequence Active_And_Des::San_Qiao_Fade_Des_Action() {
    return Fade(2, true);
}

Sequence Active_And_Des::Fade(float rate, bool fade_out) {
    co_await seconds(0.5f);
    // Looked up after the wait, so the fade keeps the red, green and blue of that moment. The old
    // alpha is not used.
    Fade_Target m_SpriteRenderer(object());
    Colour origin_clr = m_SpriteRenderer.colour();
    // The alpha is not clamped: the last step lands on 1 (or 0) or a little past it.
    float tim = 0;
    do {
        // Rate 5 takes 0.2 s, rate 2 half a second. With 0.06 s frames at rate 5, tim goes 0.3,
        // 0.6, 0.9, 1.2 and a fade out ends at alpha -0.2.
        tim += rate * time().frame_time;
        float alpha = fade_out ? 1 - tim : tim;
        m_SpriteRenderer.set_colour(Colour(origin_clr.r, origin_clr.g, origin_clr.b, alpha));
        co_await end_of_frame();
    } while (tim < 1);
    if (fade_out) object().set_active(false);
}

Sequence Active_And_Des::Half_Back_Btn_Action() {
    // Flattened into a bar across the screen at a fixed place, whatever its start.
    Vector origin_size = node().local_scale();
    Vector aim_size(3, 0.25f, 1);
    Vector origin_pos = node().position();
    Vector aim_pos(0, 9, 0.15f);
    float tim = 0;
    do {
        tim += 2 * time().frame_time;
        // Scale and position blend from their saved start and so move evenly: from scale (1, 1,
        // 1), tim 0.5 gives (2, 0.625, 1). The children blend from their current scale and shrink
        // ahead of that.
        node().set_local_scale(lerp_clamped(origin_size, aim_size, tim));
        node().set_position(lerp_clamped(origin_pos, aim_pos, tim));
        for (int i = 0; i < node().child_count(); ++i) {
            Node child = node().child(i);
            child.set_local_scale(lerp_clamped(child.local_scale(), Vector(0), tim));
        }
        co_await end_of_frame();
    } while (tim < 1);
}

}  // namespace tumble
