// Shipped files are read whole by asset path, never from outside the asset folder, and the
// asset folder is found beside the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets.h"

using namespace tumble;
namespace fs = std::filesystem;

namespace {

// A folder under the system's temporary directory, removed when the object goes. The path depends
// on the name alone, so two tests that may run at the same time need different names.
struct Temp_Folder {
    fs::path path;
    explicit Temp_Folder(const std::string& name)
        : path(fs::temp_directory_path() / ("tumble-assets-" + name)) {
        // Files left by a run that was cut short would otherwise still be there and could satisfy
        // a look-up.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Temp_Folder() { fs::remove_all(path); }
    void write(const fs::path& relative, const std::string& bytes) const {
        fs::create_directories((path / relative).parent_path());
        // The stream is a temporary, closed at the end of this statement, so the bytes are on file
        // before a test reads them.
        std::ofstream(path / relative, std::ios::binary) << bytes;
    }
};

TEST(Assets, AFileIsReadWholeByItsAssetPathAndNothingOutsideTheFolder) {
    Temp_Folder root("read");
    const fs::path assets = root.path / "assets";
    // Bytes a text read would change: a NUL, CR LF, no newline at the end.
    const std::string bytes("{\"a\": 1}\r\n\0tail", 15);
    // The length is given because a plain C string would end at the NUL: 8 bytes of JSON, 2 for CR
    // LF, 1 NUL and 4 for the tail make 15.
    root.write("assets/scenes/0/10_round.json", bytes);
    root.write("assets/deploy.json", "{}");
    root.write("secret.txt", "outside");
    fs::create_directories(assets / "templates");

    auto read = read_asset(assets, "scenes/0/10_round.json");
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(*read, bytes);
    // Going up is allowed as long as the path ends inside: two steps down and two up lead back to
    // assets/deploy.json.
    auto climbed = read_asset(assets, "./scenes/0/../../deploy.json");
    ASSERT_TRUE(climbed) << climbed.error().text();
    EXPECT_EQ(*climbed, "{}");
    root.write("assets/empty.json", "");  // read as nothing, not as unreadable
    auto empty = read_asset(assets, "empty.json");
    ASSERT_TRUE(empty) << empty.error().text();
    EXPECT_EQ(*empty, "");

    struct Case {
        const char* path;
        Asset_Error kind;
    };
    // secret.txt does exist beside the assets folder, so the climbing paths must be refused for
    // where they lead and not as missing. The templates folder was made above to get not_a_file.
    for (Case c : {Case{"", Asset_Error::bad_path}, Case{"../secret.txt", Asset_Error::bad_path},
                   Case{"scenes/../../secret.txt", Asset_Error::bad_path},
                   Case{"/etc/hostname", Asset_Error::bad_path},
                   Case{"scenes/9/10_round.json", Asset_Error::missing},
                   Case{"templates", Asset_Error::not_a_file}}) {
        SCOPED_TRACE(c.path);
        auto refused = read_asset(assets, c.path);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind, c.kind);
        EXPECT_FALSE(refused.error().message.empty());
    }
    auto missing = read_asset(assets, "textures/no.png");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "there is no file " + (assets / "textures/no.png").string());
}

TEST(Assets, TheAssetFolderIsFoundBesideTheProgram) {
    Temp_Folder root("find");
    root.write("build/assets/scenes/0/10.json", "{}");
    root.write("usr/share/tumble/assets/scenes/0/10.json", "{}");
    root.write("half/assets/templates/t.json", "{}");  // no scenes: not an asset folder

    // No program file is made here: the answer follows from the folder the program would be in,
    // either assets beside it or share/tumble/assets beside its bin folder.
    EXPECT_EQ(find_asset_folder(root.path / "build" / "tumble"), root.path / "build" / "assets");
    EXPECT_EQ(find_asset_folder(root.path / "usr" / "bin" / "tumble"),
              root.path / "usr" / "share" / "tumble" / "assets");
    EXPECT_EQ(find_asset_folder(root.path / "half" / "tumble"), fs::path());
    EXPECT_EQ(find_asset_folder(root.path / "elsewhere" / "tumble"), fs::path());
}

}  // namespace
