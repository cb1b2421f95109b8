#pragma once
#include <cstdint>
#include <random>

namespace tumble {

// The game's one random generator. Seeded, so a headless run is repeatable.
// mt19937 is specified by the standard, but the standard distributions are not, so
// the draws below are written out to give the same numbers on every library.
class Random {
  public:
    explicit Random(std::uint32_t seed = 1) : engine_(seed) {}
    void seed(std::uint32_t s) { engine_.seed(s); }

    // a included, b excluded; returns a when b <= a.
    int range(int a, int b);
    // Both ends included.
    float range(float a, float b);
    // 0..1, both ends included.
    float value();

  private:
    std::mt19937 engine_;
};

}  // namespace tumble
