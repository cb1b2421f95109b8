// Score keeping at the end of a round, through the settings store on disk.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "engine/log.h"
#include "game.h"
#include "scratch_folder.h"
#include "test_target_ring_world.h"

using namespace tumble;
using namespace tumble::testing;

namespace {

namespace fs = std::filesystem;

// A data folder of its own, removed afterwards: a fresh install.
struct Data_Folder : Scratch_Folder {
    Data_Folder() : Scratch_Folder("tumble_score_") {}
};

// One round: a fresh game scene on the store reopened from disk, n rings in the trail
// (the last with its number), then the end-of-round bookkeeping.
struct Round_Result {
    int multiplier;
    std::int64_t total;
    int best_before;
};
Round_Result play_round_on(std::unique_ptr<Store> store, int n, bool escaped) {
    register_game_components();
    World world;
    world.set_store(std::move(store));
    EXPECT_TRUE(world.store().persistent());
    world.begin_build();
    auto& manager = world.create_object("Round").add<Super_Manager>();
    world.end_build();
    for (int i = 0; i < n; ++i) {
        Obj ring = world.create_object("ring");
        Obj number = world.create_object("Number", ring.node());
        number.add<Text_Mesh>().text = std::to_string(i + 1);
        world.create_object("Sprite", number.node()).add<Sprite_Renderer>();
        manager.New_Bg_Target(ring.node(), i == n - 1 ? number : Obj());
    }
    world.run_frame(sixtieth);
    manager.Save_Scoree_Data(escaped);
    // The game ends: what waits for a lock gets its last try, as the game's main does.
    world.store().finish(std::chrono::seconds(5));
    return {manager.this_time_beishu, manager.now_total_score, manager.now_dengji};
}
Round_Result play_round(const fs::path& data, int n, bool escaped) {
    return play_round_on(std::make_unique<Store>(data), n, escaped);
}

TEST(Score, TheWorkedRoundsFromAFreshInstall) {
    Data_Folder data;
    struct Case {
        int m;
        bool escaped;
        int n;
        std::int64_t total;
        int beishu_after;
        int dengji_after;  // -1: never written
    } rounds[] = {
        {1, true, 4, 10, 0, -1},  // 0 is not better than no record
        {1, true, 23, 286, 2, 2},
        {3, false, 12, 52, 0, 2},
        {1, false, 15, 0, 0, 2},  // a catch never takes the total below 0
    };
    int round = 0;
    for (const Case& c : rounds) {
        SCOPED_TRACE(++round);
        Round_Result r = play_round(data.path, c.n, c.escaped);
        EXPECT_EQ(r.multiplier, c.m);
        EXPECT_EQ(r.total, c.total);
        Store reopened(data.path);
        EXPECT_EQ(reopened.get_text(stored::total_score), std::to_string(c.total));
        EXPECT_EQ(reopened.get_int(stored::this_time_beishu), c.beishu_after);
        EXPECT_EQ(reopened.has(stored::dengji), c.dengji_after >= 0);
        if (c.dengji_after >= 0) {
            EXPECT_EQ(reopened.get_int(stored::dengji), c.dengji_after);
        }
    }
}

TEST(Score, TheBestLevelIsWrittenOnlyWhenBeaten) {
    Data_Folder data;
    {
        Store s(data.path);
        s.set_int(stored::dengji, 3);
    }
    // Level 2 and level 3 leave the record alone; a catch never touches it.
    for (auto [n, escaped] : {std::pair{25, true}, {39, true}, {120, false}}) {
        Round_Result r = play_round(data.path, n, escaped);
        EXPECT_EQ(r.best_before, 3);
        EXPECT_EQ(Store(data.path).get_int(stored::dengji), 3);
    }
    play_round(data.path, 40, true);
    EXPECT_EQ(Store(data.path).get_int(stored::dengji), 4);
}

TEST(Score, AStoredTotalThatIsNoNumberCountsAsZero) {
    struct Case {
        const char* stored;
        std::int64_t total_after_ten_points;
    } cases[] = {
        {"abc", 10},  {"12abc", 10}, {"", 10},   {"99999999999999999999", 10},  // beyond 64 bits
        {" 42 ", 52}, {"+42", 52},   {"-5", 10},  // never negative: damage, read as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Data_Folder data;
        Store(data.path).set_text(stored::total_score, c.stored);
        log::Capture capture;  // a negative total is said to be damaged
        EXPECT_EQ(play_round(data.path, 4, true).total, c.total_after_ten_points);
        EXPECT_EQ(Store(data.path).get_text(stored::total_score),
                  std::to_string(c.total_after_ten_points));
    }
}

TEST(Score, HugeRoundsNeitherWrapNorOverflowTheTotal) {
    EXPECT_EQ(round_score(100000, 1), 5000050000);
    EXPECT_GT(round_score(2000000000, 2000000000), 0);
    Data_Folder data;
    Store(data.path).set_text(stored::total_score, "9223372036854775800");
    EXPECT_EQ(play_round(data.path, 10, true).total, std::numeric_limits<std::int64_t>::max());
}

TEST(Score, TheLatestNumberBecomesTheResultLabel) {
    for (bool escaped : {true, false}) {
        register_game_components();
        World world;
        world.begin_build();
        auto& manager = world.create_object("Round").add<Super_Manager>();
        world.end_build();
        Obj ring = world.create_object("ring");
        Obj number = world.create_object("Number", ring.node());
        number.add<Text_Mesh>().text = "7";
        Obj sprite = world.create_object("Sprite", number.node());
        manager.New_Bg_Target(ring.node(), number);
        manager.Save_Scoree_Data(escaped);
        auto* text = number.get<Text_Mesh>();
        EXPECT_EQ(text->text, escaped ? "及时\n收手" : "被抓\n走了");
        EXPECT_EQ(text->colour, Colour(1, 1, 1, 1));  // opaque: read against the sky
        EXPECT_EQ(number.node().local_scale(), Vector(1.25f));
        world.run_frame(sixtieth);
        EXPECT_FALSE(sprite.valid());
        EXPECT_EQ(manager.is_success_escape, escaped);
    }
}

// What the stored progress holds after a round: the three keys the round writes.
struct Progress {
    std::int64_t total = 0;
    std::int32_t beishu = 0;
    std::int32_t dengji = -1;  // -1: never written
    bool operator==(const Progress&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Progress& p) {
    return out << "total " << p.total << ", bonus " << p.beishu << ", best " << p.dengji;
}
Progress stored_progress(const fs::path& data) {
    Store s(data);
    return {parse_total_score(s.get_text(stored::total_score)), s.get_int(stored::this_time_beishu),
            s.has(stored::dengji) ? s.get_int(stored::dengji) : -1};
}
// The rounds a killed game plays, one after another from where the store stands: an
// escape with ten hits, then a catch with three.
bool round_escapes(int round) {
    return round % 2 == 0;
}
int round_hits(int round) {
    return round_escapes(round) ? 10 : 3;
}
Progress after_round(Progress p, int round) {
    const int n = round_hits(round);
    const std::int64_t s = round_score(n, p.beishu + 1);
    if (round_escapes(round)) {
        p.beishu = n / 10;
        if (p.beishu > std::max(p.dengji, 0)) p.dengji = p.beishu;
        p.total += s;
    } else {
        p.beishu = 0;
        p.total = std::max<std::int64_t>(p.total - s, 0);
    }
    return p;
}

TEST(Score, AGameKilledAtAnyMomentKeepsTheProgressOfWholeRounds) {
    Data_Folder data;
    std::mt19937 random(20261224);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    Progress before;
    while (std::chrono::steady_clock::now() < until) {
        pid_t game = ::fork();
        if (game == 0) {
            for (int round = 0;; ++round)
                play_round(data.path, round_hits(round), round_escapes(round));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
        ::kill(game, SIGKILL);
        ::waitpid(game, nullptr, 0);

        // The store holds the progress before some round of the killed game or after it.
        Progress now = stored_progress(data.path);
        Progress expected = before;
        for (int round = 0; !(expected == now) && round < 100000; ++round)
            expected = after_round(expected, round);
        ASSERT_EQ(now, expected) << "started from " << before;
        before = now;
    }
}

TEST(Score, TwoGamesOnOneDataFolderBothCount) {
    Data_Folder data;
    constexpr int pairs = 5;
    for (int pair = 0; pair < pairs; ++pair) {
        // Both games open the store, then both end a round of four hits (10 points).
        int ready[2], go[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(go), 0);
        pid_t games[2];
        for (pid_t& game : games) {
            game = ::fork();
            if (game == 0) {
                ::close(go[1]);        // a parent that gives up lets the game end
                log::Capture capture;  // the busy file is said: a wait, not a failure
                auto store = std::make_unique<Store>(data.path);
                char byte = 0;
                if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1) ::_exit(2);
                play_round_on(std::move(store), 4, true);
                ::_exit(0);
            }
        }
        ::close(ready[1]);
        ::close(go[0]);
        char byte = 0;
        int opened = 0;
        while (opened < 2 && ::read(ready[0], &byte, 1) == 1) ++opened;
        if (opened == 2) {
            EXPECT_EQ(::write(go[1], "gg", 2), 2);
        }
        ::close(go[1]);
        ::close(ready[0]);
        for (pid_t game : games) {
            int status = 0;
            ::waitpid(game, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        ASSERT_EQ(opened, 2);
    }
    EXPECT_EQ(stored_progress(data.path), (Progress{pairs * 2 * 10, 0, -1}));
}

// Stored values beyond what the game's rounds can produce are damage: read as 0 (the
// multiplier 1, the total 0), never a round that wraps or scores trillions.
TEST(Score, StoredValuesBeyondWhatTheGameWritesPlaySoundly) {
    constexpr std::int64_t most_total = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* bonus;  // stored "this_time_beishu", as SQL
        const char* total;  // stored "total_score"
        bool escaped;
        int n;
        int multiplier;
        std::int64_t total_after;
    } cases[] = {
        {"2147483647", "0", true, 10, 1, 55},
        {"2147483647", "5", false, 10, 1, 0},
        {"4294967296", "0", true, 1, 1, 1},
        {"8000", "0", true, 10, 8001, round_score(10, 8001)},  // the most a round can give
        {"8001", "0", true, 10, 1, 55},
        {"-2", "0", true, 4, 1, 10},
        {"-2", "100", false, 4, 1, 90},
        {"-2147483648", "0", true, 4, 1, 10},
        {"0", "9223372036854775807", true, 10, 1, most_total},
        {"0", "-9223372036854775808", false, 10, 1, 0},
        {"0", "-9223372036854775808", true, 10, 1, 55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bonus) + " / " + c.total);
        Data_Folder data;
        Store(data.path).set_text(stored::total_score, c.total);
        {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open((data.path / Store::file_name).c_str(), &db), SQLITE_OK);
            std::string sql =
                std::string("INSERT INTO settings VALUES('this_time_beishu', ") + c.bonus + ")";
            EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        log::Capture capture;  // the damage is said (once per value: checked below)
        Round_Result r = play_round(data.path, c.n, c.escaped);
        EXPECT_EQ(r.multiplier, c.multiplier);
        EXPECT_EQ(r.total, c.total_after);
    }
}

// A damaged best level (beyond any round's bonus) counts as none, is said once though the
// round's change reads it more than once, and is written over by the round.
TEST(Score, ADamagedBestLevelIsReadAsNoneSaidOnceAndMended) {
    for (const char* damaged : {"2147483647", "-2147483648", "8001"}) {
        SCOPED_TRACE(damaged);
        Data_Folder data;
        {
            Store s(data.path);
            s.set_text(stored::dengji, damaged);
        }
        log::Capture capture;
        Round_Result r = play_round(data.path, 25, true);
        EXPECT_EQ(r.best_before, 0);
        EXPECT_EQ(Store(data.path).get_int(stored::dengji), 2);
        ASSERT_EQ(capture.errors().size(), 1u);
        EXPECT_NE(capture.errors()[0].find("dengji"), std::string::npos) << capture.errors()[0];
        // A catch mends it too.
        Store(data.path).set_text(stored::dengji, damaged);
        play_round(data.path, 25, false);
        EXPECT_EQ(Store(data.path).get_int(stored::dengji), 0);
    }
}

TEST(Score, TheTotalNeverWrapsAndANegativeRoundTakesNothing) {
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
    struct Case {
        std::int64_t old_total, round;
        bool escaped;
        std::int64_t total;
    } cases[] = {
        {10, 5, true, 15},      {10, 15, false, 0}, {most, 1, true, most}, {least, 1, false, 0},
        {least, 1, true, 0},    {10, -5, true, 10}, {10, -5, false, 10},   {0, most, true, most},
        {most, most, false, 0}, {-5, 10, true, 5},  // a total stored below 0 gains as written
    };
    for (const Case& c : cases)
        EXPECT_EQ(next_total_score(c.old_total, c.round, c.escaped), c.total)
            << c.old_total << (c.escaped ? " + " : " - ") << c.round;
}

}  // namespace
