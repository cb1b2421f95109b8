/*
 * Reads files whole into strings and finds the folder they live in. An asset path is first checked
 * to stay inside the folder and then read like any other file; each failure comes back as a
 * problem with its own kind.
 */
#include "engine/assets.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace tumble {

namespace fs = std::filesystem;

namespace {
Problem<Asset_Error> failed(Asset_Error kind, std::string message) {
    return problem(kind, "", std::move(message));
}
}  // namespace

Result<std::string, Asset_Error> read_whole_file(const fs::path& file) {
    // With an error code the query does not throw; failures show in the status.
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (!fs::exists(status))
        return failed(Asset_Error::missing, "there is no file " + file.string());
    if (!fs::is_regular_file(status))
        return failed(Asset_Error::not_a_file, file.string() + " is not a file");
    // Binary mode keeps line endings as they are. An empty file gives an empty string, not an
    // error.
    std::ifstream in(file, std::ios::binary);
    std::string bytes;
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad())
        return failed(Asset_Error::unreadable, "cannot read " + file.string());
    return bytes;
}

Result<std::string, Asset_Error> read_asset(const fs::path& asset_folder,
                                            std::string_view asset_path) {
    // Normalising folds inner "..", so only a path that climbs out still starts with one:
    // "scenes/../deploy.json" becomes "deploy.json", while "a/../../b" becomes "../b" and is
    // refused.
    const fs::path relative = fs::path(asset_path).lexically_normal();
    if (asset_path.empty() || relative.is_absolute() || relative.has_root_name() ||
        (!relative.empty() && *relative.begin() == ".."))
        return failed(Asset_Error::bad_path,
                      "\"" + std::string(asset_path) + "\" is no path inside the asset folder");
    return read_whole_file(asset_folder / relative);
}

fs::path find_asset_folder(const fs::path& program) {
    std::error_code ec;
    const fs::path beside = fs::absolute(program, ec).parent_path();
    for (fs::path candidate : {beside / "assets", beside / ".." / "share" / "tumble" / "assets"}) {
        // For /opt/bin/tumble the second candidate becomes /opt/share/tumble/assets.
        candidate = candidate.lexically_normal();
        if (fs::is_directory(candidate / "scenes", ec)) return candidate;
    }
    return {};
}

}  // namespace tumble
