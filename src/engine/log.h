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

// While a capture lives, every line (information ones even when quiet) goes to it
// instead of stderr, from any thread: a test that provokes an error reads it here and the
// terminal stays clean. Captures nest; the innermost one takes the lines.
class Capture {
  public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    // Each line as it would have been printed ("tumble error: ...").
    std::vector<std::string> lines() const;
    // Whether any line contains `part`.
    bool contains(std::string_view part) const;
    // The error lines' messages, without "tumble error: ".
    std::vector<std::string> errors() const;

  private:
    friend void write_line(const char* level, std::string_view message);
    Capture* previous_ = nullptr;
    std::vector<std::string> lines_;
};

}  // namespace tumble::log
