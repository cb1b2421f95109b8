#pragma once
// The base of every component. The world calls the steps below at fixed moments of
// the frame; see frame.h for the order of a frame.
#include <array>
#include <atomic>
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
class Component;
template <class T>
void register_component(const std::string& name);

// The catalogue's number for a registered component class, or -1 (component_types.h).
int registered_class_index(const std::type_info& type);
template <class T>
int component_class_index() {
    // Looked up once per class, once the class is registered.
    static std::atomic<int> known{-1};
    int index = known.load(std::memory_order_relaxed);
    if (index < 0 && (index = registered_class_index(typeid(T))) >= 0)
        known.store(index, std::memory_order_relaxed);
    return index;
}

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
    // Once per frame while active. A class that keeps this one is found out at its first
    // call and skipped from then on (most components do their work elsewhere).
    virtual void update() { note_empty_update(); }
    // Right before the component goes away.
    virtual void on_destroy() {}

    Obj object() const { return Obj(world_, object_); }
    Node node() const { return Node(world_, object_); }
    World& world() const { return *world_; }
    Component_Id id() const { return id_; }
    bool is_active() const;  // its object is active in the hierarchy
    bool is_being_destroyed() const { return destroying_; }
    // The catalogue's number for this component's own class; -1 when it was made outside
    // the catalogue's knowledge.
    int class_index() const { return class_index_; }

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
    template <class T>
    friend void register_component(const std::string& name);
    void note_empty_update() const;
    World* world_ = nullptr;
    Object_Id object_;
    Component_Id id_;
    bool created_ = false;
    bool enabled_ = false;
    bool started_ = false;
    bool destroying_ = false;
    int class_index_ = -1;
};

// `c` as a T, or null. Components are looked up by class every frame (a ring's renderer, the
// rigid bodies, the screen's texts), and dynamic_cast is slow there: it is asked once per
// pair of classes and the answer kept, for the components whose class the catalogue knows.
namespace component_cast_answers {
inline constexpr int classes = 256;
// 0 not yet asked, 1 no, 2 yes; by the component's class number.
template <class T>
inline std::array<std::atomic<signed char>, classes> is_a{};
// By class number: its update() is the base one, which does nothing.
inline std::array<std::atomic<bool>, classes> empty_update{};
}  // namespace component_cast_answers

inline void Component::note_empty_update() const {
    if (class_index_ >= 0 && class_index_ < component_cast_answers::classes)
        component_cast_answers::empty_update[static_cast<std::size_t>(class_index_)].store(
            true, std::memory_order_relaxed);
}
// Whether the frame's update may skip this component: its class's update does nothing.
inline bool has_empty_update(const Component& c) {
    const int k = c.class_index();
    return k >= 0 && k < component_cast_answers::classes &&
           component_cast_answers::empty_update[static_cast<std::size_t>(k)].load(
               std::memory_order_relaxed);
}

template <class T>
T* component_cast(Component* c) {
    if (!c) return nullptr;
    const int k = c->class_index();
    if (k < 0 || k >= component_cast_answers::classes) return dynamic_cast<T*>(c);
    auto& answer = component_cast_answers::is_a<T>[static_cast<std::size_t>(k)];
    signed char a = answer.load(std::memory_order_relaxed);
    if (a == 0) {
        a = dynamic_cast<T*>(c) ? 2 : 1;
        answer.store(a, std::memory_order_relaxed);
    }
    return a == 2 ? static_cast<T*>(c) : nullptr;
}
template <class T>
const T* component_cast(const Component* c) {
    return component_cast<T>(const_cast<Component*>(c));
}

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
