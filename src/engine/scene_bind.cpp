/*
 * Turns the JSON values of scene and template files into the fields of components. A class's
 * fields() hands each field to a Field_Binder, which finds the key, notes it as used and lets a
 * Value_Reader convert the value; finish() then refuses the keys that no field asked for. A failed
 * check leaves by exception through the loader, so the lines after it can rely on what was
 * checked. Nested readers lengthen the field name as they go down, so an error can say
 * "Mesh_Renderer.material.colour". Paths are looked up in the loader's current scope, so the
 * objects must exist before any field is read.
 */
#include "engine/scene_bind.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scene_loader.h"

namespace tumble {

using nlohmann::json;

namespace {
// The words carry their article so that they fit straight behind "got ": the text "7" given to an
// int field reads "expected a whole number, got a string".
const char* kind_of(const json& j) {
    if (j.is_null()) return "null";
    if (j.is_object()) return "an object";
    if (j.is_array()) return "an array";
    if (j.is_string()) return "a string";
    if (j.is_boolean()) return "a bool";
    if (j.is_number()) return "a number";
    return "something else";
}

// True for an empty array too, so callers test the length separately. They do so afterwards: for a
// Vector, ["a"] is a wrong type and [1, 2] a wrong length.
bool all_numbers(const json& j) {
    return std::all_of(j.begin(), j.end(), [](const json& e) { return e.is_number(); });
}

// -1 stands for any other character; read(Colour&) finds bad digits by the sign.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

// Compares as a double, where 1e39 is still finite. The caller must know that the value is a
// number: on a string, get<double>() throws the JSON library's own error instead of a Scene_Error.
bool fits_float(const json& number) {
    return std::abs(number.get<double>()) <= std::numeric_limits<float>::max();
}

// Adds only the field name; the loader adds the file and the object it is working on and throws.
void Value_Reader::fail(Scene_Error_Kind kind, const std::string& problem) const {
    loader_.fail(kind, field_, problem);
}

void Value_Reader::read(bool& out) {
    if (!value_.is_boolean())
        fail(Scene_Error_Kind::wrong_type,
             std::string("expected true or false, got ") + kind_of(value_));
    out = value_.get<bool>();
}

void Value_Reader::read(std::int64_t& out) {
    // True for signed and unsigned integers but not for 3.0, which the parser stores as a float.
    if (!value_.is_number_integer())
        fail(Scene_Error_Kind::wrong_type,
             std::string("expected a whole number, got ") + kind_of(value_));
    // The parser keeps non-negative integers as unsigned, so 9223372036854775808 gets this far and
    // would turn negative in the conversion below.
    if (value_.is_number_unsigned() &&
        value_.get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        fail(Scene_Error_Kind::out_of_range, "too large for a 64-bit integer");
    out = value_.get<std::int64_t>();
}

// Reads 64 bits first, so that 3000000000 reaches the range check whole and is refused instead of
// wrapping round.
void Value_Reader::read(int& out) {
    std::int64_t wide = 0;
    read(wide);
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
        fail(Scene_Error_Kind::out_of_range, "too large for a 32-bit integer");
    out = static_cast<int>(wide);
}

void Value_Reader::read(double& out) {
    // Integers pass as well: 2 is read as 2.0.
    if (!value_.is_number())
        fail(Scene_Error_Kind::wrong_type,
             std::string("expected a number, got ") + kind_of(value_));
    out = value_.get<double>();
}

void Value_Reader::read(float& out) {
    double wide = 0;
    read(wide);
    // Tested before narrowing, while the value is still exact enough to compare. Only the large
    // end is refused: 1e-50 passes and becomes 0.
    if (std::abs(wide) > std::numeric_limits<float>::max())
        fail(Scene_Error_Kind::out_of_range, "too large for a float");
    out = static_cast<float>(wide);
}

void Value_Reader::read(std::string& out) {
    if (!value_.is_string())
        fail(Scene_Error_Kind::wrong_type,
             std::string("expected a string, got ") + kind_of(value_));
    out = value_.get<std::string>();
}

// Indexing a const JSON array does no bounds check, so callers must have tested the size, and
// all_numbers() as well, before they come here.
float Value_Reader::number_at(std::size_t i) const {
    if (!fits_float(value_[i])) fail(Scene_Error_Kind::out_of_range, "too large for a float");
    return value_[i].get<float>();
}

void Value_Reader::read(Vector& out) {
    if (!value_.is_array() || !all_numbers(value_))
        fail(Scene_Error_Kind::wrong_type, "expected a vector [x, y, z]");
    if (value_.size() != 3) fail(Scene_Error_Kind::wrong_length, "a vector has 3 numbers");
    // The vector is built in full before it is assigned, so a number out of range leaves the field
    // as it was.
    out = Vector(number_at(0), number_at(1), number_at(2));
}

void Value_Reader::read(Vector2& out) {
    if (!value_.is_array() || !all_numbers(value_))
        fail(Scene_Error_Kind::wrong_type, "expected a vector [x, y]");
    if (value_.size() != 2) fail(Scene_Error_Kind::wrong_length, "a 2D vector has 2 numbers");
    out = Vector2(number_at(0), number_at(1));
}

// Takes hex text or an array of numbers. Hex digits are scaled to 0 to 1; array numbers are taken
// as they stand.
void Value_Reader::read(Colour& out) {
    if (value_.is_string()) {
        // "#rrggbb" or "#rrggbbaa"
        std::string s = value_.get<std::string>();
        // Seven or nine characters leave an even number of digits after the '#', so s[i + 1] below
        // stays inside the text.
        bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#';
        // Alpha starts at 1, so "#rrggbb" is opaque.
        float channel[4] = {0, 0, 0, 1};
        for (std::size_t i = 1; ok && i < s.size(); i += 2) {
            int hi = hex_digit(s[i]), lo = hex_digit(s[i + 1]);
            ok = hi >= 0 && lo >= 0;
            // "#ff8000": i = 1 gives 255 / 255 = 1, i = 3 gives (8 * 16 + 0) / 255 = 0.502 and i =
            // 5 gives 0. A bad digit stores nonsense here, but ok is false by then and the
            // channels are not used.
            channel[(i - 1) / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        if (!ok)
            fail(Scene_Error_Kind::wrong_type, "expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
        out = Colour(channel[0], channel[1], channel[2], channel[3]);
        return;
    }
    if (!value_.is_array() || !all_numbers(value_))
        fail(Scene_Error_Kind::wrong_type, "expected a colour [r, g, b, a] or \"#rrggbb\"");
    if (value_.size() != 3 && value_.size() != 4)
        fail(Scene_Error_Kind::wrong_length, "a colour has 3 or 4 numbers");
    out =
        Colour(number_at(0), number_at(1), number_at(2), value_.size() == 4 ? number_at(3) : 1.0f);
}

void Value_Reader::read(Rotation& out) {
    // [x, y, z]: Euler angles in degrees; [x, y, z, w]: a quaternion.
    if (!value_.is_array() || !all_numbers(value_))
        fail(Scene_Error_Kind::wrong_type,
             "expected Euler angles [x, y, z] or a quaternion [x, y, z, w]");
    if (value_.size() == 3) {
        out = euler_to_rotation(Vector(number_at(0), number_at(1), number_at(2)));
        return;
    }
    if (value_.size() != 4) fail(Scene_Error_Kind::wrong_length, "a rotation has 3 or 4 numbers");
    // The file puts w last and the constructor takes it first, hence element 3 in front.
    Rotation q(number_at(3), number_at(0), number_at(1), number_at(2));
    float length = glm::length(q);
    // Must come before the division. Written as a negation so that a NaN length would fail too.
    if (!(length > 1e-6f)) fail(Scene_Error_Kind::out_of_range, "a quaternion cannot be zero");
    // Authors need not normalise: [0, 0, 1, 1] has length 1.414 and becomes z = w = 0.707, a
    // quarter turn about z.
    out = q / length;
}

namespace {
// "Path" or {"ref": "Path", ...}; null names nothing.
const json* path_of(const json& v) {
    // The result points into the value itself, so it lasts as long as the parsed document. Other
    // keys beside "ref" are left to the callers, since a component reference may have one and an
    // object reference may not.
    if (v.is_string()) return &v;
    if (v.is_object()) {
        auto it = v.find("ref");
        if (it != v.end() && it->is_string()) return &*it;
    }
    return nullptr;
}
}  // namespace

// Null clears the field; anything else must name an object that exists, or the load fails.
void Value_Reader::read(Obj& out) {
    if (value_.is_null()) {
        out = {};
        return;
    }
    const json* path = path_of(value_);
    if (!path)
        fail(Scene_Error_Kind::wrong_type, "expected an object path \"A/B\" or {\"ref\": \"A/B\"}");
    if (value_.is_object() && value_.size() != 1)
        fail(Scene_Error_Kind::wrong_type, "an object reference has only \"ref\"");
    out = loader_.resolve_path(path->get<std::string>(), field_);
}

// Goes through Obj, so a node takes the same forms and gives the same errors as an object
// reference.
void Value_Reader::read(Node& out) {
    Obj o;
    read(o);
    out = o.node();
}

// Finds the component for a Ref field. The template in the header passes its class as `wanted` and
// a cast test as `is_a`, so this search need not be a template. Null comes back only for a JSON
// null; otherwise a component is found or the load fails. Without "component" the first component
// that passes is_a wins.
Component* Value_Reader::component_ref(std::type_index wanted, bool (*is_a)(const Component*)) {
    if (value_.is_null()) return nullptr;
    const json* path = path_of(value_);
    if (!path)
        fail(Scene_Error_Kind::wrong_type,
             "expected a component reference {\"ref\": \"A/B\", \"component\": \"Class\"}");
    // Used only for messages and for telling errors apart. The match itself rests on is_a, so a
    // field whose class is not in the table still works.
    const Component_Type* wanted_type = Component_Types::instance().find(wanted);
    std::string asked = wanted_type ? wanted_type->name : "the field's class";
    const Component_Type* named = nullptr;
    if (value_.is_object()) {
        for (auto it = value_.begin(); it != value_.end(); ++it) {
            if (it.key() == "ref") continue;
            if (it.key() != "component" || !it->is_string())
                fail(Scene_Error_Kind::wrong_type,
                     "a component reference has \"ref\" and \"component\"");
            std::string class_name = it->get<std::string>();
            named = Component_Types::instance().find(class_name);
            if (!named)
                fail(Scene_Error_Kind::unknown_component,
                     "there is no component class " + class_name);
            // From here on an error says that the named class is missing, not the field's.
            asked = named->name;
        }
    }
    Obj target = loader_.resolve_path(path->get<std::string>(), field_);
    auto components = loader_.world().components_on(target.id());
    for (auto& c : components) {
        // An exact comparison: a class derived from the named one does not count.
        if (named && std::type_index(typeid(*c)) != named->type) continue;
        if (is_a(c.get())) return c.get();
        if (named) break;  // the named class is there but is not what the field holds
    }
    // Tells two mistakes apart: the named class is on the object but does not suit the field, or
    // it is not there at all, which falls through to the last error.
    if (named && wanted_type && named->type != wanted_type->type) {
        for (auto& c : components)
            if (std::type_index(typeid(*c)) == named->type)
                fail(Scene_Error_Kind::wrong_component,
                     named->name + " is not a " + wanted_type->name);
    }
    fail(Scene_Error_Kind::wrong_component, path->get<std::string>() + " has no " + asked);
}

void Value_Reader::read(Template& out) {
    if (value_.is_null()) {
        out = {};
        return;
    }
    const json* name = value_.is_string() ? &value_ : nullptr;
    // contains() has to come before the indexing, because a const JSON object must not be indexed
    // with a key it lacks.
    if (value_.is_object() && value_.size() == 1 && value_.contains("template") &&
        value_["template"].is_string())
        name = &value_["template"];
    if (!name)
        fail(Scene_Error_Kind::wrong_type,
             "expected a template name \"axe\" or {\"template\": \"axe\"}");
    // This may read and build a whole other file in the middle of a bind; the loader puts its
    // place back afterwards.
    out = loader_.load_template(name->get<std::string>());
}

void Value_Reader::read(Texture& out) {
    if (value_.is_null()) {
        out = nullptr;
        return;
    }
    if (value_.is_string()) {
        out = loader_.texture_file(value_.get<std::string>(), field_);
        return;
    }
    if (!value_.is_object())
        fail(Scene_Error_Kind::wrong_type, "expected a picture file \"x.png\" or {\"text\": ...}");
    // Looked for before the text form, so that "file" beside "text" is an error and not a text
    // picture.
    if (auto file = value_.find("file"); file != value_.end()) {
        if (value_.size() != 1 || !file->is_string())
            fail(Scene_Error_Kind::wrong_type, "a picture file is {\"file\": \"x.png\"}");
        out = loader_.texture_file(file->get<std::string>(), field_);
        return;
    }
    // A text picture: a text drawn on a badge.
    auto t = std::make_shared<Texture_Data>();
    bool has_text = false;
    for (auto& [key, v] : value_.items()) {
        Value_Reader r(loader_, v, field_ + "." + key);
        if (key == "text") {
            r.read(t->text);
            // An empty text counts as none.
            has_text = !t->text.empty();
        } else if (key == "text_colour") {
            r.read(t->text_colour);
        } else if (key == "badge_colour") {
            r.read(t->badge_colour);
        } else if (key == "name") {
            r.read(t->name);
        } else {
            loader_.fail(Scene_Error_Kind::unknown_field, field_ + "." + key,
                         "a text picture has text, text_colour, badge_colour and name");
        }
    }
    if (!has_text) fail(Scene_Error_Kind::wrong_type, "a text picture needs a \"text\"");
    // Waits until the loop is over, when both keys have been seen: a text "Play" without a name,
    // or with an empty one, is named "Play".
    if (t->name.empty()) t->name = t->text;
    out = t;
}

void Value_Reader::read(Audio_Clip& out) {
    if (value_.is_null()) {
        out = nullptr;
        return;
    }
    if (!value_.is_string())
        fail(Scene_Error_Kind::wrong_type, "expected the name of a sound, \"knock\"");
    out = loader_.audio_clip(value_.get<std::string>(), field_);
}

void Value_Reader::read(std::map<std::string, float>& out) {
    if (!value_.is_object())
        fail(Scene_Error_Kind::wrong_type, "expected an object of names and numbers");
    // The file replaces the whole map; entries the component started with do not survive.
    out.clear();
    for (auto& [key, v] : value_.items())
        Value_Reader(loader_, v, field_ + "." + key).read(out[key]);
}

// The elements of a vector<bool> are proxies that cannot bind to bool&, so the general vector
// template does not fit and each value goes through a local.
void Value_Reader::read(std::vector<bool>& out) {
    std::size_t n = array_size(0, false);
    out.assign(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        bool b = false;
        element(i).read(b);
        out[i] = b;
    }
}

// Reads the call's own fields like any other struct, then checks that the method may be called and
// that the target has the class.
void Value_Reader::read(Method_Call& out) {
    Field_Binder binder(loader_, value_, field_ + ".");
    out.fields(binder);
    binder.finish();
    // A button bound to nothing that exists would fail only when tapped: check it now.
    auto dot = out.method.find('.');
    // "Door.open" gives class "Door" and method "open". Without a dot the whole text is the class
    // and the method is empty.
    std::string class_name = out.method.substr(0, dot);
    std::string method = dot == std::string::npos ? "" : out.method.substr(dot + 1);
    const Component_Type* type = Component_Types::instance().find(class_name);
    if (!type || !type->methods.count(method))
        loader_.fail(Scene_Error_Kind::unknown_method, field_ + ".method",
                     "\"" + out.method + "\" is no Class.Method that a button may call");
    if (!out.target.valid())
        loader_.fail(Scene_Error_Kind::dangling_reference, field_ + ".target",
                     "a bound call needs a target");
    auto components = loader_.world().components_on(out.target.id());
    bool found = std::any_of(components.begin(), components.end(), [&](const auto& c) {
        // Exact class again: a target with only a derived class is refused.
        return std::type_index(typeid(*c)) == type->type;
    });
    if (!found)
        loader_.fail(Scene_Error_Kind::wrong_component, field_ + ".target",
                     out.target.name() + " has no " + class_name);
}

// `length` counts only when `fixed` is set; growable arrays pass 0 and use the returned size.
std::size_t Value_Reader::array_size(std::size_t length, bool fixed) const {
    if (!value_.is_array())
        fail(Scene_Error_Kind::wrong_type,
             std::string("expected an array, got ") + kind_of(value_));
    if (fixed && value_.size() != length)
        fail(Scene_Error_Kind::wrong_length, "expected exactly " + std::to_string(length) +
                                                 " elements, got " + std::to_string(value_.size()));
    return value_.size();
}

// Refers to the element inside the document without copying it. The index joins the name, as in
// "points[2]", and the caller keeps it in range.
Value_Reader Value_Reader::element(std::size_t i) const {
    return Value_Reader(loader_, value_[i], field_ + "[" + std::to_string(i) + "]");
}

// Field_Binder ------------------------------------------------------------------------------

Field_Binder::Field_Binder(Scene_Loader& loader, const json& object, std::string prefix,
                           std::vector<std::string> skip)
    : loader_(loader), object_(object), prefix_(std::move(prefix)), taken_(std::move(skip)) {
    if (!object_.is_object()) {
        // The prefix ends in the dot meant for field names. An error about the object as a whole
        // drops it: "Mesh_Renderer." becomes "Mesh_Renderer".
        std::string name = prefix_.empty() ? prefix_ : prefix_.substr(0, prefix_.size() - 1);
        loader_.fail(Scene_Error_Kind::wrong_type, name,
                     std::string("expected an object of fields, got ") + kind_of(object_));
    }
}

// Null for an absent key makes operator() leave the field at its default.
const json* Field_Binder::take(const char* name) {
    auto it = object_.find(name);
    if (it == object_.end()) return nullptr;
    taken_.emplace_back(name);
    return &*it;
}

// Call this only after fields() has run; before that, every key outside `skip` would look unknown.
void Field_Binder::finish() const {
    for (auto& [key, _] : object_.items())
        if (std::find(taken_.begin(), taken_.end(), key) == taken_.end())
            loader_.fail(Scene_Error_Kind::unknown_field, prefix_ + key, "no such field");
}

}  // namespace tumble
