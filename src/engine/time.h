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

}  // namespace tumble
