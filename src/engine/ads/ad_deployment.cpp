#include "engine/ads/ad_deployment.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/assets.h"

namespace tumble::ads {

namespace {

using json = nlohmann::json;

std::optional<int> as_int(const std::string& text) {
    try {
        std::size_t used = 0;
        int v = std::stoi(text, &used);
        if (used == text.size()) return v;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// A field of the wrong type is named (never its value: the file may hold more than it
// should) and marks the advert settings unusable.
struct Field_Reader {
    std::vector<std::string>& problems;
    bool wrong = false;

    void wrong_type(const std::string& field, const char* want) {
        problems.push_back("deploy.json: advert." + field + " is not " + want);
        wrong = true;
    }
    void text(const json& j, const char* name, std::string& out, const std::string& where = "") {
        auto it = j.find(name);
        if (it == j.end()) return;
        if (it->is_string())
            out = it->get<std::string>();
        else
            wrong_type(where + name, "a text");
    }
    template <class Int>
    void integer(const json& j, const char* name, Int& out, const std::string& where = "") {
        auto it = j.find(name);
        if (it == j.end()) return;
        if (it->is_number_integer()) {
            // Read through 64 bits so that a value beyond the field's range is refused
            // instead of wrapped.
            if (it->is_number_unsigned()) {
                auto v = it->get<std::uint64_t>();
                if (v <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) {
                    out = static_cast<Int>(v);
                    return;
                }
            } else {
                auto v = it->get<std::int64_t>();
                if (v >= static_cast<std::int64_t>(std::numeric_limits<Int>::min()) &&
                    v <= static_cast<std::int64_t>(std::numeric_limits<Int>::max())) {
                    out = static_cast<Int>(v);
                    return;
                }
            }
            wrong_type(where + name, "an integer in range");
            return;
        }
        wrong_type(where + name, "an integer");
    }
};

// The network's behaviour: a profile, then any of its numbers set one by one.
void read_network(const json& j, Network_Behaviour& b, Field_Reader& fields) {
    std::string profile = b.profile;
    if (j.is_string())
        profile = j.get<std::string>();
    else if (j.is_object())
        fields.text(j, "profile", profile, "network.");
    else {
        fields.wrong_type("network", "a profile's name or an object");
        return;
    }
    if (auto p = network_profile(profile))
        b = *p;
    else
        fields.problems.push_back("there is no advert network profile \"" + profile + "\"");
    if (!j.is_object()) return;
    const std::pair<const char*, double Network_Behaviour::*> numbers[] = {
        {"init_delay", &Network_Behaviour::init_delay},
        {"load_delay_min", &Network_Behaviour::load_delay_min},
        {"load_delay_max", &Network_Behaviour::load_delay_max},
        {"event_gap", &Network_Behaviour::event_gap},
        {"network_error_rate", &Network_Behaviour::network_error_rate},
        {"rate_limit_rate", &Network_Behaviour::rate_limit_rate},
        {"no_fill_rate", &Network_Behaviour::no_fill_rate},
        {"loaded_only_rate", &Network_Behaviour::loaded_only_rate},
        {"cached_only_rate", &Network_Behaviour::cached_only_rate},
        {"expiry", &Network_Behaviour::expiry},
        {"video_seconds", &Network_Behaviour::video_seconds},
        {"skip_after", &Network_Behaviour::skip_after},
        {"video_error_rate", &Network_Behaviour::video_error_rate},
        {"verify_false_rate", &Network_Behaviour::verify_false_rate},
        {"no_verify_rate", &Network_Behaviour::no_verify_rate},
        {"reward_after_close_rate", &Network_Behaviour::reward_after_close_rate},
        {"reward_before_complete_rate", &Network_Behaviour::reward_before_complete_rate},
        {"late_event_rate", &Network_Behaviour::late_event_rate},
        {"upload_failure_rate", &Network_Behaviour::upload_failure_rate},
    };
    for (auto [name, member] : numbers)
        if (auto it = j.find(name); it != j.end()) {
            if (it->is_number())
                b.*member = it->get<double>();
            else
                fields.wrong_type(std::string("network.") + name, "a number");
        }
    fields.integer(j, "seed", b.seed, "network.");
    fields.integer(j, "threads", b.threads, "network.");
    if (auto it = j.find("init_never_finishes"); it != j.end()) {
        if (it->is_boolean())
            b.init_never_finishes = it->get<bool>();
        else
            fields.wrong_type("network.init_never_finishes", "true or false");
    }
}

// How deep brackets nest outside strings, up to `limit` + 1: a file nested deeper is
// refused before the parser sees it.
int nesting_depth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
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
            if (deepest > limit) return deepest;
        } else if (c == ']' || c == '}')
            --depth;
    }
    return deepest;
}

// deploy.json parsed, or what is wrong with it, naming the place but never quoting it.
std::optional<json> parse_deploy_json(const std::string& text, std::vector<std::string>& problems) {
    constexpr int deepest = 64;
    if (nesting_depth(text, deepest) > deepest) {
        problems.push_back("deploy.json nests deeper than " + std::to_string(deepest) +
                           " levels; it is not read");
        return std::nullopt;
    }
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
        if (!j.is_object()) {
            problems.push_back("deploy.json is not a JSON object (its top level is " +
                               std::string(j.type_name()) + ")");
            return std::nullopt;
        }
        return j;
    } catch (const json::parse_error& e) {
        std::string what = e.what();
        std::string kind = what.find("UTF-8") != std::string::npos ? "invalid UTF-8"
                           : e.byte > text.size()                  ? "the text ends too soon"
                                                                   : "a syntax error";
        problems.push_back("deploy.json is not valid JSON: " + kind + " at " + place(e.byte) +
                           "; it is not read");
    } catch (const json::out_of_range&) {
        problems.push_back("deploy.json holds a number too large to read; it is not read");
    } catch (const json::exception&) {
        problems.push_back("deploy.json cannot be read as JSON; it is not read");
    }
    return std::nullopt;
}

void read_secrets_file(const std::filesystem::path& file, const std::filesystem::path& folder,
                       Ad_Deployment& d) {
    std::error_code ec;
    auto where = std::filesystem::weakly_canonical(file, ec);
    auto games = std::filesystem::weakly_canonical(folder, ec);
    auto rel = where.lexically_relative(games);
    if (!rel.empty() && *rel.begin() != "..") {
        d.problems.push_back(
            "the advert secrets file lies inside the game's folder; keep it "
            "outside, it is not read");
        return;
    }
    std::ifstream in(file);
    if (!in) {
        d.problems.push_back("cannot read the advert secrets file " + file.string());
        return;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        auto eq = line.find('=');
        std::string key = line.substr(0, eq);
        std::string value = eq == std::string::npos ? "" : line.substr(eq + 1);
        if (key == "media_key")
            d.media_key = Secret(value);
        else if (key == "client_id")
            d.client_id = Secret(value);
        else
            // Only the line's number: a malformed line may be the secret itself.
            d.problems.push_back("the advert secrets file's line " + std::to_string(number) +
                                 " is not \"media_key=...\" or \"client_id=...\"; it is "
                                 "not read");
    }
}

}  // namespace

std::optional<std::string> process_environment(const std::string& name) {
    if (const char* v = std::getenv(name.c_str()); v && *v) return std::string(v);
    return std::nullopt;
}

Ad_Deployment read_ad_deployment(const std::filesystem::path& folder, const Environment& env) {
    Ad_Deployment d;
    if (auto text = read_asset(folder, "deploy.json")) {
        const std::optional<json> settings = parse_deploy_json(*text, d.problems);
        if (auto it = settings ? settings->find("advert") : json::const_iterator();
            settings && it != settings->end()) {
            Field_Reader fields{d.problems};
            if (it->is_object()) {
                // Read into a copy: settings with a field of the wrong type are not used
                // at all, and the advert is off.
                Ad_Deployment read;
                const json& a = *it;
                fields.text(a, "media_id", read.media_id);
                fields.text(a, "channel", read.channel);
                fields.text(a, "reward_id", read.reward_id);
                fields.integer(a, "space_id", read.space_id);
                if (auto n = a.find("network"); n != a.end())
                    read_network(*n, read.network, fields);
                if (!fields.wrong) {
                    d.media_id = read.media_id;
                    d.channel = read.channel;
                    d.reward_id = read.reward_id;
                    d.space_id = read.space_id;
                    d.network = read.network;
                }
                if (a.contains("media_key") || a.contains("client_id"))
                    d.problems.push_back(
                        "deploy.json holds an advert secret; it is not read from "
                        "there (use the environment or a secrets file)");
            } else {
                fields.problems.push_back("deploy.json: advert is not an object");
                fields.wrong = true;
            }
            if (fields.wrong) {
                d.advert_off = true;
                d.problems.push_back(
                    "deploy.json's advert settings are not used; the advert is off");
            }
        }
    }
    if (auto v = env("TUMBLE_AD_MEDIA_ID")) d.media_id = *v;
    if (auto v = env("TUMBLE_AD_CHANNEL")) d.channel = *v;
    if (auto v = env("TUMBLE_AD_REWARD_ID")) d.reward_id = *v;
    if (auto v = env("TUMBLE_AD_SPACE_ID")) {
        if (auto n = as_int(*v))
            d.space_id = *n;
        else
            d.problems.push_back("TUMBLE_AD_SPACE_ID is not a number");
    }
    if (auto v = env("TUMBLE_AD_NETWORK")) {
        Field_Reader fields{d.problems};
        read_network(json(*v), d.network, fields);
    }
    if (auto v = env("TUMBLE_AD_SEED")) {
        if (auto n = as_int(*v); n && *n >= 0)
            d.network.seed = static_cast<std::uint32_t>(*n);
        else
            d.problems.push_back("TUMBLE_AD_SEED is not a number");
    }
    if (auto v = env("TUMBLE_AD_SECRETS_FILE")) read_secrets_file(*v, folder, d);
    if (auto v = env("TUMBLE_AD_MEDIA_KEY")) d.media_key = Secret(*v);
    if (auto v = env("TUMBLE_AD_CLIENT_ID")) d.client_id = Secret(*v);
    return d;
}

}  // namespace tumble::ads
