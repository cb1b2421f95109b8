#pragma once
// Show and hide effects for buttons, signs, texts and target boards: grow in, shrink
// out, fade in and out, a slow scale-up and the half-back flattening. Some run by
// themselves when the object is enabled (chosen by the editor fields), the others are
// ordered by the player at the stages of the fall.
#include "engine/component.h"
#include "engine/math.h"

namespace tumble {

class Active_And_Des : public Component {
  public:
    // When true, enabling the object runs the effect chosen by enable_action_mark.
    bool enable_action = false;
    // 0 grow in, 1 fade in, 2 slow fade out; anything else: nothing.
    int enable_action_mark = 0;
    // The local scale that the grow in reaches.
    Vector aim_size{1, 1, 1};
    // When enable_action is false and this is true, enabling the object fades it out.
    bool is_fade_des = false;

    template <class V>
    void fields(V& v) {
        v("enable_action", enable_action);
        v("enable_action_mark", enable_action_mark);
        v("aim_size", aim_size);
        v("is_fade_des", is_fade_des);
    }
    template <class M>
    static void methods(M& m) {
        m("Sacl", &Active_And_Des::Sacl);
        m("Des", &Active_And_Des::Des);
        m("Target_Fast_Disactive", &Active_And_Des::Target_Fast_Disactive);
        m("Half_Back_Btn", &Active_And_Des::Half_Back_Btn);
    }

    void on_enable() override;

    // Grows the object in from zero to aim_size in a quarter second.
    void Sacl();
    // Shrinks an active object to nothing in half a second, then switches it off.
    void Des();
    // Stops every running effect, removes the collider at once so nothing can hit the
    // object any more, then shrinks it away in a second and switches it off.
    void Target_Fast_Disactive();
    // Eases an active object's scale toward (size_x, size_y, 1) over a second.
    void Target_Scal_Big(float size_x, float size_y);
    // Flattens the half-back target into a bar at (0, 9, 0.15), its children vanishing.
    void Half_Back_Btn();

  private:
    Sequence Scal_Action();
    Sequence Scal_Des_Action();
    Sequence Target_Fast_Disactive_Action();
    Sequence Target_Scal_Big_Action(float size_x, float size_y);
    Sequence Alpha_Lerp_To_1_Action();
    Sequence Fade_Des_Action();
    Sequence San_Qiao_Fade_Des_Action();
    Sequence Half_Back_Btn_Action();
    // The fades' shared body: waits, then sets alpha = from + sign * tim at the given rate.
    Sequence Fade(float rate, bool fade_out);
};

}  // namespace tumble
