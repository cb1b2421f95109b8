// Score keeping at the end of a round, through the settings store on disk.
#include <filesystem>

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
Round_Result play_round(const fs::path& data, int n, bool escaped) {
    register_engine_components();
    World world;
    world.set_store(std::make_unique<Store>(data));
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
    return {manager.this_time_beishu, manager.now_total_score, manager.now_dengji};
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
        {"abc", 10},  {"12abc", 10}, {"", 10},  {"99999999999999999999", 10},  // beyond 64 bits
        {" 42 ", 52}, {"+42", 52},   {"-5", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Data_Folder data;
        Store(data.path).set_text(stored::total_score, c.stored);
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
        register_engine_components();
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
        EXPECT_EQ(text->colour, Colour(1, 1, 1, 0.5f));
        EXPECT_EQ(number.node().local_scale(), Vector(1.25f));
        world.run_frame(sixtieth);
        EXPECT_FALSE(sprite.valid());
        EXPECT_EQ(manager.is_success_escape, escaped);
    }
}

}  // namespace
