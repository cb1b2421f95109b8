#include "engine/log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

namespace tumble::log {

namespace {
std::atomic<bool> quiet{false};
std::mutex out_mutex;
Capture* capturing = nullptr;  // guarded by out_mutex
}  // namespace

void write_line(bool is_error, std::string_view message) {
    std::lock_guard lock(out_mutex);
    if (capturing) {
        (is_error ? capturing->errors_ : capturing->infos_).emplace_back(message);
        return;
    }
    if (!is_error && quiet) return;
    std::fprintf(stderr, "tumble %s: %.*s\n", is_error ? "error" : "info",
                 static_cast<int>(message.size()), message.data());
}

void info(std::string_view message) {
    write_line(false, message);
}
void error(std::string_view message) {
    write_line(true, message);
}
void set_quiet(bool q) {
    quiet = q;
}

Capture::Capture() {
    std::lock_guard lock(out_mutex);
    outer_ = capturing;
    capturing = this;
}

Capture::~Capture() {
    std::lock_guard lock(out_mutex);
    if (capturing == this) capturing = outer_;
}

std::vector<std::string> Capture::errors() const {
    std::lock_guard lock(out_mutex);
    return errors_;
}

std::vector<std::string> Capture::infos() const {
    std::lock_guard lock(out_mutex);
    return infos_;
}

bool Capture::has_error(std::string_view words) const {
    std::lock_guard lock(out_mutex);
    return std::any_of(errors_.begin(), errors_.end(), [&](const std::string& line) {
        return line.find(words) != std::string::npos;
    });
}

}  // namespace tumble::log
