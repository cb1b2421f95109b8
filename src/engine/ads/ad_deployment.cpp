#include "engine/ads/ad_deployment.h"

#include <cstdlib>
#include <fstream>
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

// The network's behaviour: a profile, then any of its numbers set one by one.
void read_network(const json& j, Network_Behaviour& b, std::vector<std::string>& problems) {
    std::string profile = j.is_string() ? j.get<std::string>() : j.value("profile", b.profile);
    if (auto p = network_profile(profile))
        b = *p;
    else
        problems.push_back("there is no advert network profile \"" + profile + "\"");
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
                problems.push_back(std::string("advert network setting ") + name +
                                   " is not a number");
        }
    if (auto it = j.find("seed"); it != j.end() && it->is_number_unsigned())
        b.seed = it->get<std::uint32_t>();
    if (auto it = j.find("threads"); it != j.end() && it->is_number_integer())
        b.threads = it->get<int>();
    if (auto it = j.find("init_never_finishes"); it != j.end() && it->is_boolean())
        b.init_never_finishes = it->get<bool>();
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
    while (std::getline(in, line)) {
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
            d.problems.push_back("the advert secrets file has an unknown line (" + key + ")");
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
        auto settings = json::parse(*text, nullptr, false, true);
        if (settings.is_discarded() || !settings.is_object()) {
            d.problems.push_back("deploy.json is not a JSON object");
        } else if (auto it = settings.find("advert"); it != settings.end() && it->is_object()) {
            const json& a = *it;
            d.media_id = a.value("media_id", "");
            d.channel = a.value("channel", "");
            d.reward_id = a.value("reward_id", "");
            if (auto s = a.find("space_id"); s != a.end() && s->is_number_integer())
                d.space_id = s->get<int>();
            if (auto n = a.find("network"); n != a.end()) read_network(*n, d.network, d.problems);
            if (a.contains("media_key") || a.contains("client_id"))
                d.problems.push_back(
                    "deploy.json holds an advert secret; it is not read from "
                    "there (use the environment or a secrets file)");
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
    if (auto v = env("TUMBLE_AD_NETWORK")) read_network(json(*v), d.network, d.problems);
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
