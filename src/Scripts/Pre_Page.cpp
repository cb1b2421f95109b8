#include "Scripts/Pre_Page.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "Scripts/stored_keys.h"
#include "engine/component_types.h"
#include "engine/store.h"
#include "engine/world.h"

namespace tumble {

namespace {
std::filesystem::path& folder_of_deployment() {
    static std::filesystem::path folder = TUMBLE_ASSET_DIR;
    return folder;
}
}  // namespace

void set_deployment_folder(const std::filesystem::path& folder) {
    folder_of_deployment() = folder;
}

const std::filesystem::path& deployment_folder() {
    return folder_of_deployment();
}

std::string configured_video_url(std::string& why_not) {
    if (const char* env = std::getenv("TUMBLE_VIDEO_URL"); env && *env) return env;
    why_not = "no video page is configured (TUMBLE_VIDEO_URL or deploy.json video_url)";
    std::ifstream in(deployment_folder() / "deploy.json");
    if (!in) return "";
    auto settings = nlohmann::json::parse(in, nullptr, false, true);
    if (settings.is_discarded() || !settings.is_object()) {
        why_not = "deploy.json is not a JSON object; the video page is not configured";
        return "";
    }
    auto it = settings.find("video_url");
    if (it == settings.end() || !it->is_string()) return "";
    return it->get<std::string>();
}

void Pre_Page::on_create() {
    if (store().get_int(stored::bgm) == 0)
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
    std::string why_not;
    std::string url = configured_video_url(why_not);
    if (url.empty()) {
        log::error(why_not);
        return;
    }
    services().open_url(url);  // only http and https addresses are opened
}

void Pre_Page::BGM_Switch() {
    if (store().get_int(stored::bgm) != 0) {
        store().set_int(stored::bgm, 0);
        if (auto* music = sound_source.get()) music->play();
    } else {
        store().set_int(stored::bgm, 1);
        if (auto* music = sound_source.get()) music->stop();
    }
}

TUMBLE_REGISTER_COMPONENT(Pre_Page);

}  // namespace tumble
