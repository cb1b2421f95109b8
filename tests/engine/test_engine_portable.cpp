// The portable number reading and writing must be indistinguishable from the standard
// library's: recordings and stored values are compared as text, and a browser build that
// read or wrote one number differently would replay differently.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/portable.h"

using namespace tumble;

namespace {

template <class T>
void expect_read_as_standard(std::string_view text) {
    SCOPED_TRACE(std::string(text));
    T ours = T(42), standard = T(42);
    const auto a = portable::from_chars(text.data(), text.data() + text.size(), ours);
    const auto b = std::from_chars(text.data(), text.data() + text.size(), standard);
    EXPECT_EQ(a.ec, b.ec);
    EXPECT_EQ(a.ptr - text.data(), b.ptr - text.data());
    if (std::isnan(standard)) {
        EXPECT_TRUE(std::isnan(ours));
        EXPECT_EQ(std::signbit(ours), std::signbit(standard));
    } else {
        // Bit for bit: the sign of zero too, and the value left alone after an error.
        EXPECT_EQ(portable::bit_cast<std::uint64_t>(static_cast<double>(ours)),
                  portable::bit_cast<std::uint64_t>(static_cast<double>(standard)));
    }
}

constexpr std::string_view number_texts[] = {
    // what recordings, pose texts, options and touch scripts hold
    "270",
    "254.602",
    "0.016666668",
    "-0.5",
    "1.00000",
    "-2.24000",
    "-0",
    "0",
    "1e3",
    "2.5E-3",
    // edges of float's range, near-halfway cases
    "3.4028235e38",
    "3.4028236e38",
    "1e40",
    "-1e40",
    "1.4e-45",
    "7e-46",
    "1e-40",
    "1e-50",
    "-1e-50",
    "1e-400",
    "0e400",
    "0.000000000000000000000000000000000000000000000000000001",
    "1e4000000000000000000000",
    "16777217",
    "0.1000000000000000055511151231257827",
    // spellings that are read, partly read, or refused
    "inf",
    "-Infinity",
    "INF",
    "nan",
    "nan(abc)",
    "-nan",
    "1e",
    "1e+",
    "1.",
    "-.5",
    "0x1p3",
    "+1",
    " 1",
    ".",
    "-",
    "",
    "e5",
    "1,5",
    "٣",
};

TEST(Portable, FloatsAreReadExactlyAsTheStandardReadsThem) {
    for (std::string_view text : number_texts) {
        expect_read_as_standard<float>(text);
        expect_read_as_standard<double>(text);
    }
}

std::string standard_text(float v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, end);
}

std::string c_library_text(float v) {
    char buf[64];
    auto [end, ec] = portable::to_chars_from_c_library(buf, buf + sizeof buf, v);
    EXPECT_EQ(ec, std::errc{});
    return std::string(buf, end);
}

TEST(Portable, ShortestFloatTextIsTheStandardOne) {
    using limits = std::numeric_limits<float>;
    const float special[] = {0.0f,
                             -0.0f,
                             limits::infinity(),
                             -limits::infinity(),
                             limits::max(),
                             limits::min(),
                             limits::denorm_min(),
                             1.0f / 60.0f,
                             0.1f,
                             1e-5f,
                             1e-4f,
                             1e-3f,
                             123456792.0f,
                             1e15f,
                             1e16f,
                             1e21f,
                             100000.0f,
                             1234567.0f,
                             270.0f};
    for (float v : special) EXPECT_EQ(c_library_text(v), standard_text(v)) << v;
    EXPECT_EQ(c_library_text(limits::quiet_NaN()), standard_text(limits::quiet_NaN()));
    EXPECT_EQ(c_library_text(-limits::quiet_NaN()), standard_text(-limits::quiet_NaN()));

    // Powers of two have a narrower gap below than above, the case where the nearest
    // short decimal and the shortest one that reads back can part.
    for (int e = -149; e <= 127; ++e) {
        const float p = std::ldexp(1.0f, e);
        ASSERT_EQ(c_library_text(p), standard_text(p)) << "2^" << e;
        ASSERT_EQ(c_library_text(-p), standard_text(-p)) << "-2^" << e;
    }
    // Frame times and coordinates of the kind recordings hold, then any bits at all.
    for (int k = 1; k <= 2000; ++k) {
        const float t = static_cast<float>(k) / 60.0f, x = static_cast<float>(k) * 0.37f;
        ASSERT_EQ(c_library_text(t), standard_text(t));
        ASSERT_EQ(c_library_text(x), standard_text(x));
    }
    std::mt19937 random(21);
    for (int i = 0; i < 200000; ++i) {
        const float v = portable::bit_cast<float>(static_cast<std::uint32_t>(random()));
        if (std::isnan(v)) continue;
        ASSERT_EQ(c_library_text(v), standard_text(v)) << portable::bit_cast<std::uint32_t>(v);
    }
}

TEST(Portable, ShortestFloatTextRefusesATooSmallBuffer) {
    char buf[4];
    auto [end, ec] = portable::to_chars_from_c_library(buf, buf + sizeof buf, 0.016666668f);
    EXPECT_EQ(ec, std::errc::value_too_large);
    EXPECT_EQ(end, buf + sizeof buf);
}

// The root of four is std::sqrt's root in every lane, to the bit: the trail's motion uses it.
TEST(Portable, RootsOfFourAreTheFloatRoots) {
    const float inf = std::numeric_limits<float>::infinity();
    const float cases[] = {0.0f, -0.0f, 1e-45f,      1.1754942e-38f,
                           2.0f, 0.3f,  16777217.0f, 3.4028235e38f,
                           inf,  -1.0f, -inf,        std::numeric_limits<float>::quiet_NaN()};
    std::mt19937 random(26);
    std::vector<float> values(std::begin(cases), std::end(cases));
    for (int i = 0; i < 100000; ++i)
        values.push_back(portable::bit_cast<float>(static_cast<std::uint32_t>(random())));
    while (values.size() % 4) values.push_back(1);
    for (std::size_t i = 0; i < values.size(); i += 4) {
        const portable::f32x4 roots =
            portable::sqrt(portable::f32x4{values[i], values[i + 1], values[i + 2], values[i + 3]});
        for (std::size_t l = 0; l < 4; ++l) {
            const float standard = std::sqrt(values[i + l]);
            if (std::isnan(standard))
                ASSERT_TRUE(std::isnan(roots[l])) << values[i + l];
            else
                ASSERT_EQ(portable::bit_cast<std::uint32_t>(roots[l]),
                          portable::bit_cast<std::uint32_t>(standard))
                    << values[i + l];
        }
    }
}

}  // namespace
