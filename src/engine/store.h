#pragma once
#include <cstdint>
#include <filesystem>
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
// A missing, unreadable or damaged database never stops the game: it starts with
// defaults, says so once on stderr, and moves the damaged file aside (never over it).
// If even a fresh database cannot be made, the store keeps values in memory only.
class Store {
  public:
    Store() = default;  // in memory only, nothing kept
    explicit Store(const std::filesystem::path& folder);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Absent keys read as 0 and as the empty text.
    std::int32_t get_int(std::string_view key) const;
    std::string get_text(std::string_view key) const;
    bool has(std::string_view key) const;
    void set_int(std::string_view key, std::int32_t value);
    void set_text(std::string_view key, std::string_view value);

    // Every key and its value as text, in key order (a recording keeps them).
    std::vector<std::pair<std::string, std::string>> entries() const;
    // How many writes this store has taken: a change marks the end of a round's
    // bookkeeping for whoever checks the run.
    std::uint64_t write_count() const { return writes_; }

    // True when values reach the disk.
    bool persistent() const { return db_ != nullptr; }
    const std::filesystem::path& path() const { return path_; }
    // Where a damaged database was moved, if this open found one.
    const std::optional<std::filesystem::path>& moved_aside() const { return moved_aside_; }

    static constexpr const char* file_name = "settings.sqlite3";

  private:
    bool open_checked(const std::filesystem::path& file);
    void close();
    std::optional<std::string> read(std::string_view key) const;
    void write(std::string_view key, std::string_view value, bool is_int);

    sqlite3* db_ = nullptr;
    std::filesystem::path path_;
    std::optional<std::filesystem::path> moved_aside_;
    // Values when there is no database (or a write failed): the game plays on.
    struct Memory;
    Memory* memory_ = nullptr;
    std::uint64_t writes_ = 0;
};

// The per-user data folder: $XDG_DATA_HOME/tumble, else ~/.local/share/tumble.
std::filesystem::path default_data_folder();

}  // namespace tumble
