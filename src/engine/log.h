#pragma once
#include <string_view>

namespace tumble::log {

// The one place the game prints: information and errors, to stderr.
void info(std::string_view message);
void error(std::string_view message);
// Silences information lines (tests, benchmarks); errors always print.
void set_quiet(bool quiet);

}  // namespace tumble::log
