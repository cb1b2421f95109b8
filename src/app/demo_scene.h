#pragma once
// The window backend's placeholder scene ("--scene demo"): a lit mesh, Chinese texts, a
// sprite and a button that knocks the wooden fish.
namespace tumble {
class World;
void register_demo_scene(World& world);
}  // namespace tumble
