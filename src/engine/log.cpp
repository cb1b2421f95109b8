/*
 * Sends each message through write_line, which under one mutex either appends it to the innermost
 * capture or prints it to stderr. Captures form a stack linked through previous_, so they must be
 * destroyed in the reverse order of their creation. Their readers search a copy of the lines, so
 * the mutex is not held meanwhile.
 */
#include "engine/log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace tumble::log {

namespace {
std::atomic<bool> quiet{false};
std::mutex out_mutex;  // guards the terminal, the current capture and its lines
Capture* current_capture = nullptr;
}  // namespace

void write_line(const char* level, std::string_view message) {
    std::lock_guard lock(out_mutex);
    if (current_capture) {
        current_capture->lines_.push_back(std::string("tumble ") + level + ": " +
                                          std::string(message));
        return;
    }
    if (level == std::string_view("info") && quiet) return;
    // A string_view need not end in a null character, so its length goes along as the precision.
    std::fprintf(stderr, "tumble %s: %.*s\n", level, static_cast<int>(message.size()),
                 message.data());
}

void info(std::string_view message) {
    write_line("info", message);
}
void error(std::string_view message) {
    write_line("error", message);
}
void set_quiet(bool q) {
    quiet = q;
}

Capture::Capture() {
    std::lock_guard lock(out_mutex);
    previous_ = current_capture;
    current_capture = this;
}

Capture::~Capture() {
    std::lock_guard lock(out_mutex);
    current_capture = previous_;
}

std::vector<std::string> Capture::lines() const {
    std::lock_guard lock(out_mutex);
    return lines_;
}

bool Capture::contains(std::string_view part) const {
    for (const auto& line : lines())
        if (line.find(part) != std::string::npos) return true;
    return false;
}

std::vector<std::string> Capture::errors() const {
    // Must match the text write_line builds, or no line is found: "tumble error: no clip" yields
    // "no clip".
    constexpr std::string_view prefix = "tumble error: ";
    std::vector<std::string> out;
    for (const std::string& line : lines())
        if (line.starts_with(prefix)) out.push_back(line.substr(prefix.size()));
    return out;
}

}  // namespace tumble::log
