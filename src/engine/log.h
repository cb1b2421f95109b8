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

// While one lives, lines are kept here instead of printed, so a test that provokes an
// error can check it and a passing run prints none. Captures nest; the innermost keeps.
class Capture {
  public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    std::vector<std::string> errors() const;
    std::vector<std::string> infos() const;
    // True when some error line contains the words.
    bool has_error(std::string_view words) const;

  private:
    friend void write_line(bool is_error, std::string_view message);
    Capture* outer_;
    std::vector<std::string> errors_;
    std::vector<std::string> infos_;
};

}  // namespace tumble::log
