#pragma once
// What the engine's own files (world.cpp, handles.cpp, state_hash.cpp) see of the world
// beyond world.h: how an object is kept. Nothing outside src/engine/ includes it.
#include <memory>
#include <string>
#include <vector>

#include "engine/world.h"

namespace tumble {

struct World::Object_Data {
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool active_self = true;
    bool is_template = false;
    bool destroying = false;  // destroy() was called on this object itself
    Object_Id parent;
    std::vector<Object_Id> children;
    Vector local_position{0};
    Rotation local_rotation = identity_rotation;
    Vector local_scale{1};
    std::vector<std::unique_ptr<Component>> components;
    // The world matrix as last worked out, kept until this node or one above it moves or
    // changes parent. A node not known implies none below it is (see World::moved).
    mutable Matrix world{1};
    mutable bool world_known = false;
};

// For the world's own helpers that are not its members.
struct World_Internals {
    using Object_Data = World::Object_Data;
    static Object_Data* data(World& w, Object_Id id) { return w.data(id); }
    static const Object_Data* data(const World& w, Object_Id id) { return w.data(id); }
};

}  // namespace tumble
