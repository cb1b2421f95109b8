/*
 * Carries out a component's shortcuts by passing them to the world that holds it. Sequences and
 * removal go by the component's id, so the world and its scheduler do the actual work.
 */
#include "engine/component.h"

#include <cstdlib>

#include "engine/result.h"
#include "engine/world.h"

namespace tumble {

bool Component::is_active() const {
    return enabled_;
}
const Time& Component::time() const {
    return world_->time();
}
Input& Component::input() const {
    return world_->input();
}
Store& Component::store() const {
    return world_->store();
}
Random& Component::random() const {
    return world_->random();
}
Services& Component::services() const {
    return world_->services();
}

// The sequence is moved into the world, with this component as its owner; stop_all_sequences()
// later finds it by that owner's id.
void Component::start(Sequence s) {
    world_->start_sequence(*this, std::move(s));
}
void Component::stop_all_sequences() {
    world_->scheduler().stop_owner(id_);
}
void Component::destroy() const {
    world_->destroy_component(id_);
}

Component_Id id_of(const Component& c) {
    return c.id();
}

void fail_gone_reference(const std::type_info& type) {
    fail_invariant(std::string("a reference to a component of type ") + type.name() +
                   " was used after the component was gone");
}

}  // namespace tumble
