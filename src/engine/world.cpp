/*
 * Keeps a scene's objects and components in slot tables, runs their life cycle and drives the
 * frame. Handles are an index plus a generation and are resolved again after hooks that may have
 * removed their target. Components attached during a build wait for its end; otherwise, on an
 * active object, they are created and enabled at once, and run_starts starts them later. destroy()
 * marks or schedules, process_destruction removes near the end of run_frame, and a requested scene
 * is loaded last. The lists of component ids may hold dead ids until compact_lists drops them.
 */
#include "engine/world.h"

#include <algorithm>
#include <cmath>
#include <typeindex>

#include "engine/ads/ad_sdk.h"
#include "engine/component_types.h"
#include "engine/deployment.h"
#include "engine/headless_services.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/scene_error.h"
#include "engine/ui.h"
#include "engine/world_internal.h"

namespace tumble {

// World ---------------------------------------------------------------------------------

World::World(std::uint32_t seed)
    : store_(std::make_unique<Store>()),
      services_(std::make_unique<Headless_Services>()),
      seed_(seed),
      random_(seed) {
    objects_.emplace_back();  // index 0 is never used
    object_generations_.push_back(0);
    components_.push_back({nullptr, 0});
}

World::~World() {
    // Sequences stop first, then the scene is torn down while the services and the ad SDK still
    // exist, because on_disable and on_destroy run inside clear_scene.
    scheduler_.stop_everything();
    clear_scene();
    ad_sdk_.reset();  // its threads stop while everything they may post to is still here
}

void World::set_ad_sdk(std::unique_ptr<ads::Ad_Sdk> sdk) {
    ad_sdk_ = std::move(sdk);
    ad_init_refused_ = false;
}

// Without a deployment this refers to one shared default object, so callers need no null check. A
// reference taken from a set deployment lasts only while something still shares ownership of it.
const Deployment& World::deployment() const {
    static const Deployment none;
    return deployment_ ? *deployment_ : none;
}

void World::set_deployment(std::shared_ptr<const Deployment> deployment) {
    deployment_ = std::move(deployment);
}

// Resolves an id, or gives null when the slot has moved on. If slot 5 is at generation 3,
// destroying its object makes that 4 and reusing the slot makes it 5, so an old id {5, 3} cannot
// reach the new object.
World::Object_Data* World::data(Object_Id id) {
    if (id.is_null() || id.index >= objects_.size()) return nullptr;
    if (object_generations_[id.index] != id.generation) return nullptr;
    return objects_[id.index].get();
}

const World::Object_Data* World::data(Object_Id id) const {
    return const_cast<World*>(this)->data(id);
}

// The span views the object's own vector: adding or removing a component there invalidates it. An
// id that is gone gives an empty span.
std::span<const std::unique_ptr<Component>> World::components_on(Object_Id id) const {
    const Object_Data* d = data(id);
    if (!d) return {};
    return d->components;
}

Component* World::component(Component_Id id) const {
    if (id.is_null() || id.index >= components_.size()) return nullptr;
    const auto& slot = components_[id.index];
    return slot.generation == id.generation ? slot.ptr : nullptr;
}

Component* resolve_component(World* w, Component_Id id) {
    return w ? w->component(id) : nullptr;
}

bool World::is_template(Object_Id id) const {
    auto* d = data(id);
    return d && d->is_template;
}

std::size_t World::live_object_count() const {
    std::size_t n = 0;
    for (std::size_t i = 1; i < objects_.size(); ++i)
        if (objects_[i] && !objects_[i]->is_template) ++n;
    return n;
}

// Takes the slot freed last, or appends one. A parent that is null or gone leaves the new object a
// root. No hooks run here, since an object has no components yet.
Object_Id World::new_object(std::string_view name, Object_Id parent, bool is_template) {
    std::uint32_t index;
    if (!free_objects_.empty()) {
        index = free_objects_.back();
        free_objects_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(objects_.size());
        objects_.emplace_back();
        object_generations_.push_back(0);
    }
    std::uint32_t generation = ++object_generations_[index];
    // When the counter wraps round to 0, that value is skipped, so a live object does not get
    // generation 0.
    if (generation == 0) generation = ++object_generations_[index];
    objects_[index] = std::make_unique<Object_Data>();
    Object_Id id{index, generation};
    auto* d = objects_[index].get();
    d->name = std::string(name);
    d->is_template = is_template;
    if (auto* p = data(parent)) {
        d->parent = parent;
        // A child made under a template is a template too, whatever the caller asked for. This
        // keeps its components out of the running scene.
        d->is_template = d->is_template || p->is_template;
        p->children.push_back(id);
    }
    return id;
}

Obj World::create_object(std::string_view name, Node parent) {
    return Obj(this, new_object(name, parent.id(), false));
}

Template World::create_template(std::string_view name) {
    return Template{Obj(this, new_object(name, {}, true))};
}

// Registers a component, and gives a null id when the object is gone. The back references and the
// slot are filled in before any hook can run, so on_create can already use its world, object and
// id.
Component_Id World::attach(Object_Id o, std::unique_ptr<Component> c) {
    auto* d = data(o);
    if (!d) {
        log::error("a component was added to an object that is gone");
        return {};
    }
    std::uint32_t index;
    if (!free_components_.empty()) {
        index = free_components_.back();
        free_components_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(components_.size());
        components_.push_back({nullptr, 0});
    }
    auto& slot = components_[index];
    if (++slot.generation == 0) ++slot.generation;
    Component_Id id{index, slot.generation};
    c->world_ = this;
    c->object_ = o;
    c->id_ = id;
    slot.ptr = c.get();
    d->components.push_back(std::move(c));
    update_order_.push_back(id);
    // A template's component stays a passive source for instantiate: it is listed in
    // update_order_, but gets no updates, no physics and no creation step.
    if (d->is_template) return id;
    if (!has_empty_update(*slot.ptr)) updating_.push_back(id);
    if (component_cast<Rigid_Body>(slot.ptr)) rigid_bodies_.push_back(id);
    // During a build the creation step waits, since objects it may look for might not exist yet.
    // Outside one it runs before attach returns, provided the object is active.
    if (building_ > 0) {
        build_pending_.push_back(id);
    } else if (active_in_hierarchy(o)) {
        create_and_enable(o);
    }
    return id;
}

Component& World::attach_component(Obj o, std::unique_ptr<Component> c) {
    Component& ref = *c;
    attach(o.id(), std::move(c));
    return ref;
}

// Builds nest: a scene builder that calls instantiate raises the count to 2, and the inner
// end_build only lowers it to 1. The creation steps run when the outermost build ends.
void World::begin_build() {
    ++building_;
}

void World::end_build() {
    if (--building_ > 0) return;
    // The list is moved out because creation steps may open builds of their own, which would
    // otherwise grow the vector being walked.
    auto pending = std::move(build_pending_);
    build_pending_.clear();
    // Every object of the build exists now; creation steps run in order.
    for (Component_Id id : pending) create_and_enable_component(id);
}

// Brings a component up as far as its object allows. on_create runs once in its life, on_enable at
// each change from disabled to enabled, so calling this again on an enabled component does
// nothing. The flags are set before the hooks, so a hook that leads back here does not run twice.
void World::create_and_enable_component(Component_Id id) {
    Component* c = component(id);
    if (!c || c->destroying_ || !active_in_hierarchy(c->object_)) return;
    if (!c->created_) {
        c->created_ = true;
        c->on_create();
    }
    // The creation step may have destroyed or deactivated it.
    c = component(id);
    if (c && !c->enabled_ && active_in_hierarchy(c->object_)) {
        c->enabled_ = true;
        c->on_enable();
        if (!c->started_) pending_start_.push_back(id);
    }
}

namespace {
template <class F>
void walk(World& w, Object_Id root, F&& f) {
    auto* d = World_Internals::data(w, root);
    if (!d) return;
    f(root, *d);
    auto children = d->children;  // f may change the tree
    for (Object_Id c : children) walk(w, c, f);
}

// Gathers ids, parents before children, before any hook runs. Callers resolve each id again, so a
// hook may remove components or rearrange the tree without breaking their loops.
std::vector<Component_Id> components_of_tree(World& w, Object_Id root) {
    std::vector<Component_Id> out;
    walk(w, root, [&](Object_Id, World_Internals::Object_Data& d) {
        for (auto& c : d.components) out.push_back(c->id());
    });
    return out;
}
}  // namespace

void World::create_and_enable(Object_Id root) {
    if (building_ > 0) {
        for (Component_Id id : components_of_tree(*this, root)) {
            // An object switched off and on again during a build has its components queued
            // already; the search keeps each id in the list once.
            if (std::find(build_pending_.begin(), build_pending_.end(), id) == build_pending_.end())
                build_pending_.push_back(id);
        }
        return;
    }
    for (Component_Id id : components_of_tree(*this, root)) create_and_enable_component(id);
}

void World::disable_tree(Object_Id root) {
    for (Component_Id id : components_of_tree(*this, root)) {
        // A component still inside its creation step is not enabled yet, but may have
        // started sequences already.
        scheduler_.stop_owner(id);
        // Looked up after each hook, as an earlier on_disable may have removed this component.
        // Clearing enabled_ before the call keeps a nested deactivation from calling on_disable
        // twice.
        Component* c = component(id);
        if (!c || !c->enabled_) continue;
        c->enabled_ = false;
        c->on_disable();
    }
}

// destroy() marks only the object it was given, so a child learns of its coming end by looking up
// through its parents.
bool World::being_destroyed(Object_Id id) const {
    for (auto* d = data(id); d; d = data(d->parent))
        if (d->destroying) return true;
    return false;
}

bool World::active_in_hierarchy(Object_Id id) const {
    for (auto* d = data(id); d; d = data(d->parent)) {
        if (!d->active_self || d->is_template) return false;
    }
    // For an id that is gone the loop above does not run at all, and the answer must be false
    // rather than true.
    return data(id) != nullptr;
}

void World::set_active(Object_Id id, bool active) {
    auto* d = data(id);
    if (!d || d->active_self == active) return;
    // Hooks follow the effective state, not the object's own flag. Switching on a child below an
    // inactive parent only records active_self; its components are enabled when the parent is
    // switched on.
    bool was = active_in_hierarchy(id);
    d->active_self = active;
    bool now = active_in_hierarchy(id);
    if (was && !now) disable_tree(id);
    if (!was && now) create_and_enable(id);
}

// Transforms -------------------------------------------------------------------------

Matrix World::world_matrix(Object_Id id) const {
    auto* d = data(id);
    if (!d) return Matrix(1);
    if (d->world_known) return d->world;
    // Read from right to left: a point is scaled, then rotated, then moved. The product is cached
    // until moved() clears it.
    Matrix local = glm::translate(Matrix(1), d->local_position) *
                   glm::mat4_cast(d->local_rotation) * glm::scale(Matrix(1), d->local_scale);
    // The parent's first: a node is only ever known while every node above it is.
    d->world = data(d->parent) ? world_matrix(d->parent) * local : local;
    d->world_known = true;
    return d->world;
}

// Forgets the cached matrices of a node and what hangs below it. It must be called whenever a
// local position, rotation or scale, or the parent link, changes; otherwise world_matrix goes on
// returning the old placement.
void World::moved(Object_Data& d) {
    // Nothing below a node that is not known is known either: the walk stops there.
    if (!d.world_known) return;
    d.world_known = false;
    for (Object_Id child : d.children)
        if (auto* c = data(child)) moved(*c);
}

namespace {
// Division by a scale that may be nothing: an axis scaled to nothing counts as unscaled.
Vector divide_by_scale(Vector v, Vector scale) {
    // 6 over a scale of 2 gives 3, while 6 over a scale of 0 stays 6 instead of becoming infinite.
    // Negative scales divide as usual.
    auto one = [](float a, float s) { return std::abs(s) > 1e-12f ? a / s : a; };
    return {one(v.x, scale.x), one(v.y, scale.y), one(v.z, scale.z)};
}
}  // namespace

Vector World::local_point_under(Object_Id parent, Vector p) const {
    // Undone one level at a time from the root down (T R S each), never through a
    // matrix inverse that a zero scale would make infinite.
    const Object_Data* d = data(parent);
    if (!d) return p;
    // The recursion ends above the root, where p is still a world point. With one unrotated parent
    // at x = 10 and scale 2, a world x of 14 becomes (14 - 10) / 2 = 2.
    p = local_point_under(d->parent, p);
    return divide_by_scale(glm::inverse(d->local_rotation) * (p - d->local_position),
                           d->local_scale);
}

// Multiplies the local rotations from the root down, without going through the cached matrix, so
// scale or mirroring above the node does not enter the result.
Rotation World::world_rotation(Object_Id id) const {
    auto* d = data(id);
    if (!d) return identity_rotation;
    if (data(d->parent)) return world_rotation(d->parent) * d->local_rotation;
    return d->local_rotation;
}

void World::set_parent(Object_Id child, Object_Id parent, bool keep_world) {
    auto* c = data(child);
    if (!c) return;
    // Walks from the new parent up to its root. Meeting the child there would close a loop, and
    // the upward walks in this class would then not end.
    for (Object_Id p = parent; auto* pd = data(p); p = pd->parent) {
        if (p == child) {
            log::error("a node cannot become a child of itself or of its own child");
            return;
        }
    }
    // World placement and activity are read before the link changes, as both depend on the old
    // parents. They are used below to work out new local values and to see whether hooks are due.
    Node n(this, child);
    Vector pos = n.position();
    Rotation rot = n.rotation();
    Vector scale = n.lossy_scale();
    bool was = active_in_hierarchy(child);

    moved(*c);
    if (auto* old = data(c->parent)) std::erase(old->children, child);
    c->parent = {};
    if (auto* p = data(parent)) {
        c->parent = parent;
        p->children.push_back(child);
    }
    // Without keep_world the local values stay as they are, so the node takes up the same offset
    // under its new parent. With it, they are recomputed; for a node that becomes a root, local
    // and world values are the same.
    if (keep_world) {
        Node pn(this, parent);
        if (pn.valid()) {
            c->local_position = local_point_under(parent, pos);
            c->local_rotation = glm::normalize(glm::inverse(pn.rotation()) * rot);
            c->local_scale = divide_by_scale(scale, pn.lossy_scale());
        } else {
            c->local_position = pos;
            c->local_rotation = rot;
            c->local_scale = scale;
        }
    }
    moved(*c);
    bool now = active_in_hierarchy(child);
    if (was && !now) disable_tree(child);
    if (!was && now) create_and_enable(child);
}

// Copies ---------------------------------------------------------------------------------

Obj World::instantiate(const Template& t, Node parent) {
    // Works in two passes inside one build: first objects and components are copied while map
    // records source and copy ids, then remap goes over each copied component with the full map.
    // Only after that does end_build run creation steps, so they see the remapped components.
    auto* root = data(t.root.id());
    if (!root) {
        log::error("a template that is gone was asked to be copied");
        return {};
    }
    // A class the catalogue does not know cannot be copied: say so before anything is made,
    // rather than hand back a copy without it.
    check_copyable(t.root.id(), root->name);
    Id_Map map;
    map.world = this;
    std::vector<std::pair<Component*, const Component_Type*>> copies;

    std::function<Object_Id(Object_Id, Object_Id)> copy = [&](Object_Id src, Object_Id dst_parent) {
        // The source's fields are taken by value before new_object runs, so the recursion follows
        // the children the source had at this moment, even if the copy is placed beneath it.
        const Object_Data src_copy_fields = [&] {
            auto* s = data(src);
            Object_Data f;
            f.name = s->name;
            f.tag = s->tag;
            f.layer = s->layer;
            f.active_self = s->active_self;
            f.local_position = s->local_position;
            f.local_rotation = s->local_rotation;
            f.local_scale = s->local_scale;
            f.children = s->children;
            return f;
        }();
        Object_Id id = new_object(src_copy_fields.name, dst_parent, false);
        auto* d = data(id);
        d->tag = src_copy_fields.tag;
        d->layer = src_copy_fields.layer;
        d->active_self = src_copy_fields.active_self;
        d->local_position = src_copy_fields.local_position;
        d->local_rotation = src_copy_fields.local_rotation;
        d->local_scale = src_copy_fields.local_scale;
        moved(*d);
        map.objects[src] = id;
        std::vector<Component*> sources;
        for (auto& c : data(src)->components) sources.push_back(c.get());
        for (Component* s : sources) {
            const Component_Type* type =
                Component_Types::instance().find(std::type_index(typeid(*s)));
            // type is not null here: check_copyable has already looked up the class of each
            // component in this tree and thrown if one was unknown.
            auto clone = type->clone(*s);
            Component* raw = clone.get();
            Component_Id new_id = attach(id, std::move(clone));
            map.components[s->id()] = new_id;
            copies.push_back({raw, type});
        }
        for (Object_Id child : src_copy_fields.children) copy(child, id);
        return id;
    };

    begin_build();
    Object_Id top = copy(t.root.id(), parent.id());
    for (auto& [c, type] : copies) type->remap(*c, map);
    end_build();
    return Obj(this, top);
}

void World::check_copyable(Object_Id id, const std::string& path) const {
    const Object_Data* d = data(id);
    for (const auto& c : d->components) {
        const Component& component = *c;
        if (!Component_Types::instance().find(std::type_index(typeid(component))))
            throw Scene_Error(Scene_Error_Kind::unknown_component, "", path, "",
                              std::string("a component of a class that was never registered (") +
                                  typeid(component).name() + ") cannot be copied");
    }
    // The path grows with the depth, such as "Enemy/Body/Gun", so the error names the object that
    // holds the unregistered component.
    for (Object_Id child : d->children) check_copyable(child, path + "/" + data(child)->name);
}

// Destruction -------------------------------------------------------------------------

void World::destroy(Object_Id id, float delay) {
    auto* d = data(id);
    if (!d || d->destroying) return;
    // Until the delay has passed the object is not marked and behaves normally. Several delayed
    // requests for one object do no harm: once it is marked or gone, the later ones return at the
    // check above.
    if (delay > 0) {
        delayed_.push_back({id, due_time(time_.since_start, delay)});
        return;
    }
    // Only this object is marked: a child moved away before the end of the frame is no
    // longer under it, so it stays (and can still be destroyed on its own).
    d->destroying = true;
    destroy_queue_.push_back(id);
}

// Takes effect at the next process_destruction. Meanwhile destroying_ keeps the component from
// being started, updated, stepped or given new sequences, and makes a second request do nothing.
void World::destroy_component(Component_Id id) {
    Component* c = component(id);
    if (!c || c->destroying_) return;
    c->destroying_ = true;
    component_destroy_queue_.push_back(id);
}

// Removes a component at once. on_disable comes before on_destroy and only if it was enabled;
// on_destroy runs even for a component that was never created.
void World::destroy_component_now(Component_Id id) {
    Component* c = component(id);
    if (!c) return;
    scheduler_.stop_owner(id);
    if (c->enabled_) {
        c->enabled_ = false;
        c->on_disable();
    }
    c->on_destroy();
    // Stopped a second time because the hooks may have started sequences: a component that goes
    // down with its object does not have destroying_ set, so start_sequence can still accept it.
    scheduler_.stop_owner(id);
    auto* d = data(c->object_);
    // The slot is emptied and its generation raised before the component is freed, so its id
    // already resolves to null when its destructor runs. The id lists keep the dead id until
    // compact_lists.
    components_[id.index].ptr = nullptr;
    ++components_[id.index].generation;
    lists_stale_ = true;
    free_components_.push_back(id.index);
    if (d) {
        std::erase_if(d->components, [&](const auto& p) { return p.get() == c; });
    }
}

void World::destroy_now(Object_Id id) {
    auto* d = data(id);
    if (!d) return;
    // Children first, so nothing outlives its parent. They leave the parent's list at
    // once: taking each out of it one by one made a parent of many children quadratic.
    auto children = std::move(d->children);
    d->children.clear();
    for (Object_Id child : children) destroy_now(child);
    // Resolved again, here and after the components are gone, because the hooks just run could
    // have removed this very object.
    d = data(id);
    if (!d) return;
    std::vector<Component_Id> ids;
    for (auto& c : d->components) ids.push_back(c->id());
    for (Component_Id c : ids) destroy_component_now(c);
    d = data(id);
    if (!d) return;
    // A child destroyed by its parent finds that list emptied already, so this erase costs nothing
    // there; it matters for the top object of a destroyed tree.
    if (auto* p = data(d->parent)) std::erase(p->children, id);
    objects_[id.index].reset();
    ++object_generations_[id.index];
    free_objects_.push_back(id.index);
}

void World::process_destruction() {
    // Due entries pass through destroy(), so they join the queue handled below in this same call.
    // The index stays put after an erase, as the next entry has slid into its place.
    for (std::size_t i = 0; i < delayed_.size();) {
        if (delayed_[i].at <= time_.since_start) {
            Object_Id id = delayed_[i].id;
            delayed_.erase(delayed_.begin() + static_cast<long>(i));
            destroy(id, 0);
        } else {
            ++i;
        }
    }
    // on_destroy may destroy more; a bounded number of rounds settles it.
    for (int round = 0;
         round < 16 && (!destroy_queue_.empty() || !component_destroy_queue_.empty()); ++round) {
        // Each queue is moved out before it is worked through, so requests made by hooks land in
        // the emptied one and wait for the next round. What is left after 16 rounds stays queued
        // for the next frame.
        auto components = std::move(component_destroy_queue_);
        component_destroy_queue_.clear();
        for (Component_Id id : components) destroy_component_now(id);
        auto objects = std::move(destroy_queue_);
        destroy_queue_.clear();
        for (Object_Id id : objects) destroy_now(id);
    }
    if (lists_stale_) compact_lists();
}

// Removes dead ids in one pass per list, keeping the order of the rest, which is cheaper than
// searching the lists for each destroyed component. updating_ also loses components whose class
// has turned out to have an empty update.
void World::compact_lists() {
    const auto gone = [&](Component_Id id) { return component(id) == nullptr; };
    std::erase_if(update_order_, gone);
    std::erase_if(updating_, [&](Component_Id id) {
        const Component* c = component(id);
        return c == nullptr || has_empty_update(*c);
    });
    std::erase_if(rigid_bodies_, gone);
    lists_stale_ = false;
}

void World::clear_scene() {
    scheduler_.stop_everything();
    // Roots are collected as ids first, because destroying one runs hooks that may remove another.
    // Templates are included, so a scene builder has to make its own again.
    std::vector<Object_Id> roots;
    for (std::uint32_t i = 1; i < objects_.size(); ++i) {
        auto* d = objects_[i].get();
        if (d && !data(d->parent)) roots.push_back({i, object_generations_[i]});
    }
    for (Object_Id r : roots) destroy_now(r);
    destroy_queue_.clear();
    component_destroy_queue_.clear();
    delayed_.clear();
    pending_start_.clear();
    compact_lists();
}

// Look-ups ----------------------------------------------------------------------------

std::vector<Obj> World::roots() const {
    // The order is that of the slots, not of creation: an object that reuses a freed slot can come
    // before older ones.
    std::vector<Obj> out;
    for (std::uint32_t i = 1; i < objects_.size(); ++i) {
        auto* d = objects_[i].get();
        if (d && !d->is_template && !data(d->parent))
            out.push_back(Obj(const_cast<World*>(this), {i, object_generations_[i]}));
    }
    return out;
}

Obj World::find_object(std::string_view path) const {
    auto next = [&](std::string_view& rest) {
        auto slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        return part;
    };
    std::string_view rest = path;
    std::string_view first = next(rest);
    // For "Hud/Panel/Score", first is "Hud" and rest is "Panel/Score". Several roots may share a
    // name, so a root whose children do not match the rest is passed over and the next one tried.
    for (Obj r : roots()) {
        if (r.name() != first) continue;
        Node n = r.node();
        std::string_view remaining = rest;
        while (n.valid() && !remaining.empty()) n = n.find_child(next(remaining));
        if (n.valid()) return n.object();
    }
    return {};
}

// Scenes ----------------------------------------------------------------------------------

void World::register_scene(const std::string& name, Scene_Builder builder) {
    scenes_[name] = std::move(builder);
}

bool World::has_scene(const std::string& name) const {
    return scenes_.count(name) > 0;
}

// Only notes the wish, so the caller's objects live on until the end of the frame. If several
// requests come in one frame, the last one wins.
void World::load_scene(const std::string& name) {
    requested_scene_ = name;
    scene_requested_ = true;
}

void World::load_scene_now(const std::string& name) {
    // The name is checked before anything is cleared: an unknown scene is logged and the current
    // one keeps running.
    auto it = scenes_.find(name);
    if (it == scenes_.end()) {
        log::error("there is no scene named \"" + name + "\"");
        return;
    }
    clear_scene();
    scene_name_ = name;
    physics_accumulator_ = 0;
    begin_build();
    try {
        it->second(*this);
    } catch (...) {
        // Never run half a scene.
        build_pending_.clear();
        --building_;
        clear_scene();
        throw;
    }
    end_build();
    if (on_scene_loaded) on_scene_loaded(*this);
}

// Sequences --------------------------------------------------------------------------------

void World::start_sequence(Component& owner, Sequence s) {
    // A sequence runs while its object is active, from the creation step on (the
    // component is enabled only after that step). On an inactive object it never runs.
    if (owner.destroying_ || !active_in_hierarchy(owner.object_)) return;
    scheduler_.start(owner.id_, std::move(s), time_.frame_count);
}

// The frame --------------------------------------------------------------------------------

void World::run_starts() {
    // Components enabled by an on_start go to the emptied list and start in the next frame.
    auto pending = std::move(pending_start_);
    pending_start_.clear();
    for (Component_Id id : pending) {
        Component* c = component(id);
        // An id can be queued twice when a component was disabled and enabled again before its
        // start; started_ lets only the first entry through.
        if (!c || c->started_ || c->destroying_) continue;
        if (!c->enabled_) continue;  // gets its first frame when enabled again
        c->started_ = true;
        c->on_start();
    }
}

void World::physics_steps() {
    // Frame time is saved up and spent in fixed steps. With a step of 0.02, a frame of 0.05 runs
    // two steps and carries 0.01 over. The small tolerance below keeps rounding from putting off a
    // step that is just due.
    physics_accumulator_ += time_.frame_time;
    int steps = 0;
    const double step = time_.physics_step;
    while (physics_accumulator_ + 1e-9 >= step && steps < max_physics_steps) {
        time_.in_physics = true;
        // The bodies in creation order, by index: a body's step adds no components, and
        // this allocates nothing.
        for (std::size_t i = 0; i < rigid_bodies_.size(); ++i) {
            Component* c = component(rigid_bodies_[i]);
            if (!c || !c->enabled_ || c->destroying_) continue;
            // The cast needs no check, since attach lists only ids of Rigid_Body components here.
            // Sequences waiting for a physics step resume after all bodies have moved.
            static_cast<Rigid_Body*>(c)->integrate(time_.physics_step, gravity, drag);
        }
        scheduler_.resume(Wait_Kind::physics_step, time_.since_start, time_.frame_count);
        time_.in_physics = false;
        physics_accumulator_ -= step;
        ++steps;
    }
    // After a long stall, drop the backlog instead of running a burst of steps.
    if (steps == max_physics_steps && physics_accumulator_ > step) physics_accumulator_ = 0;
}

void World::update_components() {
    // Components added during the updates get theirs from the next frame.
    const std::size_t count = updating_.size();
    // The second bound covers a list that becomes shorter while updates run. Since ids are
    // resolved one at a time, a component removed by an earlier update is skipped.
    for (std::size_t i = 0; i < count && i < updating_.size(); ++i) {
        Component* c = component(updating_[i]);
        if (!c || !c->enabled_ || !c->started_ || c->destroying_) continue;
        if (has_empty_update(*c)) {
            // Its class keeps the base update (found at a first call): the list drops it, and
            // every other of its class, when the frame is over.
            lists_stale_ = true;
            continue;
        }
        c->update();
    }
}

void World::run_frame(float frame_time) {
    // The clock moves first, so whatever runs in this frame sees the same time and frame number.
    time_.frame_time = frame_time;
    time_.since_start += frame_time;
    ++time_.frame_count;
    scheduler_.set_clock(time_.since_start, time_.frame_count);

    // The callback tells whether a job's owner still counts as alive; an owner that is marked, or
    // lies under a marked object, does not.
    main_thread_.run_all([this](Component_Id owner) {
        Component* c = component(owner);
        return c && !c->destroying_ && !being_destroyed(c->object_);
    });
    if (store_) store_->retry();
    input_.begin_frame();
    // Must follow begin_frame, which brings in the new touches, and precede the updates, so that
    // game code finds touches on buttons already claimed.
    route_touches_to_buttons(*this);
    run_starts();
    physics_steps();
    update_components();
    scheduler_.resume(Wait_Kind::next_frame, time_.since_start, time_.frame_count);
    if (on_render) on_render(*this);
    scheduler_.resume(Wait_Kind::end_of_frame, time_.since_start, time_.frame_count);
    process_destruction();
    if (scene_requested_) {
        // Cleared before loading, so a request made while the new scene is being built is kept and
        // served at the end of the next frame.
        scene_requested_ = false;
        load_scene_now(requested_scene_);
    }
}

// Ray casts -----------------------------------------------------------------------------

Ray_Hit World::ray_cast(Vector origin, Vector direction, float max_distance, int layer_mask) {
    Ray_Hit best;
    // A direction of zero length cannot be normalized, so it yields the empty hit.
    if (glm::length(direction) <= 0) return best;
    Vector dir = glm::normalize(direction);
    for (Component_Id id : update_order_) {
        auto* col = component_cast<Collider>(component(id));
        if (!col || !col->enabled || col->is_being_destroyed()) continue;
        auto* d = data(col->object().id());
        if (!d || being_destroyed(col->object().id()) || !active_in_hierarchy(col->object().id()))
            continue;
        // Bit n of the mask admits layer n: a mask of 8 shifted by layer 3 leaves 1 and passes, a
        // mask of 5 leaves 0. The unsigned cast keeps a mask of -1 meaning all 32 layers.
        if (((static_cast<unsigned>(layer_mask) >> (d->layer & 31)) & 1u) == 0) continue;
        // A collider squashed to nothing on an axis has nothing to hit (and no inverse).
        Matrix m = world_matrix(col->object().id());
        if (glm::determinant(glm::mat3(m)) == 0) continue;
        Matrix inv = glm::inverse(m);
        Vector lo = Vector(inv * glm::vec4(origin, 1));
        // The local direction is deliberately not normalized. Since dir has length 1 in the world,
        // t measured in units of ld is also the world distance, even on a scaled collider, and can
        // be compared with max_distance and other hits.
        Vector ld = Vector(inv * glm::vec4(dir, 0));
        float t = col->intersect_local(lo, ld);
        if (!(t >= 0 && t <= max_distance)) continue;  // NaN too: a nearly flat collider
        // Only a strictly nearer hit replaces the best one, so at equal distance the collider
        // attached first is kept.
        if (!best || t < best.distance) best = {col, origin + dir * t, t};
    }
    return best;
}

}  // namespace tumble
