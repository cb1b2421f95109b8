#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;

namespace tumble {

// The persistent key-value store of 32-bit integers and texts that outlives scenes and
// launches. One SQLite database in the data folder; every write is committed at once.
//
// Nothing about the file stops the game, and nothing healthy is ever thrown away:
// - a file SQLite itself finds to be no database or malformed, or whose settings table
//   is not the one the game writes, is moved aside (never over) and the game starts
//   afresh (a wrong table's readable values come along);
// - a file another program holds locked is waited for, and if it stays locked, or it
//   cannot be read at all, the game plays from memory and leaves the file alone;
// - a file or folder that cannot be written is read, and this session's changes stay in
//   memory.
// Each of these is said once, when the store opens.
class Store {
  public:
    using Values = std::map<std::string, std::string, std::less<>>;

    // The reads and writes of one logical change: they read what is on disk when the
    // change begins (another game on the same data folder may have written since this
    // one opened) and land whole or not at all.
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

    // How long an open or a change waits for another program's lock before giving up.
    static constexpr std::chrono::milliseconds default_busy_wait{10000};

    Store();  // in memory only, nothing kept
    explicit Store(const std::filesystem::path& folder,
                   std::chrono::milliseconds busy_wait = default_busy_wait);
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
    // Runs `body` once, inside one transaction (BEGIN IMMEDIATE): a kill at any moment
    // leaves the disk as before or as after, and two games on one folder both count.
    // A change made (or a set_ called) inside `body` joins it.
    void change(const std::function<void(Change&)>& body);

    // Every key and its value as text, in key order (a recording keeps them).
    std::vector<std::pair<std::string, std::string>> entries() const;
    // How many changes this store has taken: a new one marks the end of a round's
    // bookkeeping for whoever checks the run.
    std::uint64_t write_count() const { return writes_; }

    enum class Mode {
        disk,       // values reach the disk
        read_only,  // read from the disk, changes kept in memory
        memory,     // nothing read or kept
    };
    Mode mode() const { return mode_; }
    // True when values reach the disk.
    bool persistent() const { return mode_ == Mode::disk; }
    const std::filesystem::path& path() const { return path_; }
    // Where a damaged or wrong database was moved, if this open found one.
    const std::optional<std::filesystem::path>& moved_aside() const { return moved_aside_; }

    static constexpr const char* file_name = "settings.sqlite3";

  private:
    enum class Opened { ok, damaged, wrong_table, busy, no_access };
    Opened open_file();
    Opened check_table();
    void move_aside();
    void close();
    bool commit_change(Values& values, Change& change);
    void report_failed_write(const std::string& why);

    sqlite3* db_ = nullptr;
    Mode mode_ = Mode::memory;
    std::chrono::milliseconds busy_wait_{0};
    std::filesystem::path path_;
    std::optional<std::filesystem::path> moved_aside_;
    // What the game reads: loaded at the open, refreshed by every change. Without a disk
    // (or when a write fails) the game plays on with these.
    Values values_;
    bool write_failure_reported_ = false;
    Change* active_ = nullptr;  // the change whose body is running
    std::uint64_t writes_ = 0;
};

// The per-user data folder: $XDG_DATA_HOME/tumble, else ~/.local/share/tumble.
std::filesystem::path default_data_folder();

}  // namespace tumble
