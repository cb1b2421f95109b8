#include "Scripts/Treasure_Manager.h"

#include "engine/component_types.h"

namespace tumble {

void Treasure_Manager::Anim_Ctrl(bool is_success_escape, std::int64_t m_now_total_score) {
    // The playback arrives with the story; nothing to play yet.
    (void)is_success_escape;
    (void)m_now_total_score;
}

TUMBLE_REGISTER_COMPONENT(Treasure_Manager);

}  // namespace tumble
