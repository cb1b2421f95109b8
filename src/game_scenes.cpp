/*
 * Hands the shipped scene folders to a world, and checks without playing them that they hold what
 * the game needs. The check starts in game_asset_problems, which registers the component classes,
 * looks for the two required scene folders, then gives check_game_scene to validate_scene_assets
 * as its callback. That callback reports by throwing Scene_Error, so one call names at most one
 * problem. validate_game_assets prints the gathered list.
 */
#include <iostream>

#include "Scripts/Arm_Ctrl.h"
#include "Scripts/Baked_Pose_Text.h"
#include "Scripts/Cam_Ctrl.h"
#include "Scripts/Player_Ctrl.h"
#include "Scripts/Pre_Page.h"
#include "Scripts/Shot_Target.h"
#include "Scripts/Super_Manager.h"
#include "engine/render_components.h"
#include "engine/scene_file.h"
#include "engine/world.h"
#include "game.h"

namespace tumble {

namespace fs = std::filesystem;

// Every folder of assets/scenes/ is a scene: "front" the front page, "0" the game.
void register_game_scenes(World& world, const fs::path& asset_dir) {
    register_scene_folders(world, asset_dir);  // deploy.json ships beside the scenes
}

namespace {

// The components find one another as the single instance of a class in their scene.
template <class T>
void need_one(World& w, const std::string& scene, const char* class_name) {
    // None and two both fail. find_all leaves templates out, so an instance inside a template does
    // not count.
    if (w.find_all<T>().size() != 1)
        throw Scene_Error(Scene_Error_Kind::missing_part, "scenes/" + scene, "", class_name,
                          std::string("the scene needs exactly one ") + class_name);
}

// A scene with any other name passes without a demand on its parts.
void check_game_scene(World& w, const std::string& scene) {
    if (scene == first_scene) {
        need_one<Pre_Page>(w, scene, "Pre_Page");
        bool can_play = false;
        // One matching call on one button is enough; a button's on_click may hold other calls
        // besides it.
        for (Button* button : w.find_all<Button>())
            for (const Method_Call& call : button->on_click)
                if (call.method == "Pre_Page.PLayy") can_play = true;
        if (!can_play)
            throw Scene_Error(Scene_Error_Kind::missing_part, "scenes/" + scene, "", "Button",
                              "no button plays the game (Pre_Page.PLayy)");
    } else if (scene == round_scene) {
        need_one<Super_Manager>(w, scene, "Super_Manager");
        need_one<Player_Ctrl>(w, scene, "Player_Ctrl");
        need_one<Shot_Target>(w, scene, "Shot_Target");
        need_one<Cam_Ctrl>(w, scene, "Cam_Ctrl");
        need_one<Arm_Ctrl>(w, scene, "Arm_Ctrl");
        for (Arm_Ctrl* arm : w.find_all<Arm_Ctrl>()) {
            // The pose text is read against the number of bones this arm has, so changing
            // bones_trans can make an unchanged text fail.
            auto poses = read_arm(arm->pose_str, static_cast<int>(arm->bones_trans.size()));
            if (!poses)
                throw Scene_Error(Scene_Error_Kind::unusable_value, "scenes/" + scene,
                                  arm->object().name(), "Arm_Ctrl.pose_str",
                                  "the arm pose text does not read: " + poses.error().text());
        }
    }
}

}  // namespace

std::vector<std::string> game_asset_problems(const fs::path& asset_dir) {
    register_game_components();
    std::vector<std::string> problems;
    std::error_code ec;
    // With the error code argument a failed look-up returns false instead of throwing, so it is
    // reported as a missing folder. Without this folder there is nothing more to check, hence the
    // early return.
    if (!fs::is_directory(asset_dir / "scenes", ec))
        return {"there is no scenes folder in the asset folder " + asset_dir.string()};
    // A missing scene is noted and the checks go on, so one run can list several problems.
    for (const std::string& scene : {first_scene, round_scene})
        if (!fs::is_directory(asset_dir / "scenes" / scene, ec))
            problems.push_back("there is no scene named \"" + scene + "\" in " +
                               (asset_dir / "scenes").string());
    for (const Scene_Error& e : validate_scene_assets(asset_dir, check_game_scene))
        problems.push_back(std::string(to_string(e.kind)) + ": " + e.what());
    return problems;
}

int validate_game_assets(const fs::path& asset_dir) {
    auto problems = game_asset_problems(asset_dir);
    for (const std::string& p : problems) std::cerr << "tumble: " << p << "\n";
    return static_cast<int>(problems.size());
}

}  // namespace tumble
