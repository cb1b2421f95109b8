#include "engine/world.h"
#include "game.h"

namespace tumble {

// Placeholder until scenes come from files.
void register_game_scenes(World& world, const std::filesystem::path&) {
    world.register_scene(first_scene, [](World& w) { w.create_object("front page"); });
    world.register_scene("0", [](World& w) { w.create_object("game"); });
}

int validate_game_assets(const std::filesystem::path&) {
    return 0;
}

}  // namespace tumble
