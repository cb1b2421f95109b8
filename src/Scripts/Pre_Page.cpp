/*
 * Ties the front page's music to one stored switch, where 0 means sound on: creation reads it and
 * the sound button flips it. A video address must pass two checks, being set and naming a host,
 * before the platform is asked to open it. Each failure ends in a logged error and leaves the page
 * as it was.
 */
#include "Scripts/Pre_Page.h"

#include "Scripts/stored_keys.h"
#include "engine/store.h"
#include "engine/world.h"
#include "game.h"

namespace tumble {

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

std::optional<std::string> configured_video_url(const Deployment& deployment) {
    const std::string& url = deployment.video_url;
    const std::string& source = deployment.video_url_from;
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
    // Set before the load is requested, so a repeated press returns here without requesting
    // another.
    if (has_load_scene) return;
    has_load_scene = true;
    load_info.set_active(true);
    title_obj.set_active(false);
    world().load_scene(round_scene);
}

void Pre_Page::Video_Link() {
    // Each refusal is said once, by the reader of the setting or here.
    if (auto url = configured_video_url(world().deployment()))
        if (auto opened = services().open_url(*url); !opened)  // only http and https
            log::error(opened.error().text());
}

void Pre_Page::BGM_Switch() {
    if (stored::read_int(store(), stored::bgm) != 0) {
        // Stored before the source is looked up, so the choice is kept even when no source is
        // bound.
        store().set_int(stored::bgm, 0);
        if (auto* music = sound_source.get()) music->play();
    } else {
        store().set_int(stored::bgm, 1);
        if (auto* music = sound_source.get()) music->stop();
    }
}

}  // namespace tumble
