// The order of a frame, and the lifecycle of components.
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine_fixture.h"

using namespace tumble;
using namespace tumble::testing;

namespace {

// Logs every frame moment it sees, with the frame number.
struct Frame_Probe : Component {
    // note() uses this without a null check, and on_create already calls it, so the log must be
    // set before the creation step. run_probe manages that by adding the probe inside a scene
    // builder.
    std::vector<std::string>* log = nullptr;
    void note(const std::string& what) {
        log->push_back(std::to_string(time().frame_count) + " " + what);
    }
    void on_create() override { note("create"); }
    // Starts one sequence for each kind of wait. They begin in the first-frame step, before that
    // frame's physics steps, so the physics sequence can already catch steps of the same frame,
    // while the next_frame one first logs a frame later.
    void on_start() override {
        note("start");
        start(physics());
        start(frames());
        start(after_seconds());
        start(ends());
    }
    void update() override { note("update"); }
    Sequence physics() {
        for (;;) {
            co_await next_physics_step();
            note("physics dt=" + std::to_string(time().delta()));
        }
    }
    Sequence frames() {
        for (;;) {
            co_await next_frame();
            note("frame");
        }
    }
    // Unlike the other three it has no loop, so it logs once and ends.
    Sequence after_seconds() {
        co_await seconds(0.05f);
        note("seconds");
    }
    Sequence ends() {
        for (;;) {
            co_await end_of_frame();
            note("end");
        }
    }
};

// Runs n frames of dt seconds over a scene with one Frame_Probe and returns the log. The creation
// step waits until the builder returns, which is why "create" is logged, and with frame number 0:
// no frame has run yet.
std::vector<std::string> run_probe(float dt, int n) {
    World world;
    std::vector<std::string> log;
    world.register_scene("probe", [&](World& w) {
        auto o = w.create_object("probe");
        o.add<Frame_Probe>().log = &log;
    });
    world.load_scene_now("probe");
    for (int i = 0; i < n; ++i) world.run_frame(dt);
    return log;
}

TEST(Frame, PhasesRunInTheDocumentedOrderWithShortFrames) {
    // 1/60 s frames, 0.02 s physics steps: the first frame has no physics step, and the
    // 0.05 s wait that began at t = 1/60 ends at t = 4/60.
    auto log = run_probe(1.0f / 60, 4);
    // Physics time carries over between frames: 0.0167 s is too short for a step, 0.0333 s gives
    // one and leaves 0.0133 s, then 0.03 s and 0.0267 s give one each. The wait ends at 0.0167 +
    // 0.05 = 0.0667 s, the time of frame 4.
    std::vector<std::string> expected = {
        "0 create",
        "1 start",
        "1 update",
        "1 end",
        "2 physics dt=0.020000",
        "2 update",
        "2 frame",
        "2 end",
        "3 physics dt=0.020000",
        "3 update",
        "3 frame",
        "3 end",
        "4 physics dt=0.020000",
        "4 update",
        "4 frame",
        "4 seconds",
        "4 end",
    };
    EXPECT_EQ(log, expected);
}

TEST(Frame, LongFramesRunSeveralPhysicsStepsBeforeTheUpdate) {
    // 0.05 s frames: two steps with 0.01 s left over, then three.
    auto log = run_probe(0.05f, 2);
    // The timed wait starts at t = 0.05 and is over at t = 0.10, which is frame 2. Both physics
    // steps of frame 1 are logged because the sequence started before them.
    std::vector<std::string> expected = {
        "0 create",
        "1 start",
        "1 physics dt=0.020000",
        "1 physics dt=0.020000",
        "1 update",
        "1 end",
        "2 physics dt=0.020000",
        "2 physics dt=0.020000",
        "2 physics dt=0.020000",
        "2 update",
        "2 frame",
        "2 seconds",
        "2 end",
    };
    EXPECT_EQ(log, expected);
}

// The world is a member of the base class and would outlive this log, while probes still write to
// the log through a raw pointer when they are disabled and destroyed.
struct Lifecycle : World_Fixture {
    std::vector<std::string> log;
    ~Lifecycle() override { world.clear(); }  // before the log goes
    // Outside a build, a component added to an active object has its creation step before the log
    // is set here, and note() drops it. A test that wants to see "create" adds the probe to an
    // inactive object first.
    Probe& probe(Obj o, const std::string& name) {
        auto& p = o.add<Probe>();
        p.log = &log;
        p.name = name;
        return p;
    }
};

TEST_F(Lifecycle, EveryObjectOfABuildExistsBeforeTheFirstCreationStep) {
    // Looks for an object that the builder makes after this one. If the creation step ran as soon
    // as the component was added, "Second" would not be there yet.
    struct Finder : Component {
        bool found_peer = false;
        void on_create() override { found_peer = world().find_object("Second").valid(); }
    };
    Finder* finder = nullptr;
    world.register_scene("s", [&](World& w) {
        finder = &w.create_object("First").add<Finder>();
        w.create_object("Second");
    });
    world.load_scene_now("s");
    EXPECT_TRUE(finder->found_peer);
}

TEST_F(Lifecycle, InactiveObjectsAreCreatedWhenFirstActivatedAndDisabledWithTheirParents) {
    auto parent = world.create_object("parent");
    auto child = world.create_object("child", parent.node());
    // Switched off before the probe is added, so that creation is held back and the log stays
    // empty.
    child.set_active(false);
    probe(child, "c");
    EXPECT_TRUE(log.empty());
    child.set_active(true);
    EXPECT_EQ(log, (std::vector<std::string>{"c:create", "c:enable"}));
    frames(1);
    // Only the parent is switched off: the child keeps its own flag but no longer counts as active
    // in the hierarchy.
    parent.set_active(false);
    EXPECT_FALSE(child.active_in_hierarchy());
    EXPECT_TRUE(child.active_self());
    frames(1);
    parent.set_active(true);
    frames(1);
    // The frame run under the inactive parent adds no update, and coming back gives "enable"
    // without a second "create" or "start".
    EXPECT_EQ(log, (std::vector<std::string>{"c:create", "c:enable", "c:start", "c:update",
                                             "c:disable", "c:enable", "c:update"}));
}

TEST_F(Lifecycle, ReparentingUnderAnInactiveParentDisables) {
    auto off = world.create_object("off");
    off.set_active(false);
    auto o = world.create_object("o");
    probe(o, "o");
    // Neither object's own flag changes here; the move alone takes o out of the active hierarchy.
    o.node().set_parent(off.node());
    EXPECT_EQ(log.back(), "o:disable");
}

TEST_F(Lifecycle, DestroyTakesEffectAtTheEndOfTheFrameAndAfterADelay) {
    auto a = world.create_object("a");
    auto b = world.create_object("b");
    auto child = world.create_object("child", a.node());
    probe(child, "child");
    struct Destroyer : Component {
        Obj victim;
        bool seen_after = false;
        void update() override {
            // Waits for the second frame, so that the two frames run below end with the very one
            // in which the destroy was asked for.
            if (time().frame_count == 2) {
                victim.destroy();
                seen_after = victim.valid();  // still there until the frame ends
            }
        }
    };
    auto& d = world.create_object("d").add<Destroyer>();
    d.victim = a;
    // Asked for at t = 0. After two frames (t = 0.033) b must still be there. Six frames would
    // land on 0.1 itself, where rounding decides, so the test goes on to seven.
    b.destroy(0.1f);
    frames(2);
    EXPECT_TRUE(d.seen_after);
    EXPECT_FALSE(a.valid());
    EXPECT_FALSE(child.valid());
    EXPECT_EQ(log.back(), "child:destroy");
    EXPECT_TRUE(b.valid());
    frames(5);  // t = 0.117
    EXPECT_FALSE(b.valid());
}

TEST_F(Lifecycle, SceneLoadIsDeferredToTheEndOfTheFrameAndClearsTheOldScene) {
    Obj old_object;
    world.register_scene("a", [&](World& w) { old_object = w.create_object("from a"); });
    world.register_scene("b", [&](World& w) { w.create_object("from b"); });
    world.load_scene_now("a");
    struct Loader : Component {
        Obj watched;
        bool old_scene_alive_after_request = false;
        // Asks for the new scene and at once looks at the old one: both the object and the scene
        // name must be unchanged at that point.
        void update() override {
            world().load_scene("b");
            old_scene_alive_after_request = watched.valid() && world().scene_name() == "a";
        }
    };
    // Made after scene "a" was loaded, but in the same world, so it is cleared together with that
    // scene.
    auto& loader = world.create_object("loader").add<Loader>();
    loader.watched = old_object;
    bool seen = false;
    // Looks again after the updates, while the frame is still running. The result is copied into a
    // local because the loader is gone once run_frame returns and must not be read then.
    world.on_render = [&](World& w) {
        seen = loader.old_scene_alive_after_request && w.scene_name() == "a";
    };
    world.run_frame(sixtieth);
    EXPECT_TRUE(seen);  // the whole frame ran on the old scene
    EXPECT_EQ(world.scene_name(), "b");
    EXPECT_FALSE(old_object.valid());
    EXPECT_TRUE(world.find_object("from b").valid());
    // Just "from b" is left: the object from "a" and the loader have both gone.
    EXPECT_EQ(world.live_object_count(), 1u);
}

TEST_F(Lifecycle, PostedWorkRunsOnTheMainThreadAtTheStartOfTheNextFrame) {
    int ran_at = -1;
    // Joined at once, so the work is in the queue before the frame starts and ran_at is not
    // touched by two threads at a time.
    std::thread([&] {
        world.main_thread().post([&] { ran_at = static_cast<int>(world.time().frame_count); });
    }).join();
    EXPECT_EQ(ran_at, -1);
    frames(1);
    // The frame number has already gone from 0 to 1 when posted work runs.
    EXPECT_EQ(ran_at, 1);
}

TEST_F(Lifecycle, TimedWorkRunsAtTheFirstFrameAtOrAfterItsTimeAfterTheWorkForNow) {
    // Past and far-future times: what is due is decided by the clock, not by how fast the
    // test runs.
    const auto now = std::chrono::steady_clock::now();
    std::vector<std::string> ran;
    // Posted out of time order on purpose. Work due now comes first, then timed work by its time:
    // "a" (3 s ago) before "b" and "b2" (2 s ago), which tie and keep the order they were posted
    // in.
    world.main_thread().post_at(now + std::chrono::hours(1), [&] { ran.push_back("later"); });
    world.main_thread().post_at(now - std::chrono::seconds(2), [&] { ran.push_back("b"); });
    world.main_thread().post_at(now - std::chrono::seconds(3), [&] { ran.push_back("a"); });
    world.main_thread().post_at(now - std::chrono::seconds(2), [&] { ran.push_back("b2"); });
    world.main_thread().post([&] { ran.push_back("now"); });
    EXPECT_TRUE(ran.empty());
    frames(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"now", "a", "b", "b2"}));
    // More frames must neither repeat work that has run nor bring the later task forward.
    frames(3);
    EXPECT_EQ(ran.size(), 4u) << "work due in an hour ran";
}

struct Reward_Listener : Component {
    int rewards = 0;
};

TEST_F(Lifecycle, PostedWorkForAComponentRunsOnlyWhileThatComponentExists) {
    world.register_scene("round",
                         [](World& w) { w.create_object("listener").add<Reward_Listener>(); });
    world.load_scene_now("round");
    int rewards = 0;
    auto post_reward_for = [&](Ref<Reward_Listener> listener) {
        Component_Id owner = listener->id();  // taken on the main thread
        std::thread([&, owner, listener] {
            // The listener is copied because the task outlives this call. The counter is taken by
            // reference, which holds since it belongs to the test body and the frames run there.
            world.main_thread().post(owner, [&, listener] {
                ++rewards;
                ++listener->rewards;  // stops the test if the listener is gone
            });
        }).join();
    };

    auto first = world.find_single<Reward_Listener>();
    post_reward_for(first);
    frames(1);
    EXPECT_EQ(first->rewards, 1);

    // Posted, then the scene reloads before the next frame: the task never runs.
    post_reward_for(first);
    // The reloaded scene has a listener of the same class, but it is a new component and not the
    // owner the task was posted for. The count therefore stays at 1.
    world.load_scene_now("round");
    frames(1);
    EXPECT_EQ(rewards, 1);

    // Destroyed this frame, so still in the world at step 2 of the next: dropped too.
    auto second = world.find_single<Reward_Listener>();
    // The destroy comes before the post, and the object stays valid until the next frame ends.
    // Existing is thus not enough for an owner: one that is being destroyed also loses its work.
    second->object().destroy();
    post_reward_for(second);
    frames(1);
    EXPECT_EQ(rewards, 1);
    EXPECT_FALSE(second.valid());
}

TEST_F(Lifecycle, AnEarlierTaskCanDropALaterTasksOwner) {
    auto& a = world.create_object("a").add<Reward_Listener>();
    auto& b = world.create_object("b").add<Reward_Listener>();
    std::vector<std::string> ran;
    // Clearing the world inside the first task removes the owner of the second while both are
    // already due. The owner must be looked up when a task's turn comes, not once for the whole
    // queue. The third task has no owner and still runs.
    world.main_thread().post(a.id(), [&] {
        ran.push_back("a");
        world.clear();
    });
    world.main_thread().post(b.id(), [&] { ran.push_back("b"); });
    world.main_thread().post([&] { ran.push_back("no owner"); });
    frames(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "no owner"}));
}

TEST_F(Lifecycle, TheMainThreadIsTheOneThatMadeTheWorld) {
    EXPECT_TRUE(world.main_thread().is_main_thread());
    // Starts as true so that the expected false can only come from the thread's own answer.
    bool elsewhere = true;
    std::thread([&] { elsewhere = world.main_thread().is_main_thread(); }).join();
    EXPECT_FALSE(elsewhere);
}

// Notes the frame of its first-frame step and of its first update.
struct First_Frame_Probe : Component {
    // Zero in first_update means no update yet. That is unambiguous because updates run inside
    // frames, which count from 1.
    std::int64_t created = 0, started = 0, first_update = 0;
    void on_create() override { created = time().frame_count; }
    void on_start() override { started = time().frame_count; }
    void update() override {
        if (!first_update) first_update = time().frame_count;
    }
};

// Makes a First_Frame_Probe object at one moment of frame 2.
struct Maker : Component {
    enum class When { first_frame_step, update, end_of_frame } when;
    First_Frame_Probe* made = nullptr;
    explicit Maker(When w) : when(w) {}
    // Does nothing outside frame 2 or once an object is made, so callers may call it each frame.
    void make() {
        if (time().frame_count == 2 && !made)
            made = &world().create_object("made").add<First_Frame_Probe>();
    }
    // For first_frame_step this very call must fall in frame 2, so such a maker has to be added
    // after frame 1. An end_of_frame maker can start earlier, as its sequence comes back each
    // frame until make() acts.
    void on_start() override {
        if (when == When::first_frame_step) make();
        if (when == When::end_of_frame) start(make_at_end());
    }
    void update() override {
        if (when == When::update) make();
    }
    Sequence make_at_end() {
        for (;;) {
            co_await end_of_frame();
            make();
        }
    }
};

TEST_F(Lifecycle, ObjectsMadeBeforeTheFirstFrameStepsStartInThatFrameLaterOnesInTheNext) {
    // Each case makes the object during frame 2 in a world of its own and returns it with that
    // frame finished. The expected numbers are the frames of its start and first update: 2 if it
    // was made before the first-frame steps, otherwise 3.
    struct Case {
        const char* name;
        std::function<First_Frame_Probe*(World&)> make_in_frame_2;
        std::int64_t started, first_update;
    };
    const Case cases[] = {
        {"by work posted to the main thread (step 2)",
         [](World& w) {
             w.run_frame(sixtieth);  // frame 1
             First_Frame_Probe* made = nullptr;
             // Posted between the frames, so it runs early in frame 2, ahead of the first-frame
             // steps. The captured local is still alive because the frame runs before this
             // function returns.
             w.main_thread().post(
                 [&w, &made] { made = &w.create_object("made").add<First_Frame_Probe>(); });
             w.run_frame(sixtieth);  // frame 2
             return made;
         },
         2, 2},
        {"in a first-frame step (step 4)",
         [](World& w) {
             w.run_frame(sixtieth);
             // Added after frame 1, so its own first-frame step is in frame 2.
             auto& m = w.create_object("maker").add<Maker>(Maker::When::first_frame_step);
             w.run_frame(sixtieth);
             return m.made;
         },
         3, 3},
        {"in an update (step 6)",
         [](World& w) {
             // Added before both frames: it updates in frame 1 without making anything, then makes
             // the object in frame 2.
             auto& m = w.create_object("maker").add<Maker>(Maker::When::update);
             w.run_frame(sixtieth);
             w.run_frame(sixtieth);
             return m.made;
         },
         3, 3},
        {"at the end of the frame (step 9)",
         [](World& w) {
             auto& m = w.create_object("maker").add<Maker>(Maker::When::end_of_frame);
             w.run_frame(sixtieth);
             w.run_frame(sixtieth);
             return m.made;
         },
         3, 3},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        World w;
        First_Frame_Probe* made = k.make_in_frame_2(w);
        ASSERT_NE(made, nullptr);
        // Creation is not put off in any of the cases; the start and the first update are what may
        // wait.
        EXPECT_EQ(made->created, 2);
        // Runs to frame 4, one past the latest expected start, so a start that comes a frame late
        // shows up as a wrong number.
        w.run_frame(sixtieth);
        w.run_frame(sixtieth);
        EXPECT_EQ(made->started, k.started);
        EXPECT_EQ(made->first_update, k.first_update);
    }
}

// The update runs over a list of its own: in creation order whatever slots are reused, without
// components whose class keeps the base update, templates, disabled or destroyed components.
struct Ticker : Component {
    // Used without a null check, so it must be set before the component's first update.
    std::vector<std::string>* log = nullptr;
    std::string name;
    void update() override { log->push_back(name); }
};
struct Quiet : Component {};  // the base update

TEST_F(Lifecycle, UpdatesRunInCreationOrderThroughDestroysDisablesAndCopies) {
    // Copying a template needs the classes of its components registered, and Ticker is used in one
    // below.
    register_component<Ticker>("Test_Ticker");
    register_component<Quiet>("Test_Quiet");
    // Hides the fixture's log and goes before the fixture clears the world. That works because
    // Ticker writes in its update alone, not when it is destroyed.
    std::vector<std::string> log;
    const auto ticker = [&](Obj o, const char* name) -> Ticker& {
        auto& t = o.add<Ticker>();
        t.log = &log;
        t.name = name;
        return t;
    };
    ticker(world.create_object("a"), "a");
    world.create_object("quiet").add<Quiet>();
    Ticker& b = ticker(world.create_object("b"), "b");
    Obj c = ticker(world.create_object("c"), "c").object();
    const Template copied = world.create_template("copied");
    ticker(copied.root, "copy");
    // Neither the quiet component nor the ticker on the template may show up, in the first frame
    // or the second.
    frames(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "a", "b", "c"}));

    log.clear();
    // Destroyed between frames, b is still in the world during the next one but must already be
    // left out of the updates.
    b.destroy();
    c.set_active(false);
    frames(1);  // b goes at the end of this frame
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));

    log.clear();
    ticker(world.create_object("d"), "d");  // takes b's slot
    // The copy takes over the log pointer and the name set on the template's ticker, so it logs
    // "copy" without further set-up.
    world.instantiate(copied);
    c.set_active(true);
    frames(1);
    // Going by slots, d would come right after a; creation order puts it behind c. Switching c off
    // and on again does not cost it its place, and the copy, made last, runs last.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c", "d", "copy"}));
}

}  // namespace
