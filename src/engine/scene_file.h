#pragma once
// Scenes and templates as files (the format: docs/scene-format.md).
//
// A scene is a folder assets/scenes/<name>/ of JSON files, merged in file-name order;
// a template is one file assets/templates/<name>.json. Loading creates every object and
// component of all the files first, then hands each component its fields, so a file may
// name objects of a later file. Any problem throws a Scene_Error (scene_error.h).
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/handles.h"
#include "engine/scene_error.h"
#include "engine/world.h"

namespace tumble {

// Builds the scene in `folder` into the world. Run it as a scene builder (inside
// World::load_scene_now), so creation steps wait until every field is set.
void build_scene_folder(World& world, const std::filesystem::path& folder,
                        const std::filesystem::path& asset_dir);

// A builder for World::register_scene that reads the folder each time the scene loads.
Scene_Builder scene_folder_builder(std::filesystem::path folder, std::filesystem::path asset_dir);

// Registers every folder of asset_dir/scenes/ as a scene named after the folder, and
// makes asset_dir the world's asset folder. Returns the names, sorted.
std::vector<std::string> register_scene_folders(World& world,
                                                const std::filesystem::path& asset_dir);

// Loads assets/templates/<name>.json into the world as a template object.
Template load_template_file(World& world, const std::string& name,
                            const std::filesystem::path& asset_dir);

// What a program asks of a scene beyond loading: run on the built scene (nothing has
// run), it throws a Scene_Error for what is missing or unusable.
using Scene_Check = std::function<void(World& world, const std::string& scene_name)>;

// Loads every scene folder and every template file into scratch worlds without running
// anything, and checks each scene. Returns one error per broken scene or template (empty:
// all sound).
std::vector<Scene_Error> validate_scene_assets(const std::filesystem::path& asset_dir,
                                               const Scene_Check& check = {});

}  // namespace tumble
