#pragma once
// What a world's headless services were asked for: the sounds started and the addresses
// sent to the browser. The world must still have its headless services (a world starts
// with them); anything else fails the cast at once.
#include "engine/headless_services.h"
#include "engine/world.h"

namespace tumble {

inline const Headless_Services& headless_record(World& world) {
    return dynamic_cast<const Headless_Services&>(world.services());
}

}  // namespace tumble
