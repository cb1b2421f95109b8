#include "engine/store.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <limits>

#include "engine/log.h"

namespace tumble {

namespace {
constexpr const char* create_table =
    "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, value NOT NULL)";
constexpr const char* upsert =
    "INSERT INTO settings(key, value) VALUES(?1, ?2) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value";

// Only SQLite's own verdict on the file counts as damage; a lock or a permission
// problem says nothing about what is inside.
bool is_damage(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}
bool is_busy(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

struct Statement {
    sqlite3_stmt* st = nullptr;
    int rc;
    Statement(sqlite3* db, const char* sql) : rc(sqlite3_prepare_v2(db, sql, -1, &st, nullptr)) {}
    ~Statement() { sqlite3_finalize(st); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return rc == SQLITE_OK; }
    // The whole column, NUL bytes included.
    std::string column(int i) const {
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(st, i)))
                    : std::string();
    }
};

int exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Every row of the settings table; later rows win (a table without a unique key).
int read_all(sqlite3* db, Store::Values& out) {
    Statement st(db, "SELECT key, value FROM settings");
    if (!st.ok()) return st.rc;
    out.clear();
    int rc;
    while ((rc = sqlite3_step(st.st)) == SQLITE_ROW) out[st.column(0)] = st.column(1);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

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

// A carried value that the game wrote as an integer goes back as one.
std::optional<std::int32_t> as_int(const std::string& v) {
    std::int32_t n = 0;
    auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (error != std::errc() || end != v.data() + v.size() || std::to_string(n) != v)
        return std::nullopt;
    return n;
}
}  // namespace

std::filesystem::path default_data_folder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "tumble";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local/share/tumble";
    return std::filesystem::current_path() / "tumble-data";
}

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

// Opening -----------------------------------------------------------------------------------

Store::Store() = default;

Store::Store(const std::filesystem::path& folder, std::chrono::milliseconds busy_wait)
    : busy_wait_(busy_wait) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    path_ = folder / file_name;
    Opened opened = open_file();

    if (opened == Opened::damaged || opened == Opened::wrong_table) {
        // Keep the file for whoever wants to look at it and start afresh, with what a
        // wrong table still lets us read.
        Values carried;
        if (opened == Opened::wrong_table && db_) read_all(db_, carried);
        close();
        move_aside();
        if (moved_aside_ && open_file() == Opened::ok && mode_ == Mode::disk) {
            if (!carried.empty()) {
                change([&](Change& c) {
                    for (const auto& [key, value] : carried) {
                        if (auto n = as_int(value))
                            c.set_int(key, *n);
                        else
                            c.set_text(key, value);
                    }
                });
            }
            log::error("the saved settings at " + path_.string() +
                       (opened == Opened::damaged ? " could not be read" : " were not the game's") +
                       "; starting with " + (carried.empty() ? "defaults" : "what could be read") +
                       ", the old file is kept as " + moved_aside_->string());
            return;
        }
        log::error("the settings at " + path_.string() +
                   " are damaged and cannot be replaced; progress will not be kept this session");
        close();
        mode_ = Mode::memory;
        values_.clear();
        return;
    }
    switch (opened) {
        case Opened::ok:
            if (mode_ == Mode::read_only)
                log::error("the saved settings at " + path_.string() +
                           " cannot be written; playing with them, but this session's "
                           "progress will not be kept");
            return;
        case Opened::busy:
            log::error("the saved settings at " + path_.string() +
                       " stay locked by another program; playing without them this session "
                       "(the file is left as it is)");
            break;
        default:
            log::error("the saved settings at " + path_.string() + " cannot be opened (" +
                       (db_ ? sqlite3_errmsg(db_) : "no access") +
                       "); playing without them this session (the file is left as it is)");
            break;
    }
    close();
    mode_ = Mode::memory;
    values_.clear();
}

Store::~Store() {
    close();
}

void Store::close() {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

Store::Opened Store::open_file() {
    close();
    mode_ = Mode::memory;
    int rc =
        sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return is_damage(rc) ? Opened::damaged : Opened::no_access;
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, static_cast<int>(busy_wait_.count()));
    auto verdict = [](int code) {
        return is_damage(code) ? Opened::damaged : is_busy(code) ? Opened::busy : Opened::no_access;
    };
    {
        // quick_check reads every page: a truncated or scribbled file fails here, not later.
        Statement check(db_, "PRAGMA quick_check");
        if (!check.ok()) return verdict(check.rc);
        rc = sqlite3_step(check.st);
        if (rc != SQLITE_ROW) return verdict(rc);
        if (check.column(0) != "ok") return Opened::damaged;
    }
    Opened table = check_table();
    if (table != Opened::ok) return table;
    rc = read_all(db_, values_);
    if (rc != SQLITE_OK) return verdict(rc);
    // Rollback journals are made beside the file: a folder we cannot write is as
    // read-only as the file itself.
    bool writable =
        sqlite3_db_readonly(db_, "main") == 0 && ::access(path_.parent_path().c_str(), W_OK) == 0;
    mode_ = writable ? Mode::disk : Mode::read_only;
    if (!writable) close();
    return Opened::ok;
}

Store::Opened Store::check_table() {
    std::vector<std::string> kinds;
    {
        Statement named(db_, "SELECT type FROM sqlite_master WHERE name = 'settings'");
        if (!named.ok()) return is_busy(named.rc) ? Opened::busy : Opened::no_access;
        int rc;
        while ((rc = sqlite3_step(named.st)) == SQLITE_ROW) kinds.push_back(named.column(0));
        if (rc != SQLITE_DONE) return is_busy(rc) ? Opened::busy : Opened::no_access;
    }
    if (kinds.empty()) {
        // Another game opening a fresh folder at the same moment may make it first.
        int rc = exec(db_, create_table);
        if (rc == SQLITE_OK) return check_table();
        // A read-only file without the table reads as empty.
        if ((rc & 0xff) == SQLITE_READONLY) return Opened::ok;
        return is_busy(rc) ? Opened::busy : Opened::no_access;
    }
    if (kinds != std::vector<std::string>{"table"}) return Opened::wrong_table;
    // Exactly the two columns the game writes, the key unique and text, so that every
    // later write can land.
    Statement columns(db_, "PRAGMA table_info(settings)");
    if (!columns.ok()) return Opened::wrong_table;
    std::vector<std::string> seen;
    while (sqlite3_step(columns.st) == SQLITE_ROW) {
        std::string name = columns.column(1), type = columns.column(2);
        bool primary = sqlite3_column_int(columns.st, 5) == 1;
        for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (name == "key" && (!primary || type != "TEXT")) return Opened::wrong_table;
        if (name == "value" && primary) return Opened::wrong_table;
        seen.push_back(name);
    }
    std::sort(seen.begin(), seen.end());
    if (seen != std::vector<std::string>{"key", "value"}) return Opened::wrong_table;
    if (!Statement(db_, upsert).ok()) return Opened::wrong_table;
    return Opened::ok;
}

void Store::move_aside() {
    std::error_code ec;
    if (!std::filesystem::exists(path_, ec)) return;
    auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
    auto aside = path_;
    aside += ".damaged-" + std::to_string(stamp);
    std::filesystem::rename(path_, aside, ec);
    if (ec) return;
    moved_aside_ = aside;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        auto side = path_;
        side += suffix;
        std::filesystem::remove(side, ec);
    }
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
    auto run = [&](Values& values) -> Change {
        Change c(values);
        active_ = &c;
        try {
            body(c);
        } catch (...) {
            active_ = nullptr;
            throw;
        }
        active_ = nullptr;
        return c;
    };
    if (mode_ != Mode::disk) {
        run(values_);
        return;
    }
    // IMMEDIATE takes the write lock before the reads: another game saving its round at
    // the same moment waits for this one (and then reads what this one wrote).
    int rc = exec(db_, "BEGIN IMMEDIATE");
    Values fresh;
    if (rc == SQLITE_OK) rc = read_all(db_, fresh);
    if (rc != SQLITE_OK) {
        report_failed_write(sqlite3_errmsg(db_));
        if (!sqlite3_get_autocommit(db_)) exec(db_, "ROLLBACK");
        run(values_);
        return;
    }
    std::optional<Change> ran;
    try {
        ran.emplace(run(fresh));
    } catch (...) {
        exec(db_, "ROLLBACK");  // nothing of a change that did not finish
        throw;
    }
    Change& c = *ran;
    bool ok = true;
    {
        Statement write(db_, upsert);
        ok = write.ok();
        for (const auto& [key, is_int] : c.written_) {
            if (!ok) break;
            const std::string& value = fresh[key];
            sqlite3_bind_text(write.st, 1, key.data(), static_cast<int>(key.size()),
                              SQLITE_TRANSIENT);
            if (is_int)
                sqlite3_bind_int64(write.st, 2, std::stoll(value));
            else
                sqlite3_bind_text(write.st, 2, value.data(), static_cast<int>(value.size()),
                                  SQLITE_TRANSIENT);
            ok = sqlite3_step(write.st) == SQLITE_DONE;
            sqlite3_reset(write.st);
        }
    }
    if (ok) ok = exec(db_, "COMMIT") == SQLITE_OK;
    if (!ok) {
        report_failed_write(sqlite3_errmsg(db_));
        if (!sqlite3_get_autocommit(db_)) exec(db_, "ROLLBACK");
    }
    values_ = std::move(fresh);  // the game goes on with the change either way
}

void Store::report_failed_write(const std::string& why) {
    if (write_failure_reported_) return;
    write_failure_reported_ = true;
    log::error("could not save the settings at " + path_.string() + " (" + why +
               "); the game keeps them for this session");
}

}  // namespace tumble
