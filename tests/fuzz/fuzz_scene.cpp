/*
 * Writes the fuzz input into a scratch asset folder as a scene or a template and loads it into a
 * fresh World. A Scene_Error is a valid outcome if it has a message, and a refused scene must also
 * leave no roots. A scene that loads runs four frames when its components all pass engine_class.
 * The folder and the component registration are made on the first input and shared by later ones
 * in the process.
 */
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/component_types.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/render_components.h"
#include "engine/scene_file.h"
#include "engine/world.h"
#include "fuzz_targets.h"
#include "game.h"

namespace tumble::fuzz {

namespace fs = std::filesystem;

namespace {

// An asset folder of this process: the shipped templates and pose texts, and the file
// under test.
const fs::path& scratch_assets() {
    static const fs::path folder = [] {
        fs::path f =
            fs::temp_directory_path() / ("tumble-fuzz-scene-" + std::to_string(::getpid()));
        // The process id keeps fuzzers running side by side apart; a folder left under a reused id
        // is emptied here first.
        fs::remove_all(f);
        fs::create_directories(f / "scenes" / "fuzzed");
        // Copied, not linked, because fuzzed templates are written into this folder.
        fs::copy(fs::path(TUMBLE_ASSET_DIR) / "templates", f / "templates",
                 fs::copy_options::recursive);
        // A link is enough for the poses, as nothing here writes to them; remove_all deletes the
        // link and not its target.
        fs::create_directory_symlink(fs::path(TUMBLE_ASSET_DIR) / "poses", f / "poses");
        std::atexit([] { fs::remove_all(scratch_assets()); });
        register_game_components();
        log::set_quiet(true);
        return f;
    }();
    return folder;
}

// The game's own components take their references from the scene without a test (a
// gone one stops the game on purpose), so only scenes of the engine's classes play.
bool engine_class(const Component* c) {
    // A class derived from one of these passes too.
    return dynamic_cast<const Rigid_Body*>(c) || dynamic_cast<const Box_Collider*>(c) ||
           dynamic_cast<const Sphere_Collider*>(c) || dynamic_cast<const Cylinder_Collider*>(c) ||
           dynamic_cast<const Mesh_Renderer*>(c) || dynamic_cast<const Skinned_Mesh_Renderer*>(c) ||
           dynamic_cast<const Text_Mesh*>(c) || dynamic_cast<const Sprite_Renderer*>(c) ||
           dynamic_cast<const Button*>(c) || dynamic_cast<const Audio_Source*>(c) ||
           dynamic_cast<const Animator*>(c) || dynamic_cast<const Camera*>(c);
}

}  // namespace

int scene(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const fs::path& assets = scratch_assets();
    const bool as_template = data[0] % 2 == 1;
    const fs::path file = as_template ? assets / "templates" / "fuzzed.json"
                                      : assets / "scenes" / "fuzzed" / "a.json";
    {
        // The enclosing block closes the stream, so the whole file is flushed before it is loaded.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data) + 1, static_cast<std::streamsize>(size - 1));
    }
    log::Capture quiet;  // components that say what they miss
    World world(7);
    if (as_template) {
        world.begin_build();
        try {
            load_template_file(world, "fuzzed", assets);
        } catch (const Scene_Error& e) {
            if (std::string(e.what()).empty()) wrong("a scene error says nothing");
        }
        // Clearing before end_build drops what the template built, also after a load that failed
        // halfway; no frame runs on this path.
        world.clear();
        world.end_build();
        // Left in place, the file would stay among the templates that later inputs load beside.
        fs::remove(file);
        return 0;
    }
    world.register_scene("fuzzed", scene_folder_builder(assets / "scenes" / "fuzzed", assets));
    try {
        world.load_scene_now("fuzzed");
    } catch (const Scene_Error& e) {
        if (std::string(e.what()).empty()) wrong("a scene error says nothing");
        if (!world.roots().empty()) wrong("a broken scene left objects behind");
        return 0;
    }
    for (Component* c : world.find_all<Component>())
        if (!engine_class(c)) return 0;
    for (int frame = 0; frame < 4; ++frame) world.run_frame(1.0f / 60.0f);
    return 0;
}

}  // namespace tumble::fuzz
