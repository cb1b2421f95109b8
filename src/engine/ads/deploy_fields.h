#pragma once
// Inside the deployment reader (engine/deployment.cpp) and its parts: the advert's
// settings (ad_deployment.cpp), the simulated network's (sim_network_settings.cpp). Not
// for use elsewhere.
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/deployment.h"

namespace tumble::deploy {

using json = nlohmann::json;

// Reads fields of deploy.json's "advert" object. A field of the wrong type is named
// (never its value: the file may hold more than it should) and marks the advert settings
// unusable.
struct Field_Reader {
    std::vector<Deployment_Problem>& problems;
    std::string where = "deploy.json";  // or the environment variable read
    bool wrong = false;

    void say(Deployment_Error kind, std::string where, std::string message) {
        problems.push_back(problem(kind, std::move(where), std::move(message)));
    }
    void wrong_type(const std::string& field, const char* want) {
        say(Deployment_Error::wrong_type, where, "advert." + field + " is not " + want);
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

// A whole number in the text and nothing else.
std::optional<int> as_int(const std::string& text);

}  // namespace tumble::deploy

namespace tumble::ads {

// The generic advert settings of the "advert" object (not its "network").
void read_ad_fields(const deploy::json& advert, Ad_Deployment& out, deploy::Field_Reader& fields);
// The environment's advert settings and secrets over what the file said; `folder` is the
// game's, which a secrets file must lie outside of.
void read_ad_environment(const Environment& env, const std::filesystem::path& folder,
                         Ad_Deployment& d, std::vector<Deployment_Problem>& problems);

// The simulated network's behaviour from "advert"."network": a profile's name, or an
// object of a profile and any of its numbers.
void read_network_behaviour(const deploy::json& network, Network_Behaviour& b,
                            deploy::Field_Reader& fields);
// TUMBLE_AD_NETWORK and TUMBLE_AD_SEED over what the file said.
void read_network_environment(const Environment& env, Network_Behaviour& b,
                              std::vector<Deployment_Problem>& problems);

}  // namespace tumble::ads
