// The round camera. It never moves onto a target directly: an invisible delegate stands
// where the camera should be, hung at a fixed offset under a root that the mode places,
// and the camera eases toward the delegate's position and rotation.
#pragma once

#include "engine/component.h"
#include "engine/math.h"

namespace tumble {

class Cam_Ctrl : public Component {
  public:
    // Modes of cam_action_mark.
    static constexpr int follow = 0;       // the root follows aim_trans across and in depth
    static constexpr int centred = 1;      // as follow, on the world's vertical axis
    static constexpr int story_view = -2;  // the root at (0, 0, 25), once per frame
    static constexpr int back_home = -1;   // back to the start in one second; then done

    Node cam_dele_root;
    Node cam_dele;
    Node cam_trans;  // the scene's main camera
    Node aim_trans;  // the reference node that the camera frames
    Vector cam_dele_root_origin_pos_rem{0};
    int cam_action_mark = 0;

    void on_create() override;

    // True once the return has ended; the camera is no longer moved.
    bool has_finished() const { return finished_; }

    template <class V>
    void fields(V& v) {
        v("aim_trans", aim_trans);
    }

  private:
    Sequence Action();
    void ease_camera(float position_fraction, float rotation_fraction);
    bool finished_ = false;
};

}  // namespace tumble
