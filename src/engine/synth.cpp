#include "engine/synth.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>

namespace tumble {

namespace {

constexpr int rate = 44100;

// A sine wave and a decay stepped one sample at a time: a turn of the phasor and a factor
// instead of a sin() and an exp() per sample (the tune is millions of samples at start-up).
// Kept in double, so the phase stays true over seconds of samples.
struct Oscillator {
    double cos_step, sin_step;
    double c = 1, s = 0;  // cos and sin of the phase, which starts at 0
    explicit Oscillator(double hz)
        : cos_step(std::cos(2 * std::numbers::pi * hz / rate)),
          sin_step(std::sin(2 * std::numbers::pi * hz / rate)) {}
    void step() {
        const double c2 = c * cos_step - s * sin_step;
        s = s * cos_step + c * sin_step;
        c = c2;
    }
};

struct Decay {
    double factor, value = 1;  // exp(-rate_per_second * t)
    explicit Decay(double per_second) : factor(std::exp(-per_second / rate)) {}
    void step() { value *= factor; }
};

void normalise(std::vector<float>& s, float peak) {
    float top = 0;
    for (float v : s) top = std::max(top, std::abs(v));
    if (top > 0)
        for (float& v : s) v *= peak / top;
}

struct Mode {
    float frequency, amplitude, decay;  // Hz, relative, 1/s
};

// Something struck: a few modes that die away, and a very short noisy click for the
// strike itself.
template <std::size_t N>
Audio_Clip make_struck(const char* name, const Mode (&modes)[N], float seconds, float click,
                       float peak) {
    std::vector<Oscillator> tones;
    std::vector<Decay> decays;
    for (const Mode& m : modes) {
        tones.emplace_back(m.frequency);
        decays.emplace_back(m.decay);
    }
    Decay strike(900);
    auto clip = std::make_shared<Audio_Clip_Data>();
    clip->name = name;
    clip->sample_rate = rate;
    clip->samples.resize(static_cast<std::size_t>(rate * seconds));
    std::uint32_t noise = 12345;
    for (std::size_t i = 0; i < clip->samples.size(); ++i) {
        float t = static_cast<float>(i) / rate;
        double v = 0;
        for (std::size_t k = 0; k < N; ++k) {
            v += modes[k].amplitude * decays[k].value * tones[k].s;
            tones[k].step();
            decays[k].step();
        }
        noise = noise * 1664525u + 1013904223u;
        float white = static_cast<float>(noise >> 8) / static_cast<float>(1u << 24) * 2 - 1;
        v += click * white * strike.value;
        strike.step();
        // A 1 ms rise keeps the attack from clicking on the speaker.
        v *= std::min(1.0f, t / 0.001f);
        clip->samples[i] = static_cast<float>(v);
    }
    normalise(clip->samples, peak);
    return clip;
}

// A block of hard wood: inharmonic modes, the higher ones dying faster.
Audio_Clip make_knock() {
    const Mode modes[] = {{780, 1.0f, 28}, {1470, 0.55f, 45}, {2290, 0.3f, 70}, {3480, 0.18f, 110}};
    return make_struck("knock", modes, 0.32f, 0.6f, 0.9f);
}

// An axe biting into a ring: high, dry and over at once.
Audio_Clip make_ring_hit() {
    const Mode modes[] = {{2100, 1.0f, 60}, {3350, 0.6f, 90}, {5200, 0.35f, 140}};
    return make_struck("ring_hit", modes, 0.15f, 1.0f, 0.7f);
}

// An axe striking a sign: a small bell that rings on, lower and longer than a ring.
Audio_Clip make_sign_hit() {
    const Mode modes[] = {{880, 1.0f, 5}, {1760, 0.45f, 8}, {2112, 0.3f, 11}, {2640, 0.2f, 14}};
    return make_struck("sign_hit", modes, 0.7f, 0.3f, 0.7f);
}

// Plucked notes of the C major pentatonic over a soft low drone, 16 beats at 80 beats a
// minute. Note tails that run past the end are folded onto the start, so the loop
// point cannot be heard.
Audio_Clip make_calm_tune() {
    constexpr float beat = 60.0f / 80.0f;
    constexpr int beats = 16;
    const std::size_t length = static_cast<std::size_t>(beats * beat * rate);
    // Semitones above middle C, one per beat; -99 is a rest.
    const int melody[beats] = {0, 4, 7, 9, 7, 4, 2, -99, 2, 4, 7, 12, 9, 7, 4, -99};
    const int bass[4] = {-24, -15, -20, -17};  // C, A, E, G under each bar
    std::vector<float> s(length, 0.0f);
    auto pluck = [&](float start, float frequency, float amplitude, float decay, float seconds) {
        auto first = static_cast<std::size_t>(start * rate);
        auto count = static_cast<std::size_t>(seconds * rate);
        Oscillator tone(frequency);
        Decay fade(decay);
        for (std::size_t k = 0; k < count; ++k) {
            float t = static_cast<float>(k) / rate;
            double envelope = fade.value * std::min(1.0f, t / 0.01f);
            // The second and third harmonics from the first: sin 2x = 2 sin x cos x,
            // sin 3x = sin x (3 - 4 sin² x).
            const double sx = tone.s, cx = tone.c;
            double v = sx + 0.3 * (2 * sx * cx) + 0.1 * (sx * (3 - 4 * sx * sx));
            s[(first + k) % length] += static_cast<float>(amplitude * envelope * v);
            tone.step();
            fade.step();
        }
    };
    auto pitch = [](int semitones) { return 261.63f * std::pow(2.0f, semitones / 12.0f); };
    for (int i = 0; i < beats; ++i)
        if (melody[i] != -99) pluck(i * beat, pitch(melody[i]), 0.5f, 2.2f, 2.5f);
    for (int bar = 0; bar < 4; ++bar) pluck(bar * 4 * beat, pitch(bass[bar]), 0.45f, 0.8f, 5.0f);
    normalise(s, 0.5f);
    auto clip = std::make_shared<Audio_Clip_Data>();
    clip->name = "calm_tune";
    clip->sample_rate = rate;
    clip->samples = std::move(s);
    return clip;
}

}  // namespace

namespace {
// A miss: a soft, dull thud, low and quickly gone, quieter than any strike.
Audio_Clip make_miss() {
    const Mode modes[] = {{220, 1.0f, 35}, {390, 0.5f, 55}, {610, 0.25f, 80}};
    return make_struck("miss", modes, 0.2f, 0.35f, 0.45f);
}
}  // namespace

std::vector<std::string> synth_clip_names() {
    return {"knock", "calm_tune", "ring_hit", "sign_hit", "miss"};
}

Audio_Clip synth_clip(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, Audio_Clip> made;
    std::lock_guard lock(mutex);
    if (auto it = made.find(name); it != made.end()) return it->second;
    Audio_Clip (*maker)() = nullptr;
    if (name == "knock")
        maker = make_knock;
    else if (name == "calm_tune")
        maker = make_calm_tune;
    else if (name == "ring_hit")
        maker = make_ring_hit;
    else if (name == "sign_hit")
        maker = make_sign_hit;
    else if (name == "miss")
        maker = make_miss;
    else
        return nullptr;
    // Made when first heard: a headless run never makes one.
    auto clip = std::make_shared<Audio_Clip_Data>();
    clip->name = name;
    clip->sample_rate = rate;
    clip->make = [maker] { return std::move(maker()->samples); };
    made[name] = clip;
    return clip;
}

}  // namespace tumble
