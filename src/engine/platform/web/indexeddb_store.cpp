// The store in a browser: the settings live in the page's IndexedDB (web/page.js reads
// them before the program starts, tumbleStore). Reads come from memory; each change
// goes out as one IndexedDB transaction holding every key it wrote, so a tab closed or
// crashed at any moment keeps whole rounds. One tab plays at a time (the page sees to
// that), so what this tab holds is what is saved. A transaction that fails is kept by
// the page and goes out again with the next change.
#include <emscripten.h>

#include <cstdlib>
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

}  // namespace

std::filesystem::path default_data_folder() {
    return "indexeddb:tumble";  // where a page keeps its settings; no folder is involved
}

Store::Store(const std::filesystem::path& folder, std::chrono::milliseconds retry_every)
    : retry_every_(retry_every), path_(folder) {
    int persistent = 0;
    char* text = tumble_saved_values(&persistent);
    auto saved = nlohmann::json::parse(text ? text : "{}", nullptr, false);
    std::free(text);
    if (saved.is_object())
        for (auto& [key, value] : saved.items())
            if (value.is_string()) values_[key] = value.get<std::string>();
    disk_ = values_;
    mode_ = persistent ? Mode::disk : Mode::memory;
    if (!persistent)
        log::error(
            "this browser keeps no saved progress here (no IndexedDB); "
            "this session's progress will not be kept");
}

Store::~Store() = default;

namespace {
// The keys a change wrote, with what the game now reads for them, as one transaction.
bool save(const std::vector<std::pair<std::string, bool>>& written, const Store::Values& values) {
    nlohmann::json entries = nlohmann::json::array();
    for (const auto& [key, is_int] : written)
        if (auto it = values.find(key); it != values.end()) entries.push_back({key, it->second});
    return entries.empty() || tumble_save_entries(entries.dump().c_str());
}
}  // namespace

void Store::change(Change_Body body) {
    if (active_) {
        body(*active_);
        return;
    }
    ++writes_;
    // The body runs on a copy: one that throws leaves nothing behind.
    Values next = values_;
    auto written = run_body(body, next);
    values_ = std::move(next);
    if (mode_ != Mode::disk) return;
    // One tab plays at a time (the page sees to it), so what this tab holds is what the
    // database holds: the change's keys go out as they now read. A transaction that could
    // not even begin waits here and is tried again from the frame.
    if (!pending_.empty() || !save(written, values_)) {
        pending_.push_back(std::move(body));
        report_unsaved(0);
    }
}

void Store::retry() {
    if (pending_.empty() || mode_ != Mode::disk) return;
    auto now = std::chrono::steady_clock::now();
    if (now < next_try_) return;
    next_try_ = now + retry_every_;
    flush();
}

void Store::flush() {
    while (!pending_.empty()) {
        Values scratch = values_;  // the body runs again only to learn the keys it writes
        if (!save(run_body(pending_.front(), scratch), values_)) return;
        pending_.pop_front();
    }
}

// Each change's transaction is handed to IndexedDB as it is made, which keeps it off the
// frame itself: nothing here is ever under way between calls.
void Store::wait_for_writes() {}

std::size_t Store::finish(std::chrono::milliseconds) {
    // A page's session ends when its tab closes; what waits is tried once more now.
    flush();
    if (!pending_.empty())
        log::error(std::to_string(pending_.size()) +
                   " change(s) of the settings could not be saved in this browser");
    return pending_.size();
}

void Store::report_unsaved(int) {
    if (unsaved_reported_) return;
    unsaved_reported_ = true;
    log::error("IndexedDB refused a change of the settings; the game keeps it and tries again");
}

}  // namespace tumble
