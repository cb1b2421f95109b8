#include "engine/assets.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace tumble {

namespace fs = std::filesystem;

namespace {
std::optional<std::string> failed(Asset_Error* error, Asset_Error_Kind kind, std::string message) {
    if (error) *error = Asset_Error{kind, std::move(message)};
    return std::nullopt;
}
}  // namespace

std::optional<std::string> read_whole_file(const fs::path& file, Asset_Error* error) {
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (!fs::exists(status))
        return failed(error, Asset_Error_Kind::missing, "there is no file " + file.string());
    if (!fs::is_regular_file(status))
        return failed(error, Asset_Error_Kind::not_a_file, file.string() + " is not a file");
    std::ifstream in(file, std::ios::binary);
    std::string bytes;
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad())
        return failed(error, Asset_Error_Kind::unreadable, "cannot read " + file.string());
    return bytes;
}

std::optional<std::string> read_asset(const fs::path& asset_folder, std::string_view asset_path,
                                      Asset_Error* error) {
    const fs::path relative = fs::path(asset_path).lexically_normal();
    if (asset_path.empty() || relative.is_absolute() || relative.has_root_name() ||
        (!relative.empty() && *relative.begin() == ".."))
        return failed(error, Asset_Error_Kind::bad_path,
                      "\"" + std::string(asset_path) + "\" is no path inside the asset folder");
    return read_whole_file(asset_folder / relative, error);
}

fs::path find_asset_folder(const fs::path& program) {
    std::error_code ec;
    const fs::path beside = fs::absolute(program, ec).parent_path();
    for (fs::path candidate : {beside / "assets", beside / ".." / "share" / "tumble" / "assets"}) {
        candidate = candidate.lexically_normal();
        if (fs::is_directory(candidate / "scenes", ec)) return candidate;
    }
    return {};
}

}  // namespace tumble
