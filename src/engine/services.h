#pragma once
// What the world needs from the platform beyond input: sound and the system browser.
// The headless backend uses Services itself, which checks every call the same way a
// real backend would and keeps a record that tests can read.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tumble {

// Mono float samples at a fixed rate: given, or made by `make` when first heard (a
// headless run never hears a sound, and the game's start does not wait on making them).
struct Audio_Clip_Data {
    Audio_Clip_Data() = default;
    Audio_Clip_Data(std::string n, int rate, std::vector<float> s)
        : name(std::move(n)), sample_rate(rate), samples(std::move(s)) {}
    // Moved before it is made (the once flag itself cannot move).
    Audio_Clip_Data(Audio_Clip_Data&& o) noexcept
        : name(std::move(o.name)),
          sample_rate(o.sample_rate),
          samples(std::move(o.samples)),
          make(std::move(o.make)) {}

    std::string name;
    int sample_rate = 44100;
    mutable std::vector<float> samples;  // read through pcm() when `make` is set
    std::function<std::vector<float>()> make;
    mutable std::once_flag made;

    // The samples, made first if need be (safe from any thread).
    const std::vector<float>& pcm() const {
        if (make) std::call_once(made, [this] { samples = make(); });
        return samples;
    }
    bool has_sound() const { return make || !samples.empty(); }
};
using Audio_Clip = std::shared_ptr<const Audio_Clip_Data>;

enum class Url_Result { opened, refused_scheme, failed };

class Services {
  public:
    virtual ~Services() = default;

    // Starts a clip from its beginning; returns a voice id (> 0), 0 for an empty clip.
    virtual int play(const Audio_Clip& clip, bool loop, float volume);
    virtual void stop(int voice);
    virtual bool is_playing(int voice) const;
    // Muting keeps voices running silently (focus lost).
    virtual void set_muted(bool muted) { muted_ = muted; }
    bool muted() const { return muted_; }

    // Opens http and https addresses in the system browser; anything else is refused.
    Url_Result open_url(const std::string& url);

    // What happened, for tests.
    std::vector<std::string> opened_urls;
    int sounds_started = 0;

  protected:
    // The real opening, after the scheme check; on failure, why_not says why. Headless
    // only records it.
    virtual bool open_checked_url(const std::string&, std::string& /*why_not*/) { return true; }

    struct Voice {
        int id;
        Audio_Clip clip;
        bool loop;
        float volume;
    };
    std::vector<Voice> voices_;
    int next_voice_ = 1;
    bool muted_ = false;
};

bool is_web_address(const std::string& url);

}  // namespace tumble
