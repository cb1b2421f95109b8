// One ring of the target stack. The spawner (Shot_Target) places it and drives it:
// Scal_Action colours it from its number and place and lets it grow to its stack size;
// Jump_Back sends a knocked-off ring on its short flight into the trail of hit targets,
// where the round manager (Super_Manager) takes the object over.
#pragma once

#include "engine/component.h"
#include "engine/math.h"

namespace tumble {

class Text_Mesh;
class Mesh_Renderer;

class Target_Ring_Ctrl : public Component {
  public:
    int score = 0;  // the number printed on the ring
    float size = 0;
    int index = 0;            // place in the stack, 0 = outermost
    int rot_mark = 0;         // 0..3, copied from the spawner: how the ring turns into the trail
    bool is_scaling = false;  // growing: a ring that grows cannot be hit
    float clr_h = 0;
    float clr_s = 0;
    float wait_time = 0;

    void Scal_Action(float m_size, int m_index, float m_wait_time);
    void Jump_Back(int hit_index);

    template <class V>
    void fields(V& v) {
        v("score", score);
        v("rot_mark", rot_mark);
    }

    // Colours of a ring with this number at this place in the stack.
    static float hue_of(int score);
    static float saturation_of(int score);
    static Colour ring_colour(int score, int index);
    static Colour number_colour(int score);

    // Where and how a leaving ring lands in the trail.
    struct Landing {
        int theta = 0;  // degrees: direction of the landing place about the z axis
        int phi = 0;    // degrees: the ring's own turn about z
        Vector position{0};
    };
    static Landing landing_of(int score, int rot_mark, int index);

  private:
    Sequence Do_Scal();
    Sequence Do_Jump_Back(int hit_index);
    Mesh_Renderer* ring_renderer() const;
    Text_Mesh* number_text() const;
};

}  // namespace tumble
