#pragma once
// What the program's main needs from the game.
#include <filesystem>
#include <string>
#include <vector>

namespace tumble {

class World;
namespace ads {
struct Video_Screen_Texts;
}

// The scene the game opens on, and the scene of a round (the play and replay buttons load it).
inline const std::string first_scene = "front";
inline const std::string round_scene = "0";

// Registers every component class the game's scenes use, by the name the scene files give
// it, and the engine's with them (register_engine_components). Programs, tools and tests
// call it before they read a scene of the game; calling it again changes nothing.
void register_game_components();

// Registers every scene the game ships (from the asset folder) with the world.
void register_game_scenes(World& world, const std::filesystem::path& asset_dir);

// What the simulated advert network's video screen says (the program hands it to the
// network it makes, and to a replay's).
ads::Video_Screen_Texts advert_video_texts();

// Loads every shipped scene and template without running them, and checks that the game
// can be played from them: both scenes there, each with the components the game looks up,
// a play button on the front page, an arm pose text that reads. One line per problem.
std::vector<std::string> game_asset_problems(const std::filesystem::path& asset_dir);
// Prints each problem to stderr. Returns the number of problems (0: all good).
int validate_game_assets(const std::filesystem::path& asset_dir);

}  // namespace tumble
