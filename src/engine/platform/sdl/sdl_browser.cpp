#include "engine/platform/sdl/sdl_browser.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace tumble {

namespace {
// SDL hands the address to xdg-open in a process of its own and reports success even
// when there is no such program, so look for it first.
bool program_on_path(const char* name) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string_view dirs(path);
    while (!dirs.empty()) {
        auto end = dirs.find(':');
        std::string_view dir = dirs.substr(0, end);
        dirs = end == std::string_view::npos ? std::string_view{} : dirs.substr(end + 1);
        if (dir.empty()) continue;
        std::error_code ec;
        auto candidate = std::filesystem::path(dir) / name;
        auto status = std::filesystem::status(candidate, ec);
        if (!ec && std::filesystem::is_regular_file(status) &&
            (status.permissions() &
             (std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
              std::filesystem::perms::others_exec)) != std::filesystem::perms::none)
            return true;
    }
    return false;
}
}  // namespace

Status<Url_Error> Sdl_Browser::open(const std::string& url) const {
    if (std::string_view(SDL_GetPlatform()) == "Linux" && !program_on_path("xdg-open"))
        return problem(Url_Error::failed, "", "no xdg-open to start a browser with");
    if (SDL_OpenURL(url.c_str()) != 0) return problem(Url_Error::failed, "", SDL_GetError());
    return Done{};
}

}  // namespace tumble
