/*
 * Keeps a list of playing voices and adds them up into each output buffer. Every voice holds its
 * own fractional position in its clip, which mixing moves on at the clip's rate; finished voices
 * leave the list at the end of a mix.
 */
#include "engine/audio/voice_mixer.h"

#include <algorithm>
#include <cmath>

namespace tumble {

int Voice_Mixer::play(const Audio_Clip& clip, bool loop, float volume) {
    // mix() relies on this check: an empty clip would break the wrap-around, and a rate of 0 would
    // never advance.
    if (!clip || !clip->has_sound() || clip->sample_rate <= 0) return 0;
    int id = next_id_++;
    voices_.push_back({id, clip, loop, volume});
    return id;
}

void Voice_Mixer::stop(int voice) {
    std::erase_if(voices_, [&](const Voice& v) { return v.id == voice; });
}

bool Voice_Mixer::is_playing(int voice) const {
    return std::any_of(voices_.begin(), voices_.end(),
                       [&](const Voice& v) { return v.id == voice; });
}

void Voice_Mixer::mix(float* out, int frames, int channels) {
    std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * channels, 0.0f);
    for (Voice& v : voices_) {
        const auto& s = v.clip->pcm();
        const double length = static_cast<double>(s.size());
        // Clip samples per output frame: a 22050 Hz clip at 44100 Hz moves 0.5 each frame.
        const double step = static_cast<double>(v.clip->sample_rate) / output_rate_;
        for (int f = 0; f < frames; ++f) {
            if (v.position >= length) {
                if (!v.loop) break;
                // Keeps the fraction, so a loop does not drift.
                v.position = std::fmod(v.position, length);
            }
            // Linear between neighbouring samples (the clip's rate need not be the device's).
            auto i = static_cast<std::size_t>(v.position);
            float frac = static_cast<float>(v.position - static_cast<double>(i));
            // The last sample blends into the first when looping, otherwise into silence.
            float next = i + 1 < s.size() ? s[i + 1] : (v.loop ? s[0] : 0.0f);
            float value = (s[i] + (next - s[i]) * frac) * v.volume;
            if (!muted_)
                for (int c = 0; c < channels; ++c) out[f * channels + c] += value;
            v.position += step;
        }
    }
    // Removal waits until here because the loop above is walking the list.
    std::erase_if(voices_, [](const Voice& v) {
        return !v.loop && v.position >= static_cast<double>(v.clip->pcm().size());
    });
    for (int i = 0; i < frames * channels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace tumble
