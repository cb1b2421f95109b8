#pragma once
// The advert network's deployment settings: the public ones from the "advert" object of
// deploy.json or from the environment (which wins), the two secrets only from the
// environment or from a secrets file outside the game's folders. Nothing read here is
// ever quoted with a secret in it.
//
// deploy.json:
//     "advert": {"media_id": "5230611", "channel": "desktop", "space_id": 8800211,
//                "reward_id": "5230611", "network": {"profile": "good", "seed": 0}}
// Environment: TUMBLE_AD_MEDIA_ID, TUMBLE_AD_CHANNEL, TUMBLE_AD_SPACE_ID,
// TUMBLE_AD_REWARD_ID, TUMBLE_AD_NETWORK (a profile: good, slow, offline, flaky),
// TUMBLE_AD_SEED; secrets TUMBLE_AD_MEDIA_KEY and TUMBLE_AD_CLIENT_ID, or
// TUMBLE_AD_SECRETS_FILE naming a file of "media_key=..." and "client_id=..." lines.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/ads/ad_sdk.h"
#include "engine/ads/sim_network.h"

namespace tumble::ads {

struct Ad_Deployment {
    std::string media_id;   // the product's numeric id at the network
    std::string channel;    // the distribution channel
    int space_id = 0;       // the rewarded-video placement
    std::string reward_id;  // the numeric id inside the reward's name
    Secret media_key;
    Secret client_id;
    Network_Behaviour network;  // how the simulated network behaves
    // deploy.json's advert settings had a field of the wrong type: none of them is used
    // and the game runs without the advert network.
    bool advert_off = false;
    // What was wrong with the settings, one line each; safe to print.
    std::vector<std::string> problems;
};

using Environment = std::function<std::optional<std::string>(const std::string& name)>;
// The process's own environment.
std::optional<std::string> process_environment(const std::string& name);

// `folder` holds deploy.json (the asset folder).
Ad_Deployment read_ad_deployment(const std::filesystem::path& folder,
                                 const Environment& env = process_environment);

}  // namespace tumble::ads
