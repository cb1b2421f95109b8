#include "engine/log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace tumble::log {

namespace {
std::atomic<bool> quiet{false};
std::mutex out_mutex;
Capture* capture = nullptr;  // the innermost live capture, guarded by out_mutex
}  // namespace

void write_line(const char* level, std::string_view message) {
    std::lock_guard lock(out_mutex);
    if (capture) {
        capture->lines_.push_back(std::string(level) + ": " + std::string(message));
        return;
    }
    std::fprintf(stderr, "tumble %s: %.*s\n", level, static_cast<int>(message.size()),
                 message.data());
}

void info(std::string_view message) {
    if (!quiet) write_line("info", message);
}
void error(std::string_view message) {
    write_line("error", message);
}
void set_quiet(bool q) {
    quiet = q;
}

Capture::Capture() {
    std::lock_guard lock(out_mutex);
    outer_ = capture;
    capture = this;
}

Capture::~Capture() {
    std::lock_guard lock(out_mutex);
    capture = outer_;
}

std::vector<std::string> Capture::lines() const {
    std::lock_guard lock(out_mutex);
    return lines_;
}

std::vector<std::string> Capture::errors() const {
    constexpr std::string_view prefix = "error: ";
    std::vector<std::string> out;
    for (const std::string& line : lines())
        if (line.starts_with(prefix)) out.push_back(line.substr(prefix.size()));
    return out;
}

}  // namespace tumble::log
