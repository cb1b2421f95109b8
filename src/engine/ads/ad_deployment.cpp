/*
 * Fills an Ad_Deployment in layers, each source replacing only the values it supplies.
 * read_ad_fields takes the plain fields from parsed JSON and refuses secrets there;
 * read_ad_environment, run after it on the same struct, lets environment variables win. Secrets
 * come from a separate file or directly from variables. Faults are reported as problems and
 * reading goes on with the rest.
 */
#include "engine/ads/ad_deployment.h"

#include <fstream>

#include "engine/ads/deploy_fields.h"

namespace tumble::ads {

namespace {

void read_secrets_file(const std::filesystem::path& file, const std::filesystem::path& folder,
                       Ad_Deployment& d, std::vector<Deployment_Problem>& problems) {
    auto say = [&](std::string message) {
        problems.push_back(
            problem(Deployment_Error::secrets_file, "the advert secrets file", std::move(message)));
    };
    std::error_code ec;
    auto where = std::filesystem::weakly_canonical(file, ec);
    auto games = std::filesystem::weakly_canonical(folder, ec);
    // Both paths have links and dots resolved first, so the comparison sees real locations. With
    // the folder /g, /g/a/s.txt gives a/s.txt and is refused, while /h/s.txt gives ../h/s.txt and
    // is read.
    auto rel = where.lexically_relative(games);
    if (!rel.empty() && *rel.begin() != "..") {
        say("it lies inside the game's folder; keep it outside, it is not read");
        return;
    }
    std::ifstream in(file);
    if (!in) {
        say("cannot read " + file.string());
        return;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // getline leaves the \r of a CRLF file, which would otherwise become part of the secret.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        auto eq = line.find('=');
        // Only the first = splits: media_key=ab=c gives ab=c. Nothing is trimmed, so a space
        // before the = makes the key unknown.
        std::string key = line.substr(0, eq);
        std::string value = eq == std::string::npos ? "" : line.substr(eq + 1);
        if (key == "media_key")
            d.media_key = Secret(value);
        else if (key == "client_id")
            d.client_id = Secret(value);
        else
            // Only the line's number: a malformed line may be the secret itself.
            say("line " + std::to_string(number) +
                " is not \"media_key=...\" or \"client_id=...\"; it is not read");
    }
}

}  // namespace

void read_ad_fields(const deploy::json& a, Ad_Deployment& out, deploy::Field_Reader& fields) {
    fields.text(a, "media_id", out.media_id);
    fields.text(a, "channel", out.channel);
    fields.text(a, "reward_id", out.reward_id);
    fields.integer(a, "space_id", out.space_id);
    // The key's presence is enough, whatever its value, and the message never repeats that value.
    if (a.contains("media_key") || a.contains("client_id"))
        fields.say(Deployment_Error::secret_in_file, "deploy.json",
                   "it holds an advert secret; it is not read from there (use the environment "
                   "or a secrets file)");
}

void read_ad_environment(const Environment& env, const std::filesystem::path& folder,
                         Ad_Deployment& d, std::vector<Deployment_Problem>& problems) {
    if (auto v = env("TUMBLE_AD_MEDIA_ID")) d.media_id = *v;
    if (auto v = env("TUMBLE_AD_CHANNEL")) d.channel = *v;
    if (auto v = env("TUMBLE_AD_REWARD_ID")) d.reward_id = *v;
    // A value that does not parse leaves the earlier space_id in place.
    if (auto v = env("TUMBLE_AD_SPACE_ID")) {
        if (auto n = deploy::as_int(*v))
            d.space_id = *n;
        else
            problems.push_back(
                problem(Deployment_Error::bad_environment, "TUMBLE_AD_SPACE_ID", "not a number"));
    }
    // The file goes first so that the two variables below override its secrets.
    if (auto v = env("TUMBLE_AD_SECRETS_FILE")) read_secrets_file(*v, folder, d, problems);
    if (auto v = env("TUMBLE_AD_MEDIA_KEY")) d.media_key = Secret(*v);
    if (auto v = env("TUMBLE_AD_CLIENT_ID")) d.client_id = Secret(*v);
}

}  // namespace tumble::ads
