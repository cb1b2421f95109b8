#pragma once
// What the program's main needs from the game.
#include <filesystem>
#include <string>

namespace tumble {

class World;

// The scene the game opens on.
inline const std::string first_scene = "front";

// Registers every scene the game ships (from the asset folder) with the world.
void register_game_scenes(World& world, const std::filesystem::path& asset_dir);

// Loads every shipped scene and template without running them and prints each problem
// to stderr. Returns the number of problems (0: all good).
int validate_game_assets(const std::filesystem::path& asset_dir);

}  // namespace tumble
