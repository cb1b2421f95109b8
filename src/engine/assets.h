#pragma once
// Every shipped file the game reads (scene files, templates, pictures, the deployment
// settings) is read whole through here, by its asset path: "/"-separated, relative to the
// asset folder ("scenes/0/10_round.json", "deploy.json"). A platform without files of its
// own (a page) puts them into a folder of its virtual file system; nothing else changes.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tumble {

enum class Asset_Error_Kind {
    bad_path,    // absolute, empty, or climbing out with ".."
    missing,     // no such file
    not_a_file,  // a folder, say
    unreadable,  // there, but reading it failed
};

struct Asset_Error {
    Asset_Error_Kind kind;
    std::string message;  // names the file and says what is wrong
};

// The whole of `file`, or nothing (and `error`, when given, says why).
std::optional<std::string> read_whole_file(const std::filesystem::path& file,
                                           Asset_Error* error = nullptr);

// The asset file at `asset_path` under `asset_folder`.
std::optional<std::string> read_asset(const std::filesystem::path& asset_folder,
                                      std::string_view asset_path, Asset_Error* error = nullptr);

// The asset folder when none is given: "assets" beside the program, else
// "../share/tumble/assets" from it; the first of them that has a scenes folder. `program`
// is the program's own path (argv[0] where nothing better is known). Empty: none found.
std::filesystem::path find_asset_folder(const std::filesystem::path& program);

}  // namespace tumble
