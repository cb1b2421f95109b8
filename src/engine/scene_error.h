#pragma once
// What goes wrong in a scene or template file. Every error names the file, the path of
// the object ("Monk/Hulu") and the field ("Mesh_Renderer.material.colour"), and carries
// a kind that tools and tests can tell apart without reading the text.
#include <stdexcept>
#include <string>

namespace tumble {

enum class Scene_Error_Kind {
    unreadable_file,     // missing scene folder, template file or unreadable file
    malformed_json,      // not JSON at all
    bad_object,          // an object entry without a name, with an unknown key, a bad transform
    duplicate_name,      // two roots or two siblings with the same name
    unknown_component,   // no component class of that name
    unknown_field,       // the class has no field of that name
    wrong_type,          // a value of the wrong kind for its field
    out_of_range,        // a number that does not fit its field (an int of 3e10, a layer of 40)
    wrong_length,        // an array whose length the field fixes
    dangling_reference,  // a path that names no object of the scene
    wrong_component,     // the object named has no component of the class asked for
    unknown_method,      // a button bound to a method its target does not offer
    inconsistent_fields,  // fields that each read well but do not fit together (a table
                          // shorter than another it must match)
    missing_template,    // no assets/templates/<name>.json
    missing_asset,       // a picture file or a sound that does not exist
    missing_part,        // a scene without a scene, object or component the game needs
    unusable_value,      // a value of the right kind that the game cannot use (a pose text)
};

const char* to_string(Scene_Error_Kind kind);

struct Scene_Error : std::runtime_error {
    Scene_Error(Scene_Error_Kind kind, std::string file, std::string object_path, std::string field,
                const std::string& problem);
    Scene_Error_Kind kind;
    std::string file;
    std::string object_path;  // "" when the problem is in the file as a whole
    std::string field;        // "" when the problem is not in a component field
};

}  // namespace tumble
