#include "Treasure_Box/Treasure_Scene_Cam_Ctrl.h"

#include "engine/component_types.h"

namespace tumble {

TUMBLE_REGISTER_COMPONENT(Treasure_Scene_Cam_Ctrl);

}  // namespace tumble
