#pragma once
// What components hold to reach other objects, nodes and components. Each is a world
// pointer and a generation-checked id: after a destroy it reads as gone (valid() is
// false, get() is null), never dangles. Operations on a gone node or object do nothing
// and getters give defaults, so a late reference cannot crash the game.
#include <string>
#include <string_view>

#include "engine/ids.h"
#include "engine/math.h"

namespace tumble {

class World;
class Component;
class Obj;

// The placement of an object in the scene graph (every object has exactly one).
class Node {
  public:
    Node() = default;
    Node(World* w, Object_Id id) : world_(w), id_(id) {}

    bool valid() const;
    explicit operator bool() const { return valid(); }
    Object_Id id() const { return id_; }
    World* world() const { return world_; }
    Obj object() const;
    friend bool operator==(const Node& a, const Node& b) { return a.id_ == b.id_; }

    Vector position() const;
    void set_position(Vector p);
    Vector local_position() const;
    void set_local_position(Vector p);
    Rotation rotation() const;
    void set_rotation(Rotation r);
    Rotation local_rotation() const;
    void set_local_rotation(Rotation r);
    Vector local_scale() const;
    void set_local_scale(Vector s);
    Vector lossy_scale() const;  // world scale, ignoring shear
    Vector euler_angles() const;
    void set_euler_angles(Vector degrees);
    Vector local_euler_angles() const;
    void set_local_euler_angles(Vector degrees);
    // Placement and rotation together, in one call.
    void set_position_and_rotation(Vector p, Rotation r);

    Vector forward() const;  // world +z of the node
    Vector up() const;       // world +y
    Vector right() const;    // world +x
    // Turns the node so its forward points at `target`.
    void look_at(Vector target, Vector up_hint = Vector(0, 1, 0));
    void look_at(const Node& target, Vector up_hint = Vector(0, 1, 0));
    // rotation = rotation * angle_axis(degrees, axis), axis in the node's own frame.
    void rotate_about_own_axis(float degrees, Vector axis);

    Node parent() const;
    // With keep_world, the node stays where it is in the world; otherwise its local
    // placement is kept under the new parent. An empty parent detaches it.
    void set_parent(const Node& parent, bool keep_world = true);
    int child_count() const;
    Node child(int i) const;  // empty when out of range
    Node find_child(std::string_view name) const;

    Matrix world_matrix() const;
    Matrix local_matrix() const;

  private:
    World* world_ = nullptr;
    Object_Id id_;
};

// A scene object: active flag, name, tag, layer, components.
class Obj {
  public:
    Obj() = default;
    Obj(World* w, Object_Id id) : world_(w), id_(id) {}

    bool valid() const;
    explicit operator bool() const { return valid(); }
    Object_Id id() const { return id_; }
    World* world() const { return world_; }
    Node node() const { return Node(world_, id_); }
    friend bool operator==(const Obj& a, const Obj& b) { return a.id_ == b.id_; }

    std::string name() const;
    void set_name(std::string_view n);
    std::string tag() const;
    void set_tag(std::string_view t);
    int layer() const;
    void set_layer(int layer);

    // The object's own flag, whatever its parents are.
    bool active_self() const;
    // Active and every ancestor active: only then do its components run.
    bool active_in_hierarchy() const;
    void set_active(bool active);

    // Removed at the end of the frame (or after `delay` seconds), children with it.
    void destroy(float delay = 0) const;

    template <class T>
    T* get() const;  // the first component of type T on this object, or null
    template <class T, class... Args>
    T& add(Args&&... args) const;

  private:
    World* world_ = nullptr;
    Object_Id id_;
};

// A template object to copy: the root of a tree that is never part of the running
// scene (it does not update, is not found by look-ups and is never hit).
struct Template {
    Obj root;
    bool valid() const { return root.valid(); }
};

Component* resolve_component(World* w, Component_Id id);

// A reference to a component. get() is null once the component is gone.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(World* w, Component_Id id) : world_(w), id_(id) {}
    Ref(T* c);  // defined in component.h
    T* get() const { return static_cast<T*>(resolve_component(world_, id_)); }
    bool valid() const { return get() != nullptr; }
    explicit operator bool() const { return valid(); }
    T* operator->() const;  // defined in component.h: a gone reference is a bug, said loudly
    T& operator*() const { return *operator->(); }
    Component_Id id() const { return id_; }
    World* world() const { return world_; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.id_ == b.id_; }

  private:
    World* world_ = nullptr;
    Component_Id id_;
};

}  // namespace tumble
