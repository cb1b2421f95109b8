#pragma once
// The hash a replay compares with its recording (engine/recording.h).
#include <cstdint>

namespace tumble {

class World;

// A hash of every object of the running scene: its name, whether it is active, its parent
// and its local placement, bit for bit, and the placement of every copy of a mesh drawn
// many times (Mesh_Instances: copies are no nodes). Two runs that agree on it have every
// node and every copy in the same place.
std::uint64_t transform_hash(const World& world);

}  // namespace tumble
