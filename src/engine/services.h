#pragma once
// What the world needs from the platform beyond input: sound and the system browser.
// Every backend implements this contract (the headless one: engine/headless_services.h,
// which also keeps the record tests read).
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/result.h"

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

// Why an address was not opened.
enum class Url_Error {
    refused_scheme,  // not an http or https address: nothing else is opened
    failed,          // the system browser could not open it
};

class Services {
  public:
    virtual ~Services() = default;

    // Starts a clip from its beginning; returns a voice id (> 0), 0 for an empty clip.
    virtual int play(const Audio_Clip& clip, bool loop, float volume) = 0;
    virtual void stop(int voice) = 0;
    virtual bool is_playing(int voice) const = 0;
    // Muting keeps voices running silently (focus lost).
    virtual void set_muted(bool muted) { muted_ = muted; }
    bool muted() const { return muted_; }

    // Opens http and https addresses in the system browser; anything else is refused.
    // The problem's message names the address, for the caller to report.
    Status<Url_Error> open_url(const std::string& url);
    // How many addresses reached the browser so far (the game tells a link that opened
    // from one that did not).
    std::size_t urls_opened() const { return urls_opened_; }

  protected:
    // The real opening, after the scheme check; on failure, the message says why.
    virtual Status<Url_Error> open_checked_url(const std::string& url) = 0;

  private:
    bool muted_ = false;
    std::size_t urls_opened_ = 0;
};

bool is_web_address(const std::string& url);

}  // namespace tumble
