// Texts in the world read the right way round whatever turns their node: seen from
// behind, spun upside down, or both, as a ring in the trail is after a catch.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/text/text_layout.h"

namespace tumble {
namespace {

struct Facing_Case {
    const char* what;
    Vector euler;  // degrees, of the text's node
    Vector scale;
    Vector2 flip;
};

struct Text_Facing : ::testing::TestWithParam<Facing_Case> {};

TEST_P(Text_Facing, TheFlipMakesTheTextReadFromTheFront) {
    const Facing_Case& c = GetParam();
    // The round's view: a camera at z -10 looking along +z, +y up.
    Matrix projection = glm::perspectiveLH_NO(glm::radians(40.0f), 540.0f / 960, 0.3f, 1000.0f);
    Matrix view = glm::translate(Matrix(1), Vector(0, 0, 10));
    Matrix model = glm::translate(Matrix(1), Vector(2, 3, 5)) *
                   glm::mat4_cast(glm::quat(glm::radians(c.euler))) *
                   glm::scale(Matrix(1), c.scale);
    Matrix mvp = projection * view * model;
    EXPECT_EQ(readable_text_flip(mvp), c.flip) << c.what;
    // Once flipped, it needs no more.
    EXPECT_EQ(readable_text_flip(glm::scale(mvp, Vector(c.flip, 1))), Vector2(1, 1)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Turns, Text_Facing,
    ::testing::Values(Facing_Case{"facing", {0, 0, 0}, {1, 1, 1}, {1, 1}},
                      Facing_Case{"tilted a little", {10, 20, 30}, {1, 1, 1}, {1, 1}},
                      Facing_Case{"from behind", {0, 180, 0}, {1, 1, 1}, {-1, 1}},
                      Facing_Case{"upside down", {0, 0, 180}, {1, 1, 1}, {-1, -1}},
                      Facing_Case{"behind and upside down", {180, 0, 0}, {1, 1, 1}, {1, -1}},
                      Facing_Case{"mirrored node", {0, 0, 0}, {-1, 1, 1}, {-1, 1}}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (ch == ' ') ch = '_';
        return name;
    });

}  // namespace
}  // namespace tumble
