#pragma once
// The catalogue of component classes: their scene-file names and how to make, copy and
// re-point them. Every class is registered by a call, from a list its library keeps and
// its program calls at start-up (docs/engine.md, "Registering component classes"):
// register_engine_components() here, the game's register_game_components() (game.h),
// which calls this one. No class registers itself from a static initialiser: a linker
// may leave such a file of a static library out of the program, and the class with it.
#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/component.h"
#include "engine/fields.h"
#include "engine/scene_bind.h"

namespace tumble {

struct Component_Type {
    std::string name;
    std::type_index type = typeid(void);
    int index = -1;  // dense, in order of first registration (Component::class_index)
    std::function<std::unique_ptr<Component>()> create;
    std::function<std::unique_ptr<Component>(const Component&)> clone;
    std::function<void(Component&, const Id_Map&)> remap;
    // Hands the component its fields from a scene file.
    std::function<void(Component&, Field_Binder&)> bind;
    // What is wrong with the fields once they are all set, or ""; a class offers it as
    // `std::string field_problem() const`. The loader refuses a component with a problem.
    std::function<std::string(const Component&)> check;
    // Public methods that buttons in scene files may call, by name.
    std::unordered_map<std::string, std::function<void(Component&)>> methods;
};

class Component_Types {
  public:
    static Component_Types& instance();
    void add(Component_Type t);
    const Component_Type* find(const std::string& name) const;
    const Component_Type* find(std::type_index type) const;
    std::vector<std::string> names() const;

  private:
    int next_index_ = 0;
    std::unordered_map<std::string, Component_Type> by_name_;
    std::unordered_map<std::type_index, std::string> name_of_;
};

template <class T>
concept Has_Fields = requires(T& t, Remap_Visitor& v) {
    t.fields(v);
};

// Collects a class's bindable methods. A class offers them with
//     template <class M> static void methods(M& m) { m("PLayy", &Pre_Page::PLayy); }
// A method taking a flag is offered once per value the scene may bind, under a name of
// its own: m("Hold(true)", &Btn::Hold, true).
template <class T>
struct Method_Collector {
    std::unordered_map<std::string, std::function<void(Component&)>>& out;
    void operator()(const std::string& name, void (T::*method)()) {
        out[name] = [method](Component& c) { (static_cast<T&>(c).*method)(); };
    }
    void operator()(const std::string& name, void (T::*method)(bool), bool value) {
        out[name] = [method, value](Component& c) { (static_cast<T&>(c).*method)(value); };
    }
};
template <class T>
concept Has_Field_Check = requires(const T& t) {
    { t.field_problem() } -> std::convertible_to<std::string>;
};

template <class T>
concept Has_Methods = requires(Method_Collector<T>& m) {
    T::methods(m);
};

template <class T>
void register_component(const std::string& name) {
    Component_Type t;
    t.name = name;
    t.type = typeid(T);
    t.create = [] {
        auto c = std::make_unique<T>();
        c->class_index_ = component_class_index<T>();
        return c;
    };
    t.clone = [](const Component& c) {
        auto copy = std::make_unique<T>(static_cast<const T&>(c));
        copy->class_index_ = component_class_index<T>();
        return copy;
    };
    t.remap = [](Component& c, const Id_Map& map) {
        if constexpr (Has_Fields<T>) {
            Remap_Visitor v{map};
            static_cast<T&>(c).fields(v);
        }
    };
    t.bind = [](Component& c, Field_Binder& b) {
        if constexpr (Has_Fields<T>) static_cast<T&>(c).fields(b);
    };
    if constexpr (Has_Field_Check<T>)
        t.check = [](const Component& c) { return static_cast<const T&>(c).field_problem(); };
    if constexpr (Has_Methods<T>) {
        Method_Collector<T> collector{t.methods};
        T::methods(collector);
    }
    Component_Types::instance().add(std::move(t));
}

// Rigid bodies, colliders, the advert video screen and the engine's other own components.
// Registering again changes nothing, so every program, tool and test fixture calls it.
void register_engine_components();

}  // namespace tumble
