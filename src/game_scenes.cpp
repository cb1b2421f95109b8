#include <iostream>

#include "Scripts/Pre_Page.h"
#include "engine/scene_file.h"
#include "engine/world.h"
#include "game.h"

namespace tumble {

// Every folder of assets/scenes/ is a scene: "front" the front page, "0" the game.
void register_game_scenes(World& world, const std::filesystem::path& asset_dir) {
    register_scene_folders(world, asset_dir);
    set_deployment_folder(asset_dir);  // deploy.json ships beside the scenes
}

int validate_game_assets(const std::filesystem::path& asset_dir) {
    auto errors = validate_scene_assets(asset_dir);
    for (const Scene_Error& e : errors)
        std::cerr << "tumble: " << to_string(e.kind) << ": " << e.what() << "\n";
    return static_cast<int>(errors.size());
}

}  // namespace tumble
