// How the simulated network behaves in a deployment: the "network" of deploy.json's
// "advert" object, a profile's name or an object of a profile and any of
// Network_Behaviour's fields by name, e.g.
//     "network": {"profile": "flaky", "seed": 7, "video_seconds": 2}
// Environment (wins): TUMBLE_AD_NETWORK (a profile: good, slow, offline, flaky),
// TUMBLE_AD_SEED.
#include "engine/ads/deploy_fields.h"
#include "engine/ads/sim_network.h"

namespace tumble::ads {

// The value is either a profile's name or an object. The profile is applied first and the single
// fields after it, so {"profile": "flaky", "video_seconds": 2} gives flaky's values with a
// two-second video. Problems are collected in `fields` and do not stop the reading, except that a
// value of another type leaves `b` untouched.
void read_network_behaviour(const deploy::json& j, Network_Behaviour& b,
                            deploy::Field_Reader& fields) {
    // An object without a "profile" starts again from the profile that `b` already names.
    std::string profile = b.profile;
    if (j.is_string())
        profile = j.get<std::string>();
    else if (j.is_object())
        fields.text(j, "profile", profile, "network.");
    else {
        fields.wrong_type("network", "a profile's name or an object");
        return;
    }
    // This replaces the whole of `b`, so it has to come before the overrides below. An unknown
    // name is reported and `b` keeps its values, but an object's other fields are still read.
    if (auto p = network_profile(profile))
        b = *p;
    else
        fields.say(Deployment_Error::unknown_profile, fields.where,
                   "there is no advert network profile \"" + profile + "\"");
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
    // A missing key keeps the profile's value, and so does one of the wrong type, which is also
    // reported. Whole numbers count as numbers, so 2 is read as 2.0.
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

void read_network_environment(const Environment& env, Network_Behaviour& b,
                              std::vector<Deployment_Problem>& problems) {
    if (auto v = env("TUMBLE_AD_NETWORK")) {
        // The reader carries the variable's name, so an unknown profile is reported against the
        // environment.
        deploy::Field_Reader fields{problems, "TUMBLE_AD_NETWORK"};
        // The text is wrapped as a JSON string and not parsed, so it can only be a profile's name.
        read_network_behaviour(deploy::json(*v), b, fields);
    }
    // Read after the profile, which replaces the seed along with everything else.
    if (auto v = env("TUMBLE_AD_SEED")) {
        // A negative number is refused because the cast to unsigned would turn -1 into 4294967295.
        if (auto n = deploy::as_int(*v); n && *n >= 0)
            b.seed = static_cast<std::uint32_t>(*n);
        else
            problems.push_back(
                problem(Deployment_Error::bad_environment, "TUMBLE_AD_SEED", "not a number"));
    }
}

}  // namespace tumble::ads
