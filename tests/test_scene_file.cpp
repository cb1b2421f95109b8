// The scene loader: every kind of field value from a file, templates and their copies,
// and the errors broken files give.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/component_types.h"
#include "engine/render_components.h"
#include "engine/scene_file.h"
#include "engine/world.h"
#include "game.h"
#include "scratch_folder.h"

namespace tumble {
namespace {

namespace fs = std::filesystem;

// Loads scene folders through the scene loader and compares the objects and component fields that
// result, or the error thrown, with expected values. The fixture registers the component types and
// owns the World; a test then registers a folder under a scene name and loads it by that name.
// Field_Zoo is the probe component: its fields() links the keys of a file to members, and its
// methods() offers a call that a button can make. The zoo scene comes from the test data folder,
// while broken and changing scenes are written as text into scratch folders before each load.
// Broken folders also go through the validation, which must find the same kind of error.
struct Zoo_Part {
    float weight = 0;
    std::string label;
    template <class V>
    void fields(V& v) {
        v("weight", weight);
        v("label", label);
    }
};

// One field of every kind a component may have.
struct Field_Zoo : Component {
    // Defaults such as false, 0 and an empty title differ from what the zoo scene must give (true,
    // -7, a text), so a key the loader skipped shows up as a failed check.
    bool flag = false;
    int count = 0;
    float speed = 0;
    double precise = 0;
    // The scene gives 9000000000, which is above the 32-bit limit of 2147483647, so a loader that
    // went through int would lose it.
    std::int64_t big = 0;
    std::string title;
    Vector where{0};
    Vector2 size{0};
    Colour tint{0};
    Rotation turn = identity_rotation;
    Rotation quat = identity_rotation;
    Node mouth_trans;
    Obj title_obj;
    // The typed reference takes only a Mesh_Renderer: pointing it at an object without one, or at
    // an Audio_Source, must give wrong_component. any_rend accepts any component class, and in the
    // zoo scene both must reach the same renderer.
    Ref<Mesh_Renderer> hulu_rend;
    Ref<Component> any_rend;
    // Both fields must come out with the same root, which shows that naming a template twice in
    // one scene does not build it twice.
    Template prefab;
    Template same_prefab;
    Texture photo_tex;
    Texture badge_tex;
    Audio_Clip knock;
    Zoo_Part part;
    std::map<std::string, float> weights;
    std::vector<int> numbers;
    // The length is fixed by the type, so a list of two numbers is refused with wrong_length,
    // while a vector takes its length from the file.
    std::array<float, 3> three{};
    std::vector<Node> trail_list;
    // A std::vector<bool> hands out proxy objects instead of bool references, so code that fills
    // list elements by reference cannot treat it like the other lists.
    std::vector<bool> switches;
    std::vector<Zoo_Part> parts;
    std::vector<std::string> names;
    Obj nothing;
    // Left out of fields() so that no scene file can set it; only Poke() changes it, which makes
    // it a count of button clicks.
    int pokes = 0;

    void Poke() { ++pokes; }

    // The text is the key in the JSON and also the name that errors quote, as in
    // "Field_Zoo.names[1]". A key that is not listed here, such as "cuont", is refused with
    // unknown_field, so a new member needs a line here before a file can set it.
    template <class V>
    void fields(V& v) {
        v("flag", flag);
        v("count", count);
        v("speed", speed);
        v("precise", precise);
        v("big", big);
        v("title", title);
        v("where", where);
        v("size", size);
        v("tint", tint);
        v("turn", turn);
        v("quat", quat);
        v("mouth_trans", mouth_trans);
        v("title_obj", title_obj);
        v("hulu_rend", hulu_rend);
        v("any_rend", any_rend);
        v("prefab", prefab);
        v("same_prefab", same_prefab);
        v("photo_tex", photo_tex);
        v("badge_tex", badge_tex);
        v("knock", knock);
        v("part", part);
        v("weights", weights);
        v("numbers", numbers);
        v("three", three);
        v("trail_list", trail_list);
        v("switches", switches);
        v("parts", parts);
        v("names", names);
        v("nothing", nothing);
    }
    // A button names the method as "Field_Zoo.Poke", class first. A name that is not offered here,
    // such as "Field_Zoo.Tickle", gives unknown_method when the scene loads, not when the button
    // is clicked.
    template <class M>
    static void methods(M& m) {
        m("Poke", &Field_Zoo::Poke);
    }
};

// The asset root: pictures are named relative to it, as in "pictures/dot.png", and the scene
// itself lies below it in scenes/zoo.
const fs::path zoo_assets = fs::path(TUMBLE_TEST_DATA_DIR) / "scenes" / "zoo";

// GoogleTest builds a new fixture for each test, so no test sees objects left in another's World.
struct Scene_File : ::testing::Test {
    World world{1};
    Scene_File() {
        register_game_components();
        // Must come before any load or validation, since files name the class by this text. It
        // runs again for each test in the same process, with the same name.
        register_component<Field_Zoo>("Field_Zoo");
    }
    void load_zoo() {
        // The builder takes two folders: the one whose files make up the scene, and the asset root
        // against which their pictures and templates are looked up.
        world.register_scene("zoo",
                             scene_folder_builder(zoo_assets / "scenes" / "zoo", zoo_assets));
        world.load_scene_now("zoo");
    }
};

TEST_F(Scene_File, BindsEveryKindOfFieldValue) {
    load_zoo();
    Obj zoo = world.find_object("Zoo");
    ASSERT_TRUE(zoo.valid());
    auto* z = zoo.get<Field_Zoo>();
    // ASSERT rather than EXPECT, because z is dereferenced from here on and a null pointer would
    // crash the whole test program.
    ASSERT_NE(z, nullptr);

    EXPECT_EQ(zoo.tag(), "zoo");
    EXPECT_EQ(zoo.layer(), 3);
    EXPECT_NEAR(zoo.node().local_position().z, 3, 1e-6);
    // The angle has been through a rotation and back to degrees, hence a looser tolerance than for
    // the position.
    EXPECT_NEAR(zoo.node().local_euler_angles().y, 90, 1e-3);
    EXPECT_NEAR(zoo.node().local_scale().x, 2, 1e-6);
    EXPECT_NEAR(world.gravity.y, -9.8f, 1e-6);

    EXPECT_TRUE(z->flag);
    EXPECT_EQ(z->count, -7);
    EXPECT_FLOAT_EQ(z->speed, 1.5f);
    EXPECT_DOUBLE_EQ(z->precise, 0.125);
    EXPECT_EQ(z->big, 9000000000LL);
    EXPECT_EQ(z->title, "木鱼敲三下");
    EXPECT_EQ(z->where, Vector(1, 2, 3));
    EXPECT_EQ(z->size, Vector2(540, 960));
    EXPECT_NEAR(z->tint.r, 1, 1e-6);
    // A channel of 128 out of 255 is about 0.50196, and the tolerance of 1e-6 is tight enough to
    // reject a plain 0.5.
    EXPECT_NEAR(z->tint.g, 128 / 255.0f, 1e-6);
    EXPECT_NEAR(z->tint.a, 128 / 255.0f, 1e-6);
    EXPECT_NEAR(rotation_to_euler(z->turn).z, 90, 1e-3);
    EXPECT_NEAR(z->quat.w, 1, 1e-6);  // normalised

    // References across files, to objects, nodes and components.
    EXPECT_EQ(z->mouth_trans, world.find_object("Monk/Hulu/Mouth").node());
    EXPECT_EQ(z->title_obj, world.find_object("Title"));
    // Title is switched off, so the two lines together show that both find_object and a reference
    // reach inactive objects.
    EXPECT_FALSE(z->title_obj.active_self());
    ASSERT_TRUE(z->hulu_rend.valid());
    EXPECT_EQ(z->hulu_rend->object(), world.find_object("Monk/Hulu"));
    EXPECT_EQ(z->hulu_rend->mesh.shape, "sphere");
    EXPECT_EQ(z->any_rend.get(), z->hulu_rend.get());
    EXPECT_FALSE(z->nothing.valid());

    // One template per scene load, however often it is named.
    ASSERT_TRUE(z->prefab.valid());
    EXPECT_EQ(z->prefab.root, z->same_prefab.root);
    EXPECT_TRUE(world.is_template(z->prefab.root.id()));

    ASSERT_TRUE(z->photo_tex);
    EXPECT_EQ(z->photo_tex->file, "pictures/dot.png");
    ASSERT_TRUE(z->badge_tex);
    EXPECT_EQ(z->badge_tex->text, "功德");
    // 0xaa is 170, so the red channel is 170 / 255, about 0.667.
    EXPECT_NEAR(z->badge_tex->badge_colour.r, 0xaa / 255.0f, 1e-6);
    ASSERT_TRUE(z->knock);
    EXPECT_FALSE(z->knock->pcm().empty());

    EXPECT_FLOAT_EQ(z->part.weight, 0.5f);
    EXPECT_EQ(z->part.label, "葫芦");
    // at() throws when the key is missing, which fails the test; operator[] would quietly add an
    // entry of 0.
    EXPECT_FLOAT_EQ(z->weights.at("_alpha_strength"), 0.25f);
    EXPECT_EQ(z->numbers, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_FLOAT_EQ(z->three[2], 2.5f);
    ASSERT_EQ(z->trail_list.size(), 2u);
    EXPECT_EQ(z->trail_list[1], world.find_object("Monk/Hulu").node());
    EXPECT_EQ(z->switches, (std::vector<bool>{true, false, true}));
    ASSERT_EQ(z->parts.size(), 2u);
    EXPECT_EQ(z->parts[0].label, "a");
    EXPECT_FLOAT_EQ(z->parts[1].weight, 2);
    EXPECT_EQ(z->names[1], "二");

    // A root of the second file hangs under an object of the same file by "parent";
    // its button calls a method of the first file's component.
    Obj press = world.find_object("Monk/Press_Me");
    ASSERT_TRUE(press.valid());
    press.get<Button>()->press();
    press.get<Button>()->release(true);
    // Exactly 1: a press followed by its release counts as one click, not two.
    EXPECT_EQ(z->pokes, 1);
}

// A reference to a part inside the template must be redirected to the same part of each copy.
// Without that, every copy would drive the template's Bulb, or that of the first copy.
TEST_F(Scene_File, TemplateCopiesNameTheirOwnParts) {
    load_zoo();
    Template lamp = world.find_object("Zoo").get<Field_Zoo>()->prefab;
    Obj a = world.instantiate(lamp);
    Obj b = world.instantiate(lamp);
    for (Obj copy : {a, b}) {
        auto* z = copy.get<Field_Zoo>();
        ASSERT_NE(z, nullptr);
        Node bulb = copy.node().find_child("Bulb");
        EXPECT_EQ(z->mouth_trans, bulb);
        ASSERT_TRUE(z->hulu_rend.valid());
        EXPECT_EQ(z->hulu_rend->object(), bulb.object());
        // The copy's prefab field names the very template it was made from. It has to stay on the
        // template and not turn into a reference to the copy.
        EXPECT_EQ(z->prefab.root, lamp.root);  // a reference outside the copy is kept
        EXPECT_NEAR(copy.node().position().y, 1, 1e-6);
    }
    // Guards the checks in the loop, which would also pass if both copies shared one Bulb.
    EXPECT_NE(a.get<Field_Zoo>()->mouth_trans, b.get<Field_Zoo>()->mouth_trans);
}

TEST_F(Scene_File, ShippedStyleAssetFolderValidates) {
    // Depends on the fixture having registered Field_Zoo; without it the zoo's own files would be
    // reported for an unknown component.
    EXPECT_TRUE(validate_scene_assets(zoo_assets).empty());
}

// Broken files -----------------------------------------------------------------------------

struct Bad_Case {
    // Also becomes the test's name through case_name, so it must stay unique even after spaces and
    // punctuation have turned into underscores.
    const char* what;
    // Maps a path with forward slashes to the file's full text; subfolders are created as needed.
    std::map<std::string, std::string> files;  // relative to a scratch asset folder
    Scene_Error_Kind kind;
    const char* file;         // the file the error names
    // Relative to the asset folder, like the keys of files. With several files it shows which one
    // gets the blame: a broken template is blamed itself, not the scene that uses it.
    const char* object_path;  // and the object
    // A path from the component's class down through structs and list indexes, such as
    // "Button.on_click[0].method". It is empty where the error belongs to no field, as with
    // malformed JSON.
    const char* field;        // and the field
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Bad_Case; otherwise a failure would show the raw bytes of the struct.
void PrintTo(const Bad_Case& c, std::ostream* os) {
    *os << c.what;
}

// Puts the components on B, a child of A, which is why the cases built with it expect the object
// path "A/B". The text goes inside the JSON list as it is, so several components are passed
// separated by commas.
std::string one_object(const std::string& components, const std::string& extra = "") {
    return R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [)" + components +
           "]}]}" + extra + "]}";
}

// Numbers fail at different stages. 3000000000 exceeds an int's 2147483647, and 1e39 fits a double
// but not a float (about 3.4e38), so both get as far as a named field. 1e400 is beyond even a
// double (about 1.8e308) and fails before any object is known, so object and field are empty. With
// the same root in two files, the error names b.json, the later one.
const Bad_Case bad_cases[] = {
    {"malformed JSON",
     {{"scenes/s/a.json", R"({"objects": [ {"name": "A",, } ]})"}},
     Scene_Error_Kind::malformed_json,
     "scenes/s/a.json",
     "",
     ""},
    {"unknown component",
     {{"scenes/s/a.json", one_object(R"({"type": "No_Such_Ctrl"})")}},
     Scene_Error_Kind::unknown_component,
     "scenes/s/a.json",
     "A/B",
     "No_Such_Ctrl"},
    {"unknown field",
     {{"scenes/s/a.json", one_object(R"({"type": "Field_Zoo", "cuont": 3})")}},
     Scene_Error_Kind::unknown_field,
     "scenes/s/a.json",
     "A/B",
     "Field_Zoo.cuont"},
    {"unknown field inside a struct",
     {{"scenes/s/a.json",
       one_object(R"({"type": "Mesh_Renderer", "material": {"color": [1, 0, 0]}})")}},
     Scene_Error_Kind::unknown_field,
     "scenes/s/a.json",
     "A/B",
     "Mesh_Renderer.material.color"},
    {"text where a number goes",
     {{"scenes/s/a.json", one_object(R"({"type": "Field_Zoo", "count": "three"})")}},
     Scene_Error_Kind::wrong_type,
     "scenes/s/a.json",
     "A/B",
     "Field_Zoo.count"},
    {"fraction where a whole number goes",
     {{"scenes/s/a.json", one_object(R"({"type": "Field_Zoo", "count": 2.5})")}},
     Scene_Error_Kind::wrong_type,
     "scenes/s/a.json",
     "A/B",
     "Field_Zoo.count"},
    {"wrong element type in a list",
     {{"scenes/s/a.json", one_object(R"({"type": "Field_Zoo", "names": ["a", 2]})")}},
     Scene_Error_Kind::wrong_type,
     "scenes/s/a.json",
     "A/B",
     "Field_Zoo.names[1]"},
    {"whole number too large",
     {{"scenes/s/a.json", one_object(R"({"type": "Field_Zoo", "count": 3000000000})")}},
     Scene_Error_Kind::out_of_range,
     "scenes/s/a.json",
     "A/B",
     "Field_Zoo.count"},
    {"number beyond even a double",
     {{"scenes/s/a.json", one_object(R"({"type": "Field_Zoo", "speed": 1e400})")}},
     Scene_Error_Kind::out_of_range,
     "scenes/s/a.json",
     "",
     ""},
    {"vector beyond a float",
     {{"scenes/s/a.json", one_object(R"({"type": "Field_Zoo", "where": [1e39, 0, 0]})")}},
     Scene_Error_Kind::out_of_range,
     "scenes/s/a.json",
     "A/B",
     "Field_Zoo.where"},
    {"colour beyond a float",
     {{"scenes/s/a.json", one_object(R"({"type": "Field_Zoo", "tint": [0, 0, 0, -1e39]})")}},
     Scene_Error_Kind::out_of_range,
     "scenes/s/a.json",
     "A/B",
     "Field_Zoo.tint"},
    {"quaternion beyond a float",
     {{"scenes/s/a.json", one_object(R"({"type": "Field_Zoo", "quat": [0, 0, 1e39, 1]})")}},
     Scene_Error_Kind::out_of_range,
     "scenes/s/a.json",
     "A/B",
     "Field_Zoo.quat"},
    {"position beyond a float",
     {{"scenes/s/a.json",
       R"({"objects": [{"name": "A", "transform": {"position": [0, 1e39, 0]}}]})"}},
     Scene_Error_Kind::out_of_range,
     "scenes/s/a.json",
     "A",
     "transform.position"},
    {"scale beyond a float",
     {{"scenes/s/a.json", R"({"objects": [{"name": "A", "transform": {"scale": 1e39}}]})"}},
     Scene_Error_Kind::out_of_range,
     "scenes/s/a.json",
     "A",
     "transform.scale"},
    {"gravity beyond a float",
     {{"scenes/s/a.json", R"({"world": {"gravity": [0, -1e39, 0]}})"}},
     Scene_Error_Kind::out_of_range,
     "scenes/s/a.json",
     "",
     "world.gravity"},
    {"fixed-length array too short",
     {{"scenes/s/a.json", one_object(R"({"type": "Field_Zoo", "three": [1, 2]})")}},
     Scene_Error_Kind::wrong_length,
     "scenes/s/a.json",
     "A/B",
     "Field_Zoo.three"},
    {"vector with two numbers",
     {{"scenes/s/a.json", one_object(R"({"type": "Field_Zoo", "where": [1, 2]})")}},
     Scene_Error_Kind::wrong_length,
     "scenes/s/a.json",
     "A/B",
     "Field_Zoo.where"},
    {"dangling node reference",
     {{"scenes/s/a.json", one_object(R"({"type": "Field_Zoo", "mouth_trans": "A/Nobody"})")}},
     Scene_Error_Kind::dangling_reference,
     "scenes/s/a.json",
     "A/B",
     "Field_Zoo.mouth_trans"},
    {"component reference to an object without it",
     {{"scenes/s/a.json", one_object(R"({"type": "Field_Zoo", "hulu_rend": "A"})")}},
     Scene_Error_Kind::wrong_component,
     "scenes/s/a.json",
     "A/B",
     "Field_Zoo.hulu_rend"},
    {"component reference naming the wrong class",
     {{"scenes/s/a.json",
       one_object(
           R"({"type": "Audio_Source"}, {"type": "Field_Zoo", "hulu_rend": {"ref": "A/B", "component": "Audio_Source"}})")}},
     Scene_Error_Kind::wrong_component,
     "scenes/s/a.json",
     "A/B",
     "Field_Zoo.hulu_rend"},
    {"missing template",
     {{"scenes/s/a.json", one_object(R"({"type": "Field_Zoo", "prefab": "nowhere"})")}},
     Scene_Error_Kind::missing_template,
     "scenes/s/a.json",
     "A/B",
     ""},
    {"broken template names the template file",
     {{"scenes/s/a.json", one_object(R"({"type": "Field_Zoo", "prefab": "t"})")},
      {"templates/t.json", R"({"name": "T", "components": [{"type": "Field_Zoo", "flag": 1}]})"}},
     Scene_Error_Kind::wrong_type,
     "templates/t.json",
     "T",
     "Field_Zoo.flag"},
    {"missing picture",
     {{"scenes/s/a.json",
       one_object(R"({"type": "Field_Zoo", "photo_tex": "pictures/none.png"})")}},
     Scene_Error_Kind::missing_asset,
     "scenes/s/a.json",
     "A/B",
     "Field_Zoo.photo_tex"},
    {"unknown sound",
     {{"scenes/s/a.json", one_object(R"({"type": "Audio_Source", "clip": "trumpet"})")}},
     Scene_Error_Kind::missing_asset,
     "scenes/s/a.json",
     "A/B",
     "Audio_Source.clip"},
    {"same root in two files",
     {{"scenes/s/a.json", R"({"objects": [{"name": "Monk"}]})"},
      {"scenes/s/b.json", R"({"objects": [{"name": "Monk"}]})"}},
     Scene_Error_Kind::duplicate_name,
     "scenes/s/b.json",
     "Monk",
     ""},
    {"object without a name",
     {{"scenes/s/a.json", R"({"objects": [{"name": "A", "children": [{"tag": "x"}]}]})"}},
     Scene_Error_Kind::bad_object,
     "scenes/s/a.json",
     "A/(object)",
     "name"},
    {"button bound to a method nobody offers",
     {{"scenes/s/a.json",
       one_object(
           R"({"type": "Field_Zoo"}, {"type": "Button", "on_click": [{"target": "A/B", "method": "Field_Zoo.Tickle"}]})")}},
     Scene_Error_Kind::unknown_method,
     "scenes/s/a.json",
     "A/B",
     "Button.on_click[0].method"},
    {"story tables that do not hold together",
     {{"scenes/s/a.json",
       one_object(R"({"type": "Treasure_Manager", "all_clip_step_tatal_score_list": [0, 100]})")}},
     Scene_Error_Kind::inconsistent_fields,
     "scenes/s/a.json",
     "A/B",
     "Treasure_Manager"},
    {"button bound to an object without the class",
     {{"scenes/s/a.json",
       one_object(
           R"({"type": "Button", "on_click": [{"target": "A", "method": "Field_Zoo.Poke"}]})")}},
     Scene_Error_Kind::wrong_component,
     "scenes/s/a.json",
     "A/B",
     "Button.on_click[0].target"},
};

struct Bad_Scene_File : Scene_File, ::testing::WithParamInterface<Bad_Case> {
    Scratch_Folder scratch{"tumble_bad_scene_"};
    // Refers into scratch, so scratch must stay declared above it: members are initialised in the
    // order of their declaration.
    const fs::path& dir = scratch.path;
    Bad_Scene_File() {
        for (auto& [name, text] : GetParam().files) {
            fs::create_directories((dir / name).parent_path());
            // The unnamed stream closes at the end of the statement, so the text is on disk before
            // the test body loads it.
            std::ofstream(dir / name) << text;
        }
        world.register_scene("s", scene_folder_builder(dir / "scenes" / "s", dir));
    }
};

// Runs once for each row of bad_cases. The fixture's constructor has already written the files and
// registered the scene, so the body only loads, compares the error, and then checks what is left
// behind.
TEST_P(Bad_Scene_File, GivesItsKindAndNamesFileObjectAndField) {
    const Bad_Case& c = GetParam();
    try {
        world.load_scene_now("s");
        // FAIL() returns from the test, so a load that wrongly succeeds does not go on to the
        // checks below.
        FAIL() << c.what << ": loaded without an error";
    } catch (const Scene_Error& e) {
        EXPECT_EQ(e.kind, c.kind) << e.what();
        EXPECT_EQ(e.file, c.file) << e.what();
        EXPECT_EQ(e.object_path, c.object_path) << e.what();
        EXPECT_EQ(e.field, c.field) << e.what();
    }
    // Nothing of the half-read scene is left to run.
    EXPECT_TRUE(world.roots().empty());
    // The validation reports the same problem without running anything.
    auto errors = validate_scene_assets(dir);
    // Stops here when the list is empty, since front() on an empty list is undefined.
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front().kind, c.kind);
}

// Nesting far deeper than any scene needs is refused with an error, not a crash.
TEST_F(Scene_File, ObjectsNestedTooDeepAreRefused) {
    Scratch_Folder scratch{"tumble_deep_scene_"};
    std::string nested = R"({"name": "N"})";
    // Starts from one object and wraps it 19999 times, giving 20000 levels, far past the 64 that
    // the error message names.
    for (int depth = 1; depth < 20000; ++depth)
        nested = R"({"name": "N", "children": [)" + nested + "]}";
    fs::create_directories(scratch.path / "scenes" / "s");
    std::ofstream(scratch.path / "scenes" / "s" / "a.json") << R"({"objects": [)" << nested << "]}";
    world.register_scene("s", scene_folder_builder(scratch.path / "scenes" / "s", scratch.path));
    try {
        world.load_scene_now("s");
        FAIL() << "loaded without an error";
    } catch (const Scene_Error& e) {
        EXPECT_EQ(e.kind, Scene_Error_Kind::bad_object);
        EXPECT_EQ(e.field, "children");
        // The limit is checked as text, so a change of the loader's limit or of this wording has
        // to be made here too.
        EXPECT_NE(std::string(e.what()).find("deeper than 64"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(world.roots().empty());
}

std::string case_name(const ::testing::TestParamInfo<Bad_Case>& info) {
    std::string name;
    // GoogleTest allows only letters, digits and underscores in these names: "fixed-length array
    // too short" becomes "fixed_length_array_too_short". The cast matters because isalnum is
    // undefined for a negative char.
    for (const char* p = info.param.what; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

// Has to stay below bad_cases in the same file, so that the table is initialised before its rows
// are taken from it.
INSTANTIATE_TEST_SUITE_P(Table, Bad_Scene_File, ::testing::ValuesIn(bad_cases), case_name);

// Parsed scene files are kept between loads; a file that changes in between is read again.
TEST_F(Scene_File, AFileChangedBetweenLoadsIsReadAgain) {
    Scratch_Folder scratch{"tumble_reload_"};
    const fs::path file = scratch.path / "scenes" / "s" / "a.json";
    fs::create_directories(file.parent_path());
    // Registered once, before a.json exists, so the builder has to look into the folder at each
    // load and not when it is made.
    world.register_scene("s", scene_folder_builder(file.parent_path(), scratch.path));
    // Neighbouring names differ in length, so the file's size changes on every write even if two
    // writes get the same timestamp. The return to "First" shows that a third load is still not
    // answered with the second's content.
    for (const char* name : {"First", "Second", "First"}) {
        SCOPED_TRACE(name);
        // Opening the stream empties the old file first, and the stream closes at the end of the
        // statement, before the load.
        std::ofstream(file) << R"({"objects": [{"name": ")" << name << R"("}]})";
        world.load_scene_now("s");
        // One root, not two or three: each load replaces the objects of the load before it.
        ASSERT_EQ(world.roots().size(), 1u);
        EXPECT_EQ(world.roots().front().name(), name);
    }
}

}  // namespace
}  // namespace tumble
