// The font the game draws its texts with: its own by default, whatever the system has,
// covering every text the rounds show; one the player names must cover Chinese, and a
// damaged file is refused with the reason.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "Scripts/stored_keys.h"
#include "engine/component_types.h"
#include "engine/render_components.h"
#include "engine/scene_file.h"
#include "engine/text/font.h"
#include "engine/text/text_layout.h"
#include "engine/touch_script.h"
#include "engine/world.h"
#include "game.h"
#include "recorded_round.h"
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
    auto opened = Font::open_game_font({}, TUMBLE_ASSET_DIR);
    ASSERT_TRUE(opened) << opened.error().text();
    auto font = std::move(*opened);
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

// The texts the code builds as the rounds go (scores, levels, best records, the story's
// progress and merit) as well as the scenes' own: every character of every text that
// shows in the kept rounds is in the shipped font. The font's subset comes from the texts
// written in the assets and the code; this catches a text put together from anything else.
TEST(Game_Font, EveryTextTheKeptRoundsShowIsInTheShippedFont) {
    auto opened = Font::open(shipped, 0);
    ASSERT_TRUE(opened) << opened.error().text();
    auto font = std::move(*opened);
    struct Play {
        const char* scene;
        const char* touches;  // a kept round, or the notes' round
        std::int64_t frames;
        const char* stored_total;
    };
    const Play plays[] = {
        {"front", nullptr, 60, nullptr},
        {"0", nullptr, 2000, nullptr},  // an escape, its settlement, the story
        {"0", "half-back-declined.txt", 2000, nullptr},
        {"0", "story-opened.txt", 2400, "19999900"},  // the story complete, its merit
    };
    register_game_components();
    std::map<std::string, std::string> shown;  // text: where it first showed
    for (const Play& play : plays) {
        World world{7};
        register_scene_folders(world, TUMBLE_ASSET_DIR);
        if (play.stored_total) world.store().set_text(stored::total_score, play.stored_total);
        world.load_scene_now(play.scene);
        Touch_Script_Player touches(play.scene == std::string("0") ? recorded_round(play.touches)
                                                                   : Touch_Script{});
        std::vector<Text_Mesh*> texts;
        std::vector<Sprite_Renderer*> sprites;
        for (std::int64_t f = 1; f <= play.frames; ++f) {
            touches.feed(world.input(), f);
            world.run_frame(1.0f / 60);
            auto note = [&](const std::string& text, Obj o) {
                if (!text.empty())
                    shown.emplace(text, std::string(play.touches ? play.touches : play.scene) +
                                            ", frame " + std::to_string(f) + ", " + o.name());
            };
            world.find_all(texts);
            for (Text_Mesh* t : texts)
                if (t->is_active()) note(t->text, t->object());
            world.find_all(sprites);
            for (Sprite_Renderer* s : sprites)
                if (s->is_active() && s->sprite) note(s->sprite->text, s->object());
        }
    }
    for (const auto& [text, where] : shown)
        for (char32_t c : decode_utf8(text))
            if (c != U'\n' && !font->has_glyph(c)) {
                char code[16];
                std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
                ADD_FAILURE() << "「" << text << "」 (" << where << ") has " << code
                              << ", which the shipped font lacks: run "
                                 "tools/font_subset/make_font_subset.py";
            }
    // Texts the code built were among them.
    auto seen = [&](const std::string& part) {
        for (const auto& [text, where] : shown)
            if (text.find(part) != std::string::npos) return true;
        return false;
    };
    for (const char* built : {"下局总分：x", "最佳纪录", "功德量\n", "此局总分\nx"})
        EXPECT_TRUE(seen(built)) << built;
}

TEST(Game_Font, WithoutItsFontTheGameSaysWhichFileIsMissing) {
    Scratch_Folder scratch("game_font_missing");
    auto font = Font::open_game_font({}, scratch.path);
    ASSERT_FALSE(font);
    EXPECT_EQ(font.error().kind, Font_Error::unreadable);
    EXPECT_EQ(font.error().text(), "cannot read the font " +
                                       (scratch.path / Font::shipped_file).string() +
                                       " (the game's own font: is the asset folder whole?)");
}

TEST(Game_Font, AFontNamedByThePlayerMustCoverChinese) {
    const std::filesystem::path latin_only = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    auto named = Font::open_game_font(shipped, TUMBLE_ASSET_DIR);
    EXPECT_TRUE(named) << named.error().text();
    if (!std::filesystem::exists(latin_only)) GTEST_SKIP() << "no Latin-only font installed";
    auto latin = Font::open_game_font(latin_only, TUMBLE_ASSET_DIR);
    ASSERT_FALSE(latin);
    EXPECT_EQ(latin.error().kind, Font_Error::no_chinese);
    EXPECT_NE(latin.error().message.find("does not cover simplified Chinese"), std::string::npos)
        << latin.error().message;
}

TEST(Game_Font, AFileThatIsNoFontOrIsCutOffIsRefusedWithTheReason) {
    Scratch_Folder scratch("game_font_damaged");
    const std::vector<char> whole = read_bytes(shipped);
    ASSERT_GT(whole.size(), 1000u);
    struct Case {
        const char* name;
        std::vector<char> bytes;
        int face;
        Font_Error kind;
        const char* reason;
    };
    const Case cases[] = {
        {"empty.ttf", {}, 0, Font_Error::not_a_font, "is not a TrueType or OpenType font"},
        {"text.ttf", std::vector<char>(40, 'x'), 0, Font_Error::damaged, "is cut off"},
        // The table directory is whole, the tables it lists are not.
        {"cut.ttf", std::vector<char>(whole.begin(), whole.begin() + 400), 0, Font_Error::damaged,
         "is cut off"},
        {"one_face.ttf", whole, 1, Font_Error::no_such_face, "holds one face, not a collection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(scratch.path / c.name, c.bytes);
        auto font = Font::open(scratch.path / c.name, c.face);
        ASSERT_FALSE(font);
        EXPECT_EQ(font.error().kind, c.kind);
        EXPECT_EQ(font.error().text(),
                  "the font " + (scratch.path / c.name).string() + " " + c.reason);
    }
    auto absent = Font::open_game_font(scratch.path / "absent.ttf", TUMBLE_ASSET_DIR);
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.error().kind, Font_Error::not_found);
    EXPECT_EQ(absent.error().text(), "no font file " + (scratch.path / "absent.ttf").string());
}

// fontconfig is asked only for a family the player names; whichever font it picks must
// cover Chinese like a named file.
TEST(Game_Font, AFamilyNameIsLookedUpThroughFontconfig) {
    auto opened = Font::open_game_font("sans:lang=zh-cn", TUMBLE_ASSET_DIR);
    if (!opened && opened.error().kind == Font_Error::no_chinese)
        GTEST_SKIP() << "no Chinese font installed: " << opened.error().text();
    ASSERT_TRUE(opened) << opened.error().text();
    auto font = std::move(*opened);
    EXPECT_NE(font->file(), shipped);
    EXPECT_TRUE(font->has_glyph(U'中'));
}

}  // namespace
