#pragma once
// Every shipped file the game reads (scene files, templates, pictures, the deployment
// settings) is read whole through here, by its asset path: "/"-separated, relative to the
// asset folder ("scenes/0/10_round.json", "deploy.json"). A platform without files of its
// own (a page) puts them into a folder of its virtual file system; nothing else changes.
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/result.h"

namespace tumble {

// Why a file was not read. The problem's message names the file (its where is empty).
enum class Asset_Error {
    bad_path,    // absolute, empty, or climbing out with ".."
    missing,     // no such file
    not_a_file,  // a folder, say
    unreadable,  // there, but reading it failed
};

// The whole of `file`.
Result<std::string, Asset_Error> read_whole_file(const std::filesystem::path& file);

// The asset file at `asset_path` under `asset_folder`.
Result<std::string, Asset_Error> read_asset(const std::filesystem::path& asset_folder,
                                            std::string_view asset_path);

// The asset folder when none is given: "assets" beside the program, else
// "../share/tumble/assets" from it; the first of them that has a scenes folder. `program`
// is the program's own path (argv[0] where nothing better is known). Empty: none found.
std::filesystem::path find_asset_folder(const std::filesystem::path& program);

}  // namespace tumble
