#pragma once
// What the program's main needs from the game.
#include <filesystem>
#include <string>
#include <vector>

namespace tumble {

class World;

// The scene the game opens on, and the scene of a round (the play and replay buttons load it).
inline const std::string first_scene = "front";
inline const std::string round_scene = "0";

// Registers every scene the game ships (from the asset folder) with the world.
void register_game_scenes(World& world, const std::filesystem::path& asset_dir);

// Loads every shipped scene and template without running them, and checks that the game
// can be played from them: both scenes there, each with the components the game looks up,
// a play button on the front page, an arm pose text that reads. One line per problem.
std::vector<std::string> game_asset_problems(const std::filesystem::path& asset_dir);
// Prints each problem to stderr. Returns the number of problems (0: all good).
int validate_game_assets(const std::filesystem::path& asset_dir);

}  // namespace tumble
