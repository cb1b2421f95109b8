#include "Scripts/Pre_Page.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "Scripts/stored_keys.h"
#include "engine/assets.h"
#include "engine/store.h"
#include "engine/world.h"

namespace tumble {

namespace {
std::optional<std::filesystem::path>& named_deployment_folder() {
    static std::optional<std::filesystem::path> folder;
    return folder;
}
}  // namespace

void set_deployment_folder(const std::filesystem::path& folder) {
    named_deployment_folder() = folder;
}

std::filesystem::path deployment_folder(const World& world) {
    return named_deployment_folder().value_or(world.asset_folder());
}

namespace {
// An http or https address with a host: only such an address names a video page.
bool has_host(const std::string& url) {
    auto scheme_end = url.find("://");
    if (scheme_end == std::string::npos) return false;
    std::string_view rest = std::string_view(url).substr(scheme_end + 3);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::string_view host = authority.substr(0, authority.rfind(':'));
    if (host.starts_with('[')) host = authority;  // [::1]:8080
    return !host.empty();
}
}  // namespace

std::optional<std::string> configured_video_url(const World& world) {
    std::string url;
    std::string source = "TUMBLE_VIDEO_URL";
    if (const char* env = std::getenv("TUMBLE_VIDEO_URL"); env && *env) {
        url = env;
    } else {
        source = (deployment_folder(world) / "deploy.json").string();
        if (auto text = read_asset(deployment_folder(world), "deploy.json")) {
            auto settings = nlohmann::json::parse(*text, nullptr, false, true);
            if (settings.is_discarded() || !settings.is_object()) {
                log::error(source + " is not a JSON object; the video page is not configured");
                return std::nullopt;
            }
            auto it = settings.find("video_url");
            if (it != settings.end() && it->is_string()) url = it->get<std::string>();
        }
    }
    if (url.empty()) {
        log::error("no video page is configured (TUMBLE_VIDEO_URL or deploy.json video_url)");
        return std::nullopt;
    }
    if (!has_host(url)) {
        log::error("not opening \"" + url + "\" (from " + source + "): it names no web page");
        return std::nullopt;
    }
    return url;
}

void Pre_Page::on_create() {
    if (stored::read_int(store(), stored::bgm) == 0)
        if (auto* music = sound_source.get()) music->play();
}

void Pre_Page::PLayy() {
    if (has_load_scene) return;
    has_load_scene = true;
    load_info.set_active(true);
    title_obj.set_active(false);
    world().load_scene("0");
}

void Pre_Page::Video_Link() {
    // Each refusal is said once, by the reader of the setting or here.
    if (auto url = configured_video_url(world()))
        if (auto opened = services().open_url(*url); !opened)  // only http and https
            log::error(opened.error().text());
}

void Pre_Page::BGM_Switch() {
    if (stored::read_int(store(), stored::bgm) != 0) {
        store().set_int(stored::bgm, 0);
        if (auto* music = sound_source.get()) music->play();
    } else {
        store().set_int(stored::bgm, 1);
        if (auto* music = sound_source.get()) music->stop();
    }
}

}  // namespace tumble
