#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tumble {

// The persistent key-value store of 32-bit integers and texts that outlives scenes and
// launches. One SQLite database in the data folder.
//
// The contract, for this backend and any other (a browser's):
// - What the game reads is always in memory, and it holds every change made this
//   session, whatever the disk does.
// - A change is a function over the values (`change(body)`): what it reads and writes,
//   such as "add this round's score to the total, raise the best level to this round's".
//   The body runs at once against the values in memory. It is then written as one
//   transaction, the body running again against what the disk holds at that moment
//   (another game on the same folder may have written since), so that it lands whole or
//   not at all and two games both count. A body may therefore run more than once: it
//   captures by value what it needs, touches nothing but its Change, and reports what it
//   found through something it owns.
// - No frame ever waits for the disk. A change's transaction is begun and its rows
//   written at once; its commit (the disk's syncs, 1-4 ms, the whole of a save's cost)
//   runs on the store's thread beside the frame's drawing, and the next frame's `retry`
//   takes in its result once it is done (a frame later, or more on a slow disk): from
//   then on the change is on the disk, and until then it counts as `unsaved`. One commit
//   runs at a time; changes made meanwhile wait behind it, each its own transaction.
// - A change that cannot be written (the file is locked by another program, the disk is
//   full, a write or the commit fails) stays in memory as the change it was, in order
//   behind any others, and is tried again from the frame (`retry`, at most every
//   `retry_every`), each in a transaction of its own, until it lands. Busy is not damage:
//   a locked file is never moved aside or rewritten.
// - After `change` returns, the body's last run was against what the game now reads, so
//   what it reported matches the values in memory.
// - At the end of the session `finish` waits for the commit under way, tries once more,
//   waiting a bounded time, and says how many changes could not be kept. The store's end
//   waits for the commit under way and writes what waits behind it, once each.
//
// Nothing about the file stops the game, and nothing healthy is ever thrown away:
// - a file SQLite itself finds to be no database or malformed, or whose settings table
//   is not the one the game writes, or a link where the file should be, is moved aside
//   (never over, a link's target never touched) and the game starts afresh (a wrong
//   table's readable values come along);
// - a file another program holds locked is read once the lock goes; meanwhile the game
//   plays from defaults and its changes wait; a file that cannot be read at all is left
//   alone and the game plays from memory;
// - a file or folder that cannot be written is read, and this session's changes stay in
//   memory.
// Each of these is said once.
class Store {
  public:
    using Values = std::map<std::string, std::string, std::less<>>;

    // The reads and writes of one logical change.
    class Change {
      public:
        std::int32_t get_int(std::string_view key) const;
        std::string get_text(std::string_view key) const;
        bool has(std::string_view key) const;
        void set_int(std::string_view key, std::int32_t value);
        void set_text(std::string_view key, std::string_view value);

      private:
        friend class Store;
        explicit Change(Values& values) : values_(values) {}
        Values& values_;
        std::vector<std::pair<std::string, bool>> written_;  // key, is an integer
    };
    using Change_Body = std::function<void(Change&)>;

    // How often changes that could not be written are tried again.
    static constexpr std::chrono::milliseconds default_retry_every{250};

    Store();  // in memory only, nothing kept
    explicit Store(const std::filesystem::path& folder,
                   std::chrono::milliseconds retry_every = default_retry_every);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Absent keys read as 0 and as the empty text. An integer beyond 32 bits reads as the
    // nearest 32-bit value; a text that is no number reads as 0.
    std::int32_t get_int(std::string_view key) const;
    std::string get_text(std::string_view key) const;
    bool has(std::string_view key) const;
    // Each is a change of its own.
    void set_int(std::string_view key, std::int32_t value);
    void set_text(std::string_view key, std::string_view value);
    // Runs `body` against memory now and writes it as one transaction (BEGIN IMMEDIATE),
    // now or later: a kill at any moment leaves the disk as before or as after. A change
    // made (or a set_ called) inside `body` joins it. A body that throws changes nothing.
    void change(Change_Body body);

    // Called every frame: tries again, without waiting, to open a file that was locked and
    // to write the changes that wait, once `retry_every` has passed since the last try.
    void retry();
    // The session ends: tries to write what waits, for at most `wait`, and says how many
    // changes could not be kept. Returns that number.
    std::size_t finish(std::chrono::milliseconds wait);
    // Changes made this session that have not reached the disk yet (the one being
    // committed included, until a frame takes in its result).
    std::size_t unsaved() const { return pending_.size(); }
    // Waits for the commit under way and takes in its result, as a later frame would, and
    // so on for the changes that wait behind it, until all have landed or one fails.
    void wait_for_writes();

    // Every key and its value as text, in key order (a recording keeps them).
    std::vector<std::pair<std::string, std::string>> entries() const;
    // How many changes this store has taken: a new one marks the end of a round's
    // bookkeeping for whoever checks the run.
    std::uint64_t write_count() const { return writes_; }

    enum class Mode {
        disk,       // values reach the disk
        locked,     // the file is locked by another program: read and written once it is free
        read_only,  // read from the disk, changes kept in memory
        memory,     // nothing read or kept
    };
    Mode mode() const { return mode_; }
    // True when values reach the disk (or will, once its lock goes).
    bool persistent() const { return mode_ == Mode::disk || mode_ == Mode::locked; }
    const std::filesystem::path& path() const { return path_; }
    // Where a damaged or wrong database was moved, if this open found one.
    const std::optional<std::filesystem::path>& moved_aside() const { return moved_aside_; }

    static constexpr const char* file_name = "settings.sqlite3";

  private:
    enum class Opened { ok, damaged, wrong_table, busy, no_access };
    // What an SQLite error says of the file: a lock is busy, SQLite's own verdict is damage,
    // anything else is `otherwise`.
    static Opened verdict(int rc, Opened otherwise = Opened::no_access);
    Opened open_file();
    Opened check_table();
    void open_or_replace();
    void move_aside();
    // The rollback journal kept beside the file between commits, its header zeroed at each
    // commit's end instead of the file removed: a commit then neither makes nor removes a
    // file (its blocks stay allocated, so its first sync is cheaper), a third less of a
    // saved round's 3 ms of syncing on an ext4 disk, with the same locks and the same
    // durability.
    void keep_the_journal();
    void close();
    // Starts writing the oldest waiting change, unless a commit is under way, and so on
    // while a change needs no commit; stops at a failure.
    void flush();
    // Begins one change's transaction against what the disk holds (`fresh` becomes that,
    // with the change run on it), writes its rows and starts its commit beside the frame.
    // A body that throws against the disk is dropped: OK, and no commit under way.
    int start_commit(const Change_Body& body, Values& fresh);
    // Takes in the result of the commit under way, once it is done (or waiting for it).
    void take_in(bool wait);
    // Runs one body against `values`; returns the keys it wrote.
    std::vector<std::pair<std::string, bool>> run_body(const Change_Body& body, Values& values);
    // values_ = what the disk holds (or will once the commit under way lands) with every
    // other waiting change run on it, in order.
    void rebuild();
    void report_unsaved(int rc);

    sqlite3* db_ = nullptr;
    Mode mode_ = Mode::memory;
    std::chrono::milliseconds retry_every_{0};
    std::chrono::steady_clock::time_point next_try_{};
    std::filesystem::path path_;
    std::optional<std::filesystem::path> moved_aside_;
    // What the disk held at the last open or write, and what the game reads: that with
    // the waiting changes run on it.
    Values disk_, values_;
    std::deque<Change_Body> pending_;  // not on disk yet, oldest first
    // The commit of pending_.front() under way. Its statements ran on the game's thread;
    // the store's thread runs the COMMIT and touches nothing else, and the connection is
    // not used again until `done`.
    struct Commit_Under_Way {
        std::atomic<bool> done{false};
        int rc = 0;                // the COMMIT's, read once done
        Values after;              // what the disk holds once it lands
        std::int64_t version = 0;  // the file's data version in its transaction
    };
    // The store's thread, kept for the session (started with a file open for writing: a
    // thread's start is a tenth of a millisecond of a frame): it runs one commit at a time.
    struct Committer {
        std::thread thread;
        std::mutex mutex;
        std::condition_variable wake, landed;
        sqlite3* db = nullptr;  // the connection of the commit to run, null when none
        sqlite3_stmt* commit = nullptr;
        Commit_Under_Way* job = nullptr;
        bool quit = false;
        void run();
    };
    // Runs the COMMIT of `job` on `db` (on the store's thread, or here when it has none).
    static void run_commit(sqlite3* db, sqlite3_stmt* commit, Commit_Under_Way& job);
    bool start_committer();  // false: no thread to be had
    void stop_committer();
    // The statements every change runs, prepared once a file is open for writing (a
    // statement's preparation is as dear as its step for these).
    struct Statements {
        sqlite3_stmt *begin = nullptr, *commit = nullptr, *rollback = nullptr;
        sqlite3_stmt *read = nullptr, *write = nullptr, *data_version = nullptr;
    };
    int prepare_statements();
    void finalize_statements();
    // The file's data version (PRAGMA data_version: changed by another connection's
    // commits, not this one's) when `disk_` was last known to be what the file holds; a
    // change's transaction that finds it unchanged writes on `disk_` without reading.
    std::optional<std::int64_t> disk_version_;

    std::unique_ptr<Commit_Under_Way> committing_;
    std::unique_ptr<Committer> committer_;
    Statements statements_;
    bool unsaved_reported_ = false;
    Change* active_ = nullptr;  // the change whose body is running
    std::uint64_t writes_ = 0;
};

// The per-user data folder: $XDG_DATA_HOME/tumble, else ~/.local/share/tumble.
std::filesystem::path default_data_folder();

}  // namespace tumble
