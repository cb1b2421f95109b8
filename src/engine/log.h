#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tumble::log {

// The one place the game prints: information and errors, to stderr.
void info(std::string_view message);
void error(std::string_view message);
// Silences information lines (tests, benchmarks); errors always print.
void set_quiet(bool quiet);

// While one lives, every line (information and errors alike) is kept here instead of
// printed, as "info: ..." or "error: ...": a test that provokes an error checks it and a
// passing run stays quiet. Captures nest; the innermost one gets the lines.
class Capture {
  public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    std::vector<std::string> lines() const;
    // The lines that are errors, without their "error: " prefix.
    std::vector<std::string> errors() const;

  private:
    friend void write_line(const char* level, std::string_view message);
    Capture* outer_;
    std::vector<std::string> lines_;
};

}  // namespace tumble::log
