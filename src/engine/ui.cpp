#include "engine/ui.h"

namespace tumble {
void route_touches_to_buttons(World&) {}
}  // namespace tumble
