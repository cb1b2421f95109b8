#pragma once
// Sound through an SDL audio device; the system browser is Sdl_Browser's (sdl_browser.h).
// Without a sound device the game opens SDL's silent driver, which keeps time like a
// real one, and says so in one line.
//
// The device is opened by open_device_now(), which the window backend calls once the first
// frame is on the screen: finding there is no device costs SDL a wait of its own (its
// device watcher's sleep) that the first frame should not pay. Sounds played before then
// are kept in the mixer and start when the device does.
#include <SDL.h>

#include "engine/audio/voice_mixer.h"
#include "engine/platform/sdl/sdl_browser.h"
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
    // Opens the device (or the silent driver); later calls do nothing.
    void open_device_now();
    bool device_opened() const { return opened_; }
    bool has_device() const { return device_ != 0; }
    // No device opened; the silent driver stands in.
    bool is_silent() const { return silent_; }

  protected:
    Status<Url_Error> open_checked_url(const std::string& url) override;

  private:
    SDL_AudioDeviceID open_device(std::string& why_not);
    static void callback(void* self, Uint8* stream, int bytes);
    SDL_AudioDeviceID device_ = 0;
    bool opened_ = false;
    bool silent_ = false;
    int channels_ = 2;
    Voice_Mixer mixer_;
    Sdl_Browser browser_;
};

}  // namespace tumble
