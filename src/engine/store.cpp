#include "engine/store.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <map>

#include "engine/log.h"

namespace tumble {

struct Store::Memory {
    std::map<std::string, std::string, std::less<>> values;
};

namespace {
constexpr const char* schema =
    "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, value NOT NULL)";

bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}
}  // namespace

std::filesystem::path default_data_folder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "tumble";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local/share/tumble";
    return std::filesystem::current_path() / "tumble-data";
}

Store::Store(const std::filesystem::path& folder) : memory_(new Memory) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    path_ = folder / file_name;
    if (open_checked(path_)) return;

    // Damaged: keep the file for whoever wants to look at it, start afresh.
    if (std::filesystem::exists(path_, ec)) {
        auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
        auto aside = path_;
        aside += ".damaged-" + std::to_string(stamp);
        std::filesystem::rename(path_, aside, ec);
        if (!ec) {
            moved_aside_ = aside;
            for (const char* suffix : {"-wal", "-shm", "-journal"}) {
                auto side = path_;
                side += suffix;
                std::filesystem::remove(side, ec);
            }
        }
    }
    if (moved_aside_ && open_checked(path_)) {
        log::error("the saved settings at " + path_.string() +
                   " could not be read; starting with defaults, the old file is kept as " +
                   moved_aside_->string());
        return;
    }
    log::error("the settings at " + path_.string() +
               " cannot be opened; progress will not be kept this session");
}

Store::~Store() {
    close();
    delete memory_;
}

void Store::close() {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

bool Store::open_checked(const std::filesystem::path& file) {
    close();
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        close();
        return false;
    }
    sqlite3_busy_timeout(db_, 2000);
    // quick_check reads every page: a truncated or scribbled file fails here, not later.
    sqlite3_stmt* st = nullptr;
    bool ok = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK &&
              sqlite3_step(st) == SQLITE_ROW &&
              std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "ok";
    sqlite3_finalize(st);
    ok = ok && exec(db_, schema);
    if (!ok) {
        close();
        return false;
    }
    // Load everything once; reads then never touch the disk.
    memory_->values.clear();
    if (sqlite3_prepare_v2(db_, "SELECT key, value FROM settings", -1, &st, nullptr) != SQLITE_OK) {
        close();
        return false;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        auto k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        auto v = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        memory_->values[k ? k : ""] = v ? v : "";
    }
    sqlite3_finalize(st);
    return true;
}

std::optional<std::string> Store::read(std::string_view key) const {
    if (!memory_) return std::nullopt;
    auto it = memory_->values.find(key);
    if (it == memory_->values.end()) return std::nullopt;
    return it->second;
}

void Store::write(std::string_view key, std::string_view value, bool is_int) {
    if (!memory_) memory_ = new Memory;
    ++writes_;
    memory_->values[std::string(key)] = std::string(value);
    if (!db_) return;
    sqlite3_stmt* st = nullptr;
    const char* sql =
        "INSERT INTO settings(key, value) VALUES(?1, ?2) "
        "ON CONFLICT(key) DO UPDATE SET value = excluded.value";
    bool ok = sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (is_int)
            sqlite3_bind_int64(st, 2, std::stoll(std::string(value)));
        else
            sqlite3_bind_text(st, 2, value.data(), static_cast<int>(value.size()),
                              SQLITE_TRANSIENT);
        ok = sqlite3_step(st) == SQLITE_DONE;
    }
    sqlite3_finalize(st);
    if (!ok)
        log::error(std::string("could not save the setting \"") + std::string(key) +
                   "\": " + sqlite3_errmsg(db_));
}

std::vector<std::pair<std::string, std::string>> Store::entries() const {
    if (!memory_) return {};
    return {memory_->values.begin(), memory_->values.end()};
}

bool Store::has(std::string_view key) const {
    return read(key).has_value();
}

std::int32_t Store::get_int(std::string_view key) const {
    auto v = read(key);
    if (!v) return 0;
    char* end = nullptr;
    long long n = std::strtoll(v->c_str(), &end, 10);  // integers only: no locale involved
    if (end == v->c_str()) return 0;
    return static_cast<std::int32_t>(n);
}

std::string Store::get_text(std::string_view key) const {
    return read(key).value_or("");
}

void Store::set_int(std::string_view key, std::int32_t value) {
    write(key, std::to_string(value), true);
}

void Store::set_text(std::string_view key, std::string_view value) {
    write(key, value, false);
}

}  // namespace tumble
