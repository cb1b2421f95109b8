#pragma once
// Sound through Web Audio and new tabs through window.open. The game's own mixer makes
// the samples; the page pulls them on the main thread (a script processor node), so no
// threads and no shared memory are needed. Browsers start sound only after a touch: the
// audio context is resumed on the first one.
#include "engine/audio/voice_mixer.h"
#include "engine/services.h"

namespace tumble {

class Web_Services : public Services {
  public:
    Web_Services();
    ~Web_Services() override;
    Web_Services(const Web_Services&) = delete;
    Web_Services& operator=(const Web_Services&) = delete;

    int play(const Audio_Clip& clip, bool loop, float volume) override;
    void stop(int voice) override;
    bool is_playing(int voice) const override;
    void set_muted(bool muted) override;

    // Called by the page's audio node: mixes `frames` mono samples, returns where they are.
    const float* mix(int frames);

  protected:
    Status<Url_Error> open_checked_url(const std::string& url) override;

  private:
    Voice_Mixer mixer_;
    std::vector<float> buffer_;
    bool has_audio_ = false;
};

}  // namespace tumble
