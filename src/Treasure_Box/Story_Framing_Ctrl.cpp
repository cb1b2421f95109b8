#include "Treasure_Box/Story_Framing_Ctrl.h"

#include <algorithm>
#include <string>

#include "Scripts/Treasure_Manager.h"
#include "engine/world.h"

namespace tumble {

std::string Story_Framing_Ctrl::field_problem() const {
    if (step_pos_list.empty()) return "step_pos_list is empty";
    if (step_rot_list.size() != step_pos_list.size())
        return "step_rot_list has " + std::to_string(step_rot_list.size()) +
               " entries, step_pos_list " + std::to_string(step_pos_list.size());
    return "";
}

void Story_Framing_Ctrl::on_create() {
    m_Treasure_Manager = find_single<Treasure_Manager>();
}

int Story_Framing_Ctrl::framing_index() const {
    if (!m_Treasure_Manager) return 0;
    const int last = static_cast<int>(step_pos_list.size()) - 1;
    if (m_Treasure_Manager->is_finish_all_anim) return last;
    return std::clamp(m_Treasure_Manager->now_index_in_all_clip, 0, last);
}

void Story_Framing_Ctrl::Place_Pivot() {
    if (step_pos_list.empty() || step_rot_list.size() != step_pos_list.size()) return;
    const int g = framing_index();
    node().set_local_position(step_pos_list[g]);
    node().set_local_rotation(step_rot_list[g]);
}

void Story_Framing_Ctrl::update() {
    Place_Pivot();
    Treasure_Manager* story = m_Treasure_Manager.get();
    if (!story || story->is_treasure_box_action) return;
    // Not playing yet: the camera waits on its reference, as the story manager's creation
    // step put it there, now on the framing of the step the stored total placed the story at.
    if (story->treasure_cam_trans.valid() && story->cam_trans_ref.valid()) {
        story->treasure_cam_trans.set_position(story->cam_trans_ref.position());
        story->treasure_cam_trans.set_rotation(story->cam_trans_ref.rotation());
    }
}

}  // namespace tumble
