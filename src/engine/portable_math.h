#pragma once
// The transcendental functions the game's outcome depends on, computed the same to the
// bit by every build. The C libraries of our targets (glibc on the desktop, musl in
// emscripten) round sin, cos, log... differently in the last place now and then, and a
// compiler may fold a call with a constant at build time its own way; these use only
// +, -, *, /, sqrt, floor, frexp and ldexp, which IEEE 754 defines exactly, so every
// build that does not contract a * b + c into one rounding (the build turns that off)
// gets the same bits. docs/engine.md says which operations are identical and why.
//
// Accuracy: within a few units in the last place of the double result, pow within 32 (the
// table in tests/engine/test_engine_portable_math.cpp bounds each); the float forms round the
// double result once, so they are within one unit of the library's float.
namespace tumble::portable {

inline constexpr double pi = 3.14159265358979311600e+00;

double sin(double x);
double cos(double x);
double tan(double x);
double atan2(double y, double x);
double acos(double x);  // NaN outside -1..1
double log(double x);   // natural; NaN below 0, -inf at 0
double exp(double x);
double pow(double x, double y);  // x >= 0, or x < 0 with a whole y
double hypot(double x, double y);

// The float forms: worked in double, rounded once.
float sin(float x);
float cos(float x);
float tan(float x);
float atan2(float y, float x);
float acos(float x);
float log(float x);
float exp(float x);
float pow(float x, float y);

}  // namespace tumble::portable
