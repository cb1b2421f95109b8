#pragma once
// The one place that knows how the C++ libraries (and vector instructions) of our targets
// differ. The rest of the code says tumble::coro::..., portable::bit_cast,
// portable::from_chars, portable::to_chars and portable::sqrt, and compiles alike with GCC's
// library on the desktop and with the older libc++ of Debian's emscripten (no <coroutine>, no
// std::bit_cast, no from_chars or to_chars for floating point).
#include <charconv>
#include <cmath>
#include <system_error>
#include <type_traits>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#if __has_include(<coroutine>)
#include <coroutine>
namespace tumble::coro {
using std::coroutine_handle;
using std::noop_coroutine;
using std::suspend_always;
using std::suspend_never;
}  // namespace tumble::coro
#else
#include <experimental/coroutine>
namespace tumble::coro {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace tumble::coro
#endif

namespace tumble::portable {

// Four floats in a vector, GCC's and clang's extension: lowered to the target's vector
// instructions, or to plain ones where it has none. Each lane's +, -, * and / is the IEEE
// operation of one float, so a lane gives the bits its float form gives.
using f32x4 = float __attribute__((vector_size(16)));

// Each lane's square root, rounded as std::sqrt rounds a float (IEEE 754 defines the root
// exactly): one instruction where the target has a root of four.
inline f32x4 sqrt(f32x4 v) {
#if defined(__SSE2__)
    return (f32x4)_mm_sqrt_ps((__m128)v);
#else
    return f32x4{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}

// Whether std::thread can start threads here (a page without cross-origin isolation
// cannot): backends that would start threads pick their single-threaded mode otherwise.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool has_threads = false;
#else
inline constexpr bool has_threads = true;
#endif

template <class To, class From>
requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
         std::is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}

// Integers: the standard library's.
template <class T>
requires std::is_integral_v<T> std::from_chars_result from_chars(const char* first,
                                                                 const char* last, T& value,
                                                                 int base = 10) {
    return std::from_chars(first, last, value, base);
}

// Floating point, read exactly as std::from_chars reads it: the nearest value; no leading
// "+" or space; "inf", "infinity" and "nan" in any case; a number too large or too small
// for the type is result_out_of_range and leaves `value` as it was.
std::from_chars_result from_chars(const char* first, const char* last, float& value,
                                  std::chars_format format = std::chars_format::general);
std::from_chars_result from_chars(const char* first, const char* last, double& value,
                                  std::chars_format format = std::chars_format::general);

// The shortest text that reads back as `value`, exactly as std::to_chars(first, last, value)
// writes it (recordings and stored values are compared as text).
std::to_chars_result to_chars(char* first, char* last, float value);

// The same, built from the C library alone: what to_chars uses where the C++ library has
// no floating-point to_chars (here so that tests can hold it against the standard one).
std::to_chars_result to_chars_from_c_library(char* first, char* last, float value);

}  // namespace tumble::portable
