#include "engine/store.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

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

std::string column_text(sqlite3_stmt* st, int i);

struct Statement {
    sqlite3_stmt* st = nullptr;
    int rc;
    Statement(sqlite3* db, const char* sql) : rc(sqlite3_prepare_v2(db, sql, -1, &st, nullptr)) {}
    ~Statement() { sqlite3_finalize(st); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return rc == SQLITE_OK; }
    std::string column(int i) const { return column_text(st, i); }
};

int exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// One run of a kept statement, reset for the next: SQLITE_OK once it ran.
int step_once(sqlite3_stmt* st) {
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

// The whole column, NUL bytes included.
std::string column_text(sqlite3_stmt* st, int i) {
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(st, i)))
                : std::string();
}

// Every row of the settings table by a kept "SELECT key, value"; later rows win.
int read_rows(sqlite3_stmt* st, Store::Values& out) {
    out.clear();
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) out[column_text(st, 0)] = column_text(st, 1);
    sqlite3_reset(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// PRAGMA data_version, in the transaction under way.
int read_version(sqlite3_stmt* st, std::int64_t& version) {
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) version = sqlite3_column_int64(st, 0);
    sqlite3_reset(st);
    return rc == SQLITE_ROW ? SQLITE_OK : rc;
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

void Store::rebuild() {
    values_ = committing_ ? committing_->after : disk_;
    for (std::size_t i = committing_ ? 1 : 0; i < pending_.size(); ++i)
        run_body(pending_[i], values_);
}

Store::Store(const std::filesystem::path& folder, std::chrono::milliseconds retry_every)
    : retry_every_(retry_every) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    path_ = folder / file_name;
    open_or_replace();
}

void Store::open_or_replace() {
    const bool first_open = mode_ != Mode::locked;
    Opened opened = open_file();

    if (opened == Opened::damaged || opened == Opened::wrong_table) {
        // Keep the file for whoever wants to look at it and start afresh, with what a
        // wrong table still lets us read.
        Values carried;
        if (opened == Opened::wrong_table && db_) read_all(db_, carried);
        // Its log stays as it is, to go aside with it: closing would fold it into the
        // file, or remove it.
        if (db_)
            sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, static_cast<int*>(nullptr));
        close();
        move_aside();
        if (moved_aside_ && open_file() == Opened::ok && mode_ == Mode::disk) {
            if (!carried.empty()) {
                // Ahead of anything this session changed while the file was locked.
                pending_.push_front([carried](Change& c) {
                    for (const auto& [key, value] : carried) {
                        if (auto n = as_int(value))
                            c.set_int(key, *n);
                        else
                            c.set_text(key, value);
                    }
                });
                ++writes_;
            }
            flush();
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
        pending_.clear();
        return;
    }
    switch (opened) {
        case Opened::ok:
            if (mode_ == Mode::read_only) {
                log::error("the saved settings at " + path_.string() +
                           " cannot be written; playing with them, but this session's "
                           "progress will not be kept");
                pending_.clear();  // already in memory, and going nowhere
            } else {
                flush();
            }
            return;
        case Opened::busy:
            // Tried again from the frame; meanwhile the game plays and its changes wait.
            close();
            mode_ = Mode::locked;
            next_try_ = std::chrono::steady_clock::now() + retry_every_;
            if (first_open)
                log::error("the saved settings at " + path_.string() +
                           " are locked by another program; playing on, and they are read "
                           "and this session's progress saved once the lock goes");
            return;
        default:
            log::error("the saved settings at " + path_.string() + " cannot be opened (" +
                       (db_ ? sqlite3_errmsg(db_) : "no access") +
                       "); playing without them this session (the file is left as it is)");
            break;
    }
    close();
    mode_ = Mode::memory;
    pending_.clear();
}

Store::~Store() {
    wait_for_writes();
    stop_committer();
    close();
}

void Store::close() {
    finalize_statements();
    disk_version_.reset();
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

int Store::prepare_statements() {
    finalize_statements();
    const std::pair<sqlite3_stmt**, const char*> all[] = {
        {&statements_.begin, "BEGIN IMMEDIATE"},
        {&statements_.commit, "COMMIT"},
        {&statements_.rollback, "ROLLBACK"},
        {&statements_.read, "SELECT key, value FROM settings"},
        {&statements_.write, upsert},
        {&statements_.data_version, "PRAGMA data_version"}};
    for (const auto& [st, sql] : all) {
        const int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr);
        if (rc != SQLITE_OK) {
            finalize_statements();
            return rc;
        }
    }
    return SQLITE_OK;
}

void Store::finalize_statements() {
    for (sqlite3_stmt** st : {&statements_.begin, &statements_.commit, &statements_.rollback,
                              &statements_.read, &statements_.write, &statements_.data_version}) {
        sqlite3_finalize(*st);
        *st = nullptr;
    }
}

Store::Opened Store::verdict(int rc, Opened otherwise) {
    return is_damage(rc) ? Opened::damaged : is_busy(rc) ? Opened::busy : otherwise;
}

Store::Opened Store::open_file() {
    close();
    mode_ = Mode::memory;
    // A link where the file should be is not the game's file: SQLite would write through
    // it (and leave its journal beside the target).
    std::error_code ec;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path_, ec)))
        return Opened::wrong_table;
    int rc =
        sqlite3_open_v2(path_.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK) return is_damage(rc) ? Opened::damaged : Opened::no_access;
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 0);  // a frame never waits: busy is answered at once
    keep_the_journal();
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
    // Rollback journals are made beside the file: a folder we cannot write is as
    // read-only as the file itself.
    bool writable =
        sqlite3_db_readonly(db_, "main") == 0 && ::access(path_.parent_path().c_str(), W_OK) == 0;
    if (writable && (rc = prepare_statements()) != SQLITE_OK) return verdict(rc);
    Values disk;
    std::optional<std::int64_t> version;
    if (writable) {
        // The rows and the file's data version read in one read transaction: the first
        // change need not read them again if no other game writes meanwhile.
        std::int64_t v = 0;
        rc = exec(db_, "BEGIN");
        if (rc == SQLITE_OK) rc = read_rows(statements_.read, disk);
        if (rc == SQLITE_OK) rc = read_version(statements_.data_version, v);
        if (!sqlite3_get_autocommit(db_)) exec(db_, rc == SQLITE_OK ? "COMMIT" : "ROLLBACK");
        if (rc == SQLITE_OK) version = v;
    } else {
        rc = read_all(db_, disk);
    }
    if (rc != SQLITE_OK) return verdict(rc);
    // What the game reads: the disk, and on it whatever this session changed meanwhile.
    disk_ = std::move(disk);
    disk_version_ = version;
    rebuild();
    mode_ = writable ? Mode::disk : Mode::read_only;
    if (!writable) {
        close();
        return Opened::ok;
    }
    // What a change's first transaction would do in a frame of play, done at the start:
    // the store's thread started, and the write lock's path run once (taken and let go,
    // nothing written; another game holding it is no matter here).
    start_committer();
    if (step_once(statements_.begin) == SQLITE_OK) {
        std::int64_t v = 0;
        read_version(statements_.data_version, v);
        step_once(statements_.rollback);
    }
    return Opened::ok;
}

void Store::keep_the_journal() {
    // A setting of this connection: nothing is written, and another game on the file may
    // use the journal either way.
    exec(db_, "PRAGMA journal_mode=PERSIST");
}

Store::Opened Store::check_table() {
    // Another game may be saving while this one looks: a lock met at any step here is a
    // lock, tried again later, never a sign of a wrong table.
    std::vector<std::string> kinds;
    {
        Statement named(db_, "SELECT type FROM sqlite_master WHERE name = 'settings'");
        if (!named.ok()) return verdict(named.rc);
        int rc;
        while ((rc = sqlite3_step(named.st)) == SQLITE_ROW) kinds.push_back(named.column(0));
        if (rc != SQLITE_DONE) return verdict(rc);
    }
    if (kinds.empty()) {
        // Another game opening a fresh folder at the same moment may make it first.
        int rc = exec(db_, create_table);
        if (rc == SQLITE_OK) return check_table();
        // A read-only file without the table reads as empty.
        if ((rc & 0xff) == SQLITE_READONLY) return Opened::ok;
        return verdict(rc);
    }
    if (kinds != std::vector<std::string>{"table"}) return Opened::wrong_table;
    // Exactly the two columns the game writes, the key unique and text, so that every
    // later write can land.
    Statement columns(db_, "PRAGMA table_info(settings)");
    if (!columns.ok()) return verdict(columns.rc, Opened::wrong_table);
    std::vector<std::string> seen;
    int rc;
    while ((rc = sqlite3_step(columns.st)) == SQLITE_ROW) {
        std::string name = columns.column(1), type = columns.column(2);
        bool primary = sqlite3_column_int(columns.st, 5) == 1;
        for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (name == "key" && (!primary || type != "TEXT")) return Opened::wrong_table;
        if (name == "value" && primary) return Opened::wrong_table;
        seen.push_back(name);
    }
    if (rc != SQLITE_DONE) return verdict(rc, Opened::wrong_table);
    std::sort(seen.begin(), seen.end());
    if (seen != std::vector<std::string>{"key", "value"}) return Opened::wrong_table;
    if (Statement write(db_, upsert); !write.ok()) return verdict(write.rc, Opened::wrong_table);
    return Opened::ok;
}

void Store::move_aside() {
    std::error_code ec;
    // The path itself, not what a link there points at (which may not exist).
    if (!std::filesystem::exists(std::filesystem::symlink_status(path_, ec))) return;
    auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
    auto aside = path_;
    aside += ".damaged-" + std::to_string(stamp);
    std::filesystem::rename(path_, aside, ec);
    if (ec) return;
    moved_aside_ = aside;
    // Its log and journal go with it (they hold part of what it says: SQLite reads them
    // by the file's name); the log's index is rebuilt from the log.
    for (const char* suffix : {"-wal", "-journal"}) {
        auto side = path_, side_aside = aside;
        side += suffix;
        side_aside += suffix;
        if (std::filesystem::exists(std::filesystem::symlink_status(side, ec)))
            std::filesystem::rename(side, side_aside, ec);
    }
    auto index = path_;
    index += "-shm";
    std::filesystem::remove(index, ec);
}

void Store::change(Change_Body body) {
    if (active_) {
        body(*active_);
        return;
    }
    // Memory first, on a copy, so that a body that throws leaves nothing behind.
    Values after = values_;
    run_body(body, after);
    values_ = std::move(after);
    ++writes_;
    if (mode_ != Mode::disk && mode_ != Mode::locked) return;
    pending_.push_back(std::move(body));
    if (mode_ == Mode::disk) flush();  // a locked file is tried from the frame
}

void Store::retry() {
    if (committing_) {
        take_in(false);
        return;
    }
    if (mode_ != Mode::locked && (mode_ != Mode::disk || pending_.empty())) return;
    auto now = std::chrono::steady_clock::now();
    if (now < next_try_) return;
    if (mode_ == Mode::locked)
        open_or_replace();
    else
        flush();
}

void Store::flush() {
    while (!committing_ && mode_ == Mode::disk && !pending_.empty()) {
        Values fresh;
        int rc = start_commit(pending_.front(), fresh);
        if (rc != SQLITE_OK) {
            report_unsaved(rc);
            next_try_ = std::chrono::steady_clock::now() + retry_every_;
            break;
        }
        if (committing_) break;
        disk_ = std::move(fresh);  // a body dropped against the disk: nothing to commit
        pending_.pop_front();
    }
    // What the disk holds now (another game's rounds included), or will once the commit
    // lands, and on it what still waits; each waiting body's last run is the one against
    // what the game reads.
    rebuild();
    if (pending_.empty() && unsaved_reported_) {
        unsaved_reported_ = false;
        log::info("the settings at " + path_.string() + " are saved again, nothing is lost");
    }
}

int Store::start_commit(const Change_Body& body, Values& fresh) {
    // IMMEDIATE takes the write lock before the reads: another game saving its round at
    // the same moment is refused (and tries again), then reads what this one wrote.
    int rc = step_once(statements_.begin);
    std::int64_t version = 0;
    if (rc == SQLITE_OK) rc = read_version(statements_.data_version, version);
    if (rc == SQLITE_OK) {
        // No other game committed since disk_ was what the file holds: it still is.
        if (disk_version_ == version)
            fresh = disk_;
        else
            rc = read_rows(statements_.read, fresh);
    }
    disk_version_.reset();  // known again once this change lands
    if (rc == SQLITE_OK) {
        std::vector<std::pair<std::string, bool>> written;
        try {
            written = run_body(body, fresh);
        } catch (...) {
            // It ran against memory without throwing; against the disk it may meet
            // values another game wrote. Dropped, with nothing of it written.
            step_once(statements_.rollback);
            log::error("a change of the settings could not be applied to what the disk holds");
            return SQLITE_OK;
        }
        sqlite3_stmt* write = statements_.write;
        for (const auto& [key, is_int] : written) {
            const std::string& value = fresh[key];
            sqlite3_bind_text(write, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            if (is_int)
                sqlite3_bind_int64(write, 2, std::stoll(value));
            else
                sqlite3_bind_text(write, 2, value.data(), static_cast<int>(value.size()),
                                  SQLITE_STATIC);
            rc = step_once(write);
            if (rc != SQLITE_OK) break;
        }
        sqlite3_clear_bindings(write);  // the texts bound are the body's, gone after this
    }
    if (rc != SQLITE_OK) {
        if (!sqlite3_get_autocommit(db_)) step_once(statements_.rollback);
        return rc;
    }
    committing_ = std::make_unique<Commit_Under_Way>();
    committing_->after = std::move(fresh);
    committing_->version = version;
    if (!start_committer()) {
        run_commit(db_, statements_.commit, *committing_);  // no thread: this frame waits
        return SQLITE_OK;
    }
    {
        std::lock_guard lock(committer_->mutex);
        committer_->db = db_;
        committer_->commit = statements_.commit;
        committer_->job = committing_.get();
    }
    committer_->wake.notify_one();
    return SQLITE_OK;
}

void Store::run_commit(sqlite3* db, sqlite3_stmt* commit, Commit_Under_Way& job) {
    const int rc = step_once(commit);
    if (rc != SQLITE_OK && !sqlite3_get_autocommit(db)) exec(db, "ROLLBACK");
    job.rc = rc;
    job.done.store(true, std::memory_order_release);  // the job's last touch: the game's now
}

void Store::Committer::run() {
    std::unique_lock lock(mutex);
    while (true) {
        wake.wait(lock, [&] { return quit || job; });
        if (!job) return;  // quit, nothing under way
        Commit_Under_Way* under_way = std::exchange(job, nullptr);
        sqlite3* connection = std::exchange(db, nullptr);
        lock.unlock();
        run_commit(connection, commit, *under_way);
        lock.lock();
        landed.notify_all();
    }
}

bool Store::start_committer() {
    if (committer_) return true;
    try {
        auto committer = std::make_unique<Committer>();
        committer->thread = std::thread([c = committer.get()] { c->run(); });
        committer_ = std::move(committer);
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void Store::stop_committer() {
    if (!committer_) return;
    {
        std::lock_guard lock(committer_->mutex);
        committer_->quit = true;
    }
    committer_->wake.notify_one();
    committer_->thread.join();
    committer_.reset();
}

void Store::take_in(bool wait) {
    if (!committing_ || (!wait && !committing_->done.load(std::memory_order_acquire))) return;
    if (!committing_->done.load(std::memory_order_acquire)) {
        std::unique_lock lock(committer_->mutex);
        committer_->landed.wait(lock,
                                [&] { return committing_->done.load(std::memory_order_acquire); });
    }
    const int rc = committing_->rc;
    const std::int64_t version = committing_->version;
    Values after = std::move(committing_->after);
    committing_.reset();
    if (rc != SQLITE_OK) {
        // Rolled back: the change waits again, on what the disk held before it.
        report_unsaved(rc);
        next_try_ = std::chrono::steady_clock::now() + retry_every_;
        rebuild();
        return;
    }
    disk_ = std::move(after);
    disk_version_ = version;
    pending_.pop_front();
    flush();  // the next waiting change
}

void Store::wait_for_writes() {
    while (committing_) take_in(true);
}

std::size_t Store::finish(std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    wait_for_writes();
    if (mode_ == Mode::locked || !pending_.empty()) {
        // The one place that waits: the game is ending and no frame is left to keep.
        while (true) {
            next_try_ = {};
            retry();
            wait_for_writes();
            if (mode_ != Mode::locked && (mode_ != Mode::disk || pending_.empty())) break;
            if (std::chrono::steady_clock::now() >= until) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    const std::size_t lost = mode_ == Mode::locked || mode_ == Mode::disk ? pending_.size() : 0;
    if (lost > 0)
        log::error(std::to_string(lost) + (lost == 1 ? " change" : " changes") +
                   " of this session's progress could not be saved to " + path_.string() +
                   " (the file stayed locked or could not be written); they are lost");
    return lost;
}

void Store::report_unsaved(int rc) {
    if (unsaved_reported_) return;
    unsaved_reported_ = true;
    const char* why = is_busy(rc) ? "it is locked by another program" : sqlite3_errstr(rc);
    log::error("could not save the settings at " + path_.string() + " (" + why +
               "); the game keeps every change and saves it once the disk takes it");
}

}  // namespace tumble
