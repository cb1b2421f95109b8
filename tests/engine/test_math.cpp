/*
 * Pins down the conventions that callers of the engine's math and random draws rely on: the order
 * and sign of turns, angle ranges, clamping, colour conversion and the ends of random ranges.
 * Rotations are mostly judged by what they do to a vector or by how close they are to each other,
 * since different angles or quaternions can stand for the same turn. Exact equality is kept for
 * results that must not drift at all.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math.h"
#include "engine/random.h"

using namespace tumble;

namespace {

void expect_near(Vector a, Vector b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

struct Euler_Case {
    Vector euler;
    Vector input;
    Vector expected;
};

TEST(Math, EulerAnglesTurnVectorsTheWayTheWorldExpects) {
    // The single-axis rows fix the sign of each turn, the others the order. For {90, 90, 0}, x
    // takes forward to (0, -1, 0) and y then leaves it there; with y first the result would be (1,
    // 0, 0).
    const Euler_Case cases[] = {
        {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
        {{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
        // z first, then x, then y.
        {{90, 90, 0}, {0, 0, 1}, {0, -1, 0}},
        {{0, 90, 90}, {1, 0, 0}, {0, 1, 0}},
        {{90, 0, 90}, {1, 0, 0}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "euler " << c.euler.x << "," << c.euler.y << "," << c.euler.z);
        expect_near(euler_to_rotation(c.euler) * c.input, c.expected);
    }
}

TEST(Math, EulerAnglesReadBackInZeroTo360) {
    const Vector cases[] = {
        {10, 20, 30}, {350, 200, 5}, {-30, -90, -10}, {0, 0, 0}, {40, 359, 180}};
    for (Vector e : cases) {
        Vector back = rotation_to_euler(euler_to_rotation(e));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
        // Same rotation, whatever the angles' form.
        Rotation a = euler_to_rotation(e), b = euler_to_rotation(back);
        // A quaternion and its negation are the same rotation, so the dot product may be near 1 or
        // -1.
        EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-4f);
    }
    // Negative angles come back with 360 added, -30 as 330. The tolerance is wider because these
    // are degrees.
    expect_near(rotation_to_euler(euler_to_rotation({-30, -90, -10})), {330, 270, 350}, 1e-2f);
}

// The angle in degrees of the turn from a to b, worked in double (a float dot product
// near 1 cannot see hundredths of a degree).
double degrees_between(Rotation a, Rotation b) {
    // The vector part of the relative rotation has the length of the half angle's sine and w is
    // its cosine, so atan2 stays accurate for tiny angles. Taking w without its sign treats a
    // quaternion and its negation alike.
    glm::dquat d = glm::conjugate(glm::dquat(a)) * glm::dquat(b);
    double v = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return 2 * std::atan2(v, std::abs(d.w)) * 57.29577951308232;
}

TEST(Math, EulerReadBackNearStraightUpOrDownKeepsTheRotation) {
    // The pitches crowd around 90 and -90 (270), where turn and roll act about the same axis. Past
    // the pole, as at 90.3, other angles may describe the same rotation, so rotations are compared
    // instead of angles.
    const float pitches[] = {85,      89,    89.19f, 89.5f,   89.9f, 89.99f, 89.999f, 90,
                             90.001f, 90.3f, -89.5f, -89.99f, -90,   269.7f, 270,     271};
    const Vector2 turns_and_rolls[] = {{0, 0}, {30, 10}, {123, 170}, {250, 300}, {0, 45}};
    for (float pitch : pitches) {
        for (Vector2 yz : turns_and_rolls) {
            Vector e(pitch, yz.x, yz.y);
            SCOPED_TRACE(::testing::Message() << "euler " << e.x << "," << e.y << "," << e.z);
            Rotation r = euler_to_rotation(e);
            EXPECT_LT(degrees_between(r, euler_to_rotation(rotation_to_euler(r))), 0.001);
        }
    }
    // Straight up, the roll folds into the turn.
    expect_near(rotation_to_euler(euler_to_rotation({90, 40, 0})), {90, 40, 0}, 1e-3f);
    // Only turn minus roll matters here: 40 - 10 reads back as a turn of 30 with roll 0.
    expect_near(rotation_to_euler(euler_to_rotation({90, 40, 10})), {90, 30, 0}, 1e-3f);
}

TEST(Math, LookRotationPointsForwardAndKeepsUpHint) {
    Rotation r = look_rotation({1, 0, 0}, {0, 0, 1});
    expect_near(r * Vector(0, 0, 1), {1, 0, 0});
    expect_near(r * Vector(0, 1, 0), {0, 0, 1});
    // The direction need not have unit length, and the up hint defaults to +y.
    expect_near(look_rotation({0, 0, 5}) * Vector(0, 1, 0), {0, 1, 0});
    // A zero direction has nowhere to point, so the result is no rotation, with w at 1.
    Rotation zero = look_rotation({0, 0, 0}, {0, 1, 0});
    EXPECT_FLOAT_EQ(zero.w, 1.0f);
    // Up hint parallel to forward still gives a proper rotation.
    expect_near(look_rotation({0, 1, 0}, {0, 1, 0}) * Vector(0, 0, 1), {0, 1, 0});
}

TEST(Math, RotatingAboutOwnAxisComposesOnTheRight) {
    Rotation base = euler_to_rotation({0, 90, 0});
    // The right factor acts first: the x turn takes forward to (0, -1, 0), which base's turn about
    // y leaves alone. Multiplied the other way round, forward would end at (1, 0, 0).
    Rotation turned = base * angle_axis(90, {1, 0, 0});
    // Own x of the turned-by-y node is world -z; the node's forward follows.
    expect_near(turned * Vector(0, 0, 1), base * Vector(0, -1, 0));
}

TEST(Math, NlerpClampsAndTakesTheShortWay) {
    Rotation a = identity_rotation;
    Rotation b = angle_axis(90, {0, 0, 1});
    EXPECT_NEAR(glm::dot(nlerp(a, b, 2.0f), b), 1.0f, 1e-6f);
    EXPECT_NEAR(glm::dot(nlerp(a, b, -1.0f), a), 1.0f, 1e-6f);
    // The dot product of a and -b is negative, so one of them must be flipped before blending.
    // That gives a 45 degree turn; without the flip it would be 135 degrees the other way.
    Rotation half = nlerp(a, -b, 0.5f);  // -b is the same rotation as b
    EXPECT_NEAR(glm::length(half), 1.0f, 1e-6f);
    expect_near(half * Vector(1, 0, 0), {std::sqrt(0.5f), std::sqrt(0.5f), 0});
}

TEST(Math, LerpClampsOnlyWhereAsked) {
    expect_near(lerp(Vector(0), Vector(2), 1.5f), Vector(3));
    expect_near(lerp_clamped(Vector(0), Vector(2), 1.5f), Vector(2));
    EXPECT_FLOAT_EQ(lerp_clamped(Colour(0), Colour(1), -1.0f).a, 0.0f);
    // At its end a clamped change is the end itself: 45 + (9.2 - 45) rounds to 9.2000008.
    EXPECT_EQ(lerp_clamped(Vector(45), Vector(9.2f), 1.0f), Vector(9.2f));
    EXPECT_EQ(lerp_clamped(Colour(3.3f), Colour(0.1f), 1.0f), Colour(0.1f));
}

struct Hsv_Case {
    Colour rgb;
    Hsv hsv;
};

TEST(Math, HsvRoundTripsTheStandardWay) {
    // Hue is a fraction of a full circle. For (0.2, 0.4, 0.3) the largest channel gives value 0.4,
    // the spread of 0.2 over it gives saturation 0.5, and hue is (2 + 0.1 / 0.2) / 6 = 5/12. Grey
    // has no hue and reads as 0.
    const Hsv_Case cases[] = {
        {{1, 0, 0, 1}, {0, 1, 1}},        {{0, 1, 0, 1}, {1.0f / 3, 1, 1}},
        {{0, 0, 1, 1}, {2.0f / 3, 1, 1}}, {{0.5f, 0.5f, 0.5f, 1}, {0, 0, 0.5f}},
        {{1, 0, 1, 1}, {5.0f / 6, 1, 1}}, {{0.2f, 0.4f, 0.3f, 1}, {5.0f / 12, 0.5f, 0.4f}},
    };
    for (const auto& c : cases) {
        Hsv h = rgb_to_hsv(c.rgb);
        EXPECT_NEAR(h.h, c.hsv.h, 1e-5f);
        EXPECT_NEAR(h.s, c.hsv.s, 1e-5f);
        EXPECT_NEAR(h.v, c.hsv.v, 1e-5f);
        Colour back = hsv_to_rgb(h.h, h.s, h.v);
        EXPECT_NEAR(back.r, c.rgb.r, 1e-5f);
        EXPECT_NEAR(back.g, c.rgb.g, 1e-5f);
        EXPECT_NEAR(back.b, c.rgb.b, 1e-5f);
    }
    Colour bright = hsv_to_rgb(0, 0, 1.5f);
    EXPECT_FLOAT_EQ(bright.r, 1.5f);  // not clamped
    EXPECT_FLOAT_EQ(bright.a, 1.0f);
    EXPECT_FLOAT_EQ(hsv_to_rgb(1.0f, 1, 1).r, 1.0f);  // hue 1 wraps to red
}

TEST(Math, SettingTheHsvValueKeepsHueAndSaturationAsTheRoundTripDoes) {
    // Black is included because scaling its channels up to a new value would divide by zero.
    const Colour colours[] = {
        {1, 0, 0, 1},          {0.2f, 0.4f, 0.3f, 1},   {0.9f, 0.1f, 0.6f, 0.5f},
        {0.3f, 0.7f, 0.9f, 1}, {0.5f, 0.5f, 0.5f, 1},   {0, 0, 0, 1},
        {0.8f, 0.8f, 0.1f, 1}, {0.05f, 0.02f, 0.9f, 1},
    };
    for (Colour c : colours)
        for (float v : {0.0f, 0.05f, 0.4f, 0.9f, 1.2f}) {
            Hsv hsv = rgb_to_hsv(c);
            Colour expected = hsv_to_rgb(hsv.h, hsv.s, v);
            Colour got = with_hsv_value(c, v);
            // Channel 3 is alpha: hsv_to_rgb is given none and returns 1, so the colour with alpha
            // 0.5 must come back with 1 as well.
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(got[k], expected[k], 2e-6f) << "channel " << k << " of (" << c.r << ", "
                                                        << c.g << ", " << c.b << ") at value " << v;
        }
}

TEST(Random, IntegerDrawExcludesTheTopFloatDrawIncludesBothEnds) {
    Random r(7);
    bool saw_low = false;
    // The seed is fixed, so the run repeats exactly.
    for (int i = 0; i < 2000; ++i) {
        int v = r.range(0, 4);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 4);
        saw_low |= v == 0;
        float f = r.range(10.0f, 17.5f);
        ASSERT_GE(f, 10.0f);
        ASSERT_LE(f, 17.5f);
    }
    EXPECT_TRUE(saw_low);
    // An empty integer range returns its low end.
    EXPECT_EQ(r.range(5, 5), 5);
    Random a(42), b(42);
    // Equal seeds must give equal sequences, here over a negative range too.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a.range(-15, -5), b.range(-15, -5));
}

}  // namespace
