// The game's component classes, by the names its scene files give them.
#include "Scripts/Active_And_Des.h"
#include "Scripts/Ads_Ctrl.h"
#include "Scripts/Arm_Ctrl.h"
#include "Scripts/Axe_Ctrl.h"
#include "Scripts/BG_Ctrl.h"
#include "Scripts/Cam_Ctrl.h"
#include "Scripts/Dev_Hit_Key.h"
#include "Scripts/Hit_Feedback.h"
#include "Scripts/Mr_Tovik_Ctrl.h"
#include "Scripts/Player_Ctrl.h"
#include "Scripts/Pre_Page.h"
#include "Scripts/Qiao_Sound_Ctrl.h"
#include "Scripts/Shot_Target.h"
#include "Scripts/Shrink_Des.h"
#include "Scripts/Sound_Switch_Label.h"
#include "Scripts/Super_Manager.h"
#include "Scripts/Target_Ring_Ctrl.h"
#include "Scripts/Treasure_Manager.h"
#include "Scripts/Video_Link_Notice.h"
#include "Treasure_Box/Story_Framing_Ctrl.h"
#include "Treasure_Box/Treasure_Scene_Cam_Ctrl.h"
#include "engine/component_types.h"
#include "game.h"

namespace tumble {

// Each call ties a C++ class to the string that scene files use for it. The strings match the
// class names today but are separate from them: after renaming a class, keep its string or change
// the scene files along with it. A new component class needs its header above and a call here
// before a scene can name it. Copying a template that holds an unregistered class throws
// Scene_Error (unknown_component) and makes nothing.
void register_game_components() {
    register_engine_components();
    register_component<Active_And_Des>("Active_And_Des");
    register_component<Ads_Ctrl>("Ads_Ctrl");
    register_component<Arm_Ctrl>("Arm_Ctrl");
    register_component<Axe_Ctrl>("Axe_Ctrl");
    register_component<BG_Ctrl>("BG_Ctrl");
    register_component<Cam_Ctrl>("Cam_Ctrl");
    register_component<Dev_Hit_Key>("Dev_Hit_Key");
    register_component<Hit_Feedback>("Hit_Feedback");
    register_component<Mr_Tovik_Ctrl>("Mr_Tovik_Ctrl");
    register_component<Player_Ctrl>("Player_Ctrl");
    register_component<Pre_Page>("Pre_Page");
    register_component<Qiao_Sound_Ctrl>("Qiao_Sound_Ctrl");
    register_component<Shot_Target>("Shot_Target");
    register_component<Shrink_Des>("Shrink_Des");
    register_component<Sound_Switch_Label>("Sound_Switch_Label");
    register_component<Super_Manager>("Super_Manager");
    register_component<Target_Ring_Ctrl>("Target_Ring_Ctrl");
    register_component<Treasure_Manager>("Treasure_Manager");
    register_component<Video_Link_Notice>("Video_Link_Notice");
    // The last two classes live in the Treasure_Box folder, but their registered names carry no
    // folder. The names form one flat set, so a new class needs a name that differs from those
    // above.
    register_component<Story_Framing_Ctrl>("Story_Framing_Ctrl");
    register_component<Treasure_Scene_Cam_Ctrl>("Treasure_Scene_Cam_Ctrl");
}

}  // namespace tumble
