#include "engine/portable_math.h"

#include <cmath>
#include <limits>

namespace tumble::portable {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double half_pi = 1.57079632679489655800e+00;

// pi / 2 in three parts of 33 bits: n * part is exact for n below 2^20, so the reduced
// angle keeps its accuracy up to about 1.6 million radians (beyond, the angle is first
// taken modulo a rounded 2 pi: the same everywhere, if no longer close to the library).
constexpr double pio2_1 = 1.57079632673412561417e+00;
constexpr double pio2_2 = 6.07710050630396597660e-11;
constexpr double pio2_3 = 2.02226624871116645580e-21;
constexpr double two_over_pi = 6.36619772367581382433e-01;
constexpr double two_pi = 6.28318530717958623200e+00;

// ln 2 in two parts; the first has its low bits zero, so e * ln2_hi is exact for every
// binary exponent e.
constexpr double ln2_hi = 6.93147180369123816490e-01;
constexpr double ln2_lo = 1.90821492927058770002e-10;
constexpr double inv_ln2 = 1.44269504088896338700e+00;
constexpr double sqrt_half = 7.07106781186547524401e-01;

constexpr double factorial(int n) {
    double f = 1;
    for (int k = 2; k <= n; ++k) f *= k;
    return f;
}

// The series' coefficients, worked out once by the compiler (IEEE division, the same in
// every build): c[i] for the term of power `first + 2 i` (or `first + i`), signs included.
template <int N>
struct Coefficients {
    double c[N];
};
constexpr auto sin_c = [] {
    Coefficients<9> t{};  // r^3 .. r^19
    for (int i = 0; i < 9; ++i) t.c[i] = (i % 2 ? 1 : -1) / factorial(3 + 2 * i);
    return t;
}();
constexpr auto cos_c = [] {
    Coefficients<9> t{};  // r^4 .. r^20
    for (int i = 0; i < 9; ++i) t.c[i] = (i % 2 ? -1 : 1) / factorial(4 + 2 * i);
    return t;
}();
constexpr auto atan_c = [] {
    Coefficients<9> t{};  // t^3 .. t^19
    for (int i = 0; i < 9; ++i) t.c[i] = (i % 2 ? 1.0 : -1.0) / (3 + 2 * i);
    return t;
}();
constexpr auto atanh_c = [] {
    Coefficients<11> t{};  // s^3 .. s^23
    for (int i = 0; i < 11; ++i) t.c[i] = 1.0 / (3 + 2 * i);
    return t;
}();
constexpr auto exp_c = [] {
    Coefficients<13> t{};  // r^2 .. r^14
    for (int i = 0; i < 13; ++i) t.c[i] = 1 / factorial(2 + i);
    return t;
}();

// c[0] + z (c[1] + z (c[2] + ...)), by Horner's rule from the last.
template <int N>
double horner(const Coefficients<N>& k, double z) {
    double p = k.c[N - 1];
    for (int i = N - 2; i >= 0; --i) p = p * z + k.c[i];
    return p;
}

// sin and cos of r in -pi/4..pi/4, as Taylor series in r^2 (the first term left out is
// below 1e-19 of the result).
double sin_kernel(double r) {
    const double z = r * r;
    return r + r * z * horner(sin_c, z);
}
double cos_kernel(double r) {
    const double z = r * r;
    return 1 - (0.5 * z - z * z * horner(cos_c, z));
}

// x = n * pi/2 + r with r in about -pi/4..pi/4; returns n mod 4.
int reduce(double x, double& r) {
    if (std::fabs(x) > 1.6e6) x = std::fmod(x, two_pi);  // fmod is exact
    const double n = std::floor(x * two_over_pi + 0.5);
    r = ((x - n * pio2_1) - n * pio2_2) - n * pio2_3;
    const long long q = static_cast<long long>(n);
    return static_cast<int>(q & 3);
}

// atan of t in 0..1: the angle halved three times (tan(a/2) = t / (1 + sqrt(1 + t^2)))
// brings t below tan(pi/32) = 0.099, where the series converges fast.
double atan_01(double t) {
    for (int k = 0; k < 3; ++k) t = t / (1 + std::sqrt(1 + t * t));
    const double z = t * t;
    return 8 * (t + t * z * horner(atan_c, z));
}

}  // namespace

double sin(double x) {
    if (!std::isfinite(x)) return nan;
    if (x == 0) return x;  // keeps the sign of -0
    double r;
    switch (reduce(x, r)) {
        case 0:
            return sin_kernel(r);
        case 1:
            return cos_kernel(r);
        case 2:
            return -sin_kernel(r);
        default:
            return -cos_kernel(r);
    }
}

double cos(double x) {
    if (!std::isfinite(x)) return nan;
    double r;
    switch (reduce(x, r)) {
        case 0:
            return cos_kernel(r);
        case 1:
            return -sin_kernel(r);
        case 2:
            return -cos_kernel(r);
        default:
            return sin_kernel(r);
    }
}

double tan(double x) {
    if (!std::isfinite(x)) return nan;
    double r;
    const int q = reduce(x, r);
    const double s = sin_kernel(r), c = cos_kernel(r);
    return q % 2 == 0 ? s / c : -c / s;
}

double atan2(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return x + y;
    const double ax = std::fabs(x), ay = std::fabs(y);
    double a;
    if (ay == 0)
        a = 0;
    else if (std::isinf(ax) && std::isinf(ay))
        a = half_pi / 2;
    else if (ay <= ax)
        a = atan_01(ay / ax);
    else
        a = half_pi - atan_01(ax / ay);
    if (std::signbit(x)) a = pi - a;
    return std::copysign(a, y);
}

double acos(double x) {
    if (!(std::fabs(x) <= 1)) return nan;
    return atan2(std::sqrt((1 - x) * (1 + x)), x);
}

double log(double x) {
    if (std::isnan(x) || x < 0) return nan;
    if (x == 0) return -inf;
    if (std::isinf(x)) return inf;
    int e = 0;
    double m = std::frexp(x, &e);  // 0.5 <= m < 1
    if (m < sqrt_half) {
        m *= 2;
        --e;
    }
    // log m = 2 atanh(s), s = (m - 1) / (m + 1), |s| <= 0.172.
    const double f = m - 1;
    const double s = f / (2 + f), z = s * s;
    const double log_m = 2 * s + 2 * s * z * horner(atanh_c, z);
    return e * ln2_hi + (log_m + e * ln2_lo);
}

double exp(double x) {
    if (std::isnan(x)) return x;
    if (x > 709.782712893384) return inf;
    if (x < -745.1332191019412) return 0;
    // x = k ln 2 + r, |r| <= 0.347; exp x = 2^k exp r.
    const double k = std::floor(x * inv_ln2 + 0.5);
    const double r = (x - k * ln2_hi) - k * ln2_lo;
    const double e = 1 + (r + r * r * horner(exp_c, r));
    return std::ldexp(e, static_cast<int>(k));
}

double pow(double x, double y) {
    if (y == 0 || x == 1) return 1;
    if (std::isnan(x) || std::isnan(y)) return x + y;
    if (x == 0) return y > 0 ? 0 : inf;
    if (x < 0) {
        if (std::floor(y) != y) return nan;
        const double magnitude = exp(y * log(-x));
        return std::fmod(y, 2) == 0 ? magnitude : -magnitude;
    }
    return exp(y * log(x));
}

double hypot(double x, double y) {
    const double ax = std::fabs(x), ay = std::fabs(y);
    if (std::isinf(ax) || std::isinf(ay)) return inf;
    if (std::isnan(ax) || std::isnan(ay)) return nan;
    const double big = ax > ay ? ax : ay, small = ax > ay ? ay : ax;
    if (big == 0) return 0;
    const double r = small / big;
    return big * std::sqrt(1 + r * r);
}

float sin(float x) {
    return static_cast<float>(sin(static_cast<double>(x)));
}
float cos(float x) {
    return static_cast<float>(cos(static_cast<double>(x)));
}
float tan(float x) {
    return static_cast<float>(tan(static_cast<double>(x)));
}
float atan2(float y, float x) {
    return static_cast<float>(atan2(static_cast<double>(y), static_cast<double>(x)));
}
float acos(float x) {
    return static_cast<float>(acos(static_cast<double>(x)));
}
float log(float x) {
    return static_cast<float>(log(static_cast<double>(x)));
}
float exp(float x) {
    return static_cast<float>(exp(static_cast<double>(x)));
}
float pow(float x, float y) {
    return static_cast<float>(pow(static_cast<double>(x), static_cast<double>(y)));
}

}  // namespace tumble::portable
