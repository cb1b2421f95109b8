// What every store backend shares: the values a change reads and writes, and the reads and
// writes of the game's components. store.cpp keeps them in SQLite, the page's backend in
// IndexedDB; both write through Store::change.
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "engine/store.h"

namespace tumble {

namespace {
std::int32_t parse_int(const Store::Values& values, std::string_view key) {
    auto it = values.find(key);
    if (it == values.end()) return 0;
    const char* text = it->second.c_str();
    char* end = nullptr;
    long long n = std::strtoll(text, &end, 10);  // integers only: no locale involved
    if (end == text) return 0;
    // Beyond 32 bits (saturated by strtoll beyond 64): the nearest 32-bit value.
    return static_cast<std::int32_t>(std::clamp<long long>(
        n, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}
}  // namespace

// A change -----------------------------------------------------------------------------------

std::int32_t Store::Change::get_int(std::string_view key) const {
    return parse_int(values_, key);
}
std::string Store::Change::get_text(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? std::string() : it->second;
}
bool Store::Change::has(std::string_view key) const {
    return values_.find(key) != values_.end();
}
void Store::Change::set_int(std::string_view key, std::int32_t value) {
    values_[std::string(key)] = std::to_string(value);
    written_.emplace_back(key, true);
}
void Store::Change::set_text(std::string_view key, std::string_view value) {
    values_[std::string(key)] = std::string(value);
    written_.emplace_back(key, false);
}

Store::Store() = default;

std::vector<std::pair<std::string, bool>> Store::run_body(const Change_Body& body, Values& values) {
    Change c(values);
    Change* outer = active_;
    active_ = &c;
    try {
        body(c);
    } catch (...) {
        active_ = outer;
        throw;
    }
    active_ = outer;
    return std::move(c.written_);
}

// Reading and writing -------------------------------------------------------------------

bool Store::has(std::string_view key) const {
    return values_.find(key) != values_.end();
}

std::int32_t Store::get_int(std::string_view key) const {
    return parse_int(values_, key);
}

std::string Store::get_text(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? std::string() : it->second;
}

std::vector<std::pair<std::string, std::string>> Store::entries() const {
    return {values_.begin(), values_.end()};
}

void Store::set_int(std::string_view key, std::int32_t value) {
    change([key = std::string(key), value](Change& c) { c.set_int(key, value); });
}

void Store::set_text(std::string_view key, std::string_view value) {
    change([key = std::string(key), value = std::string(value)](Change& c) {
        c.set_text(key, value);
    });
}

}  // namespace tumble
