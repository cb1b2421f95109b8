/*
 * Turns an engine's raw 32-bit draws into integers and floats; each draw moves the engine on, so
 * call order decides every later number.
 */
#include "engine/random.h"

namespace tumble {

int Random::range(int a, int b) {
    if (b <= a) return a;
    std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a);
    // Rejection sampling keeps every value equally likely.
    std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % span);
    // For a span of 6 the limit is 4294967292, so four raw values are redrawn.
    std::uint64_t x;
    do {
        x = engine_();
    } while (x >= limit);
    return static_cast<int>(a + static_cast<std::int64_t>(x % span));
}

float Random::value() {
    return static_cast<float>(static_cast<double>(engine_()) / 4294967295.0);
}

float Random::range(float a, float b) {
    return a + (b - a) * value();
}

}  // namespace tumble
