#pragma once
// The deployment: what one release of the game is set up with, read once at start from
// deploy.json (in the asset folder) and the environment, and handed to the world
// (World::set_deployment) for the components that need it. The reader never stops the
// game: what is wrong is named in `problems` and the rest is used.
//
// deploy.json:
//     {"video_url": "https://example.com/tumble/video",
//      "advert": {"media_id": "5230611", "channel": "desktop", "space_id": 8800211,
//                 "reward_id": "5230611", "network": {"profile": "good", "seed": 0}}}
// Environment: TUMBLE_VIDEO_URL wins over video_url; the advert's variables are listed in
// ads/ad_deployment.h, the simulated network's in ads/sim_network_settings.cpp.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/ads/ad_deployment.h"
#include "engine/ads/sim_network.h"
#include "engine/result.h"

namespace tumble {

enum class Deployment_Error {
    not_json,         // deploy.json is no JSON object: cut short, bad syntax, too deep...
    wrong_type,       // a field of the wrong type or out of range
    unknown_profile,  // no advert network profile of that name
    secret_in_file,   // deploy.json holds an advert secret
    secrets_file,     // the secrets file is unreadable, misplaced or has a bad line
    bad_environment,  // an environment variable that is not what it should be
    advert_off,       // the advert settings are not used: the advert is off
};
using Deployment_Problem = Problem<Deployment_Error>;

// A variable of the environment, none when unset or empty.
using Environment = std::function<std::optional<std::string>(const std::string& name)>;
// The process's own environment.
std::optional<std::string> process_environment(const std::string& name);

struct Deployment {
    ads::Ad_Deployment advert;  // the advert network's settings
    // The network to use: the simulated one, behaving so; none at all when `advert_off`
    // (the advert settings had a field of the wrong type, so none of them is used).
    ads::Network_Behaviour network;
    bool advert_off = false;
    // The video page the front page's button opens ("" when none is configured) and
    // where the address came from, for what is said about it.
    std::string video_url;
    std::string video_url_from;
    // What was wrong, in the order found; safe to print (never quotes a secret).
    std::vector<Deployment_Problem> problems;
};

// `folder` holds deploy.json (the asset folder); no file is no problem.
Deployment read_deployment(const std::filesystem::path& folder,
                           const Environment& env = process_environment);

}  // namespace tumble
