#pragma once
#include <cstdint>

namespace tumble {

// Clocks of the running game.
struct Time {
    float frame_time = 1.0f / 60.0f;  // duration of the last frame, seconds
    float physics_step = 0.02f;       // fixed duration of one physics step
    bool in_physics = false;          // inside the physics phase of the frame
    double since_start = 0;           // sum of all frame times so far
    std::int64_t frame_count = 0;     // frames begun since the world started
    int target_frame_rate = 60;       // what the window backend paces to

    // "The current time step": the physics step inside the physics phase (and the
    // sequences it resumes), the frame time everywhere else.
    float delta() const { return in_physics ? physics_step : frame_time; }
};

// The clock time from which a wait of `seconds` begun at `now` is over. Frame times and
// waits are floats, each rounded by up to a part in 16 million (0.01 s is 0.0099999998),
// so a sum of frame times falls a hair short of the wait it should meet: 0.05 s at 0.01 s
// frames must end on the fifth frame, not the sixth. A millionth of the wait (and a
// nanosecond) absorbs the rounding of any number of frames, far below a frame.
inline double due_time(double now, double seconds) {
    return now + seconds - (seconds * 1e-6 + 1e-9);
}

}  // namespace tumble
