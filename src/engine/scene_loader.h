#pragma once
// The loader behind scene_file.h, shared with the field readers (scene_bind.cpp).
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/component_types.h"
#include "engine/render_components.h"
#include "engine/scene_error.h"
#include "engine/world.h"

namespace tumble {

class Scene_Loader {
  public:
    Scene_Loader(World& world, std::filesystem::path asset_dir);

    // How deep objects may nest through "children" (a root is at depth 1).
    static constexpr int max_object_depth = 64;

    void load_scene_folder(const std::filesystem::path& folder);
    // Loaded once per loader (that is, once per scene load); later calls share it.
    Template load_template(const std::string& name);

    // For the field readers: where the field being read sits, and what it may name.
    World& world() { return world_; }
    [[noreturn]] void fail(Scene_Error_Kind kind, const std::string& field,
                           const std::string& problem) const;
    Obj resolve_path(const std::string& path, const std::string& field) const;
    Texture texture_file(const std::string& file, const std::string& field);
    Audio_Clip audio_clip(const std::string& name, const std::string& field);

  private:
    // The objects a path may name: the roots of the scene, or the root of one template.
    struct Scope {
        std::vector<Obj> roots;
        std::unordered_set<std::string> root_names;
    };
    // A component waiting for its fields.
    struct Pending {
        Component* component;
        const Component_Type* type;
        const nlohmann::json* entry;
        std::string file;
        std::string object_path;
        const Scope* scope;
    };
    struct Place {
        std::string file;
        std::string object_path;
        const Scope* scope = nullptr;
    };

    const nlohmann::json& parse_file(const std::filesystem::path& file,
                                     Scene_Error_Kind missing_kind);
    Obj create_object(const nlohmann::json& entry, Node parent, bool as_template_root,
                      const std::string& parent_path, Scope& scope, std::vector<Pending>& pending,
                      bool scene_root);
    void read_transform(const nlohmann::json& transform, Obj obj);
    void check_unique_name(Node parent, Scope& scope, const std::string& name);
    void bind_all(const std::vector<Pending>& pending);
    std::string display(const std::filesystem::path& file) const;

    World& world_;
    std::filesystem::path asset_dir_;
    std::vector<std::shared_ptr<const nlohmann::json>> documents_;  // shared with later loads
    std::vector<std::unique_ptr<Scope>> scopes_;
    std::map<std::string, Template> templates_;
    std::map<std::string, Texture> textures_;
    std::map<std::string, Audio_Clip> clips_;
    // The names of each parent's children, so that a duplicate is found in constant time
    // (filled from the parent's children when it is first met).
    std::unordered_map<Object_Id, std::unordered_set<std::string>> child_names_;
    Place here_;
    int object_depth_ = 0;  // of the object being read, 1 for a root
};

}  // namespace tumble
