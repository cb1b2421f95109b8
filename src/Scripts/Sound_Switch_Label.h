#pragma once
// Shows on a sound button whether sound is on: its text and colour follow the stored
// switch. Bind Refresh after the switch in the button's on_click, so the label changes
// with the press; it also reads the switch when the scene starts.
#include <string>

#include "engine/component.h"
#include "engine/render_components.h"

namespace tumble {

class Sound_Switch_Label : public Component {
  public:
    Ref<Text_Mesh> label_txt;
    std::string on_text = "声音：开";
    std::string off_text = "声音：关";
    Colour on_clr{1, 1, 1, 1};
    Colour off_clr{0.6f, 0.6f, 0.6f, 1};
    Ref<Sprite_Renderer> icon_rend;  // optional: tinted like the text
    Colour icon_on_clr{1, 1, 1, 1};
    Colour icon_off_clr{0.6f, 0.6f, 0.6f, 1};

    void on_create() override { Refresh(); }
    void Refresh();
    bool sound_on() const;

    template <class V>
    void fields(V& v) {
        v("label_txt", label_txt);
        v("on_text", on_text);
        v("off_text", off_text);
        v("on_clr", on_clr);
        v("off_clr", off_clr);
        v("icon_rend", icon_rend);
        v("icon_on_clr", icon_on_clr);
        v("icon_off_clr", icon_off_clr);
    }
    template <class M>
    static void methods(M& m) {
        m("Refresh", &Sound_Switch_Label::Refresh);
    }
};

}  // namespace tumble
