/*
 * Lets game code read and change scene objects through Node and Obj, which hold just a world
 * pointer and an id. Each call looks the object up again, so a handle may outlive what it names:
 * reads then give a neutral value (identity, zero, one, empty) and writes do nothing. Only local
 * transforms are written; world-space setters first convert into the parent's space, and
 * world-space getters combine the chain of parents.
 */
#include "engine/handles.h"

#include <cmath>

#include "engine/world_internal.h"

namespace tumble {

// Node -----------------------------------------------------------------------------

bool Node::valid() const {
    return world_ && world_->data(id_) != nullptr;
}
Obj Node::object() const {
    return Obj(world_, id_);
}

Matrix Node::world_matrix() const {
    return valid() ? world_->world_matrix(id_) : Matrix(1);
}

Matrix Node::local_matrix() const {
    auto* d = valid() ? world_->data(id_) : nullptr;
    if (!d) return Matrix(1);
    // Read from the right: scale, then rotate, then move. With scale 2, a quarter turn about z and
    // position (5,0,0), the point (1,0,0) goes to (2,0,0), (0,2,0) and then (5,2,0).
    return glm::translate(Matrix(1), d->local_position) * glm::mat4_cast(d->local_rotation) *
           glm::scale(Matrix(1), d->local_scale);
}

Vector Node::position() const {
    auto* d = valid() ? world_->data(id_) : nullptr;
    if (!d) return Vector(0);
    // The translation column of the world matrix, without building the whole matrix, and
    // summed as the matrix product sums it, so that it is the same number to the bit. (A
    // local matrix's last column is its position plus zeros: -0 comes out as +0.)
    if (d->world_known) return Vector(d->world[3]);
    const Vector p = Vector(0.0f) + d->local_position;
    // With no living parent, the local position already is the world position.
    if (!world_->data(d->parent)) return p;
    const Matrix parent = world_->world_matrix(d->parent);
    // For a parent at (10,0,0) with scale 2 and a local position of (1,0,0), the sum is 2 + 10, so
    // x is 12.
    return Vector(parent[0] * p.x + parent[1] * p.y + parent[2] * p.z + parent[3]);
}

void Node::set_position(Vector p) {
    auto* d = valid() ? world_->data(id_) : nullptr;
    if (!d) return;
    d->local_position = world_->local_point_under(d->parent, p);
    // position() can answer from the matrix kept in the object's data, so a setter that writes a
    // local value has to tell the world afterwards.
    world_->moved(*d);
}

Vector Node::local_position() const {
    auto* d = valid() ? world_->data(id_) : nullptr;
    return d ? d->local_position : Vector(0);
}

void Node::set_local_position(Vector p) {
    if (auto* d = valid() ? world_->data(id_) : nullptr) {
        d->local_position = p;
        world_->moved(*d);
    }
}

Rotation Node::rotation() const {
    return valid() ? world_->world_rotation(id_) : identity_rotation;
}

void Node::set_rotation(Rotation r) {
    auto* d = valid() ? world_->data(id_) : nullptr;
    if (!d) return;
    Node parent(world_, d->parent);
    // A world rotation is the parent's times the local one, so the parent's inverse goes on the
    // left: under a parent turned 90 degrees about y, asking for 120 stores 30. The result is
    // normalized against rounding; without a parent, r is stored as given.
    d->local_rotation = parent.valid() ? glm::normalize(glm::inverse(parent.rotation()) * r) : r;
    world_->moved(*d);
}

Rotation Node::local_rotation() const {
    auto* d = valid() ? world_->data(id_) : nullptr;
    return d ? d->local_rotation : identity_rotation;
}

void Node::set_local_rotation(Rotation r) {
    if (auto* d = valid() ? world_->data(id_) : nullptr) {
        d->local_rotation = r;
        world_->moved(*d);
    }
}

Vector Node::local_scale() const {
    auto* d = valid() ? world_->data(id_) : nullptr;
    return d ? d->local_scale : Vector(1);
}

void Node::set_local_scale(Vector s) {
    if (auto* d = valid() ? world_->data(id_) : nullptr) {
        d->local_scale = s;
        world_->moved(*d);
    }
}

Vector Node::lossy_scale() const {
    Vector s(1);
    // Multiplies scales axis by axis up to the root, leaving rotations out: 3 under a parent of 2
    // gives 6. Where a turned parent has unequal scales, this is only an approximation of the real
    // stretch.
    for (auto* d = valid() ? world_->data(id_) : nullptr; d; d = world_->data(d->parent))
        s *= d->local_scale;
    return s;
}

Vector Node::euler_angles() const {
    return rotation_to_euler(rotation());
}
void Node::set_euler_angles(Vector degrees) {
    set_rotation(euler_to_rotation(degrees));
}
Vector Node::local_euler_angles() const {
    return rotation_to_euler(local_rotation());
}
void Node::set_local_euler_angles(Vector degrees) {
    set_local_rotation(euler_to_rotation(degrees));
}

void Node::set_position_and_rotation(Vector p, Rotation r) {
    // Either order gives the same result, since a node's own rotation does not affect where it
    // stands.
    set_position(p);
    set_rotation(r);
}

Vector Node::forward() const {
    // A node faces along its own +z, with +y up and +x to the right, all turned into world space.
    return rotation() * Vector(0, 0, 1);
}
Vector Node::up() const {
    return rotation() * Vector(0, 1, 0);
}
Vector Node::right() const {
    return rotation() * Vector(1, 0, 0);
}

void Node::look_at(Vector target, Vector up_hint) {
    set_rotation(look_rotation(target - position(), up_hint));
}

void Node::look_at(const Node& target, Vector up_hint) {
    look_at(target.position(), up_hint);
}

void Node::rotate_about_own_axis(float degrees, Vector axis) {
    // Multiplying on the right turns about the node's own axis; on the left it would be the
    // parent's. Normalizing keeps rounding from building up over many small turns.
    set_local_rotation(glm::normalize(local_rotation() * angle_axis(degrees, axis)));
}

Node Node::parent() const {
    auto* d = valid() ? world_->data(id_) : nullptr;
    if (!d) return {};
    Node p(world_, d->parent);
    // A root, or a node whose parent is gone, gives an empty Node instead of a handle with a dead
    // id, so callers can walk up until valid() is false.
    return p.valid() ? p : Node();
}

void Node::set_parent(const Node& parent, bool keep_world) {
    // Only this node is checked; the id of an empty parent is passed to the world as it is.
    if (valid()) world_->set_parent(id_, parent.id(), keep_world);
}

int Node::child_count() const {
    auto* d = valid() ? world_->data(id_) : nullptr;
    return d ? static_cast<int>(d->children.size()) : 0;
}

Node Node::child(int i) const {
    auto* d = valid() ? world_->data(id_) : nullptr;
    if (!d || i < 0 || i >= static_cast<int>(d->children.size())) return {};
    return Node(world_, d->children[static_cast<std::size_t>(i)]);
}

Node Node::find_child(std::string_view name) const {
    // Looks at direct children only, not deeper, and returns the first exact match in child order
    // when names repeat.
    for (int i = 0; i < child_count(); ++i) {
        Node c = child(i);
        if (c.object().name() == name) return c;
    }
    return {};
}

// Obj --------------------------------------------------------------------------------

bool Obj::valid() const {
    return world_ && world_->data(id_) != nullptr;
}

std::string Obj::name() const {
    auto* d = valid() ? world_->data(id_) : nullptr;
    return d ? d->name : std::string();
}
void Obj::set_name(std::string_view n) {
    if (auto* d = valid() ? world_->data(id_) : nullptr) d->name = std::string(n);
}
std::string Obj::tag() const {
    auto* d = valid() ? world_->data(id_) : nullptr;
    return d ? d->tag : std::string();
}
void Obj::set_tag(std::string_view t) {
    if (auto* d = valid() ? world_->data(id_) : nullptr) d->tag = std::string(t);
}
int Obj::layer() const {
    auto* d = valid() ? world_->data(id_) : nullptr;
    return d ? d->layer : 0;
}
void Obj::set_layer(int layer) {
    if (auto* d = valid() ? world_->data(id_) : nullptr) d->layer = layer;
}
bool Obj::active_self() const {
    auto* d = valid() ? world_->data(id_) : nullptr;
    // The object's own switch, whatever its parents' say; active_in_hierarchy asks the world
    // instead.
    return d && d->active_self;
}
bool Obj::active_in_hierarchy() const {
    return valid() && world_->active_in_hierarchy(id_);
}
void Obj::set_active(bool active) {
    if (valid()) world_->set_active(id_, active);
}
void Obj::destroy(float delay) const {
    if (valid()) world_->destroy(id_, delay);
}

}  // namespace tumble
