/*
 * Gates addresses on their way to the system browser: open_url checks the text first, and only
 * then calls the backend's open_checked_url, whose failure is passed on with the address added.
 */
#include "engine/services.h"

#include <algorithm>
#include <cctype>

#include "engine/platform.h"
#include "engine/store.h"

namespace tumble {

bool is_web_address(const std::string& url) {
    std::string lower;
    for (char c : url.substr(0, 8)) lower += static_cast<char>(std::tolower(c));
    bool scheme = lower.rfind("https://", 0) == 0 || lower.rfind("http://", 0) == 0;
    if (!scheme) return false;
    // No control characters or spaces: the address goes to another program.
    return std::none_of(url.begin(), url.end(),
                        [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

Status<Url_Error> Services::open_url(const std::string& url) {
    if (!is_web_address(url))
        return problem(Url_Error::refused_scheme, "",
                       "not opening \"" + url + "\": only http and https addresses are opened");
    if (auto opened = open_checked_url(url); !opened) {
        Problem<Url_Error> p = opened.error();
        p.message = "the system browser could not open " + url + ": " + p.message;
        return p;
    }
    // Reached only on success, so refused and failed addresses leave the count unchanged.
    ++urls_opened_;
    return Done{};
}

std::filesystem::path Platform::data_folder() const {
    return default_data_folder();
}

}  // namespace tumble
