// The atlas's smaller levels kept on the CPU: updated a band at a time, they stay what
// OpenGL makes of the whole picture.
#include <GLES3/gl3.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/picture/mip_chain.h"

namespace tumble {
namespace {

std::vector<unsigned char> noise(int size, unsigned seed) {
    std::vector<unsigned char> p(static_cast<std::size_t>(size) * size);
    for (auto& b : p) b = static_cast<unsigned char>((seed = seed * 1103515245u + 12345u) >> 16);
    return p;
}

// Levels 1 and down of a chain, copied out.
std::vector<std::vector<unsigned char>> levels_of(const Mip_Chain& c) {
    std::vector<std::vector<unsigned char>> out;
    for (int level = 1; level < c.levels(); ++level) {
        const auto* p = c.pixels(level);
        out.emplace_back(p, p + static_cast<std::size_t>(c.size_of(level)) * c.size_of(level));
    }
    return out;
}

TEST(Mip_Chain, BandUpdatesGiveTheSameLevelsAsAWholeRebuild) {
    const int size = 64;
    std::vector<unsigned char> picture = noise(size, 1);
    Mip_Chain banded(size);
    banded.update(picture.data(), 0, size);
    struct Band {
        int first, end;
    };
    // Bands on odd and even rows, one row, the last rows.
    for (Band b : {Band{0, 1}, Band{5, 12}, Band{13, 14}, Band{31, 47}, Band{60, 64}}) {
        std::vector<unsigned char> fresh = noise(size, static_cast<unsigned>(b.first + 7));
        std::copy(fresh.begin() + b.first * size, fresh.begin() + b.end * size,
                  picture.begin() + b.first * size);
        const auto& changed = banded.update(picture.data(), b.first, b.end);
        Mip_Chain whole(size);
        whole.update(picture.data(), 0, size);
        EXPECT_EQ(levels_of(banded), levels_of(whole)) << b.first << ".." << b.end;
        ASSERT_EQ(changed.size(), 6u);
        EXPECT_EQ(changed[0].first, b.first / 2);
        EXPECT_EQ(changed[0].end, (b.end + 1) / 2);
        EXPECT_EQ(changed.back().first, 0);
        EXPECT_EQ(changed.back().end, 1);
    }
    EXPECT_EQ(banded.levels(), 7);
    EXPECT_EQ(banded.size_of(6), 1);
}
// A picture's next level: OpenGL's size (half, rounded down, at least 1), each pixel the
// rounded mean of the 2 x 2 under it, an odd last row or column left to the one before.
TEST(Halve_Rgba, SizesAndMeansOfEvenOddAndThinPictures) {
    auto grey = [](std::initializer_list<int> v) {  // one value per pixel, on every channel
        std::vector<unsigned char> p;
        for (int x : v) p.insert(p.end(), 4, static_cast<unsigned char>(x));
        return p;
    };
    struct Case {
        int width, height;
        std::vector<unsigned char> in;
        int out_width, out_height;
        std::vector<unsigned char> out;
    };
    const Case cases[] = {
        {2, 2, grey({0, 1, 1, 1}), 1, 1, grey({1})},               // 3/4 rounds up
        {2, 2, grey({0, 0, 1, 1}), 1, 1, grey({1})},               // 1/2 rounds up
        {2, 2, grey({0, 0, 0, 1}), 1, 1, grey({0})},               // 1/4 rounds down
        {3, 2, grey({10, 20, 99, 30, 40, 99}), 1, 1, grey({25})},  // odd column left out
        {1, 4, grey({8, 16, 100, 200}), 1, 2, grey({12, 150})},    // one column
        {5, 1, grey({4, 8, 40, 80, 255}), 2, 1, grey({6, 60})},    // one row, odd
        {1, 1, grey({77}), 1, 1, grey({77})},                      // the last level
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> out;
        int w = 0, h = 0;
        halve_rgba(c.in.data(), c.width, c.height, out, w, h);
        EXPECT_EQ(w, c.out_width) << c.width << " x " << c.height;
        EXPECT_EQ(h, c.out_height) << c.width << " x " << c.height;
        EXPECT_EQ(out, c.out) << c.width << " x " << c.height;
        // A coverage (one byte a pixel) halves the same way.
        auto one_channel = [](const std::vector<unsigned char>& rgba) {
            std::vector<unsigned char> v;
            for (std::size_t i = 0; i < rgba.size(); i += 4) v.push_back(rgba[i]);
            return v;
        };
        const std::vector<unsigned char> coverage = one_channel(c.in);
        std::vector<unsigned char> halved;
        int cw = 0, ch = 0;
        halve_coverage(coverage.data(), c.width, c.height, halved, cw, ch);
        EXPECT_EQ(cw, c.out_width) << c.width << " x " << c.height;
        EXPECT_EQ(ch, c.out_height) << c.width << " x " << c.height;
        EXPECT_EQ(halved, one_channel(c.out)) << c.width << " x " << c.height;
    }
    // Channels stay apart.
    const unsigned char two[8] = {255, 0, 10, 200, 255, 0, 30, 100};
    std::vector<unsigned char> out;
    int w = 0, h = 0;
    halve_rgba(two, 2, 1, out, w, h);
    EXPECT_EQ(out, (std::vector<unsigned char>{255, 0, 20, 150}));
}

// What glGenerateMipmap makes of level 0, read back level by level.
TEST(Mip_Chain, LevelsAreWhatOpenGlMakesOfThePicture) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_Window* window =
        SDL_CreateWindow("mips", 0, 0, 8, 8, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_TRUE(window) << SDL_GetError();
    SDL_GLContext context = SDL_GL_CreateContext(window);
    ASSERT_TRUE(context) << SDL_GetError();

    const int size = 64;
    std::vector<unsigned char> picture = noise(size, 3);
    Mip_Chain chain(size);
    chain.update(picture.data(), 0, size);
    GLuint texture = 0, fbo = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size, size, 0, GL_RED, GL_UNSIGNED_BYTE, picture.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    for (int level = 1; level < chain.levels(); ++level) {
        const int s = chain.size_of(level);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, level);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        std::vector<unsigned char> rgba(static_cast<std::size_t>(s) * s * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, s, s, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        int largest = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(s) * s; ++i)
            largest = std::max(largest, std::abs(int{rgba[i * 4]} - int{chain.pixels(level)[i]}));
        // Each level rounds once more than the one above.
        EXPECT_LE(largest, level) << "level " << level;
    }
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &texture);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace tumble
