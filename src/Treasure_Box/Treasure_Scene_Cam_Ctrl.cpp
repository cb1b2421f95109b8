#include "Treasure_Box/Treasure_Scene_Cam_Ctrl.h"

namespace tumble {}  // namespace tumble
