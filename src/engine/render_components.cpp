/*
 * Runtime behaviour of the scene components that play, animate, press or hold copies. Buttons and
 * animation states hold bound calls, and each call looks up its component class and method by name
 * at the moment it runs. An animator picks a state by name, advances its clock every update and
 * writes the interpolated keys straight into the local transforms of nodes below it. Failed
 * lookups of calls and of states to play are logged and otherwise ignored.
 */
#include "engine/render_components.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/component_types.h"
#include "engine/world.h"

namespace tumble {

void Method_Call::operator()() const {
    if (!target.valid()) {
        log::error("a button calls " + method + " on an object that is gone");
        return;
    }
    // Split at the first dot: "Door.open" gives class "Door" and method "open". Without a dot the
    // whole string is the class and the method name is empty.
    auto dot = method.find('.');
    std::string type_name = method.substr(0, dot);
    std::string method_name = dot == std::string::npos ? "" : method.substr(dot + 1);
    const Component_Type* type = Component_Types::instance().find(type_name);
    if (!type) {
        log::error("a button calls " + method + ", but there is no component class " + type_name);
        return;
    }
    auto m = type->methods.find(method_name);
    if (m == type->methods.end()) {
        log::error("a button calls " + method + ", which " + type_name + " does not offer");
        return;
    }
    for (auto& c : target.world()->components_on(target.id())) {
        // The exact dynamic type must match, so a component of a derived class does not answer for
        // its base. The first live match takes the call.
        if (std::type_index(typeid(*c)) == type->type && !c->is_being_destroyed()) {
            m->second(*c);
            return;
        }
    }
    log::error("a button calls " + method + ", but " + target.name() + " has no " + type_name);
}

void Button::press() {
    if (!interactable) return;
    held_ = true;
    for (auto& f : on_down) f();
}

void Button::release(bool inside) {
    // A release counts only after an accepted press. If the button was made non-interactable
    // meanwhile, on_up still runs but on_click does not; on_up handlers can cause that themselves,
    // as the flag is read after them.
    if (!held_) return;
    held_ = false;
    for (auto& f : on_up) f();
    if (inside && interactable)
        for (auto& f : on_click) f();
}

Colour Text_Mesh::outline_now() const {
    if (!has_outline()) return {0, 0, 0, 0};
    Colour c = outline_contrast ? contrasting_black_or_white(colour) : outline_colour;
    // Fades with the text: an outline alpha of 0.5 on a text of alpha 0.5 gives 0.25.
    c.a = (outline_contrast ? 1.0f : outline_colour.a) * colour.a;
    return c;
}

void Audio_Source::play() {
    // Ends the earlier voice first, as voice_ can remember only one; 0 means none.
    stop();
    voice_ = services().play(clip, loop, volume);
    if (voice_) ++times_started_;
}

void Audio_Source::stop() {
    if (voice_) services().stop(voice_);
    voice_ = 0;
}

bool Audio_Source::is_playing() const {
    return voice_ && services().is_playing(voice_);
}

void set_text(const Ref<Text_Mesh>& text, std::string value) {
    if (auto* t = text.get()) t->text = std::move(value);
}

Camera* find_main_camera(World& world) {
    // The object's state, not the component's: during a scene build a component that asks
    // may be created before the camera is. A camera that draws into a picture is not the
    // main one.
    return world.find_first<Camera>([](Camera& camera) {
        return camera.object().active_in_hierarchy() && camera.target_rend.id().is_null();
    });
}

void Animator::on_start() {
    // A state already begun through play() is kept.
    if (current_.empty() && !default_state.empty()) play(default_state);
}

void Animator::play(const std::string& state) {
    auto it =
        std::find_if(states.begin(), states.end(), [&](const auto& s) { return s.name == state; });
    if (it == states.end()) {
        log::error("the animation state \"" + state + "\" does not exist on " + object().name());
        return;
    }
    current_ = state;
    time_ = 0;
    apply(*it, 0);
    // Runs last, so a call that plays another state here is not overwritten by this one.
    for (const Method_Call& call : it->on_begin) call();
}

void Animator::update() {
    auto it = std::find_if(states.begin(), states.end(),
                           [&](const auto& s) { return s.name == current_; });
    if (it == states.end()) return;
    time_ += time().frame_time;
    if (time_ >= it->length) {
        if (it->loop) {
            // Keeps the overshoot so loops do not drift: length 1 at time 1.05 resumes at 0.05. A
            // length of 0 would make fmod return NaN.
            time_ = it->length > 0 ? std::fmod(time_, it->length) : 0;
        } else {
            // Lands on the end pose exactly, however far the frame overshot.
            apply(*it, it->length);
            std::string next = it->next;
            // Replaces next even when next_when_true is empty, which then ends the animation in
            // its last pose.
            if (!it->next_if_bool.empty() && get_bool(it->next_if_bool)) next = it->next_when_true;
            if (!next.empty())
                play(next);
            else
                current_.clear();
            return;
        }
    }
    apply(*it, time_);
}

void Animator::apply(const Animation_State& s, float t) {
    for (const auto& ch : s.channels) {
        if (ch.keys.empty()) continue;
        Node target = node();
        // Walks the path one child at a time: "arm/hand" finds arm, then hand below it. An empty
        // path leaves the animator's own node.
        std::string_view rest = ch.node;
        while (target.valid() && !rest.empty()) {
            auto slash = rest.find('/');
            target = target.find_child(rest.substr(0, slash));
            rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        }
        if (!target.valid()) continue;
        // Holds the first value before the first key and the last value after the last; key times
        // must ascend.
        Vector v = ch.keys.front().value;
        for (std::size_t i = 0; i + 1 < ch.keys.size(); ++i) {
            const auto& a = ch.keys[i];
            const auto& b = ch.keys[i + 1];
            if (t >= a.time && t <= b.time) {
                // Keys 10 at time 0 and 20 at time 2 give u = 0.25 and 12.5 at time 0.5. Angles
                // blend as plain numbers, so 350 to 10 turns back through 180.
                float u = b.time > a.time ? (t - a.time) / (b.time - a.time) : 1;
                v = lerp(a.value, b.value, u);
                break;
            }
            if (t > b.time) v = b.value;
        }
        if (ch.property == "position")
            target.set_local_position(v);
        else if (ch.property == "scale")
            target.set_local_scale(v);
        else
            target.set_local_euler_angles(v);
    }
}

// The five arrays grow together, so one index addresses the same copy in each.
std::size_t Mesh_Instances::add(Vector position, Rotation rotation, Vector scale, Colour colour) {
    positions.push_back(position);
    rotations.push_back(rotation);
    scales.push_back(scale);
    colours.push_back(colour);
    shown.push_back(1);
    return positions.size() - 1;
}

void Mesh_Instances::clear() {
    positions.clear();
    rotations.clear();
    scales.clear();
    colours.clear();
    shown.clear();
}

// Scale applies first, then rotation, then translation; i must be below size().
Matrix Mesh_Instances::model(std::size_t i) const {
    // Composed as a node's world matrix is, so a copy lands where a node would.
    const Matrix own = glm::translate(Matrix(1), positions[i]) * glm::mat4_cast(rotations[i]) *
                       glm::scale(Matrix(1), scales[i]);
    return node().world_matrix() * own;
}

}  // namespace tumble
