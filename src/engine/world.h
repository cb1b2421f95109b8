#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/frame.h"
#include "engine/handles.h"
#include "engine/input.h"
#include "engine/main_thread_queue.h"
#include "engine/random.h"
#include "engine/scheduler.h"
#include "engine/services.h"
#include "engine/store.h"
#include "engine/time.h"

namespace tumble {

class Collider;
class Rigid_Body;
struct Deployment;
namespace ads {
class Ad_Sdk;
}

struct Ray_Hit {
    Collider* collider = nullptr;
    Vector point{0};
    float distance = 0;
    explicit operator bool() const { return collider != nullptr; }
};

// Builds a scene into the world (from a scene file or from code in tests).
using Scene_Builder = std::function<void(World&)>;

class World {
  public:
    explicit World(std::uint32_t seed = 1);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Objects -----------------------------------------------------------------------
    // A new object, active, at the origin, under `parent` (none: a root).
    Obj create_object(std::string_view name = "", Node parent = {});
    // Copies a template with all children and components under `parent` (local
    // placement of the template's root kept); references inside the copied tree point
    // to the copies. Components get their creation step at once if the copy is active.
    // A template holding a component of a class never registered (component_types.h)
    // cannot be copied whole: Scene_Error (unknown_component, the object's path in the
    // template), and nothing is made.
    Obj instantiate(const Template& t, Node parent = {});
    // Objects made while a template is being built are templates themselves.
    Template create_template(std::string_view name);
    bool is_template(Object_Id id) const;

    template <class T, class... Args>
    T& add_component(Obj o, Args&&... args);
    // Adds a component made elsewhere (the scene loader makes them by class name).
    Component& attach_component(Obj o, std::unique_ptr<Component> c);
    void destroy(Object_Id id, float delay = 0);
    void destroy_component(Component_Id id);

    // Look-ups over the running scene (never templates).
    template <class T>
    Ref<T> find_single();
    template <class T>
    std::vector<T*> find_all();
    // The same into `out` (emptied first), so a caller that asks every frame keeps one
    // vector instead of making one each time.
    template <class T>
    void find_all(std::vector<T*>& out);
    // The same with the templates' components too: what the scene may yet make (a
    // renderer's warm-up makes their meshes ahead).
    template <class T>
    void find_all_and_templates(std::vector<T*>& out);
    // The first component of class T (templates left out) for which pred holds, or null.
    template <class T, class Pred>
    T* find_first(Pred pred);
    std::vector<Obj> roots() const;
    Obj find_object(std::string_view path) const;  // "Root/Child/Grandchild"

    // Scenes --------------------------------------------------------------------------
    void register_scene(const std::string& name, Scene_Builder builder);
    bool has_scene(const std::string& name) const;
    // Takes effect at the end of the frame.
    void load_scene(const std::string& name);
    // Builds a scene now (start-up, tests): objects first, then creation steps. When the
    // builder throws (a broken scene file), the world is left empty and the error goes on.
    void load_scene_now(const std::string& name);
    const std::string& scene_name() const { return scene_name_; }
    // The asset folder the scenes are read from (register_scene_folders sets it): other
    // shipped files are read from it by asset path (read_asset, assets.h).
    const std::filesystem::path& asset_folder() const { return asset_folder_; }
    void set_asset_folder(std::filesystem::path folder) { asset_folder_ = std::move(folder); }
    // Destroys every object now (templates too) and stops every sequence.
    void clear() { clear_scene(); }
    // While a builder runs, components wait for their creation steps until it returns.
    void begin_build();
    void end_build();

    // The frame ----------------------------------------------------------------------
    void run_frame(float frame_time);
    // Called between phases 7 and 9 (a window backend draws here).
    std::function<void(World&)> on_render;
    // Called once a scene is built, before its first frame (the window backend prepares
    // what the scene will draw).
    std::function<void(World&)> on_scene_loaded;

    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Input& input() { return input_; }
    Store& store() { return *store_; }
    void set_store(std::unique_ptr<Store> s) { store_ = std::move(s); }
    Random& random() { return random_; }
    // The seed the world started its random numbers with.
    std::uint32_t random_seed() const { return seed_; }
    Services& services() { return *services_; }
    void set_services(std::unique_ptr<Services> s) { services_ = std::move(s); }
    Main_Thread_Queue& main_thread() { return main_thread_; }
    // The advertising network (none until the program wires one in). It lives as long as
    // the world, across scene loads, and stops its threads before the world goes.
    ads::Ad_Sdk* ad_sdk() const { return ad_sdk_.get(); }
    void set_ad_sdk(std::unique_ptr<ads::Ad_Sdk> sdk);
    // Whether the network has refused its initialisation: like a successful one, that
    // lasts for the run (a refused network stays uninitialised for ever), so it is
    // learned once, not again every round.
    bool ad_initialisation_refused() const { return ad_init_refused_; }
    void note_ad_initialisation_refused() { ad_init_refused_ = true; }
    // What this release is set up with (the advert's settings, the video page), read
    // once at start by the program (engine/deployment.h); nothing in a world that none
    // was given to.
    const Deployment& deployment() const;
    void set_deployment(std::shared_ptr<const Deployment> deployment);
    Scheduler& scheduler() { return scheduler_; }

    void set_target_frame_rate(int fps) { time_.target_frame_rate = fps; }
    // Physics settings: off by default.
    Vector gravity{0, 0, 0};
    float drag = 0;

    // Physics ------------------------------------------------------------------------
    // Nearest collider on an active object whose layer is in `layer_mask` (bit i =
    // layer i; -1 every layer), within max_distance of origin along direction.
    Ray_Hit ray_cast(Vector origin, Vector direction, float max_distance, int layer_mask = -1);

    // Internals used by handles and components ---------------------------------------
    Component* component(Component_Id id) const;
    // The components on an object, in the order they were added (none once it is gone).
    std::span<const std::unique_ptr<Component>> components_on(Object_Id id) const;
    void set_active(Object_Id id, bool active);
    bool active_in_hierarchy(Object_Id id) const;
    // Destroyed this frame, itself or with an ancestor: it goes at the end of the frame
    // unless it is moved out from under the destroyed ancestor first.
    bool being_destroyed(Object_Id id) const;
    void set_parent(Object_Id child, Object_Id parent, bool keep_world);
    Matrix world_matrix(Object_Id id) const;
    // The local position under `parent` (none: the world) that puts a child at the world
    // point p. An axis on which the parent's chain is scaled to nothing counts as scale 1
    // there: the placement stays finite, and is right again once the parent grows back.
    Vector local_point_under(Object_Id parent, Vector p) const;
    Rotation world_rotation(Object_Id id) const;
    void start_sequence(Component& owner, Sequence s);
    std::size_t live_object_count() const;

  private:
    // How an object is kept (engine/world_internal.h): the handles (friends) and the
    // world's own files alone reach it.
    struct Object_Data;
    Object_Data* data(Object_Id id);
    const Object_Data* data(Object_Id id) const;
    // A node's own placement or parent changed: its world matrix and those below it are
    // worked out again when next read.
    void moved(Object_Data& d);

    Object_Id new_object(std::string_view name, Object_Id parent, bool is_template);
    Component_Id attach(Object_Id o, std::unique_ptr<Component> c);
    // Throws Scene_Error when a component under `id` is of a class never registered.
    void check_copyable(Object_Id id, const std::string& path) const;
    void create_and_enable(Object_Id root);
    void create_and_enable_component(Component_Id id);
    void disable_tree(Object_Id root);
    void destroy_now(Object_Id id);
    void destroy_component_now(Component_Id id);
    void run_starts();
    void physics_steps();
    void update_components();
    void process_destruction();
    void clear_scene();

    std::vector<std::unique_ptr<Object_Data>> objects_;
    std::vector<std::uint32_t> object_generations_;
    std::vector<std::uint32_t> free_objects_;
    struct Component_Slot {
        Component* ptr = nullptr;
        std::uint32_t generation = 1;
    };
    std::vector<Component_Slot> components_;
    std::vector<std::uint32_t> free_components_;
    std::vector<Component_Id> update_order_;  // creation order; gone ids compacted out
    // The frame's work lists, each in the same creation order, templates left out (they never
    // run): the components whose update may do something (a class found to keep the base
    // update leaves at its first call), and the rigid bodies.
    std::vector<Component_Id> updating_;
    std::vector<Component_Id> rigid_bodies_;
    // A component went, or one was found to do nothing in its update, since the lists were
    // last compacted (at the end of the frame).
    bool lists_stale_ = false;
    void compact_lists();
    std::vector<Component_Id> pending_start_;

    struct Delayed_Destroy {
        Object_Id id;
        double at;
    };
    std::vector<Delayed_Destroy> delayed_;
    std::vector<Object_Id> destroy_queue_;
    std::vector<Component_Id> component_destroy_queue_;

    std::map<std::string, Scene_Builder> scenes_;
    std::string scene_name_;
    std::filesystem::path asset_folder_;
    std::string requested_scene_;
    bool scene_requested_ = false;
    int building_ = 0;
    std::vector<Component_Id> build_pending_;

    Time time_;
    double physics_accumulator_ = 0;
    Input input_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<Services> services_;
    std::uint32_t seed_;
    Random random_;
    Main_Thread_Queue main_thread_;
    Scheduler scheduler_;
    // After the queue: destroyed first, so its threads stop before the queue goes.
    std::unique_ptr<ads::Ad_Sdk> ad_sdk_;
    bool ad_init_refused_ = false;
    std::shared_ptr<const Deployment> deployment_;

    friend class Node;
    friend class Obj;
    friend struct World_Internals;  // engine/world_internal.h
    // Reads every object slot in order (engine/state_hash.h).
    friend std::uint64_t transform_hash(const World& world);
};

template <class T, class... Args>
T& World::add_component(Obj o, Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    c->class_index_ = component_class_index<T>();
    T& ref = *c;
    attach(o.id(), std::move(c));
    return ref;
}

template <class T>
Ref<T> World::find_single() {
    for (Component_Id id : update_order_) {
        Component* c = component(id);
        if (!c) continue;
        if (auto* t = component_cast<T>(c); t && !is_template(c->object().id())) return Ref<T>(t);
    }
    return {};
}

template <class T>
std::vector<T*> World::find_all() {
    std::vector<T*> out;
    find_all(out);
    return out;
}

template <class T>
void World::find_all(std::vector<T*>& out) {
    out.clear();
    for (Component_Id id : update_order_) {
        Component* c = component(id);
        if (!c) continue;
        if (auto* t = component_cast<T>(c); t && !is_template(c->object().id())) out.push_back(t);
    }
}

template <class T>
void World::find_all_and_templates(std::vector<T*>& out) {
    out.clear();
    for (Component_Id id : update_order_)
        if (auto* t = component_cast<T>(component(id))) out.push_back(t);
}

template <class T, class Pred>
T* World::find_first(Pred pred) {
    for (Component_Id id : update_order_) {
        Component* c = component(id);
        if (!c) continue;
        if (auto* t = component_cast<T>(c); t && !is_template(c->object().id()) && pred(*t))
            return t;
    }
    return nullptr;
}

template <class T>
T* Obj::get() const {
    if (!world_) return nullptr;
    for (auto& c : world_->components_on(id_))
        if (auto* t = component_cast<T>(c.get()); t && !c->is_being_destroyed()) return t;
    return nullptr;
}

template <class T, class... Args>
T& Obj::add(Args&&... args) const {
    return world_->add_component<T>(*this, std::forward<Args>(args)...);
}

template <class T>
Ref<T> Component::find_single() const {
    return world_->find_single<T>();
}

}  // namespace tumble
