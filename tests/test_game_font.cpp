// The font the game draws its texts with must cover Chinese, whoever chose it.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/text/font.h"

using namespace tumble;

namespace {

TEST(Game_Font, AFontNamedOnTheCommandLineMustCoverChinese) {
    const std::filesystem::path latin_only = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(latin_only)) GTEST_SKIP() << "no Latin-only font installed";
    std::string error;
    EXPECT_EQ(Font::open_game_font(latin_only, error), nullptr);
    EXPECT_NE(error.find("does not cover simplified Chinese"), std::string::npos) << error;

    std::filesystem::path chinese;
    int index = 0;
    ASSERT_TRUE(Font::find_chinese_font(chinese, index, error)) << error;
    if (index != 0) GTEST_SKIP() << "the Chinese font is not the first face of its file";
    error.clear();
    EXPECT_NE(Font::open_game_font(chinese, error), nullptr) << error;
}

}  // namespace
