/*
 * Stands in for sound and browser by bookkeeping alone: play hands out a voice id, which stop
 * removes and is_playing looks up.
 */
#include "engine/headless_services.h"

#include <algorithm>

namespace tumble {

int Headless_Services::play(const Audio_Clip& clip, bool, float) {
    // A refused clip gives 0, which matches no voice because ids start at 1.
    if (!clip || !clip->has_sound() || clip->sample_rate <= 0) return 0;
    voices_.push_back(next_voice_);
    ++sounds_started_;
    return next_voice_++;
}

void Headless_Services::stop(int voice) {
    std::erase(voices_, voice);
}

bool Headless_Services::is_playing(int voice) const {
    return std::find(voices_.begin(), voices_.end(), voice) != voices_.end();
}

Status<Url_Error> Headless_Services::open_checked_url(const std::string& url) {
    opened_urls_.push_back(url);
    return Done{};
}

}  // namespace tumble
