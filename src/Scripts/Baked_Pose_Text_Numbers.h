// The value of a number in the form the pose texts are written in, "[-]d.ddddd" or
// "[-]dd.ddddd": its digits without the point, a whole number below 10^7, over 10^5.
#pragma once

#include <cstdint>
#include <cstring>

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

// A written number as eight characters: "dd.ddddd", a one-digit number with a "0" put in
// front ("-3.25000" is "03.25000"), the first character in the word's lowest byte, and bit 7
// of the point (the third character) set for a negative number.
inline constexpr std::uint64_t negative_mark = 0x80'0000;
// What these characters are less, each: "0", and "." for the point (which is then 0, and
// weighs nothing below; a "." borrows nothing from the digit after it).
inline constexpr std::uint64_t written_zeros = 0x3030'3030'302E'3030;
// Added to those values, bit 7 is set in a byte that held no digit (no point): see below.
inline constexpr std::uint64_t not_digit_carry = 0x7676'7676'767F'7676;

// Whether the eight characters less written_zeros had a byte that was no digit (no point).
// The lowest such byte borrows nothing from below: when it was below what was taken from it
// it becomes 0xD0 or more (bit 7 set); otherwise 1 (a point) or 10 (a digit) or more, which
// not_digit_carry takes to bit 7, or which has bit 7 already. The good bytes below it add no
// carry.
inline constexpr std::uint64_t not_digits(std::uint64_t values) {
    return ((values + not_digit_carry) | values) & 0x8080'8080'8080'8080;
}

// The value of one written number from its eight characters, and whether they were one:
// out is then written_value of its digits.
inline bool written_value_of(std::uint64_t characters, float& out) {
    const std::uint64_t sign = characters & negative_mark;
    std::uint64_t v = (characters ^ sign) - written_zeros;
    if (not_digits(v) != 0) return false;
    // Pairs (the first character in the lowest byte is the highest): the whole part, then the
    // first fraction digit (the point is 0), then two pairs; their weights 10^5, 10^4, 10^2, 1.
    v = (v * 10) + (v >> 8);
    v = (((v & 0x0000'00FF'0000'00FF) * (100 + (100000ULL << 32))) +
         (((v >> 16) & 0x0000'00FF'0000'00FF) * (1 + (10000ULL << 32)))) >>
        32;
    out = written_value(static_cast<std::uint32_t>(v), sign != 0);
    return true;
}

// The values of four written numbers at once, from their characters as above: out[i] is
// written_value_of(characters i). False, and out meaningless, when one was no number.
//
// On vectors of 16 bytes, which every compiler of ours lowers to the target's vector
// instructions (or to plain ones where there are none): pairs of characters, then fours, each
// four exact in float, the two fours of a number joined (below 10^7, still exact), then one
// division, rounded once to the nearest float as written_value gives. The sign goes on last
// as a bit, so "-0.00000" stays negative zero. The vectors are made from the elements, never
// copied from memory: the elements were just written one by one, and a wide load of narrow
// stores waits for them to reach the cache.
inline bool written_values(std::uint64_t c0, std::uint64_t c1, std::uint64_t c2, std::uint64_t c3,
                           float (&out)[4]) {
    using u64x2 = std::uint64_t __attribute__((vector_size(16)));
    using u32x4 = std::uint32_t __attribute__((vector_size(16)));
    using u16x8 = std::uint16_t __attribute__((vector_size(16)));
    using i32x4 = std::int32_t __attribute__((vector_size(16)));
    using f32x4 = float __attribute__((vector_size(16)));

    const u64x2 first = {c0, c1};
    const u64x2 second = {c2, c3};
    const u64x2 first_signs = first & negative_mark;
    const u64x2 second_signs = second & negative_mark;
    const u64x2 a = (first ^ first_signs) - written_zeros;
    const u64x2 b = (second ^ second_signs) - written_zeros;
    const u64x2 no_digit =
        (((a + not_digit_carry) | a) | ((b + not_digit_carry) | b)) & 0x8080'8080'8080'8080;
    if ((no_digit[0] | no_digit[1]) != 0) return false;

    const auto fours = [](u64x2 v) {
        // Pairs: the first character of each (the lower byte) times 10, plus the second.
        u16x8 w = (u16x8)v;
        w = (w & 0xFF) * 10 + (w >> 8);
        // Fours: the first pair of each (the lower half) times 10 for the whole part and the
        // digit after the point, 100 for two digits, plus the second; made in the halves
        // (below 10^4).
        w *= u16x8{10, 1, 100, 1, 10, 1, 100, 1};
        const u32x4 d = (u32x4)w;
        return (d & 0xFFFF) + (d >> 16);  // of a number: the higher four, then the lower
    };
    const u32x4 fa = fours(a);
    const u32x4 fb = fours(b);
    const u32x4 high = __builtin_shufflevector(fa, fb, 0, 2, 4, 6);
    const u32x4 low = __builtin_shufflevector(fa, fb, 1, 3, 5, 7);
    const f32x4 whole = __builtin_convertvector((i32x4)high, f32x4) * 10000.0f +
                        __builtin_convertvector((i32x4)low, f32x4);  // below 10^7: exact
    const f32x4 value = whole / 100000.0f;
    const u32x4 signs =
        __builtin_shufflevector((u32x4)first_signs, (u32x4)second_signs, 0, 2, 4, 6);
    const u32x4 bits = (u32x4)value ^ (signs << 8);
    std::memcpy(out, &bits, sizeof bits);
    return true;
}

}  // namespace tumble::pose_text
