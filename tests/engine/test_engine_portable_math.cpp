// The engine's own transcendental functions: close to the C library's, and the same bits
// in every build (the pinned hash below is what the desktop, sanitizer and wasm builds
// all compute).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "engine/portable_math.h"

namespace portable = tumble::portable;

namespace {

// Units in the last place between two doubles of the same sign (their bit patterns are
// ordered as the numbers are).
std::int64_t ulps(double a, double b) {
    if (a == b) return 0;
    std::int64_t ia, ib;
    std::memcpy(&ia, &a, 8);
    std::memcpy(&ib, &b, 8);
    if ((ia < 0) != (ib < 0)) return std::numeric_limits<std::int64_t>::max();
    return ia > ib ? ia - ib : ib - ia;
}
std::int64_t ulps(float a, float b) {
    if (a == b) return 0;
    std::int32_t ia, ib;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    if ((ia < 0) != (ib < 0)) return std::numeric_limits<std::int64_t>::max();
    return ia > ib ? ia - ib : ib - ia;
}

struct Function_Case {
    const char* name;
    std::function<double(double)> ours;
    std::function<double(double)> library;
    double low, high;   // the inputs tried: evenly spread and random in low..high
    std::int64_t ulps;  // the bound on the double result
    // Near a zero of the function the relative error means little: there the bound is
    // an absolute one instead, in units of the double epsilon.
    double absolute = 0;
};

std::vector<double> inputs(double low, double high) {
    std::vector<double> xs;
    for (int i = 0; i <= 20000; ++i) xs.push_back(low + (high - low) * i / 20000.0);
    std::mt19937_64 g(23);
    std::uniform_real_distribution<double> d(low, high);
    for (int i = 0; i < 20000; ++i) xs.push_back(d(g));
    return xs;
}

TEST(Portable_Math, StaysWithinItsBoundOfTheLibrary) {
    using F = double (*)(double);
    auto two = [](double (*f)(double, double), double y) {
        return [f, y](double x) { return f(x, y); };
    };
    const double eps = std::numeric_limits<double>::epsilon();
    const Function_Case cases[] = {
        {"sin", F(portable::sin), F(std::sin), -40, 40, 2, 2 * eps},
        {"sin, large angles", F(portable::sin), F(std::sin), -1.5e6, 1.5e6, 4, 1e4 * eps},
        {"cos", F(portable::cos), F(std::cos), -40, 40, 2, 2 * eps},
        {"tan", F(portable::tan), F(std::tan), -1.5, 1.5, 4, 2 * eps},
        {"acos", F(portable::acos), F(std::acos), -1, 1, 4},
        {"log", F(portable::log), F(std::log), 1e-300, 10, 2, 2 * eps},
        {"log near 1", F(portable::log), F(std::log), 0.5, 2, 2, 2 * eps},
        {"exp", F(portable::exp), F(std::exp), -700, 700, 4},
        {"exp of small", F(portable::exp), F(std::exp), -1, 1, 2},
        {"atan2 (y, 1)", two(portable::atan2, 1), two(std::atan2, 1), -50, 50, 4},
        {"atan2 (y, -0.3)", two(portable::atan2, -0.3), two(std::atan2, -0.3), -50, 50, 4},
        {"pow (x, 2.4)", two(portable::pow, 2.4), two(std::pow, 2.4), 0, 100, 32},
        {"pow (x, -0.7)", two(portable::pow, -0.7), two(std::pow, -0.7), 1e-3, 1e3, 32},
        {"hypot (x, 0.75)", two(portable::hypot, 0.75), two(std::hypot, 0.75), -1e3, 1e3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::int64_t worst = 0;
        double worst_at = 0;
        for (double x : inputs(c.low, c.high)) {
            const double want = c.library(x), got = c.ours(x);
            if (c.absolute > 0 && std::fabs(got - want) <= c.absolute) continue;
            if (std::int64_t u = ulps(got, want); u > worst) worst = u, worst_at = x;
        }
        EXPECT_LE(worst, c.ulps) << "worst at x = " << worst_at;
    }
}

TEST(Portable_Math, FloatFormsAreWithinOneUnitOfTheLibrarysFloat) {
    struct Float_Case {
        const char* name;
        float (*ours)(float);
        float (*library)(float);
        float low, high;
    };
    const Float_Case cases[] = {
        {"sinf", portable::sin, std::sin, -20, 20},   {"cosf", portable::cos, std::cos, -20, 20},
        {"tanf", portable::tan, std::tan, -1.5, 1.5}, {"acosf", portable::acos, std::acos, -1, 1},
        {"logf", portable::log, std::log, 1e-7f, 1},  {"expf", portable::exp, std::exp, -80, 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::int64_t worst = 0;
        for (int i = 0; i <= 200000; ++i) {
            const float x = c.low + (c.high - c.low) * static_cast<float>(i) / 200000.0f;
            const float want = c.library(x), got = c.ours(x);
            if (std::fabs(want) < 1e-6f && std::fabs(got - want) < 1e-12f) continue;
            worst = std::max(worst, ulps(got, want));
        }
        EXPECT_LE(worst, 1);
    }
}

TEST(Portable_Math, EdgesAreTheLibrarysEdges) {
    const double inf = std::numeric_limits<double>::infinity();
    const double pi = portable::pi;
    EXPECT_TRUE(std::isnan(portable::sin(inf)));
    EXPECT_TRUE(std::isnan(portable::cos(std::nan(""))));
    EXPECT_TRUE(std::isnan(portable::log(-1.0)));
    EXPECT_TRUE(std::isnan(portable::acos(1.0000001)));
    EXPECT_TRUE(std::isnan(portable::pow(-2.0, 0.5)));
    EXPECT_EQ(portable::log(0.0), -inf);
    EXPECT_EQ(portable::log(inf), inf);
    EXPECT_EQ(portable::log(1.0), 0.0);
    EXPECT_EQ(portable::exp(0.0), 1.0);
    EXPECT_EQ(portable::exp(710.0), inf);
    EXPECT_EQ(portable::exp(-746.0), 0.0);
    EXPECT_EQ(portable::exp(-inf), 0.0);
    EXPECT_DOUBLE_EQ(portable::pow(-2.0, 3.0), -8.0);
    EXPECT_EQ(portable::pow(0.0, 2.0), 0.0);
    EXPECT_EQ(portable::pow(5.0, 0.0), 1.0);
    EXPECT_EQ(portable::sin(0.0), 0.0);
    EXPECT_TRUE(std::signbit(portable::sin(-0.0)));
    EXPECT_EQ(portable::cos(0.0), 1.0);
    EXPECT_EQ(portable::acos(1.0), 0.0);
    EXPECT_EQ(portable::acos(-1.0), pi);
    EXPECT_EQ(portable::atan2(0.0, -1.0), pi);
    EXPECT_EQ(portable::atan2(-0.0, -1.0), -pi);
    EXPECT_EQ(portable::atan2(1.0, 0.0), pi / 2);
    EXPECT_EQ(portable::atan2(-1.0, 0.0), -pi / 2);
    EXPECT_EQ(portable::atan2(inf, inf), pi / 4);
    EXPECT_EQ(portable::atan2(0.0, 0.0), 0.0);
    EXPECT_EQ(portable::hypot(3.0, -4.0), 5.0);
    EXPECT_EQ(portable::hypot(-inf, std::nan("")), inf);
}

// The bits of many results, hashed. Every build of the game must compute exactly these:
// a compiler that contracts a * b + c, folds a constant its own way or a library call
// that slipped back in shows here (in the sanitizer build too, which runs this at -O0).
TEST(Portable_Math, GivesTheSameBitsInEveryBuild) {
    std::uint64_t h = 14695981039346656037ull;
    auto mix = [&](double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        for (int k = 0; k < 8; ++k) h = (h ^ ((bits >> (8 * k)) & 0xff)) * 1099511628211ull;
    };
    for (int i = 0; i < 4000; ++i) {
        const double x = -30 + i * 0.015625 + i * 1e-7;
        mix(portable::sin(x));
        mix(portable::cos(x));
        mix(portable::tan(x));
        mix(portable::atan2(x, 0.75));
        mix(portable::acos(x / 30));
        mix(portable::log(std::fabs(x) + 1e-3));
        mix(portable::exp(x));
        mix(portable::pow(std::fabs(x), 0.3));
        mix(portable::hypot(x, 1.5));
        mix(portable::sin(static_cast<float>(x)));
        mix(portable::log(static_cast<float>(std::fabs(x) + 1e-3)));
    }
    EXPECT_EQ(h, 0x2219d140f4b4da74u) << std::hex << h;
}

}  // namespace
