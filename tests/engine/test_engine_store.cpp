// The stored settings on disk.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/log.h"
#include "engine/store.h"

using namespace tumble;

namespace {

struct Store_Folder : ::testing::Test {
    std::filesystem::path dir;
    Store_Folder() {
        dir = std::filesystem::temp_directory_path() /
              ("tumble-store-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        log::set_quiet(true);
    }
    ~Store_Folder() override { std::filesystem::remove_all(dir); }
};

TEST_F(Store_Folder, AbsentKeysReadAsZeroAndEmpty) {
    Store s(dir);
    EXPECT_TRUE(s.persistent());
    EXPECT_EQ(s.get_int("dengji"), 0);
    EXPECT_EQ(s.get_text("total_score"), "");
    EXPECT_FALSE(s.has("bgm"));
}

TEST_F(Store_Folder, ValuesSurviveReopening) {
    {
        Store s(dir);
        s.set_int("bgm", 1);
        s.set_int("low", -2147483647 - 1);
        s.set_text("total_score", "9223372036854775807");
        s.set_text("words", "功德量 \"quoted\" ';DROP TABLE settings;--");
        s.set_int("bgm", 0);  // overwrite
    }
    Store s(dir);
    EXPECT_EQ(s.get_int("bgm"), 0);
    EXPECT_TRUE(s.has("bgm"));
    EXPECT_EQ(s.get_int("low"), -2147483647 - 1);
    EXPECT_EQ(s.get_text("total_score"), "9223372036854775807");
    EXPECT_EQ(s.get_text("words"), "功德量 \"quoted\" ';DROP TABLE settings;--");
}

TEST_F(Store_Folder, ADamagedFileIsKeptAsideAndTheGameStartsWithDefaults) {
    std::filesystem::create_directories(dir);
    const std::string junk = "this is not a database, it was damaged by a crash";
    { std::ofstream(dir / Store::file_name) << junk << std::string(5000, 'x'); }
    log::Capture capture;
    Store s(dir);
    ASSERT_EQ(capture.errors().size(), 1u);
    EXPECT_NE(capture.errors()[0].find("kept as"), std::string::npos) << capture.errors()[0];
    EXPECT_TRUE(s.persistent());
    EXPECT_EQ(s.get_int("bgm"), 0);
    ASSERT_TRUE(s.moved_aside().has_value());
    std::ifstream aside(*s.moved_aside());
    std::string first;
    std::getline(aside, first);
    EXPECT_EQ(first.substr(0, junk.size()), junk);  // nothing of the old file was overwritten
    s.set_int("bgm", 1);
    s.wait_for_writes();
    Store again(dir);
    EXPECT_EQ(again.get_int("bgm"), 1);
    EXPECT_FALSE(again.moved_aside().has_value());
}

// A damaged file's write-ahead log holds part of what it says: it goes aside with it,
// under its new name (where SQLite looks for it), neither folded into the damaged file
// nor removed, and nothing of it is read into the fresh file.
TEST_F(Store_Folder, ADamagedFileGoesAsideWithItsLog) {
    std::filesystem::create_directories(dir);
    const auto file = dir / Store::file_name;
    auto beside = [](std::filesystem::path p, const char* suffix) { return p += suffix; };
    { std::ofstream(file) << "damaged" << std::string(5000, 'x'); }
    { std::ofstream(beside(file, "-wal")) << "its log"; }
    {
        log::Capture capture;
        Store s(dir);
        ASSERT_TRUE(s.moved_aside().has_value());
        EXPECT_TRUE(s.persistent());
        std::ifstream log(beside(*s.moved_aside(), "-wal"));
        std::string kept;
        std::getline(log, kept);
        EXPECT_EQ(kept, "its log");
        s.set_int("bgm", 1);
    }
    EXPECT_FALSE(std::filesystem::exists(beside(file, "-wal")));
    EXPECT_EQ(Store(dir).get_int("bgm"), 1);
}

TEST_F(Store_Folder, AnUnwritableFolderStillLetsTheGamePlay) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "blocker") << "a file where the folder should be";
    log::Capture capture;
    Store s(dir / "blocker");
    EXPECT_EQ(capture.errors().size(), 1u);
    EXPECT_FALSE(s.persistent());
    s.set_int("bgm", 1);
    EXPECT_EQ(s.get_int("bgm"), 1);  // kept in memory for this session
}

}  // namespace

// Stored settings that another program, the file system or an older hand has got at ----------

namespace {

using namespace std::chrono_literals;

// A second connection to the settings file, as another program would hold it.
struct Raw_Db {
    sqlite3* db = nullptr;
    explicit Raw_Db(const std::filesystem::path& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    }
    ~Raw_Db() { sqlite3_close(db); }
    void exec(const std::string& sql) {
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
            << sql << ": " << (message ? message : "");
        sqlite3_free(message);
    }
};

// Another program's lock, let go of 0.3 s after it was taken.
struct Lock_For_A_Moment {
    Raw_Db db;
    std::thread release;
    Lock_For_A_Moment(const std::filesystem::path& file, const char* begin) : db(file) {
        db.exec(begin);
        release = std::thread([this] {
            std::this_thread::sleep_for(300ms);
            db.exec("COMMIT");
        });
    }
    ~Lock_For_A_Moment() { release.join(); }
};

std::string file_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `body` in a child process as a user other than the file's owner (root reads and
// writes everything, so a test run as root drops to "nobody"); its result is the exit code.
int as_another_user(const std::function<int()>& body) {
    pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

// Runs `body` in a child process (whose limits it may change); its result is the exit code.
int in_a_child(const std::function<int()>& body) {
    pid_t child = ::fork();
    if (child == 0) ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

struct Saved_Folder : Store_Folder {
    std::filesystem::path file() const { return dir / Store::file_name; }
    // A store on disk holding a player's progress.
    void save_progress() {
        Store s(dir);
        s.set_text("total_score", "100000");
        s.set_int("this_time_beishu", 4);
    }
};

// Another program holds the file locked as the game starts: nothing waits, the game
// plays from defaults, and once the lock goes the file is read and what this session
// changed meanwhile lands on it. The locked file is never taken for damage.
TEST_F(Saved_Folder, AFileLockedAtTheStartIsReadOnceTheLockGoesAndNeverTakenForDamage) {
    save_progress();
    const std::string before = file_bytes(file());
    Raw_Db other(file());
    other.exec("BEGIN EXCLUSIVE");
    log::Capture capture;
    Store s(dir, 0ms);
    EXPECT_EQ(s.mode(), Store::Mode::locked);
    EXPECT_TRUE(s.persistent());
    EXPECT_EQ(s.get_text("total_score"), "");
    s.set_int("bgm", 1);
    s.retry();  // still locked: nothing changes, nothing is said again
    EXPECT_EQ(s.get_int("bgm"), 1);
    EXPECT_EQ(s.unsaved(), 1u);
    EXPECT_FALSE(s.moved_aside().has_value());
    EXPECT_TRUE(file_bytes(file()) == before);
    ASSERT_EQ(capture.errors().size(), 1u);
    EXPECT_NE(capture.errors()[0].find("locked"), std::string::npos) << capture.errors()[0];

    other.exec("COMMIT");
    s.retry();
    EXPECT_EQ(s.mode(), Store::Mode::disk);
    s.wait_for_writes();  // as the next frames would take in its commit
    EXPECT_EQ(s.unsaved(), 0u);
    EXPECT_EQ(s.get_text("total_score"), "100000");  // the file's progress, read at last
    EXPECT_EQ(s.get_int("bgm"), 1);                  // and this session's change on it
    Store again(dir);
    EXPECT_EQ(again.get_text("total_score"), "100000");
    EXPECT_EQ(again.get_int("bgm"), 1);
    EXPECT_EQ(capture.errors().size(), 1u);
}

// A lock held across a change: the change returns at once, the game reads it, and it
// lands once the lock goes, as the change it was (on what the other program wrote).
TEST_F(Saved_Folder, AChangeDuringAnotherProgramsLockLandsOnceTheLockGoes) {
    save_progress();
    Store s(dir, 0ms);
    Raw_Db other(file());
    other.exec("BEGIN IMMEDIATE");
    log::Capture capture;
    auto add_ten = [](Store::Change& c) {
        c.set_text("total_score", std::to_string(std::stoll(c.get_text("total_score")) + 10));
    };
    s.change(add_ten);  // returns with the lock still held: it did not wait for it
    s.change(add_ten);
    EXPECT_EQ(s.get_text("total_score"), "100020");
    EXPECT_EQ(s.unsaved(), 2u);
    ASSERT_EQ(capture.errors().size(), 1u);  // said once, not per change
    EXPECT_NE(capture.errors()[0].find("locked"), std::string::npos) << capture.errors()[0];
    // Meanwhile the other program adds to the total itself.
    other.exec("UPDATE settings SET value = '100500' WHERE key = 'total_score'");
    other.exec("COMMIT");
    s.retry();
    s.wait_for_writes();
    EXPECT_EQ(s.unsaved(), 0u);
    EXPECT_EQ(s.get_text("total_score"), "100520");
    EXPECT_EQ(Store(dir).get_text("total_score"), "100520");
    EXPECT_TRUE(capture.contains("saved again"));
}

// A full disk (a file size limit stands in for it: the journal cannot be written) is
// answered like a lock: the rounds wait in memory and land once there is room again.
TEST_F(Saved_Folder, RoundsOnAFullDiskWaitAndLandOnceThereIsRoom) {
    save_progress();
    int failed = in_a_child([&] {
        ::signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit fails instead of killing
        int bad = 0;
        log::Capture capture;
        Store s(dir, 0ms);
        rlimit room{};
        ::getrlimit(RLIMIT_FSIZE, &room);
        rlimit full = room;
        full.rlim_cur = 512;
        ::setrlimit(RLIMIT_FSIZE, &full);
        auto add_ten = [](Store::Change& c) {
            c.set_text("total_score", std::to_string(std::stoll(c.get_text("total_score")) + 10));
        };
        s.change(add_ten);
        s.change(add_ten);
        s.retry();
        if (s.unsaved() != 2) bad |= 1;
        if (s.get_text("total_score") != "100020") bad |= 2;
        if (capture.errors().size() != 1) bad |= 4;
        ::setrlimit(RLIMIT_FSIZE, &room);
        s.retry();
        s.wait_for_writes();
        if (s.unsaved() != 0) bad |= 8;
        if (Store(dir).get_text("total_score") != "100020") bad |= 16;
        return bad;
    });
    EXPECT_EQ(failed, 0);
}

// A commit refused at its very end (another program reads the file, so the journal cannot
// be played into it) is known a frame later: the change waits in memory, it is said once,
// and it lands once the reader has gone, on whatever that program wrote.
TEST_F(Saved_Folder, ACommitRefusedBesideTheFrameIsKnownAFrameLaterAndLandsLater) {
    save_progress();
    Store s(dir, 0ms);
    Raw_Db other(file());
    other.exec("BEGIN");
    other.exec("SELECT count(*) FROM settings");  // a read that holds the file until COMMIT
    log::Capture capture;
    s.set_int("bgm", 1);
    EXPECT_EQ(s.get_int("bgm"), 1);
    EXPECT_EQ(s.unsaved(), 1u);
    s.wait_for_writes();
    EXPECT_EQ(s.unsaved(), 1u) << "refused, and kept";
    ASSERT_EQ(capture.errors().size(), 1u);
    EXPECT_NE(capture.errors()[0].find("locked"), std::string::npos) << capture.errors()[0];
    s.retry();  // still read: refused again, not said again
    s.wait_for_writes();
    EXPECT_EQ(s.unsaved(), 1u);
    EXPECT_EQ(capture.errors().size(), 1u);
    other.exec("COMMIT");
    EXPECT_EQ(Store(dir).get_int("bgm"), 0) << "nothing of it reached the file";
    s.retry();
    s.wait_for_writes();
    EXPECT_EQ(s.unsaved(), 0u);
    EXPECT_EQ(Store(dir).get_int("bgm"), 1);
    EXPECT_EQ(Store(dir).get_text("total_score"), "100000");
    EXPECT_TRUE(capture.contains("saved again"));
}

// Changes made while one is being committed wait behind it and land in order, each its
// own transaction, and two games on one folder saving at the same moments both count.
TEST_F(Saved_Folder, ChangesMadeDuringACommitLandInOrderAndTwoGamesBothCount) {
    save_progress();
    Store first(dir, 0ms), second(dir, 0ms);
    log::Capture capture;
    auto add = [](int n) {
        return [n](Store::Change& c) {
            c.set_text("total_score", std::to_string(std::stoll(c.get_text("total_score")) + n));
        };
    };
    for (int round = 0; round < 5; ++round) {
        first.change(add(1));
        second.change(add(100));
        first.change(add(10));
        first.retry();
        second.retry();
    }
    for (int frame = 0; frame < 2000 && first.unsaved() + second.unsaved() > 0; ++frame) {
        std::this_thread::sleep_for(1ms);
        first.retry();
        second.retry();
    }
    ASSERT_EQ(first.unsaved() + second.unsaved(), 0u);
    EXPECT_EQ(Store(dir).get_text("total_score"), "100555");
    // The last to land has read the other's rounds.
    EXPECT_TRUE(first.get_text("total_score") == "100555" ||
                second.get_text("total_score") == "100555");
}

// The game ends with a change still waiting: a bounded last try, then it says how many
// were lost. A lock that goes within the bound loses nothing.
TEST_F(Saved_Folder, TheEndOfTheGameTriesOnceMoreAndSaysWhatWasLost) {
    save_progress();
    {
        Store s(dir, 0ms);
        Raw_Db other(file());
        other.exec("BEGIN EXCLUSIVE");
        log::Capture capture;
        s.set_int("bgm", 1);
        EXPECT_EQ(s.finish(50ms), 1u);
        EXPECT_TRUE(capture.contains("1 change of this session's progress could not be saved"));
        other.exec("COMMIT");
    }
    EXPECT_EQ(Store(dir).get_int("bgm"), 0);
    {
        Store s(dir, 0ms);
        log::Capture capture;
        Lock_For_A_Moment other(file(), "BEGIN EXCLUSIVE");
        s.set_int("bgm", 1);
        EXPECT_EQ(s.finish(5000ms), 0u);
        EXPECT_FALSE(capture.contains("could not be saved to"));
    }
    EXPECT_EQ(Store(dir).get_int("bgm"), 1);
}

// A link where the settings file should be is not the game's file: it is moved aside, its
// target is never written, and nothing is made beside the target.
TEST_F(Saved_Folder, ALinkedSettingsFileIsMovedAsideAndItsTargetLeftAlone) {
    namespace fs = std::filesystem;
    fs::create_directories(dir);
    const fs::path outside = dir.string() + "-outside";
    fs::remove_all(outside);
    fs::create_directories(outside);
    std::ofstream(outside / "notes.txt") << "someone else's file";
    struct Case {
        const char* what;
        fs::path target;
    } cases[] = {
        {"a file outside", outside / "notes.txt"},
        {"a missing file outside", outside / "absent"},
        {"/dev/null", "/dev/null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
        fs::create_symlink(c.target, file());
        log::Capture capture;
        {
            Store s(dir);
            EXPECT_EQ(s.mode(), Store::Mode::disk);
            ASSERT_TRUE(s.moved_aside().has_value());
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(*s.moved_aside())));
            s.set_int("bgm", 1);
        }
        EXPECT_EQ(capture.errors().size(), 1u);
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(file())));
        EXPECT_EQ(Store(dir).get_int("bgm"), 1);
    }
    EXPECT_EQ(file_bytes(outside / "notes.txt"), "someone else's file");
    std::vector<fs::path> beside;
    for (auto& e : fs::directory_iterator(outside)) beside.push_back(e.path().filename());
    EXPECT_EQ(beside, std::vector<fs::path>{"notes.txt"});
    EXPECT_FALSE(fs::exists("/dev/null-journal"));
    fs::remove_all(outside);
}

TEST_F(Saved_Folder, FilesThatCannotBeReadOrWrittenAreLeftAloneAndSaidOnce) {
    save_progress();
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        fs::perms file, folder;
        Store::Mode mode;
        bool reads_progress;
    } cases[] = {
        {"unreadable file", fs::perms::none, fs::perms::all, Store::Mode::memory, false},
        {"read-only file", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
         fs::perms::all, Store::Mode::read_only, true},
        {"read-only folder", fs::perms::all,
         fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
         Store::Mode::read_only, true},
    };
    auto folder = [&] {
        std::vector<std::filesystem::path> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path());
        std::sort(names.begin(), names.end());
        return names;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = file_bytes(file());
        const auto beside = folder();
        fs::permissions(file(), c.file);
        fs::permissions(dir, c.folder);
        // The child's findings, one bit each: 0 means all held.
        int failed = as_another_user([&] {
            int bad = 0;
            log::Capture capture;
            Store s(dir);
            if (s.mode() != c.mode) bad |= 1;
            if ((s.get_text("total_score") == "100000") != c.reads_progress) bad |= 2;
            s.set_text("total_score", "5");
            s.set_int("bgm", 1);
            if (s.get_int("bgm") != 1) bad |= 4;  // this session plays on with it
            if (capture.errors().size() != 1) bad |= 8;
            if (s.moved_aside()) bad |= 16;
            return bad;
        });
        EXPECT_EQ(failed, 0);
        fs::permissions(dir, fs::perms::owner_all);
        fs::permissions(file(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_TRUE(file_bytes(file()) == before);  // not a byte changed
        EXPECT_EQ(folder(), beside);                // nothing new beside it
    }
}

TEST_F(Saved_Folder, AWrongSettingsTableIsReplacedAndItsValuesKept) {
    struct Case {
        const char* what;
        const char* sql;
    } cases[] = {
        {"no unique key",
         "CREATE TABLE settings(key TEXT, value);"
         "INSERT INTO settings VALUES('bgm', 0), ('bgm', 1), ('total_score', '42')"},
        {"a view",
         "CREATE VIEW settings AS SELECT 'bgm' AS key, 1 AS value "
         "UNION ALL SELECT 'total_score', '42'"},
        {"a number for a key",
         "CREATE TABLE settings(key INTEGER PRIMARY KEY, value);"
         "INSERT INTO settings VALUES(7, 'x')"},
        {"a third column", "CREATE TABLE settings(key TEXT PRIMARY KEY, value, extra NOT NULL)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        Raw_Db(file()).exec(c.sql);
        const std::string before = file_bytes(file());
        {
            log::Capture capture;
            Store s(dir);
            EXPECT_TRUE(s.persistent());
            ASSERT_TRUE(s.moved_aside().has_value());
            EXPECT_TRUE(file_bytes(*s.moved_aside()) == before);
            EXPECT_EQ(capture.errors().size(), 1u);
            s.set_int("dengji", 3);
        }
        log::Capture capture;
        Store again(dir);
        EXPECT_EQ(again.get_int("dengji"), 3);
        if (std::string_view(c.sql).find("42") != std::string_view::npos) {
            EXPECT_EQ(again.get_int("bgm"), 1);
            EXPECT_EQ(again.get_text("total_score"), "42");
        }
        EXPECT_TRUE(capture.errors().empty());
    }
}

TEST_F(Saved_Folder, StoredValuesBeyondWhatTheGameWritesReadSoundly) {
    std::filesystem::create_directories(dir);
    Raw_Db(file()).exec(
        "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value NOT NULL);"
        "INSERT INTO settings VALUES('wide', 4294967296), ('low', -4294967296),"
        "('huge', '99999999999999999999999'), ('top', 2147483647), ('word', 'abc'),"
        "('nul', CAST(x'310032' AS TEXT))");
    Store s(dir);
    struct Case {
        const char* key;
        std::int32_t reads;
    } cases[] = {
        {"wide", 2147483647}, {"low", -2147483647 - 1}, {"huge", 2147483647}, {"top", 2147483647},
        {"word", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(s.get_int(c.key), c.reads) << c.key;
    EXPECT_EQ(s.get_text("nul"), std::string("1\0"
                                             "2",
                                             3));
    s.set_text("nul written", std::string("a\0b", 3));
    s.wait_for_writes();
    EXPECT_EQ(Store(dir).get_text("nul written"), std::string("a\0b", 3));
}

TEST_F(Saved_Folder, AChangeLandsWholeOrNotAtAll) {
    save_progress();
    {
        Store s(dir);
        EXPECT_THROW(s.change([](Store::Change& c) {
            c.set_int("this_time_beishu", 0);
            throw std::runtime_error("the round broke off");
        }),
                     std::runtime_error);
        // A change inside a change joins it.
        s.change([&](Store::Change& c) {
            c.set_int("dengji", 2);
            s.set_text("total_score", "7");
            EXPECT_EQ(c.get_text("total_score"), "7");
        });
    }
    Store s(dir);
    EXPECT_EQ(s.get_int("this_time_beishu"), 4);
    EXPECT_EQ(s.get_int("dengji"), 2);
    EXPECT_EQ(s.get_text("total_score"), "7");
}

// A change's transaction reads what another game or program wrote since this game last
// read or wrote the file, whenever that was: since its open, or after its own change
// landed (a transaction that finds nothing new written skips the read).
TEST_F(Saved_Folder, AChangeReadsWhatAnotherGameWroteSinceTheOpen) {
    enum class Other { game_after_the_open, game_after_a_change, program_after_a_change };
    for (Other other :
         {Other::game_after_the_open, Other::game_after_a_change, Other::program_after_a_change}) {
        SCOPED_TRACE(static_cast<int>(other));
        std::filesystem::remove_all(dir);
        save_progress();
        Store first(dir), second(dir);
        if (other != Other::game_after_the_open) {
            first.set_int("bgm", 1);
            first.wait_for_writes();
        }
        if (other == Other::program_after_a_change) {
            Raw_Db program(file());
            program.exec("UPDATE settings SET value = '100010' WHERE key = 'total_score'");
        } else {
            second.set_text("total_score", "100010");
            second.wait_for_writes();
        }
        std::string seen;  // by its last run, the body has seen what is on disk
        first.change([&seen](Store::Change& c) {
            seen = c.get_text("total_score");
            c.set_text("total_score", "100020");
        });
        EXPECT_EQ(seen, "100010");
        EXPECT_EQ(first.get_text("total_score"), "100020");
        first.wait_for_writes();
        EXPECT_EQ(Store(dir).get_text("total_score"), "100020");
        // Nothing new on the disk: the next change reads what the last one wrote.
        first.change([&seen](Store::Change& c) { seen = c.get_text("total_score"); });
        EXPECT_EQ(seen, "100020");
    }
}

// A change is on the disk once a frame has taken in its commit: a game killed then finds
// it at the next start. Killed while the commit is under way, the game finds the disk as
// before the change or as after it, never between. The journal stays beside the file from
// change to change (a save makes and removes no file), and holds nothing that a later open
// would roll back.
TEST_F(Saved_Folder, AChangeIsOnDiskOnceAFrameTookItInAndItsJournalIsKept) {
    save_progress();
    const std::filesystem::path journal = file().string() + "-journal";
    auto inode = [](const std::filesystem::path& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    const auto kept = inode(journal);
    ASSERT_NE(kept, 0u) << "kept after the last change";
    const int killed = in_a_child([&] {
        Store s(dir);
        s.set_text("total_score", "100010");
        while (s.unsaved() > 0) {  // the frames that follow the change
            std::this_thread::sleep_for(1ms);
            s.retry();
        }
        ::kill(::getpid(), SIGKILL);
        return 2;
    });
    EXPECT_EQ(killed, 100) << "killed, not ended";
    {
        Store s(dir);
        EXPECT_EQ(s.get_text("total_score"), "100010");
        EXPECT_EQ(s.get_int("this_time_beishu"), 4);
    }
    const int killed_while_committing = in_a_child([&] {
        Store s(dir);
        s.change([](Store::Change& c) {
            c.set_text("total_score", "100020");
            c.set_int("this_time_beishu", 5);
        });
        ::kill(::getpid(), SIGKILL);
        return 2;
    });
    EXPECT_EQ(killed_while_committing, 100) << "killed, not ended";
    log::Capture capture;
    Store s(dir);
    EXPECT_FALSE(s.moved_aside().has_value());
    const std::string total = s.get_text("total_score");
    EXPECT_TRUE(total == "100010" || total == "100020") << total;
    EXPECT_EQ(s.get_int("this_time_beishu"), total == "100010" ? 4 : 5) << "one change, whole";
    s.set_int("bgm", 1);
    s.wait_for_writes();
    EXPECT_EQ(inode(journal), kept) << "the same journal, neither removed nor made again";
    EXPECT_EQ(Store(dir).get_int("bgm"), 1);
    EXPECT_TRUE(capture.errors().empty());
}

// Another game saving while this one opens the file: whatever moment the open meets the
// other's write at (its checks of the file, of the table, of its columns), it is a lock,
// never damage. Two copies started together on a fresh folder lost their rounds when a
// busy check of the table was taken for a wrong table and the file was moved aside.
TEST_F(Store_Folder, OpeningWhileAnotherGameSavesIsNeverTakenForDamage) {
    std::filesystem::create_directories(dir);
    const auto file = dir / Store::file_name;
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    pid_t writer = ::fork();
    if (writer == 0) {
        ::close(go[0]);
        // The file is made and its table created by this game, as the first of two
        // copies on a fresh folder does, then it saves round after round.
        sqlite3* db = nullptr;
        if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) ::_exit(2);
        sqlite3_busy_timeout(db, 1000);
        if (::write(go[1], "g", 1) != 1) ::_exit(3);
        sqlite3_exec(db,
                     "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, "
                     "value NOT NULL)",
                     nullptr, nullptr, nullptr);
        const auto until = std::chrono::steady_clock::now() + 2s;
        for (int n = 0; std::chrono::steady_clock::now() < until; ++n) {
            std::string sql = "INSERT OR REPLACE INTO settings VALUES('total_score', '" +
                              std::to_string(n) + "')";
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        }
        sqlite3_close(db);
        ::_exit(0);
    }
    ::close(go[1]);
    char byte = 0;
    ASSERT_EQ(::read(go[0], &byte, 1), 1);
    ::close(go[0]);
    int opens = 0;
    const auto until = std::chrono::steady_clock::now() + 1500ms;
    while (std::chrono::steady_clock::now() < until) {
        log::Capture capture;
        Store s(dir);
        ++opens;
        ASSERT_FALSE(s.moved_aside()) << "open " << opens << ": " << capture.errors()[0];
        ASSERT_TRUE(s.mode() == Store::Mode::disk || s.mode() == Store::Mode::locked)
            << "open " << opens << ": " << (capture.errors().empty() ? "" : capture.errors()[0]);
    }
    int status = 0;
    ::waitpid(writer, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_GT(opens, 0);
}

}  // namespace
