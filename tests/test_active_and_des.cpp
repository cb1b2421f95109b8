// Show and hide effects: how long each lasts and how it ends, what enabling an object
// runs, the guards on inactive objects, and the fast hide clearing the other effects.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Scripts/Active_And_Des.h"
#include "engine/component_types.h"
#include "engine/physics.h"
#include "engine/render_components.h"
#include "engine/world.h"
#include "game.h"

using namespace tumble;

namespace {

// A power-of-two frame time keeps the progress sums exact.
constexpr float dt = 1.0f / 64;

struct Effects : ::testing::Test {
    World world{1};
    Obj obj;
    Active_And_Des* fx = nullptr;
    Sprite_Renderer* sprite = nullptr;

    Effects() {
        register_game_components();
        world.run_frame(dt);  // the clocks now hold the test's frame time
    }
    // An object with a sprite, a collider and the effects, made active or not.
    void make(bool active, Vector scale = Vector(1)) {
        world.begin_build();
        obj = world.create_object("Sign");
        obj.node().set_local_scale(scale);
        sprite = &obj.add<Sprite_Renderer>();
        obj.add<Box_Collider>();
        fx = &obj.add<Active_And_Des>();
        fx->aim_size = Vector(2, 3, 1);
        obj.set_active(active);
        world.end_build();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.run_frame(dt);
    }
    Vector scale() const { return obj.node().local_scale(); }
    float alpha() const { return sprite->colour.a; }
};

// Switches the object off and on again with the given on-enable fields.
void show_again(Active_And_Des& f, bool enable_action, int mark, bool is_fade_des) {
    f.object().set_active(false);
    f.enable_action = enable_action;
    f.enable_action_mark = mark;
    f.is_fade_des = is_fade_des;
    f.object().set_active(true);
}

// How each effect is ordered, what it changes, how long it writes from the order on, and
// whether it ends by switching the object off.
struct Family_Case {
    const char* name;
    std::function<void(Active_And_Des&)> order;
    bool changes_alpha;  // else the scale
    float lasts;
    bool deactivates;
    // The value the effect has reached at its end.
    std::function<bool(const Effects&)> at_end;
};

const Family_Case family[] = {
    {"grow in", [](Active_And_Des& f) { f.Sacl(); }, false, 0.25f, false,
     [](const Effects& e) { return e.scale() == Vector(2, 3, 1); }},
    {"shrink out", [](Active_And_Des& f) { f.Des(); }, false, 0.5f, true,
     [](const Effects& e) { return e.scale() == Vector(0); }},
    {"fast hide", [](Active_And_Des& f) { f.Target_Fast_Disactive(); }, false, 1.0f, true,
     [](const Effects& e) { return e.scale() == Vector(0); }},
    {"scale up", [](Active_And_Des& f) { f.Target_Scal_Big(4.5f, 4.5f); }, false, 1.0f, false,
     [](const Effects& e) { return e.scale() == Vector(4.5f, 4.5f, 1); }},
    {"half-back bar", [](Active_And_Des& f) { f.Half_Back_Btn(); }, false, 0.5f, false,
     [](const Effects& e) { return e.scale() == Vector(3, 0.25f, 1); }},
    // The fades run on enable and wait half a second first.
    {"fade in", [](Active_And_Des& f) { show_again(f, true, 1, false); }, true, 0.7f, false,
     [](const Effects& e) { return e.alpha() >= 1; }},
    {"quick fade out", [](Active_And_Des& f) { show_again(f, false, 0, true); }, true, 0.7f, true,
     [](const Effects& e) { return e.alpha() <= 0; }},
    {"slow fade out", [](Active_And_Des& f) { show_again(f, true, 2, false); }, true, 1.0f, true,
     [](const Effects& e) { return e.alpha() <= 0; }},
};

TEST_F(Effects, EachOfTheFamilyLastsItsTimeAndEndsItsWay) {
    for (const Family_Case& c : family) {
        SCOPED_TRACE(c.name);
        // How long it writes: before every frame a value it never takes goes in; the effect is
        // over once a frame leaves the probe alone after it has written.
        world.clear();
        make(true);
        c.order(*fx);
        int wrote_until = 0;
        for (int f = 1; f <= 200; ++f) {
            if (c.changes_alpha)
                sprite->colour.a = 7;
            else
                obj.node().set_local_scale(Vector(7));
            frames(1);
            bool wrote = c.changes_alpha ? alpha() != 7 : scale() != Vector(7);
            if (wrote)
                wrote_until = f;
            else if (wrote_until > 0)
                break;
        }
        EXPECT_NEAR(wrote_until * dt, c.lasts, 3 * dt);

        // Left alone, it reaches its end value and ends its way.
        world.clear();
        make(true);
        c.order(*fx);
        frames(static_cast<int>(c.lasts / dt) + 2);
        EXPECT_TRUE(c.at_end(*this));
        EXPECT_EQ(obj.active_self(), !c.deactivates);
        frames(30);
        EXPECT_TRUE(c.at_end(*this));
    }
}

// What enabling the object runs, by its editor fields.
struct Enable_Case {
    bool enable_action;
    int mark;
    bool is_fade_des;
    enum { nothing, grow_in, fade_in, quick_fade_out, slow_fade_out } runs;
};

TEST_F(Effects, EnablingRunsTheEffectTheFieldsChoose) {
    const Enable_Case cases[] = {
        {true, 0, false, Enable_Case::grow_in},
        {true, 0, true, Enable_Case::grow_in},  // the mark's effect only
        {true, 1, false, Enable_Case::fade_in},
        {true, 2, true, Enable_Case::slow_fade_out},
        {true, 3, true, Enable_Case::nothing},  // an unknown mark runs nothing at all
        {false, 0, true, Enable_Case::quick_fade_out},
        {false, 1, false, Enable_Case::nothing},
    };
    for (const Enable_Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.enable_action << " " << c.mark << " " << c.is_fade_des);
        world.clear();
        make(false, Vector(1));
        fx->enable_action = c.enable_action;
        fx->enable_action_mark = c.mark;
        fx->is_fade_des = c.is_fade_des;
        obj.set_active(true);
        // Right after enabling: only the grow in has acted, starting from zero.
        if (c.runs == Enable_Case::grow_in)
            EXPECT_FLOAT_EQ(scale().x, 2 * 4 * dt);
        else
            EXPECT_EQ(scale(), Vector(1));
        frames(51);  // 0.8 s: the quick fade out is over, the slow one still running
        EXPECT_EQ(obj.active_self(), c.runs != Enable_Case::quick_fade_out);
        frames(19);  // 1.1 s
        EXPECT_EQ(obj.active_self(),
                  c.runs != Enable_Case::quick_fade_out && c.runs != Enable_Case::slow_fade_out);
        if (c.runs == Enable_Case::grow_in) {
            EXPECT_EQ(scale(), Vector(2, 3, 1));
        }
        if (c.runs == Enable_Case::fade_in) {
            EXPECT_GE(alpha(), 1);
        }
        if (c.runs == Enable_Case::nothing) {
            EXPECT_EQ(scale(), Vector(1));
            EXPECT_EQ(alpha(), 1);
        }
    }
}

TEST_F(Effects, GrowInStartsFromZeroEvenAtItsAim) {
    make(true, Vector(2, 3, 1));
    fx->Sacl();
    EXPECT_FLOAT_EQ(scale().y, 3 * 4 * dt);
}

TEST_F(Effects, HidesAndScaleUpDoNothingOnAnInactiveObject) {
    const std::function<void(Active_And_Des&)> orders[] = {
        [](Active_And_Des& f) { f.Des(); },
        [](Active_And_Des& f) { f.Target_Fast_Disactive(); },
        [](Active_And_Des& f) { f.Target_Scal_Big(4.5f, 4.5f); },
    };
    for (const auto& order : orders) {
        world.clear();
        make(false);
        order(*fx);
        frames(80);
        EXPECT_EQ(scale(), Vector(1));
        EXPECT_NE(obj.get<Collider>(), nullptr);
        // Shown again (no effect on enable): still untouched.
        obj.set_active(true);
        frames(80);
        EXPECT_EQ(scale(), Vector(1));
    }
}

TEST_F(Effects, FastHideStopsTheOtherEffectsAndCannotBeHit) {
    make(true, Vector(1));
    obj.node().set_position(Vector(0, 0, 5));
    fx->Sacl();
    fx->Target_Scal_Big(4.5f, 4.5f);
    frames(4);
    fx->Target_Fast_Disactive();
    EXPECT_FALSE(world.ray_cast(Vector(0), Vector(0, 0, 1), 100));
    frames(1);
    EXPECT_EQ(obj.get<Collider>(), nullptr);
    // Only the shrink writes from now on: the scale never grows again.
    float last = scale().x;
    while (obj.active_self()) {
        frames(1);
        EXPECT_LE(scale().x, last);
        last = scale().x;
    }
    EXPECT_EQ(scale(), Vector(0));
}

TEST_F(Effects, HalfBackBarLandsAtTheSamePlaceWithItsChildrenGone) {
    const Vector starts[] = {Vector(0), Vector(-3, 14, 2)};
    for (Vector start : starts) {
        world.clear();
        make(true, Vector(1.5f));
        world.begin_build();
        Obj holder = world.create_object("Holder");
        holder.node().set_position(Vector(1, 2, 3));
        Obj child = world.create_object("Label", obj.node());
        child.node().set_local_scale(Vector(0.5f));
        world.end_build();
        obj.node().set_parent(holder.node());
        obj.node().set_position(start);
        fx->Half_Back_Btn();
        frames(40);
        Vector p = obj.node().position();
        EXPECT_NEAR(p.x, 0, 1e-5);
        EXPECT_NEAR(p.y, 9, 1e-5);
        EXPECT_NEAR(p.z, 0.15f, 1e-5);
        EXPECT_EQ(scale(), Vector(3, 0.25f, 1));
        EXPECT_EQ(child.node().local_scale(), Vector(0));
        EXPECT_TRUE(obj.active_self());
    }
}

}  // namespace
