#pragma once
// The base of every component. The world calls the steps below at fixed moments of
// the frame; see frame.h for the order of a frame.
#include <string>
#include <typeinfo>

#include "engine/handles.h"
#include "engine/log.h"
#include "engine/sequence.h"

namespace tumble {

struct Time;
class Input;
class Store;
class Random;
class Services;

class Component {
  public:
    Component() = default;
    // Copying (template copies) takes the fields, never the identity.
    Component(const Component&) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    // "When the component is created": when its object is first active in the hierarchy
    // (at once when the object is created or copied active). During a scene build every
    // object exists before the first of these runs.
    virtual void on_create() {}
    // Every time the object becomes active in the hierarchy, creation included.
    virtual void on_enable() {}
    // When the object stops being active in the hierarchy (its sequences have stopped).
    virtual void on_disable() {}
    // The first frame: once, before the component's first update.
    virtual void on_start() {}
    // Once per frame while active.
    virtual void update() {}
    // Right before the component goes away.
    virtual void on_destroy() {}

    Obj object() const { return Obj(world_, object_); }
    Node node() const { return Node(world_, object_); }
    World& world() const { return *world_; }
    Component_Id id() const { return id_; }
    bool is_active() const;  // its object is active in the hierarchy
    bool is_being_destroyed() const { return destroying_; }

    // Shortcuts to the world's services.
    const Time& time() const;
    Input& input() const;
    Store& store() const;
    Random& random() const;
    Services& services() const;

    // Starts a frame sequence owned by this component; its first step runs now.
    void start(Sequence s);
    void stop_all_sequences();

    // The scene's single component of type T (the first found), or an empty reference.
    template <class T>
    Ref<T> find_single() const;
    template <class T>
    T* get() const {
        return object().template get<T>();
    }
    // Removes this component at the end of the frame.
    void destroy() const;

  private:
    friend class World;
    World* world_ = nullptr;
    Object_Id object_;
    Component_Id id_;
    bool created_ = false;
    bool enabled_ = false;
    bool started_ = false;
    bool destroying_ = false;
};

[[noreturn]] void fail_gone_reference(const std::type_info& type);

template <class T>
Ref<T>::Ref(T* c) {
    if (c) {
        world_ = &c->world();
        id_ = c->id();
    }
}

template <class T>
T* Ref<T>::operator->() const {
    T* p = get();
    if (!p) fail_gone_reference(typeid(T));
    return p;
}

}  // namespace tumble
