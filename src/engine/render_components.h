#pragma once
// What the scene shows and plays: the data the renderer and the audio backend read.
// These components do nothing by themselves in a headless run, so a test can check
// colours, texts and sounds without a window.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/services.h"

namespace tumble {

// A picture: pixels from a PNG file, or a text drawn on a coloured badge at run time.
struct Texture_Data {
    std::string name;
    std::string file;  // PNG, relative to the asset folder; or empty
    std::string text;  // a text picture when not empty
    Colour text_colour{1, 1, 1, 1};
    Colour badge_colour{0, 0, 0, 0};
    int width = 0, height = 0;  // pixels once loaded or drawn
    std::vector<unsigned char> rgba;
};
using Texture = std::shared_ptr<Texture_Data>;

// Each renderer owns its material: colouring one ring never colours another.
struct Material {
    Colour colour{1, 1, 1, 1};
    Texture main_texture;
    std::map<std::string, float> floats;  // named shader values ("_alpha_strength")
    bool transparent = false;             // drawn after opaque objects, back to front
    bool unlit = false;

    template <class V>
    void fields(V& v) {
        v("colour", colour);
        v("main_texture", main_texture);
        v("floats", floats);
        v("transparent", transparent);
        v("unlit", unlit);
    }

    float get_float(const std::string& name) const {
        auto it = floats.find(name);
        return it == floats.end() ? 0.0f : it->second;
    }
    void set_float(const std::string& name, float v) { floats[name] = v; }
};

struct Mesh_Params {
    // box, sphere, cylinder, disc, ring, capsule, cone or quad
    std::string shape = "box";
    Vector size{1, 1, 1};  // extent along x, y, z
    float inner = 0.5f;    // ring: inner radius as a fraction of the outer
    int segments = 32;
    template <class V>
    void fields(V& v) {
        v("shape", shape);
        v("size", size);
        v("inner", inner);
        v("segments", segments);
    }
};

class Mesh_Renderer : public Component {
  public:
    Mesh_Params mesh;
    Material material;
    bool visible = true;
    template <class V>
    void fields(V& v) {
        v("mesh", mesh);
        v("material", material);
        v("visible", visible);
    }
};

// Many copies of one mesh, each with its own placement (in its node's space) and colour:
// a crowd of like things (the trail's rings) held in arrays that a script moves in one
// pass, drawn in one instanced call. A copy is no node: the state hash covers every
// copy's placement as it covers every node's.
class Mesh_Instances : public Component {
  public:
    Mesh_Params mesh;
    Material material;  // shared; each copy's colour stands for material.colour
    std::vector<Vector> positions;
    std::vector<Rotation> rotations;
    std::vector<Vector> scales;
    std::vector<Colour> colours;
    std::vector<std::uint8_t> shown;  // 0: the copy is hidden

    std::size_t size() const { return positions.size(); }
    // A new copy, shown; its index.
    std::size_t add(Vector position, Rotation rotation, Vector scale, Colour colour);
    void clear();
    // Copy i's model matrix: its node's world matrix times its own placement.
    Matrix model(std::size_t i) const;

    template <class V>
    void fields(V& v) {
        v("mesh", mesh);
        v("material", material);
    }
};

// One morph target of a generated mesh: at full weight every vertex v moves to
// v * scale + offset + bend * t * t, where t runs from 0 at the bottom of the mesh to 1
// at its top (a sway that grows upward). Shapes are indexed in order; the name is for
// authors.
struct Blend_Shape {
    std::string name;
    Vector scale{1, 1, 1};
    Vector offset{0, 0, 0};
    Vector bend{0, 0, 0};
    template <class V>
    void fields(V& v) {
        v("name", name);
        v("scale", scale);
        v("offset", offset);
        v("bend", bend);
    }
};

// A mesh whose shape can morph: each blend shape moves the vertices by weight / 100.
class Skinned_Mesh_Renderer : public Mesh_Renderer {
  public:
    std::vector<Blend_Shape> blend_shapes;
    std::vector<float> blend_weights;  // 0..100, one per blend shape
    void set_blend_shape_weight(int i, float w) {
        if (i < 0) return;
        if (i >= static_cast<int>(blend_weights.size()))
            blend_weights.resize(static_cast<std::size_t>(i) + 1, 0);
        blend_weights[static_cast<std::size_t>(i)] = w;
    }
    float get_blend_shape_weight(int i) const {
        return i >= 0 && i < static_cast<int>(blend_weights.size())
                   ? blend_weights[static_cast<std::size_t>(i)]
                   : 0;
    }
    template <class V>
    void fields(V& v) {
        Mesh_Renderer::fields(v);
        v("blend_shapes", blend_shapes);
        v("blend_weights", blend_weights);
    }
};

// The eye of the scene: a perspective view along its node's +z, +y up.
class Camera : public Component {
  public:
    float field_of_view = 60;  // vertical, degrees
    float near_plane = 0.3f;
    float far_plane = 1000;
    Colour clear_colour{0.55f, 0.75f, 0.9f, 1};
    // When set, the camera draws its view into this renderer's picture (in place of its
    // main texture) instead of onto the screen, and is never the main camera.
    Ref<Mesh_Renderer> target_rend;
    template <class V>
    void fields(V& v) {
        v("field_of_view", field_of_view);
        v("near_plane", near_plane);
        v("far_plane", far_plane);
        v("clear_colour", clear_colour);
        v("target_rend", target_rend);
    }
};

// The scene's main camera: its first camera that is active in the hierarchy and draws
// onto the screen (no target renderer), or null.
Camera* find_main_camera(World& world);

// A text in the world (a text mesh) or on the screen (on_screen): centred on its node.
// A text in the world always reads from the front, the right way up. An outline rings
// every stroke, so the text reads on whatever lies behind it: in outline_colour (alpha
// above 0), or with outline_contrast in black or white, whichever stands out more from
// the text's colour as that changes. It fades with the text.
class Text_Mesh : public Component {
  public:
    std::string text;  // "\n" breaks lines
    Colour colour{1, 1, 1, 1};
    float size = 1;  // world units per line, or reference pixels on screen
    bool on_screen = false;
    // A world text drawn over whatever stands in front of it (a label that must stay
    // readable where the scenery may come between it and the camera).
    bool on_top = false;
    Colour outline_colour{0, 0, 0, 0};
    bool outline_contrast = false;
    float outline_width = 0.06f;  // in lines
    bool has_outline() const {
        return outline_width > 0 && (outline_contrast || outline_colour.w > 0);
    }
    // The outline as drawn now; alpha 0 when there is none.
    Colour outline_now() const;
    template <class V>
    void fields(V& v) {
        v("text", text);
        v("colour", colour);
        v("size", size);
        v("on_screen", on_screen);
        v("on_top", on_top);
        v("outline_colour", outline_colour);
        v("outline_contrast", outline_contrast);
        v("outline_width", outline_width);
    }
};

// Sets the text of a text the scene may have left unset (an empty reference does nothing).
void set_text(const Ref<Text_Mesh>& text, std::string value);

class Sprite_Renderer : public Component {
  public:
    Colour colour{1, 1, 1, 1};
    Texture sprite;      // none: a plain coloured quad
    Vector2 size{1, 1};  // world units, or reference pixels on screen
    bool on_screen = false;
    template <class V>
    void fields(V& v) {
        v("colour", colour);
        v("sprite", sprite);
        v("size", size);
        v("on_screen", on_screen);
    }
};

// A bound call: the method `method` ("Class.Method") of the component of that class on
// `target`.
struct Method_Call {
    Obj target;
    std::string method;
    template <class V>
    void fields(V& v) {
        v("target", target);
        v("method", method);
    }
    void operator()() const;
};

// A button on the screen. Its node's position is its centre in reference pixels of a
// 540 x 960 portrait screen, origin bottom-left; `size` its extent there.
class Button : public Component {
  public:
    Vector2 size{200, 80};
    bool interactable = true;  // "can be tapped"
    std::vector<Method_Call> on_down, on_up, on_click;
    bool is_held() const { return held_; }
    template <class V>
    void fields(V& v) {
        v("size", size);
        v("interactable", interactable);
        v("on_down", on_down);
        v("on_up", on_up);
        v("on_click", on_click);
    }
    // Called by the user-interface pass of the frame.
    void press();
    void release(bool inside);

  private:
    friend void route_touches_to_buttons(World&);
    bool held_ = false;
    std::optional<int> finger_;  // the finger that holds it
};

class Audio_Source : public Component {
  public:
    Audio_Clip clip;
    bool loop = false;
    float volume = 1;
    void play();  // from the start
    void stop();
    bool is_playing() const;
    int times_started() const { return times_started_; }  // since the scene began
    void on_destroy() override { stop(); }
    template <class V>
    void fields(V& v) {
        v("clip", clip);
        v("loop", loop);
        v("volume", volume);
    }

  private:
    int voice_ = 0;
    int times_started_ = 0;
};

// Named states, each a short motion of child nodes, played by name; bool parameters
// pick follow-up states.
struct Animation_Key {
    float time = 0;
    Vector value{0};
    template <class V>
    void fields(V& v) {
        v("time", time);
        v("value", value);
    }
};
struct Animation_Channel {
    std::string node;                // path below the animated object, "" for the object itself
    std::string property = "euler";  // "position", "euler" (degrees) or "scale"
    std::vector<Animation_Key> keys;
    template <class V>
    void fields(V& v) {
        v("node", node);
        v("property", property);
        v("keys", keys);
    }
};
struct Animation_State {
    std::string name;
    float length = 1;
    bool loop = false;
    std::vector<Animation_Channel> channels;
    std::string next;                   // state to go to at the end ("" stays)
    std::string next_if_bool;           // when this bool parameter is true at the end,
    std::string next_when_true;         // go here instead
    std::vector<Method_Call> on_begin;  // called each time the state begins (a knock's sound)
    template <class V>
    void fields(V& v) {
        v("name", name);
        v("length", length);
        v("loop", loop);
        v("channels", channels);
        v("next", next);
        v("next_if_bool", next_if_bool);
        v("next_when_true", next_when_true);
        v("on_begin", on_begin);
    }
};

class Animator : public Component {
  public:
    std::vector<Animation_State> states;
    std::string default_state;
    void play(const std::string& state);
    void set_bool(const std::string& name, bool v) { bools_[name] = v; }
    bool get_bool(const std::string& name) const {
        auto it = bools_.find(name);
        return it != bools_.end() && it->second;
    }
    const std::string& current_state() const { return current_; }
    template <class V>
    void fields(V& v) {
        v("states", states);
        v("default_state", default_state);
    }
    void on_start() override;
    void update() override;

  private:
    void apply(const Animation_State& s, float t);
    std::map<std::string, bool> bools_;
    std::string current_;
    float time_ = 0;
};

}  // namespace tumble
