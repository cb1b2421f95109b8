#pragma once
// The user-interface pass of the frame: touches that land on an active, interactable
// Button press it and are taken out of the game's touches until they end.
namespace tumble {
class World;
void route_touches_to_buttons(World& world);
}  // namespace tumble
