/*
 * Holds the catalogue of component classes and fills it with the engine's own. Entries are stored
 * by name, and a second map leads from a C++ type to its name, so a lookup by type takes two
 * steps. Registration has to come before any lookup that should succeed.
 */
#include "engine/component_types.h"

#include <algorithm>

#include "engine/ads/sim_video_screen.h"
#include "engine/physics.h"
#include "engine/render_components.h"

namespace tumble {

Component_Types& Component_Types::instance() {
    static Component_Types types;
    return types;
}

void Component_Types::add(Component_Type t) {
    // A class registered again keeps its number.
    const Component_Type* known = find(t.type);
    t.index = known ? known->index : next_index_++;
    name_of_[t.type] = t.name;
    by_name_[t.name] = std::move(t);
}

int registered_class_index(const std::type_info& type) {
    const Component_Type* t = Component_Types::instance().find(std::type_index(type));
    return t ? t->index : -1;
}

const Component_Type* Component_Types::find(const std::string& name) const {
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : &it->second;
}

const Component_Type* Component_Types::find(std::type_index type) const {
    auto it = name_of_.find(type);
    return it == name_of_.end() ? nullptr : find(it->second);
}

std::vector<std::string> Component_Types::names() const {
    std::vector<std::string> out;
    for (auto& [name, _] : by_name_) out.push_back(name);
    // The map has no order of its own, so sorting makes the list repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

void register_engine_components() {
    register_component<Rigid_Body>("Rigid_Body");
    register_component<Box_Collider>("Box_Collider");
    register_component<Sphere_Collider>("Sphere_Collider");
    register_component<Cylinder_Collider>("Cylinder_Collider");
    register_component<Mesh_Renderer>("Mesh_Renderer");
    register_component<Skinned_Mesh_Renderer>("Skinned_Mesh_Renderer");
    register_component<Mesh_Instances>("Mesh_Instances");
    register_component<Text_Mesh>("Text_Mesh");
    register_component<Sprite_Renderer>("Sprite_Renderer");
    register_component<Button>("Button");
    register_component<Audio_Source>("Audio_Source");
    register_component<Animator>("Animator");
    register_component<Camera>("Camera");
    // The video screen's buttons name their methods with this same "Sim_Video_Screen" prefix.
    register_component<ads::Sim_Video_Screen>("Sim_Video_Screen");
}

}  // namespace tumble
