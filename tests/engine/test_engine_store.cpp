// The stored settings on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
    log::Capture logged;
    Store s(dir);
    EXPECT_TRUE(logged.contains("could not be read; starting with defaults"));
    EXPECT_TRUE(s.persistent());
    EXPECT_EQ(s.get_int("bgm"), 0);
    ASSERT_TRUE(s.moved_aside().has_value());
    std::ifstream aside(*s.moved_aside());
    std::string first;
    std::getline(aside, first);
    EXPECT_EQ(first.substr(0, junk.size()), junk);  // nothing of the old file was overwritten
    s.set_int("bgm", 1);
    Store again(dir);
    EXPECT_EQ(again.get_int("bgm"), 1);
    EXPECT_FALSE(again.moved_aside().has_value());
}

TEST_F(Store_Folder, AnUnwritableFolderStillLetsTheGamePlay) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "blocker") << "a file where the folder should be";
    log::Capture logged;
    Store s(dir / "blocker");
    EXPECT_TRUE(logged.contains("progress will not be kept this session"));
    EXPECT_FALSE(s.persistent());
    s.set_int("bgm", 1);
    EXPECT_EQ(s.get_int("bgm"), 1);  // kept in memory for this session
}

}  // namespace
