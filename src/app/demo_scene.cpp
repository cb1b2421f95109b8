/*
 * Supplies a scene built wholly in code, for trying out the camera, lit meshes, texts, sprites,
 * sound and a button. Registering it only hands over the builder, which lays out the objects from
 * the camera to the button, the later parts being hung on objects made before them. A click goes
 * from the button to a component on the counter text, found by its name as a string. That
 * component plays the sound and rewrites the text on its own object, so all three have to sit
 * together.
 */
#include "app/demo_scene.h"

#include "engine/component_types.h"
#include "engine/render_components.h"
#include "engine/synth.h"
#include "engine/world.h"

namespace tumble {

namespace {

// Turns its object slowly about its own axes.
class Demo_Spin : public Component {
  public:
    Vector degrees_per_second{0, 40, 0};
    void update() override {
        // The turn is multiplied on the right, so it is taken about the object's own, already
        // turned axes. Scaling by the frame time keeps the speed the same at any frame rate: the
        // halo's 90 degrees a second make a full turn in 4 seconds.
        node().set_local_rotation(node().local_rotation() *
                                  euler_to_rotation(degrees_per_second * time().frame_time));
    }
};

// The button's handler: a knock, and the fish nods.
class Demo_Knock : public Component {
  public:
    void Knock() {
        // Sound and text are both looked up on this object at each knock, and either may be
        // absent: the count goes up all the same.
        if (auto* sound = get<Audio_Source>()) sound->play();
        knocks_ += 1;
        if (auto* counter = get<Text_Mesh>())
            counter->text = "敲了 " + std::to_string(knocks_) + " 下";
    }
    template <class M>
    static void methods(M& m) {
        // Publishes the method under the text that the button's click uses; renaming it here means
        // changing the string in build too.
        m("Knock", &Demo_Knock::Knock);
    }

  private:
    int knocks_ = 0;
};

// The position is relative to the parent. The object is returned so that the caller can add
// components or adjust the renderer, as the rings and the halo do with the inner size.
Obj mesh(World& w, const char* name, const char* shape, Vector position, Vector size, Colour c,
         Node parent = {}) {
    Obj o = w.create_object(name, parent);
    o.node().set_local_position(position);
    auto& r = o.add<Mesh_Renderer>();
    r.mesh.shape = shape;
    r.mesh.size = size;
    r.mesh.segments = 48;
    r.material.colour = c;
    return o;
}

// Here the place is in screen units with y growing upward: the title is at 880, the button it
// stands above at 150.
Obj screen_text(World& w, const char* name, const std::string& text, Vector2 at, float size,
                Colour c) {
    Obj o = w.create_object(name);
    o.node().set_position({at, 0});
    auto& t = o.add<Text_Mesh>();
    t.text = text;
    t.size = size;
    t.colour = c;
    t.on_screen = true;
    return o;
}

void build(World& w) {
    Obj eye = w.create_object("Main Camera");
    eye.node().set_position({0, 2.2f, -9});
    eye.node().look_at(Vector(0, 0.6f, 0));
    auto& camera = eye.add<Camera>();
    camera.clear_colour = {0.62f, 0.80f, 0.92f, 1};

    mesh(w, "Ground", "box", {0, -1.6f, 2}, {14, 0.4f, 10}, {0.55f, 0.72f, 0.45f, 1});
    // A target of concentric rings, turning.
    Obj target = w.create_object("Target");
    target.node().set_position({0, 1.2f, 1});
    target.add<Demo_Spin>().degrees_per_second = {0, 35, 0};
    const Colour ring_colours[] = {
        {0.95f, 0.35f, 0.3f, 1}, {0.98f, 0.85f, 0.35f, 1}, {0.35f, 0.65f, 0.95f, 1}};
    for (int i = 0; i < 3; ++i) {
        // Outer sizes come to 3.0, 2.1 and 1.2, each ring 0.12 nearer the camera than the one
        // before.
        float d = 3.0f - 0.9f * static_cast<float>(i);
        Obj ring = mesh(w, "Ring", "ring", {0, 0, -0.12f * static_cast<float>(i)}, {d, d, 0.25f},
                        ring_colours[i], target.node());
        // The hole as a share of the outer size: 2.1 / 3.0 = 0.7 for the first ring. Each hole is
        // thus as wide as the next ring, and the last one, 0.3 wide, is covered by the bull.
        ring.get<Mesh_Renderer>()->mesh.inner = (d - 0.9f) / d;
    }
    mesh(w, "Bull", "cylinder", {0, 0, -0.36f}, {1.0f, 1.0f, 0.3f}, {0.95f, 0.95f, 0.9f, 1},
         target.node());
    mesh(w, "Gourd", "sphere", {-1.9f, -0.85f, -1.5f}, {1.1f, 1.1f, 1.1f}, {0.9f, 0.6f, 0.2f, 1});
    mesh(w, "Gourd Top", "sphere", {-1.9f, -0.05f, -1.5f}, {0.7f, 0.7f, 0.7f},
         {0.9f, 0.6f, 0.2f, 1});
    mesh(w, "Pillar", "capsule", {1.9f, -0.6f, -1}, {0.6f, 1.6f, 0.6f}, {0.7f, 0.45f, 0.7f, 1});
    mesh(w, "Hat", "cone", {1.9f, 0.45f, -1}, {0.9f, 0.6f, 0.9f}, {0.3f, 0.3f, 0.35f, 1});
    Obj halo = mesh(w, "Halo", "torus", {1.9f, 1.05f, -1}, {0.6f, 0.6f, 0.6f}, {1, 0.85f, 0.3f, 1});
    halo.get<Mesh_Renderer>()->mesh.inner = 0.7f;
    halo.add<Demo_Spin>().degrees_per_second = {0, 0, 90};

    // A text in the world, in front of the target.
    Obj sign = w.create_object("Sign");
    sign.node().set_position({0, -0.75f, -0.5f});
    auto& sign_text = sign.add<Text_Mesh>();
    sign_text.text = "十环靶";
    sign_text.size = 0.55f;
    sign_text.colour = {0.2f, 0.12f, 0.08f, 1};

    screen_text(w, "Title", "木鱼敲一敲", {270, 880}, 64, {1, 1, 1, 1});
    screen_text(w, "Hint", "点下面的按钮\n听一声木鱼", {270, 790}, 30, {0.15f, 0.2f, 0.3f, 1});

    // A sprite showing a text picture on a badge.
    Obj badge = w.create_object("Badge");
    badge.node().set_position({400, 640, 0});
    badge.node().set_local_euler_angles({0, 0, -12});
    auto& picture = badge.add<Sprite_Renderer>();
    picture.on_screen = true;
    picture.sprite = std::make_shared<Texture_Data>();
    picture.sprite->text = "功德 +1";
    picture.sprite->text_colour = {1, 0.95f, 0.8f, 1};
    picture.sprite->badge_colour = {0.75f, 0.2f, 0.15f, 1};
    picture.size = {170, 64};

    // The button: a plain sprite, a label, and the knock.
    Obj button = w.create_object("Knock Button");
    button.node().set_position({270, 150, 0});
    auto& face = button.add<Sprite_Renderer>();
    face.on_screen = true;
    face.colour = {0.45f, 0.25f, 0.12f, 0.92f};
    face.size = {300, 100};
    auto& b = button.add<Button>();
    // Same as the face's size, so the area that takes the touch matches the picture.
    b.size = {300, 100};
    Obj label = screen_text(w, "Label", "敲木鱼", {270, 150}, 44, {1, 0.95f, 0.85f, 1});
    label.node().set_parent(button.node());
    Obj counter = screen_text(w, "Counter", "还没有敲", {270, 260}, 32, {0.2f, 0.2f, 0.25f, 1});
    counter.add<Demo_Knock>();
    counter.add<Audio_Source>().clip = synth_clip("knock");
    // The target is the counter, not the button, because the handler lives there. The string must
    // match both the registered component name and the method name; the compiler can't check it.
    b.on_click.push_back({counter, "Demo_Knock.Knock"});
}

}  // namespace

void register_demo_scene(World& world) {
    // The click finds this component by name, so the name has to be registered. Demo_Spin is added
    // only by type.
    register_component<Demo_Knock>("Demo_Knock");
    world.register_scene("demo", build);
}

}  // namespace tumble
