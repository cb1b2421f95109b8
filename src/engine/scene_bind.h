#pragma once
// The field visitor of the scene loader: hands each editor-set field of a component
// (see fields.h) its value from a scene file. The JSON stays behind Scene_Loader; only
// the walk over arrays, structs and component references is written here, as templates.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/handles.h"
#include "engine/scene_error.h"
#include "engine/services.h"

namespace tumble {

struct Texture_Data;
using Texture = std::shared_ptr<Texture_Data>;
struct Method_Call;
class Component;
class Scene_Loader;
class Field_Binder;

// True when a JSON number is within a float's range (1e39 would become infinity).
bool fits_float(const nlohmann::json& number);

// Reads one value of a file into one field.
class Value_Reader {
  public:
    Value_Reader(Scene_Loader& loader, const nlohmann::json& value, std::string field)
        : loader_(loader), value_(value), field_(std::move(field)) {}

    void read(bool& out);
    void read(int& out);
    void read(float& out);
    void read(double& out);
    void read(std::int64_t& out);
    void read(std::string& out);
    void read(Vector& out);
    void read(Vector2& out);
    void read(Colour& out);
    void read(Rotation& out);
    void read(Node& out);
    void read(Obj& out);
    void read(Template& out);
    void read(Texture& out);
    void read(Audio_Clip& out);
    void read(std::map<std::string, float>& out);
    void read(std::vector<bool>& out);
    void read(Method_Call& out);

    template <class T>
    void read(std::vector<T>& out) {
        std::size_t n = array_size(0, false);
        out.assign(n, T{});
        for (std::size_t i = 0; i < n; ++i) element(i).read(out[i]);
    }
    template <class T, std::size_t N>
    void read(std::array<T, N>& out) {
        array_size(N, true);
        for (std::size_t i = 0; i < N; ++i) element(i).read(out[i]);
    }
    template <class T>
    void read(Ref<T>& out) {
        Component* c = component_ref(
            typeid(T), [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; });
        out = c ? Ref<T>(dynamic_cast<T*>(c)) : Ref<T>();
    }
    // A struct that lists its own fields (a material, an animation state).
    template <class T>
    requires requires(T& t, Field_Binder& b) { t.fields(b); }
    void read(T& out);

    [[noreturn]] void fail(Scene_Error_Kind kind, const std::string& problem) const;

  private:
    // The length of the array value; with `fixed`, anything but `length` is an error.
    std::size_t array_size(std::size_t length, bool fixed) const;
    Value_Reader element(std::size_t i) const;
    // Element i of a numeric array as a float; beyond a float's range is an error.
    float number_at(std::size_t i) const;
    Component* component_ref(std::type_index wanted, bool (*is_a)(const Component*));

    Scene_Loader& loader_;
    const nlohmann::json& value_;
    std::string field_;
};

// Walks a class's fields() over one JSON object: each named field present in the file is
// read; keys that name no field are an error (finish()).
class Field_Binder {
  public:
    // `prefix` names the fields in errors ("Mesh_Renderer."); keys in `skip` belong to the
    // loader itself ("type").
    Field_Binder(Scene_Loader& loader, const nlohmann::json& object, std::string prefix,
                 std::vector<std::string> skip = {});

    template <class T>
    void operator()(const char* name, T& value) {
        if (const nlohmann::json* j = take(name))
            Value_Reader(loader_, *j, prefix_ + name).read(value);
    }
    void finish() const;

  private:
    const nlohmann::json* take(const char* name);

    Scene_Loader& loader_;
    const nlohmann::json& object_;
    std::string prefix_;
    std::vector<std::string> taken_;
};

template <class T>
requires requires(T& t, Field_Binder& b) {
    t.fields(b);
}
void Value_Reader::read(T& out) {
    Field_Binder binder(loader_, value_, field_ + ".");
    out.fields(binder);
    binder.finish();
}

}  // namespace tumble
