// The value of a number in the form the pose texts are written in, "[-]d.ddddd" or
// "[-]dd.ddddd": its digits without the point, a whole number below 10^7, over 10^5.
#pragma once

#include <cstdint>

#include "engine/portable.h"

namespace tumble::pose_text {

// The digits written_value reads are below this.
inline constexpr std::uint32_t written_digits_limit = 10'000'000;

// The nearest float to ±digits / 10^5 (what from_chars answers for the text), for digits
// below written_digits_limit. In double, digits is exact and its product with 1e-5 is within
// a double's unit of the quotient; rounding that to float gives the nearest float for every
// such digits, because none of their quotients lies that close to halfway between two floats
// (the tests check all ten million). A factor of -1e-5 gives the negative: IEEE rounding is
// the same on both sides of zero, and "-0.00000" stays negative zero.
//
// The whole number becomes a double through its bits, not through a conversion instruction:
// that instruction writes only part of its register, so it waits for the number read before
// it, and every number of a text waited on the one before.
inline float written_value(std::uint32_t digits, bool negative) {
    constexpr double two_to_52 = 4503599627370496.0;  // its last bit is worth 1
    const double whole =
        portable::bit_cast<double>(portable::bit_cast<std::uint64_t>(two_to_52) | digits) -
        two_to_52;
    static constexpr double scale[2] = {1e-5, -1e-5};
    return static_cast<float>(whole * scale[negative]);
}

}  // namespace tumble::pose_text
