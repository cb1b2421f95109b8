#pragma once
// Editor-set fields. Every component class lists the fields that its scene authors
// set, once, next to the class, by the names the scene files use:
//
//     template <class V>
//     void fields(V& v) {
//         v("hole_trans", hole_trans);
//         v("hulu_clrs", hulu_clrs);
//     }
//
// Visitors walk that list: the scene loader binds values from a file, the template copy
// points references at the copies. A field may be any of: bool, int, float, double,
// std::int64_t, std::string, Vector, Vector2, Colour, Rotation, Node, Obj, Ref<T>,
// Template, Texture, Audio_Clip, a struct with its own fields(), std::map<std::string,
// float>, and std::vector or std::array of any of those.
#include <array>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/handles.h"

namespace tumble {

template <class T>
struct is_std_vector : std::false_type {};
template <class T, class A>
struct is_std_vector<std::vector<T, A>> : std::true_type {};
template <class T>
struct is_std_array : std::false_type {};
template <class T, std::size_t N>
struct is_std_array<std::array<T, N>> : std::true_type {};
template <class T>
struct is_ref : std::false_type {};
template <class T>
struct is_ref<Ref<T>> : std::true_type {};

// The old-to-new ids of a template copy.
struct Id_Map {
    World* world = nullptr;
    std::unordered_map<Object_Id, Object_Id> objects;
    std::unordered_map<Component_Id, Component_Id> components;
};

// Points the references of a copied component at the copies of what they named inside
// the template; references to anything outside the template are kept.
struct Remap_Visitor {
    const Id_Map& map;

    template <class T>
    void operator()(const char*, T& value) {
        visit(value);
    }

  private:
    template <class T>
    void visit(T& value) {
        if constexpr (std::is_same_v<T, Node> || std::is_same_v<T, Obj>) {
            auto it = map.objects.find(value.id());
            if (it != map.objects.end()) value = T(map.world, it->second);
        } else if constexpr (is_ref<T>::value) {
            auto it = map.components.find(value.id());
            if (it != map.components.end()) value = T(map.world, it->second);
        } else if constexpr (is_std_vector<T>::value || is_std_array<T>::value) {
            if constexpr (!std::is_same_v<T, std::vector<bool>>)
                for (auto& element : value) visit(element);
        } else if constexpr (requires { value.fields(*this); }) {
            value.fields(*this);  // a struct of fields (a material, a bound call)
        }
    }
};

}  // namespace tumble
