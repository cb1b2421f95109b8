#pragma once
// The advert network's deployment settings, part of the deployment (engine/deployment.h):
// the public ones from the "advert" object of deploy.json or from the environment (which
// wins), the two secrets only from the environment or from a secrets file outside the
// game's folders. Nothing read here is ever quoted with a secret in it. How the simulated
// network behaves is its own (sim_network_settings.cpp).
//
// deploy.json:
//     "advert": {"media_id": "5230611", "channel": "desktop", "space_id": 8800211,
//                "reward_id": "5230611"}
// Environment: TUMBLE_AD_MEDIA_ID, TUMBLE_AD_CHANNEL, TUMBLE_AD_SPACE_ID,
// TUMBLE_AD_REWARD_ID; secrets TUMBLE_AD_MEDIA_KEY and TUMBLE_AD_CLIENT_ID, or
// TUMBLE_AD_SECRETS_FILE naming a file of "media_key=..." and "client_id=..." lines.
#include <string>

#include "engine/ads/ad_sdk.h"

namespace tumble::ads {

struct Ad_Deployment {
    std::string media_id;   // the product's numeric id at the network
    std::string channel;    // the distribution channel
    int space_id = 0;       // the rewarded-video placement
    std::string reward_id;  // the numeric id inside the reward's name
    Secret media_key;
    Secret client_id;
};

}  // namespace tumble::ads
