#pragma once
// The one-time opening of the stage scenery: the first piece grows in, then gives way
// to the second piece, whose shape unfolds.
#include "engine/component.h"
#include "engine/render_components.h"

namespace tumble {

class BG_Ctrl : public Component {
  public:
    // First piece: blend shape 0 set to 0 when it starts growing.
    Ref<Skinned_Mesh_Renderer> stage_0_rend;
    // Root bone of the first piece; the object above its parent is the piece's object.
    Node stage_0_bone_root;
    // Second piece: blend shape 1 runs from 100 down toward 0.
    Ref<Skinned_Mesh_Renderer> stage_1_rend;
    // Root bone of the second piece; the object above its parent is the piece's object.
    Node stage_1_bone_root;

    template <class V>
    void fields(V& v) {
        v("stage_0_rend", stage_0_rend);
        v("stage_0_bone_root", stage_0_bone_root);
        v("stage_1_rend", stage_1_rend);
        v("stage_1_bone_root", stage_1_bone_root);
    }

    void on_create() override;

  private:
    Sequence Stage_0();
    Sequence Stage_1();
};

}  // namespace tumble
