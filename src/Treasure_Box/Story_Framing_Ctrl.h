// Frames the story's work: places the story camera's pivot (the parent of the orbit
// reference that the camera follows) where the current step's action fills the picture.
// One framing per step, from the scene (written by tools/story_scene_author from the
// recorded poses), and one for the complete story. The story manager's camera follows the
// reference as ever, so that the view glides from one step's framing to the next and the
// player's orbit turns the reference under the pivot. Until the story plays the camera is
// kept on the reference, so that it opens on the step the total stands at.
#pragma once

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/handles.h"
#include "engine/math.h"

namespace tumble {

class Treasure_Manager;

class Story_Framing_Ctrl : public Component {
  public:
    // Entry g: where the pivot stands for step g (position and rotation in its parent, the story's
    // root); the entry after the last step frames the complete story.
    std::vector<Vector> step_pos_list;
    std::vector<Rotation> step_rot_list;
    Ref<Treasure_Manager> m_Treasure_Manager;  // the scene's story, found at creation

    template <class V>
    void fields(V& v) {
        v("step_pos_list", step_pos_list);
        v("step_rot_list", step_rot_list);
    }

    // What is wrong with the framings, or "" when they hold together.
    std::string field_problem() const;

    void on_create() override;
    void update() override;

    // The framing for the story as it stands now: its step, or the one after the last.
    int framing_index() const;
    // Puts the pivot on the framing of the story as it stands now.
    void Place_Pivot();
};

}  // namespace tumble
