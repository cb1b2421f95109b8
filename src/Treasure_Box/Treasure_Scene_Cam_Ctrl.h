// Marks the story camera. It does nothing of its own: the story manager moves the camera
// (Treasure_Manager's orbit and follow).
#pragma once

#include "engine/component.h"

namespace tumble {

class Treasure_Scene_Cam_Ctrl : public Component {};

}  // namespace tumble
