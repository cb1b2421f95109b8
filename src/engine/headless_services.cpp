#include "engine/headless_services.h"

#include <algorithm>

namespace tumble {

int Headless_Services::play(const Audio_Clip& clip, bool loop, float volume) {
    if (!clip || !clip->has_sound() || clip->sample_rate <= 0) return 0;
    int id = next_voice_++;
    voices_.push_back({id, clip, loop, volume});
    ++sounds_started_;
    return id;
}

void Headless_Services::stop(int voice) {
    std::erase_if(voices_, [&](const Voice& v) { return v.id == voice; });
}

bool Headless_Services::is_playing(int voice) const {
    return std::any_of(voices_.begin(), voices_.end(),
                       [&](const Voice& v) { return v.id == voice; });
}

bool Headless_Services::open_checked_url(const std::string& url, std::string&) {
    opened_urls_.push_back(url);
    return true;
}

}  // namespace tumble
