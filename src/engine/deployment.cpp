/*
 * Builds the Deployment from deploy.json and the environment, putting what is wrong with the file
 * into its problems list so that the start can go on. read_deployment drives the rest: the text is
 * checked for depth, parsed, and the resulting object handed to the advert and video readers. The
 * file's advert values go in before the environment readers run, so those work on top of them.
 * When the file is absent or refused, the environment is still read.
 */
#include "engine/deployment.h"

#include <algorithm>
#include <cstdlib>

#include "engine/ads/deploy_fields.h"
#include "engine/assets.h"

namespace tumble {

namespace deploy {

// stoi alone would read "12px" as 12; comparing the characters used (2) with the length (4) turns
// that into none. Empty text, text without a number and a value beyond int make stoi throw, which
// gives none too. Leading blanks and a sign are accepted, as stoi accepts them.
std::optional<int> as_int(const std::string& text) {
    try {
        std::size_t used = 0;
        int v = std::stoi(text, &used);
        if (used == text.size()) return v;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

}  // namespace deploy

namespace {

using deploy::json;

// How deep brackets nest outside strings, up to `limit` + 1: a file nested deeper is
// refused before the parser sees it.
int nesting_depth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    // Brackets inside a string do not nest: {"a": "[[["} has depth 1. `escaped` covers the one
    // character after a backslash, so that \" does not end the string.
    bool in_string = false, escaped = false;
    for (char c : text) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"')
            in_string = true;
        else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            // With a limit of 64, the bracket that opens level 65 ends the scan and 65 is
            // returned; the caller needs no more than "over the limit".
            if (deepest > limit) return deepest;
        } else if (c == ']' || c == '}')
            --depth;
    }
    return deepest;
}

// deploy.json parsed, or what is wrong with it, naming the place but never quoting it.
Result<json, Deployment_Error> parse_deploy_json(const std::string& text) {
    auto not_read = [](std::string message) {
        return problem(Deployment_Error::not_json, "deploy.json", std::move(message));
    };
    constexpr int deepest = 64;
    if (nesting_depth(text, deepest) > deepest)
        return not_read("it nests deeper than " + std::to_string(deepest) +
                        " levels; it is not read");
    auto place = [&](std::size_t byte) {
        // nlohmann counts the byte it stopped at from 1.
        std::size_t at = std::min(byte > 0 ? byte - 1 : 0, text.size());
        std::size_t line =
            1 + static_cast<std::size_t>(
                    std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
        return "line " + std::to_string(line) + ", byte " + std::to_string(at + 1);
    };
    try {
        json j = json::parse(text, nullptr, true, true);
        if (!j.is_object())
            return not_read("it is not a JSON object (its top level is " +
                            std::string(j.type_name()) + ")");
        return j;
    } catch (const json::parse_error& e) {
        // The library's message can contain the text it last read, so it is only searched for the
        // kind of error and never passed on.
        std::string what = e.what();
        std::string kind = what.find("UTF-8") != std::string::npos ? "invalid UTF-8"
                           : e.byte > text.size()                  ? "the text ends too soon"
                                                                   : "a syntax error";
        return not_read("it is not valid JSON: " + kind + " at " + place(e.byte) +
                        "; it is not read");
    } catch (const json::out_of_range&) {
        return not_read("it holds a number too large to read; it is not read");
    } catch (const json::exception&) {
        return not_read("it cannot be read as JSON; it is not read");
    }
}

// The "advert" object: the generic settings and the simulated network's behaviour, used
// only when no field has the wrong type.
void read_advert(const json& settings, Deployment& d) {
    auto it = settings.find("advert");
    if (it == settings.end()) return;
    deploy::Field_Reader fields{d.problems};
    if (it->is_object()) {
        // Read into copies: settings with a field of the wrong type are not used at all.
        ads::Ad_Deployment advert;
        ads::Network_Behaviour network;
        ads::read_ad_fields(*it, advert, fields);
        if (auto n = it->find("network"); n != it->end())
            ads::read_network_behaviour(*n, network, fields);
        // One flag covers both readers, so a wrong field inside "network" also leaves d.advert at
        // its defaults.
        if (!fields.wrong) {
            d.advert = advert;
            d.network = network;
        }
    } else {
        fields.say(Deployment_Error::wrong_type, "deploy.json", "advert is not an object");
        fields.wrong = true;
    }
    if (fields.wrong) {
        d.advert_off = true;
        fields.say(Deployment_Error::advert_off, "deploy.json",
                   "its advert settings are not used; the advert is off");
    }
}

void read_video_url(const json* settings, const Environment& env, Deployment& d) {
    // The environment is asked first and ends the search, so a video_url of the wrong type in the
    // file goes unreported while the variable is set.
    if (auto v = env("TUMBLE_VIDEO_URL")) {
        d.video_url = *v;
        d.video_url_from = "TUMBLE_VIDEO_URL";
        return;
    }
    if (!settings) return;
    auto it = settings->find("video_url");
    if (it == settings->end()) return;
    if (!it->is_string()) {
        d.problems.push_back(problem(Deployment_Error::wrong_type, "deploy.json",
                                     "video_url is not a text; the video page is not configured"));
        return;
    }
    d.video_url = it->get<std::string>();
    d.video_url_from = "deploy.json";
}

}  // namespace

std::optional<std::string> process_environment(const std::string& name) {
    // The value is copied at once, because the memory getenv points to can change when the
    // environment does.
    if (const char* v = std::getenv(name.c_str()); v && *v) return std::string(v);
    return std::nullopt;
}

Deployment read_deployment(const std::filesystem::path& folder, const Environment& env) {
    Deployment d;
    std::optional<json> settings;
    if (auto text = read_asset(folder, "deploy.json")) {
        auto parsed = parse_deploy_json(*text);
        if (parsed)
            settings = std::move(*parsed);
        else
            d.problems.push_back(parsed.error());
    }
    if (settings) read_advert(*settings, d);
    // These run even after read_advert has set advert_off. They are not handed that flag, so no
    // variable can turn the advert back on here.
    ads::read_ad_environment(env, folder, d.advert, d.problems);
    ads::read_network_environment(env, d.network, d.problems);
    read_video_url(settings ? &*settings : nullptr, env, d);
    return d;
}

}  // namespace tumble
