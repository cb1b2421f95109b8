#include "engine/portable.h"

#include <fast_float/fast_float.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace tumble::portable {
namespace {

// std::chars_format's bits in fast_float's spelling.
fast_float::chars_format fast_float_format(std::chars_format format) {
    const auto has = [format](std::chars_format f) { return (format & f) == f; };
    int out = 0;
    if (has(std::chars_format::scientific)) out |= fast_float::chars_format::scientific;
    if (has(std::chars_format::fixed)) out |= fast_float::chars_format::fixed;
    if (has(std::chars_format::hex)) out |= fast_float::chars_format::hex;
    return static_cast<fast_float::chars_format>(out);
}

// fast_float reads what std::from_chars reads, but answers a number beyond the type's
// range with infinity or zero where the standard says result_out_of_range.
template <class T>
std::from_chars_result read_floating(const char* first, const char* last, T& value,
                                     std::chars_format format) {
    T read{};
    const auto [ptr, ec] = fast_float::from_chars(first, last, read, fast_float_format(format));
    if (ec != std::errc{}) return {ptr, ec};
    const char* p = first + (first != ptr && *first == '-');
    const bool spelled_infinity = p != ptr && (*p == 'i' || *p == 'I');
    if (std::isinf(read) && !spelled_infinity) return {ptr, std::errc::result_out_of_range};
    if (read == 0) {
        for (; p != ptr && *p != 'e' && *p != 'E'; ++p)
            if (*p >= '1' && *p <= '9') return {ptr, std::errc::result_out_of_range};
    }
    value = read;
    return {ptr, ec};
}

std::to_chars_result copy_out(char* first, char* last, std::string_view text) {
    if (static_cast<std::size_t>(last - first) < text.size())
        return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc{}};
}

}  // namespace

std::from_chars_result from_chars(const char* first, const char* last, float& value,
                                  std::chars_format format) {
    return read_floating(first, last, value, format);
}

std::from_chars_result from_chars(const char* first, const char* last, double& value,
                                  std::chars_format format) {
    return read_floating(first, last, value, format);
}

std::to_chars_result to_chars_from_c_library(char* first, char* last, float value) {
    if (std::isnan(value)) return copy_out(first, last, std::signbit(value) ? "-nan" : "nan");
    if (std::isinf(value)) return copy_out(first, last, value < 0 ? "-inf" : "inf");
    if (value == 0) return copy_out(first, last, std::signbit(value) ? "-0" : "0");

    // The shortest digits that read back: for 1, 2, ... 9 significant digits (nine always
    // read back), the value correctly rounded to that many, or else the next one up or down
    // (below a power of two the gap is narrower, and the nearest can miss where a
    // neighbour lands), the nearer of them when both do.
    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(static_cast<double>(value));
    char best[32] = "";
    for (int precision = 0; precision < 9 && !*best; ++precision) {
        char rounded[32];
        std::snprintf(rounded, sizeof rounded, "%.*e", precision, magnitude);
        if (std::strtof(rounded, nullptr) == std::fabs(value)) {
            std::memcpy(best, rounded, sizeof best);
            break;
        }
        const double step = std::pow(10.0, std::atoi(std::strchr(rounded, 'e') + 1) - precision);
        double nearest = 0;
        for (double neighbour :
             {std::strtod(rounded, nullptr) - step, std::strtod(rounded, nullptr) + step}) {
            char text[32];
            std::snprintf(text, sizeof text, "%.*e", precision, neighbour);
            const double read = std::strtod(text, nullptr);
            if (std::strtof(text, nullptr) != std::fabs(value)) continue;
            if (!*best || std::fabs(read - magnitude) < std::fabs(nearest - magnitude)) {
                std::memcpy(best, text, sizeof best);
                nearest = read;
            }
        }
    }
    const std::string_view text(best);
    const std::size_t mark = text.find('e');
    std::string digits;
    for (std::size_t i = 0; i < mark; ++i)
        if (text[i] != '.') digits += text[i];
    const int exponent = std::atoi(best + mark + 1);  // value = d.ddd × 10^exponent
    const int n = static_cast<int>(digits.size());

    // Fixed or scientific, whichever is shorter; fixed on a tie.
    const int fixed_length =
        exponent >= 0 ? (exponent + 1 >= n ? exponent + 1 : n + 1) : 2 + (-exponent - 1) + n;
    const int scientific_length = n + (n > 1) + 2 + (std::abs(exponent) >= 100 ? 3 : 2);
    std::string out = negative ? "-" : "";
    if (fixed_length <= scientific_length) {
        if (exponent >= 0) {
            if (exponent + 1 >= n) {
                // No fraction: of the integers of that many digits that read back, the
                // nearest, which is the value itself rounded to an integer.
                char whole[48];
                std::snprintf(whole, sizeof whole, "%.0f", magnitude);
                out += whole;
            } else {
                out += digits.substr(0, static_cast<std::size_t>(exponent + 1));
                out += '.';
                out += digits.substr(static_cast<std::size_t>(exponent + 1));
            }
        } else {
            out += "0.";
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        }
    } else {
        out += digits[0];
        if (n > 1) out += '.' + digits.substr(1);
        char tail[16];
        std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += tail;
    }
    return copy_out(first, last, out);
}

std::to_chars_result to_chars(char* first, char* last, float value) {
#if defined(__cpp_lib_to_chars)
    return std::to_chars(first, last, value);
#else
    return to_chars_from_c_library(first, last, value);
#endif
}

}  // namespace tumble::portable
