#pragma once
// What the world needs from the platform beyond input: sound and the system browser.
// The headless backend uses Services itself, which checks every call the same way a
// real backend would and keeps a record that tests can read.
#include <memory>
#include <string>
#include <vector>

namespace tumble {

// Mono float samples at a fixed rate, made at start-up.
struct Audio_Clip_Data {
    std::string name;
    int sample_rate = 44100;
    std::vector<float> samples;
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
