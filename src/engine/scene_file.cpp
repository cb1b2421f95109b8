/*
 * Builds scenes and templates in a World from JSON files, in two passes. The first creates objects
 * and attaches components with their default fields, noting each component and its JSON on a
 * pending list; the second, bind_all(), fills the fields once every object a path may name exists.
 * The loader's here_ holds the current file, object and scope: errors are stamped from it and
 * paths resolved in it, so code that moves to another file must put it back. The functions at the
 * end use a fresh loader per call, so templates, pictures and sounds are shared within one load,
 * while parsed JSON is shared between loads.
 */
#include "engine/scene_file.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "engine/assets.h"
#include "engine/scene_loader.h"
#include "engine/synth.h"

namespace tumble {

using nlohmann::json;
namespace fs = std::filesystem;

// Errors -----------------------------------------------------------------------------------

const char* to_string(Scene_Error_Kind kind) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a new kind left out here. The return after the switch serves values outside the enum.
    switch (kind) {
        case Scene_Error_Kind::unreadable_file:
            return "unreadable file";
        case Scene_Error_Kind::malformed_json:
            return "malformed JSON";
        case Scene_Error_Kind::bad_object:
            return "bad object";
        case Scene_Error_Kind::duplicate_name:
            return "duplicate name";
        case Scene_Error_Kind::unknown_component:
            return "unknown component";
        case Scene_Error_Kind::unknown_field:
            return "unknown field";
        case Scene_Error_Kind::wrong_type:
            return "wrong type";
        case Scene_Error_Kind::out_of_range:
            return "out of range";
        case Scene_Error_Kind::wrong_length:
            return "wrong length";
        case Scene_Error_Kind::dangling_reference:
            return "dangling reference";
        case Scene_Error_Kind::wrong_component:
            return "wrong component";
        case Scene_Error_Kind::unknown_method:
            return "unknown method";
        case Scene_Error_Kind::inconsistent_fields:
            return "inconsistent fields";
        case Scene_Error_Kind::missing_template:
            return "missing template";
        case Scene_Error_Kind::missing_asset:
            return "missing asset";
        case Scene_Error_Kind::missing_part:
            return "missing part";
        case Scene_Error_Kind::unusable_value:
            return "unusable value";
    }
    return "scene error";
}

namespace {
std::string error_text(const std::string& file, const std::string& object_path,
                       const std::string& field, const std::string& problem) {
    // Empty parts go together with their colon: "scenes/0/a.json: Monk/Hulu: layer: layers are 0
    // to 31", but "scenes/0/a.json: cannot be read" for a whole file.
    std::string out = file;
    if (!object_path.empty()) out += ": " + object_path;
    if (!field.empty()) out += ": " + field;
    return out + ": " + problem;
}
}  // namespace

// The base is initialised before the members, so the text is put together while the strings are
// still whole; only then are they moved.
Scene_Error::Scene_Error(Scene_Error_Kind k, std::string f, std::string path, std::string fld,
                         const std::string& problem)
    : std::runtime_error(error_text(f, path, fld, problem)),
      kind(k),
      file(std::move(f)),
      object_path(std::move(path)),
      field(std::move(fld)) {}

// The loader ---------------------------------------------------------------------------------

namespace {
const char* json_kind(const json& j) {
    switch (j.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::object:
            return "an object";
        case json::value_t::array:
            return "an array";
        case json::value_t::string:
            return "a string";
        case json::value_t::boolean:
            return "a bool";
        // One name for all three: whether the parser stored 1, -1 or 1.5 makes no difference to
        // the person reading the error.
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float:
            return "a number";
        default:
            return "something else";
    }
}

// Reports a bad value through `ok` and not by throwing, because only the caller knows which key to
// name. It then returns zeros, which callers may store before they look at the flag and fail.
// Ranges are not checked here, so too_large_for_floats() must come first.
Vector read_vector3(const json& j, bool* ok) {
    *ok = j.is_array() && j.size() == 3 &&
          std::all_of(j.begin(), j.end(), [](const json& e) { return e.is_number(); });
    if (!*ok) return Vector(0);
    return Vector(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
}

// A number, or an array with a number beyond a float's range.
bool too_large_for_floats(const json& j) {
    // Anything that is not a number gives false and is left to the type checks, so a text is
    // reported as a wrong type and not as out of range.
    if (j.is_number()) return !fits_float(j);
    return j.is_array() && std::any_of(j.begin(), j.end(), [](const json& e) {
               return e.is_number() && !fits_float(e);
           });
}
}  // namespace

Scene_Loader::Scene_Loader(World& world, fs::path asset_dir)
    : world_(world), asset_dir_(std::move(asset_dir)) {}

std::string Scene_Loader::display(const fs::path& file) const {
    // Errors name files the way the authors see them: relative to the asset folder.
    std::error_code ec;
    fs::path rel = fs::relative(file, asset_dir_, ec);
    // A file outside the asset folder would begin with "..", so it is shown with its full path
    // instead.
    if (ec || rel.empty() || rel.native().rfind("..", 0) == 0) return file.string();
    return rel.string();
}

// The file and object come from here_, so it must be moved on before a step that can fail, or the
// error names the previous place.
void Scene_Loader::fail(Scene_Error_Kind kind, const std::string& field,
                        const std::string& problem) const {
    throw Scene_Error(kind, here_.file, here_.object_path, field, problem);
}

namespace {
// Scene files as last parsed, by path: every round loads scene "0" again, and parsing its
// JSON is most of the load. A file whose text changed is parsed again.
struct Parsed_File {
    // Kept whole for comparison, so a change is noticed by content and not by file time.
    std::string text;
    // Shared and const: several loaders may read one document, and a loader still using an old one
    // keeps it alive when this entry is replaced.
    std::shared_ptr<const json> doc;
};
// Guards the map only; callers take it before they call parsed_files() and hold it while they use
// the result.
std::mutex parsed_files_mutex;
std::map<std::string, Parsed_File>& parsed_files() {
    static std::map<std::string, Parsed_File> files;
    return files;
}
}  // namespace

// Returns the document of a file, from the cache if its text is the same. The reference stays good
// for the loader's life, since documents_ keeps a share of it; the pending list relies on that. It
// also resets here_ to this file with no scope, so callers must set a scope before they resolve
// paths.
const json& Scene_Loader::parse_file(const fs::path& file, Scene_Error_Kind missing_kind) {
    here_ = Place{display(file), "", nullptr};
    auto read = read_whole_file(file);
    if (!read) fail(missing_kind, "", "cannot be read");
    std::string text = std::move(*read);
    {
        // Held only for the lookup, so that other threads do not wait for a long parse. Two
        // threads may then parse the same file; the later one replaces the entry and each keeps
        // its own document.
        std::lock_guard lock(parsed_files_mutex);
        auto it = parsed_files().find(file.string());
        if (it != parsed_files().end() && it->second.text == text) {
            documents_.push_back(it->second.doc);
            return *documents_.back();
        }
    }
    auto doc = std::make_shared<json>();
    try {
        // Comments are allowed: authors explain their scenes in place.
        *doc = json::parse(text, nullptr, true, true);
    } catch (const json::parse_error& e) {
        // parse_error derives from json::exception, so it has to be caught first or its own kind
        // would be lost.
        fail(Scene_Error_Kind::malformed_json, "", e.what());
    } catch (const json::exception& e) {
        // A number beyond even a double (1e400).
        fail(Scene_Error_Kind::out_of_range, "", e.what());
    }
    {
        std::lock_guard lock(parsed_files_mutex);
        // Reached only after a good parse, so a broken file is never cached. The cache takes its
        // share of doc before the line below moves it away.
        parsed_files()[file.string()] = Parsed_File{std::move(text), doc};
    }
    documents_.push_back(std::move(doc));
    return *documents_.back();
}

void Scene_Loader::check_unique_name(Node parent, Scope& scope, const std::string& name) {
    // Called for every object of the file: sets, not a walk through the siblings, keep a
    // scene of many objects linear to load.
    if (parent.valid()) {
        // The first visit takes in the children the parent already has; later visits rely on the
        // set. The check must run before the new object is created, or the object would be found
        // among those children and clash with itself.
        auto [it, first] = child_names_.try_emplace(parent.id());
        if (first)
            for (int i = 0; i < parent.child_count(); ++i)
                it->second.insert(std::string(parent.child(i).object().name()));
        if (!it->second.insert(name).second)
            fail(Scene_Error_Kind::duplicate_name, "", "a sibling already has this name");
        return;
    }
    // Root names are kept per scope: they must differ across all files of one scene folder, but a
    // template's root may share a name with a scene's.
    if (!scope.root_names.insert(name).second)
        fail(Scene_Error_Kind::duplicate_name, "", "another root object has this name");
}

// Keys that are absent leave that part of the node as it was created.
void Scene_Loader::read_transform(const json& t, Obj obj) {
    if (!t.is_object()) fail(Scene_Error_Kind::bad_object, "transform", "expected an object");
    Node node = obj.node();
    for (auto& [key, value] : t.items()) {
        // Has to come before the reads below, which convert to float without a range check.
        if (too_large_for_floats(value))
            fail(Scene_Error_Kind::out_of_range, "transform." + key, "too large for a float");
        // Stays true in branches that report their own errors.
        bool ok = true;
        if (key == "position") {
            node.set_local_position(read_vector3(value, &ok));
        } else if (key == "euler") {
            node.set_local_rotation(euler_to_rotation(read_vector3(value, &ok)));
        } else if (key == "rotation") {
            // Testing in this branch is enough, since the clash needs both keys. Without it both
            // would be applied and the one visited last would win.
            if (t.contains("euler"))
                fail(Scene_Error_Kind::bad_object, "transform", "give euler or rotation, not both");
            Rotation r = identity_rotation;
            // The field reader also accepts three numbers, so a "rotation" of [0, 90, 0] is read
            // as Euler angles.
            Value_Reader(*this, value, "transform.rotation").read(r);
            node.set_local_rotation(r);
        } else if (key == "scale") {
            // One number scales evenly: 2 means [2, 2, 2].
            if (value.is_number()) {
                node.set_local_scale(Vector(value.get<float>()));
            } else {
                node.set_local_scale(read_vector3(value, &ok));
            }
        } else {
            fail(Scene_Error_Kind::bad_object, "transform." + key,
                 "a transform has position, euler or rotation, and scale");
        }
        if (!ok)
            fail(Scene_Error_Kind::wrong_type, "transform." + key,
                 "expected three numbers [x, y, z], got " + std::string(json_kind(value)));
    }
}

// Creates one object, attaches its components and then does the same for its children. No
// component field is read here; each component goes on `pending` for bind_all(). `parent_path`
// leads the object's path in errors and is empty without a parent, and `scene_root` marks an entry
// that may have a "parent" key.
Obj Scene_Loader::create_object(const json& entry, Node parent, bool as_template_root,
                                const std::string& parent_path, Scope& scope,
                                std::vector<Pending>& pending, bool scene_root) {
    here_.object_path = parent_path.empty() ? "(object)" : parent_path + "/(object)";
    // Objects are read recursively: a limit keeps a hostile file from exhausting the stack.
    struct Depth {
        int& d;
        explicit Depth(int& depth) : d(++depth) {}
        // Done in a destructor so that the count also falls when an error leaves by exception.
        ~Depth() { --d; }
    } depth(object_depth_);
    // The count is raised before the test, so the outermost object is level 1 and exactly
    // max_object_depth levels are allowed.
    if (object_depth_ > max_object_depth)
        fail(Scene_Error_Kind::bad_object, "children",
             "objects nest deeper than " + std::to_string(max_object_depth) + " levels");
    if (!entry.is_object())
        fail(Scene_Error_Kind::bad_object, "", "an object entry must be a JSON object");
    auto name_it = entry.find("name");
    if (name_it == entry.end() || !name_it->is_string() || name_it->get<std::string>().empty())
        fail(Scene_Error_Kind::bad_object, "name", "every object needs a name");
    std::string name = name_it->get<std::string>();
    // resolve_path() splits at '/', so an object with one in its name could never be found.
    if (name.find('/') != std::string::npos)
        fail(Scene_Error_Kind::bad_object, "name", "a name cannot contain '/'");
    std::string path = parent_path.empty() ? name : parent_path + "/" + name;
    here_.object_path = path;
    check_unique_name(parent, scope, name);

    Obj obj =
        as_template_root ? world_.create_template(name).root : world_.create_object(name, parent);
    // Paths start at these. An object hung under another by "parent" is not among them and is
    // reached through that parent.
    if (!parent.valid()) scope.roots.push_back(obj);

    for (auto& [key, value] : entry.items()) {
        if (key == "name" || key == "components" || key == "children") continue;
        // Already resolved by load_scene_folder(). In a child or a template the key falls through
        // to the error below.
        if (key == "parent" && scene_root) continue;
        if (key == "tag") {
            if (!value.is_string()) fail(Scene_Error_Kind::wrong_type, "tag", "expected a string");
            obj.set_tag(value.get<std::string>());
        } else if (key == "layer") {
            if (!value.is_number_integer())
                fail(Scene_Error_Kind::wrong_type, "layer", "expected an integer");
            // Read as 64 bits so that nothing is cut off before the range test. An unsigned value
            // too big even for that turns negative, as 18446744073709551615 becomes -1, and is
            // refused as well.
            auto layer = value.get<std::int64_t>();
            if (layer < 0 || layer > 31)
                fail(Scene_Error_Kind::out_of_range, "layer", "layers are 0 to 31");
            obj.set_layer(static_cast<int>(layer));
        } else if (key == "active") {
            if (!value.is_boolean())
                fail(Scene_Error_Kind::wrong_type, "active", "expected a bool");
            // Nothing has been created yet during a build, so switching off runs nothing.
            obj.set_active(value.get<bool>());
        } else if (key == "transform") {
            read_transform(value, obj);
        } else {
            fail(Scene_Error_Kind::bad_object, key,
                 "an object has name, tag, layer, active, transform, components and children "
                 "(and a scene file's root objects a parent)");
        }
    }

    if (auto it = entry.find("components"); it != entry.end()) {
        if (!it->is_array())
            fail(Scene_Error_Kind::bad_object, "components", "expected an array of components");
        for (const json& c : *it) {
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                fail(Scene_Error_Kind::bad_object, "components",
                     "each component is an object with a \"type\"");
            std::string type_name = c["type"].get<std::string>();
            const Component_Type* type = Component_Types::instance().find(type_name);
            if (!type)
                fail(Scene_Error_Kind::unknown_component, type_name,
                     "there is no component class named " + type_name);
            Component& made = world_.attach_component(obj, type->create());
            // Points at the JSON entry and the scope without copying them. documents_ and scopes_
            // keep both until the loader goes, and each scope is allocated on its own so that it
            // does not move when scopes_ grows.
            pending.push_back({&made, type, &c, here_.file, path, &scope});
        }
    }

    if (auto it = entry.find("children"); it != entry.end()) {
        if (!it->is_array())
            fail(Scene_Error_Kind::bad_object, "children", "expected an array of objects");
        // Comes after the components, so a parent's components stand before its children's on the
        // pending list and are bound first.
        for (const json& child : *it)
            create_object(child, obj.node(), false, path, scope, pending, false);
    }
    // The children have moved the place down to themselves; bring it back to this object.
    here_.object_path = path;
    return obj;
}

// Fills the fields of the listed components in order. It can be entered again while it runs: a
// template field calls load_template(), which binds a pending list of its own, so the place is
// saved here and restored at the end.
void Scene_Loader::bind_all(const std::vector<Pending>& pending) {
    Place outer = here_;
    for (const Pending& p : pending) {
        here_ = Place{p.file, p.object_path, p.scope};
        // "type" has been used already to choose the class; without the skip, finish() would call
        // it an unknown field.
        Field_Binder binder(*this, *p.entry, p.type->name + ".", {"type"});
        p.type->bind(*p.component, binder);
        binder.finish();
        // Runs after all fields are read, since it judges them together. An empty text means that
        // they fit.
        if (p.type->check)
            if (std::string problem = p.type->check(*p.component); !problem.empty())
                fail(Scene_Error_Kind::inconsistent_fields, p.type->name, problem);
    }
    here_ = outer;
}

// Builds all .json files of a folder as one scene with one scope. Fields are bound after the last
// file, so they can name objects of any file, while "parent" is resolved at once and finds only
// objects made before it.
void Scene_Loader::load_scene_folder(const fs::path& folder) {
    here_ = Place{display(folder), "", nullptr};
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        fail(Scene_Error_Kind::unreadable_file, "", "no such scene folder");
    std::vector<fs::path> files;
    for (auto& e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
    // A directory is listed in no fixed order; sorting makes "earlier file" mean the same
    // everywhere. Names compare as text, so "10.json" comes before "2.json".
    std::sort(files.begin(), files.end());

    scopes_.push_back(std::make_unique<Scope>());
    Scope& scope = *scopes_.back();
    std::vector<Pending> pending;
    for (const fs::path& file : files) {
        const json& doc = parse_file(file, Scene_Error_Kind::unreadable_file);
        if (!doc.is_object())
            fail(Scene_Error_Kind::bad_object, "", "a scene file is a JSON object");
        for (auto& [key, value] : doc.items()) {
            // Handled after this loop, so a file's world settings and unknown keys are dealt with
            // before any of its objects is made.
            if (key == "objects") continue;
            if (key == "world") {
                if (!value.is_object())
                    fail(Scene_Error_Kind::wrong_type, "world", "expected an object");
                for (auto& [setting, v] : value.items()) {
                    if (too_large_for_floats(v))
                        fail(Scene_Error_Kind::out_of_range, "world." + setting,
                             "too large for a float");
                    bool ok = true;
                    if (setting == "gravity") {
                        // Files write to the same world, so a later file's gravity replaces an
                        // earlier one's.
                        world_.gravity = read_vector3(v, &ok);
                    } else if (setting == "drag") {
                        ok = v.is_number();
                        // Converted only when it is a number; otherwise the JSON library would
                        // throw an error of its own, without file or field.
                        if (ok) world_.drag = v.get<float>();
                    } else {
                        fail(Scene_Error_Kind::unknown_field, "world." + setting,
                             "the world has gravity and drag");
                    }
                    if (!ok) fail(Scene_Error_Kind::wrong_type, "world." + setting, "wrong value");
                }
                continue;
            }
            fail(Scene_Error_Kind::bad_object, key, "a scene file has \"objects\" and \"world\"");
        }
        auto objects = doc.find("objects");
        // A file may hold world settings alone.
        if (objects == doc.end()) continue;
        if (!objects->is_array())
            fail(Scene_Error_Kind::bad_object, "objects", "expected an array");
        for (const json& entry : *objects) {
            // A root entry may hang under an object of an earlier file ("parent").
            Node parent;
            std::string parent_path;
            if (entry.is_object() && entry.contains("parent")) {
                // parse_file() cleared the scope, and resolve_path() refuses to work without one.
                // The object path is emptied because it may still name the entry before this one.
                here_.scope = &scope;
                here_.object_path = "";
                const json& p = entry["parent"];
                if (!p.is_string()) fail(Scene_Error_Kind::wrong_type, "parent", "expected a path");
                parent_path = p.get<std::string>();
                // For "Monk/Hulu" the new object hangs under Hulu, and its own errors begin with
                // "Monk/Hulu/".
                parent = resolve_path(parent_path, "parent").node();
            }
            create_object(entry, parent, false, parent_path, scope, pending, true);
        }
    }
    bind_all(pending);
}

// Loads a template once per loader and returns the same one for each later request. It is mostly
// called in the middle of binding another file, so it must leave here_ as it found it.
Template Scene_Loader::load_template(const std::string& name) {
    if (auto it = templates_.find(name); it != templates_.end()) return it->second;
    Place outer = here_;
    // The name becomes part of a file path: ".." could lead out of the templates folder, and an
    // empty name would ask for ".json".
    if (name.empty() || name.find("..") != std::string::npos)
        fail(Scene_Error_Kind::missing_template, "", "bad template name \"" + name + "\"");
    fs::path file = asset_dir_ / "templates" / (name + ".json");
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        // The error names the file and object that asked for the template, because that is where
        // the name has to be corrected.
        throw Scene_Error(Scene_Error_Kind::missing_template, outer.file, outer.object_path, "",
                          "there is no template file " + display(file));
    }
    const json& doc = parse_file(file, Scene_Error_Kind::unreadable_file);
    // A scope of its own: paths in a template start at the template's root and cannot name objects
    // of the scene that uses it.
    scopes_.push_back(std::make_unique<Scope>());
    Scope& scope = *scopes_.back();
    std::vector<Pending> pending;
    Obj root = create_object(doc, {}, true, "", scope, pending, false);
    Template t{root};
    templates_[name] = t;  // before its fields: a template may name itself
    // Two templates that name each other also come to an end: the inner load finds the outer one
    // in templates_, with its fields still being filled.
    bind_all(pending);
    // The caller goes on binding its own file, so its scope must be back for the next path.
    here_ = outer;
    return t;
}

// Walks a path from a root of the current scope down through the children, and fails at the first
// part that is not there.
Obj Scene_Loader::resolve_path(const std::string& path, const std::string& field) const {
    if (!here_.scope) fail(Scene_Error_Kind::dangling_reference, field, "no objects to name here");
    std::string_view rest = path;
    // Cuts the next part off `rest`: "Monk/Hulu" gives "Monk" and leaves "Hulu", then gives "Hulu"
    // and leaves nothing, which ends the walk.
    auto next = [&] {
        auto slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        return std::string(part);
    };
    std::string first = next();
    Node node;
    // Root names are unique within a scope, so looking on after a match does no harm.
    for (const Obj& r : here_.scope->roots)
        if (r.name() == first) node = r.node();
    while (node.valid() && !rest.empty()) node = node.find_child(next());
    if (!node.valid() || path.empty())
        fail(Scene_Error_Kind::dangling_reference, field, "no object \"" + path + "\"");
    return node.object();
}

// Checks that the picture exists and records its name, but does not open it. Fields that name the
// same file share one Texture_Data.
Texture Scene_Loader::texture_file(const std::string& file, const std::string& field) {
    if (auto it = textures_.find(file); it != textures_.end()) return it->second;
    std::error_code ec;
    if (file.find("..") != std::string::npos || !fs::is_regular_file(asset_dir_ / file, ec))
        fail(Scene_Error_Kind::missing_asset, field, "there is no picture " + file);
    auto t = std::make_shared<Texture_Data>();
    t->name = file;
    t->file = file;
    textures_[file] = t;
    return t;
}

Audio_Clip Scene_Loader::audio_clip(const std::string& name, const std::string& field) {
    if (auto it = clips_.find(name); it != clips_.end()) return it->second;
    Audio_Clip clip = synth_clip(name);
    // No clip and a clip without sound both mean an unknown name. The failure comes before the
    // clip is stored, so clips_ holds only clips that can be heard.
    if (!clip || !clip->has_sound())
        fail(Scene_Error_Kind::missing_asset, field, "there is no sound named \"" + name + "\"");
    clips_[name] = clip;
    return clip;
}

// The public face -------------------------------------------------------------------------

void build_scene_folder(World& world, const fs::path& folder, const fs::path& asset_dir) {
    // The loader lives for this call only: what it built stays in the world, while its scopes and
    // its shares of the documents go.
    Scene_Loader loader(world, asset_dir);
    loader.load_scene_folder(folder);
}

Scene_Builder scene_folder_builder(fs::path folder, fs::path asset_dir) {
    // The builder owns copies of both paths, since it may run long after this function returns.
    // Each run reads the folder again, so edited files show up in the next build.
    return [folder = std::move(folder), asset_dir = std::move(asset_dir)](World& w) {
        build_scene_folder(w, folder, asset_dir);
    };
}

std::vector<std::string> register_scene_folders(World& world, const fs::path& asset_dir) {
    world.set_asset_folder(asset_dir);
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code passed in, a missing "scenes" folder gives an empty loop and an empty
    // list instead of an exception.
    for (auto& e : fs::directory_iterator(asset_dir / "scenes", ec)) {
        if (!e.is_directory()) continue;
        std::string name = e.path().filename().string();
        world.register_scene(name, scene_folder_builder(e.path(), asset_dir));
        names.push_back(name);
    }
    // Sorts only the returned names; the scenes were registered in the order the directory gave
    // them.
    std::sort(names.begin(), names.end());
    return names;
}

Template load_template_file(World& world, const std::string& name, const fs::path& asset_dir) {
    // A new loader knows no templates yet, so asking twice for one name builds it twice in the
    // world.
    Scene_Loader loader(world, asset_dir);
    return loader.load_template(name);
}

namespace {
// Builds without running: creation steps stay queued and are dropped with the objects.
template <class F>
void try_load(std::vector<Scene_Error>& errors, F&& load) {
    // Each load gets its own world, so nothing left by a failed one reaches the next. The first
    // error ends a load, which therefore adds at most one entry.
    World scratch;
    scratch.begin_build();
    try {
        load(scratch);
    } catch (const Scene_Error& e) {
        errors.push_back(e);
    }
    // The objects go before the build ends, so no creation step is left to run when it does.
    scratch.clear();
    scratch.end_build();
}
}  // namespace

// Tries every scene folder and then every template by itself, and collects the errors instead of
// stopping at the first. A broken template that a scene uses can appear twice, once through the
// scene and once on its own.
std::vector<Scene_Error> validate_scene_assets(const fs::path& asset_dir,
                                               const Scene_Check& check) {
    std::vector<Scene_Error> errors;
    std::error_code ec;
    std::vector<fs::path> scenes, templates;
    for (auto& e : fs::directory_iterator(asset_dir / "scenes", ec))
        if (e.is_directory()) scenes.push_back(e.path());
    for (auto& e : fs::directory_iterator(asset_dir / "templates", ec))
        if (e.is_regular_file() && e.path().extension() == ".json") templates.push_back(e.path());
    // Sorted so that the errors come in the same order on each run.
    std::sort(scenes.begin(), scenes.end());
    std::sort(templates.begin(), templates.end());
    for (auto& folder : scenes)
        try_load(errors, [&](World& w) {
            build_scene_folder(w, folder, asset_dir);
            // Runs only on a scene that was built without error, and inside the same try, so a
            // Scene_Error it throws is collected as well.
            if (check) check(w, folder.filename().string());
        });
    // The stem turns "axe.json" back into "axe", the name from which load_template() makes the
    // path again.
    for (auto& file : templates)
        try_load(errors, [&](World& w) { load_template_file(w, file.stem().string(), asset_dir); });
    return errors;
}

}  // namespace tumble
