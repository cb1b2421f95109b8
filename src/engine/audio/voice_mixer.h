#pragma once
// Mixes the playing voices into an output buffer. Not thread-safe by itself: the sound
// backend calls it from the audio thread under the device lock.
#include <vector>

#include "engine/services.h"

namespace tumble {

class Voice_Mixer {
  public:
    explicit Voice_Mixer(int output_rate = 44100) : output_rate_(output_rate) {}
    void set_output_rate(int rate) { output_rate_ = rate; }

    // Returns the voice id (> 0), 0 for a clip with no samples.
    int play(const Audio_Clip& clip, bool loop, float volume);
    void stop(int voice);
    bool is_playing(int voice) const;
    // Muted voices go on (silently), so a sound is where it should be when sound returns.
    void set_muted(bool muted) { muted_ = muted; }
    int voice_count() const { return static_cast<int>(voices_.size()); }

    // Writes `frames` frames of `channels` interleaved samples (the same on every channel);
    // voices that reach their end stop.
    void mix(float* out, int frames, int channels);

  private:
    struct Voice {
        int id;
        Audio_Clip clip;
        bool loop;
        float volume;
        double position = 0;  // in clip samples
    };
    std::vector<Voice> voices_;
    int next_id_ = 1;
    int output_rate_;
    bool muted_ = false;
};

}  // namespace tumble
