// The hash a replay compares with its recording: two runs match when every node of the
// scene sits at the same place, bit for bit, and so does every copy of a mesh drawn many
// times (Mesh_Instances), which is no node of its own.
#include "engine/state_hash.h"

#include <cstring>

#include "engine/render_components.h"
#include "engine/world_internal.h"

namespace tumble {

namespace {
// FNV-1a, 64 bits: simple, and the same on every machine.
struct Fnv {
    std::uint64_t h = 14695981039346656037ull;
    void bytes(const void* p, std::size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    void f(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        bytes(&bits, sizeof bits);
    }
    void u(std::uint32_t v) { bytes(&v, sizeof v); }
};
}  // namespace

std::uint64_t transform_hash(const World& world) {
    Fnv fnv;
    for (std::size_t i = 1; i < world.objects_.size(); ++i) {
        const World::Object_Data* d = world.objects_[i].get();
        if (!d || d->is_template) continue;
        fnv.u(static_cast<std::uint32_t>(i));
        fnv.u(static_cast<std::uint32_t>(d->name.size()));
        fnv.bytes(d->name.data(), d->name.size());
        fnv.u(d->active_self ? 1 : 0);
        fnv.u(d->parent.index);
        for (int k = 0; k < 3; ++k) fnv.f(d->local_position[k]);
        for (int k = 0; k < 4; ++k) fnv.f(d->local_rotation[k]);
        for (int k = 0; k < 3; ++k) fnv.f(d->local_scale[k]);
        for (const auto& c : d->components) {
            const auto* copies = component_cast<Mesh_Instances>(c.get());
            if (!copies) continue;
            fnv.u(static_cast<std::uint32_t>(copies->size()));
            for (std::size_t j = 0; j < copies->size(); ++j) {
                fnv.u(copies->shown[j]);
                for (int k = 0; k < 3; ++k) fnv.f(copies->positions[j][k]);
                for (int k = 0; k < 4; ++k) fnv.f(copies->rotations[j][k]);
                for (int k = 0; k < 3; ++k) fnv.f(copies->scales[j][k]);
            }
        }
    }
    return fnv.h;
}

}  // namespace tumble
