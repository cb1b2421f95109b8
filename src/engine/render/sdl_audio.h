#pragma once
// Sound through an SDL audio device, and the system browser through SDL_OpenURL.
// Without a sound device (SDL_AUDIODRIVER=dummy, or none at all) the calls still work.
#include <SDL.h>

#include "engine/render/voice_mixer.h"
#include "engine/services.h"

namespace tumble {

class Sdl_Services : public Services {
  public:
    Sdl_Services();
    ~Sdl_Services() override;
    Sdl_Services(const Sdl_Services&) = delete;
    Sdl_Services& operator=(const Sdl_Services&) = delete;

    int play(const Audio_Clip& clip, bool loop, float volume) override;
    void stop(int voice) override;
    bool is_playing(int voice) const override;
    void set_muted(bool muted) override;
    bool has_device() const { return device_ != 0; }

  protected:
    bool open_checked_url(const std::string& url, std::string& why_not) override;

  private:
    static void callback(void* self, Uint8* stream, int bytes);
    SDL_AudioDeviceID device_ = 0;
    int channels_ = 2;
    Voice_Mixer mixer_;
};

}  // namespace tumble
