// Where a world point shows on the screen, through the main camera into the letterboxed
// picture: what the renderer draws and what the autoplayer aims at.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render_components.h"
#include "engine/screen_projection.h"
#include "engine_fixture.h"

using namespace tumble;

namespace {

struct Screen_Projection : tumble::testing::World_Fixture {
    // A camera at the origin looking along +z with a 90 degree view.
    void SetUp() override {
        Obj eye = world.create_object("Eye");
        eye.add<Camera>().field_of_view = 90;
    }
};

TEST_F(Screen_Projection, PointsAheadLandWhereTheViewPutsThem) {
    struct Case {
        const char* what;
        Vector point;
        int width, height;
        Vector2 pixel;
    };
    // With a 90 degree view, a point as far up as ahead is at the top edge; right of it
    // by the aspect (9:16) times that at the right edge.
    const Case cases[] = {
        {"straight ahead, at the middle", {0, 0, 10}, 540, 960, {270, 480}},
        {"half way up", {0, 5, 10}, 540, 960, {270, 720}},
        {"right by half the width", {0.5f * 10 * 540 / 960.0f, 0, 10}, 540, 960, {405, 480}},
        // A screen twice as wide: the picture is letterboxed into its middle.
        {"a wide screen's middle", {0, 0, 10}, 1080, 960, {540, 480}},
        {"a wide screen, half way up", {0, 5, 10}, 1080, 960, {540, 720}},
        // Twice as large: everything scales.
        {"a large screen", {0, 5, 10}, 1080, 1920, {540, 1440}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = world_to_screen(world, c.point, c.width, c.height);
        ASSERT_TRUE(p);
        EXPECT_NEAR(p->x, c.pixel.x, 0.01f);
        EXPECT_NEAR(p->y, c.pixel.y, 0.01f);
    }
}

TEST_F(Screen_Projection, WhatTheCameraCannotSeeHasNoPixel) {
    EXPECT_FALSE(world_to_screen(world, {0, 0, -10}, 540, 960)) << "behind";
    EXPECT_FALSE(world_to_screen(world, {0, 20, 10}, 540, 960)) << "above the picture";
    EXPECT_FALSE(world_to_screen(world, {9, 0, 10}, 540, 960)) << "right of the picture";
    world.find_object("Eye").set_active(false);
    EXPECT_FALSE(world_to_screen(world, {0, 0, 10}, 540, 960)) << "no camera";
}

}  // namespace
