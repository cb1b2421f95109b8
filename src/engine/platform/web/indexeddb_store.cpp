// The store in a browser: the settings live in the page's IndexedDB (web/page.js reads
// them before the program starts, tumbleStore). Reads come from memory; each change
// goes out as one IndexedDB transaction holding every key it wrote, so a tab closed or
// crashed at any moment keeps whole rounds. One tab plays at a time (the page sees to
// that), so what this tab holds is what is saved. A transaction that fails is kept by
// the page and goes out again with the next change.
#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/store.h"

namespace tumble {

namespace {
// The saved values as JSON text ({} without any), and whether they came from IndexedDB.
// clang-format off
EM_JS(char*, tumble_saved_values, (int* persistent), {
    var s = self.tumbleStore;
    HEAP32[persistent >> 2] = s && s.db ? 1 : 0;
    var text = JSON.stringify(s ? s.values : {});
    var size = lengthBytesUTF8(text) + 1;
    var out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});
// clang-format on

// One transaction with every entry ([[key, text], ...]); 0 when it could not begin.
// clang-format off
EM_JS(int, tumble_save_entries, (const char* entries), {
    var s = self.tumbleStore;
    return s && s.write(JSON.parse(UTF8ToString(entries))) ? 1 : 0;
});
// clang-format on

std::int32_t parse_int(const Store::Values& values, std::string_view key) {
    auto it = values.find(key);
    if (it == values.end()) return 0;
    const char* text = it->second.c_str();
    char* end = nullptr;
    long long n = std::strtoll(text, &end, 10);
    if (end == text) return 0;
    return static_cast<std::int32_t>(std::clamp<long long>(
        n, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}
}  // namespace

std::filesystem::path default_data_folder() {
    return "indexeddb:tumble";  // where a page keeps its settings; no folder is involved
}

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

Store::Store(const std::filesystem::path& folder, std::chrono::milliseconds) : path_(folder) {
    int persistent = 0;
    char* text = tumble_saved_values(&persistent);
    auto saved = nlohmann::json::parse(text ? text : "{}", nullptr, false);
    std::free(text);
    if (saved.is_object())
        for (auto& [key, value] : saved.items())
            if (value.is_string()) values_[key] = value.get<std::string>();
    mode_ = persistent ? Mode::disk : Mode::memory;
    if (!persistent)
        log::error(
            "this browser keeps no saved progress here (no IndexedDB); "
            "this session's progress will not be kept");
}

Store::~Store() = default;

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
    change([&](Change& c) { c.set_int(key, value); });
}
void Store::set_text(std::string_view key, std::string_view value) {
    change([&](Change& c) { c.set_text(key, value); });
}

void Store::change(const std::function<void(Change&)>& body) {
    if (active_) {
        body(*active_);
        return;
    }
    ++writes_;
    // The change runs on a copy: one that throws leaves nothing behind.
    Values next = values_;
    Change c(next);
    active_ = &c;
    try {
        body(c);
    } catch (...) {
        active_ = nullptr;
        throw;
    }
    active_ = nullptr;
    values_ = std::move(next);
    if (mode_ != Mode::disk || c.written_.empty()) return;
    nlohmann::json entries = nlohmann::json::array();
    for (const auto& [key, is_int] : c.written_) entries.push_back({key, values_[key]});
    if (!tumble_save_entries(entries.dump().c_str()))
        report_failed_write("IndexedDB refused the transaction");
}

void Store::report_failed_write(const std::string& why) {
    if (write_failure_reported_) return;
    write_failure_reported_ = true;
    log::error("could not save the settings (" + why + "); the game keeps them for this session");
}

}  // namespace tumble
