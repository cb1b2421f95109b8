#include "engine/log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace tumble::log {

namespace {
std::atomic<bool> quiet{false};
std::mutex out_mutex;

void write(const char* level, std::string_view message) {
    std::lock_guard lock(out_mutex);
    std::fprintf(stderr, "tumble %s: %.*s\n", level, static_cast<int>(message.size()),
                 message.data());
}
}  // namespace

void info(std::string_view message) {
    if (!quiet) write("info", message);
}
void error(std::string_view message) {
    write("error", message);
}
void set_quiet(bool q) {
    quiet = q;
}

}  // namespace tumble::log
