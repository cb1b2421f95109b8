#include "engine/platform/sdl/sdl_audio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "engine/log.h"

namespace tumble {

namespace {
// Holds the device lock for a scope (a no-op without a device).
struct Device_Lock {
    SDL_AudioDeviceID device;
    explicit Device_Lock(SDL_AudioDeviceID d) : device(d) {
        if (device) SDL_LockAudioDevice(device);
    }
    ~Device_Lock() {
        if (device) SDL_UnlockAudioDevice(device);
    }
};
}  // namespace

namespace {
// The sound libraries print their own lines while SDL probes for a device (ALSA's
// "cannot find card" and the like); the game says in one line of its own what came of
// it, so their stderr goes nowhere meanwhile.
class Quiet_Stderr {
  public:
    Quiet_Stderr() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~Quiet_Stderr() {
        std::fflush(stderr);
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    Quiet_Stderr(const Quiet_Stderr&) = delete;
    Quiet_Stderr& operator=(const Quiet_Stderr&) = delete;

  private:
    int saved_ = -1;
};
}  // namespace

SDL_AudioDeviceID Sdl_Services::open_device(std::string& why_not) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why_not = SDL_GetError();
        return 0;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;  // about 23 ms: a knock follows the tap closely
    want.callback = &Sdl_Services::callback;
    want.userdata = this;
    SDL_AudioDeviceID device =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (!device) {
        why_not = std::string(SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?") +
                  ": " + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    channels_ = have.channels;
    mixer_.set_output_rate(have.freq);
    return device;
}

Sdl_Services::Sdl_Services() = default;

void Sdl_Services::open_device_now() {
    if (opened_) return;
    opened_ = true;
    std::string why_not, why_not_silent;
    {
        Quiet_Stderr quiet;
        device_ = open_device(why_not);
        if (!device_) {
            // SDL's silent driver keeps time like a real device: sounds still end.
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
            device_ = open_device(why_not_silent);
            SDL_ResetHint(SDL_HINT_AUDIODRIVER);
            silent_ = device_ != 0;
        }
    }
    if (!device_) {
        log::error("no sound (" + why_not + "; " + why_not_silent + "); the game runs silently");
        return;
    }
    if (silent_) log::info("no sound device (" + why_not + "); the game plays silently");
    SDL_PauseAudioDevice(device_, 0);
}

Sdl_Services::~Sdl_Services() {
    if (!device_) return;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Sdl_Services::callback(void* self, Uint8* stream, int bytes) {
    auto* s = static_cast<Sdl_Services*>(self);
    int frames = bytes / static_cast<int>(sizeof(float)) / s->channels_;
    s->mixer_.mix(reinterpret_cast<float*>(stream), frames, s->channels_);
}

// The mixer holds the voices with or without a device (one that never opens keeps them
// playing until stopped, as the headless services do).
int Sdl_Services::play(const Audio_Clip& clip, bool loop, float volume) {
    Device_Lock lock(device_);
    return mixer_.play(clip, loop, volume);
}

void Sdl_Services::stop(int voice) {
    Device_Lock lock(device_);
    mixer_.stop(voice);
}

bool Sdl_Services::is_playing(int voice) const {
    Device_Lock lock(device_);
    return mixer_.is_playing(voice);
}

void Sdl_Services::set_muted(bool muted) {
    Services::set_muted(muted);
    Device_Lock lock(device_);
    mixer_.set_muted(muted);
}

Status<Url_Error> Sdl_Services::open_checked_url(const std::string& url) {
    return browser_.open(url);
}

}  // namespace tumble
