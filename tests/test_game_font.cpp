// The font the game draws its texts with: its own by default, whatever the system has;
// one the player names must cover Chinese, and a damaged file is refused with the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/render/font.h"
#include "engine/render/text_layout.h"
#include "scratch_folder.h"

using namespace tumble;

namespace {

const std::filesystem::path shipped = std::filesystem::path(TUMBLE_ASSET_DIR) / Font::shipped_file;

std::vector<char> read_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::filesystem::path& file, const std::vector<char>& bytes) {
    std::ofstream(file, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(Game_Font, TheGameDrawsWithItsOwnFont) {
    std::string error;
    auto font = Font::open_game_font({}, TUMBLE_ASSET_DIR, error);
    ASSERT_NE(font, nullptr) << error;
    EXPECT_EQ(font->file(), shipped);
    // Metrics of the shipped face at 64 pixels per em, whole pixels.
    EXPECT_EQ(font->ascender(), 60);
    EXPECT_EQ(font->descender(), -16);
    EXPECT_EQ(font->line_height(), 76);
    // A Chinese glyph is drawn, with ink, a whole-pixel advance and room in its line.
    const Glyph& g = font->glyph(U'德');
    EXPECT_GT(g.width, 30);
    EXPECT_GT(g.height, 30);
    EXPECT_EQ(g.advance, 64);
    EXPECT_LE(g.top, font->ascender());
    EXPECT_GE(g.top - g.height, font->descender());
    // A space has an advance and no ink.
    const Glyph& space = font->glyph(U' ');
    EXPECT_GT(space.advance, 0);
    EXPECT_EQ(space.width * space.height, 0);
}

TEST(Game_Font, WithoutItsFontTheGameSaysWhichFileIsMissing) {
    Scratch_Folder scratch("game_font_missing");
    std::string error;
    EXPECT_EQ(Font::open_game_font({}, scratch.path, error), nullptr);
    EXPECT_NE(error.find(Font::shipped_file), std::string::npos) << error;
    EXPECT_NE(error.find("the game's own font"), std::string::npos) << error;
}

TEST(Game_Font, AFontNamedByThePlayerMustCoverChinese) {
    const std::filesystem::path latin_only = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::string error;
    EXPECT_NE(Font::open_game_font(shipped, TUMBLE_ASSET_DIR, error), nullptr) << error;
    if (!std::filesystem::exists(latin_only)) GTEST_SKIP() << "no Latin-only font installed";
    error.clear();
    EXPECT_EQ(Font::open_game_font(latin_only, TUMBLE_ASSET_DIR, error), nullptr);
    EXPECT_NE(error.find("does not cover simplified Chinese"), std::string::npos) << error;
}

TEST(Game_Font, AFileThatIsNoFontOrIsCutOffIsRefusedWithTheReason) {
    Scratch_Folder scratch("game_font_damaged");
    const std::vector<char> whole = read_bytes(shipped);
    ASSERT_GT(whole.size(), 1000u);
    struct Case {
        const char* name;
        std::vector<char> bytes;
        int face;
        const char* reason;
    };
    const Case cases[] = {
        {"empty.ttf", {}, 0, "is not a TrueType or OpenType font"},
        {"text.ttf", std::vector<char>(40, 'x'), 0, "is cut off"},
        // The table directory is whole, the tables it lists are not.
        {"cut.ttf", std::vector<char>(whole.begin(), whole.begin() + 400), 0, "is cut off"},
        {"one_face.ttf", whole, 1, "holds one face, not a collection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(scratch.path / c.name, c.bytes);
        std::string error;
        EXPECT_EQ(Font::open(scratch.path / c.name, c.face, error), nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    std::string error;
    EXPECT_EQ(Font::open_game_font(scratch.path / "absent.ttf", TUMBLE_ASSET_DIR, error), nullptr);
    EXPECT_NE(error.find("no font file"), std::string::npos) << error;
}

// fontconfig is asked only for a family the player names; whichever font it picks must
// cover Chinese like a named file.
TEST(Game_Font, AFamilyNameIsLookedUpThroughFontconfig) {
    std::string error;
    auto font = Font::open_game_font("sans:lang=zh-cn", TUMBLE_ASSET_DIR, error);
    if (!font && error.find("does not cover") != std::string::npos)
        GTEST_SKIP() << "no Chinese font installed: " << error;
    ASSERT_NE(font, nullptr) << error;
    EXPECT_NE(font->file(), shipped);
    EXPECT_TRUE(font->has_glyph(U'中'));
}

}  // namespace
