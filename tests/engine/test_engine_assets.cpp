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

struct Temp_Folder {
    fs::path path;
    explicit Temp_Folder(const std::string& name)
        : path(fs::temp_directory_path() / ("tumble-assets-" + name)) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Temp_Folder() { fs::remove_all(path); }
    void write(const fs::path& relative, const std::string& bytes) const {
        fs::create_directories((path / relative).parent_path());
        std::ofstream(path / relative, std::ios::binary) << bytes;
    }
};

TEST(Assets, AFileIsReadWholeByItsAssetPathAndNothingOutsideTheFolder) {
    Temp_Folder root("read");
    const fs::path assets = root.path / "assets";
    // Bytes a text read would change: a NUL, CR LF, no newline at the end.
    const std::string bytes("{\"a\": 1}\r\n\0tail", 15);
    root.write("assets/scenes/0/10_round.json", bytes);
    root.write("assets/deploy.json", "{}");
    root.write("secret.txt", "outside");
    fs::create_directories(assets / "templates");

    Asset_Error error{};
    auto read = read_asset(assets, "scenes/0/10_round.json", &error);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, bytes);
    EXPECT_EQ(read_asset(assets, "./scenes/0/../../deploy.json"), "{}");
    root.write("assets/empty.json", "");  // read as nothing, not as unreadable
    EXPECT_EQ(read_asset(assets, "empty.json"), "");

    struct Case {
        const char* path;
        Asset_Error_Kind kind;
    };
    for (Case c :
         {Case{"", Asset_Error_Kind::bad_path}, Case{"../secret.txt", Asset_Error_Kind::bad_path},
          Case{"scenes/../../secret.txt", Asset_Error_Kind::bad_path},
          Case{"/etc/hostname", Asset_Error_Kind::bad_path},
          Case{"scenes/9/10_round.json", Asset_Error_Kind::missing},
          Case{"templates", Asset_Error_Kind::not_a_file}}) {
        SCOPED_TRACE(c.path);
        Asset_Error e{};
        EXPECT_FALSE(read_asset(assets, c.path, &e));
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_FALSE(e.message.empty());
    }
    Asset_Error missing{};
    read_asset(assets, "textures/no.png", &missing);
    EXPECT_NE(missing.message.find((assets / "textures/no.png").string()), std::string::npos)
        << missing.message;
}

TEST(Assets, TheAssetFolderIsFoundBesideTheProgram) {
    Temp_Folder root("find");
    root.write("build/assets/scenes/0/10.json", "{}");
    root.write("usr/share/tumble/assets/scenes/0/10.json", "{}");
    root.write("half/assets/templates/t.json", "{}");  // no scenes: not an asset folder

    EXPECT_EQ(find_asset_folder(root.path / "build" / "tumble"), root.path / "build" / "assets");
    EXPECT_EQ(find_asset_folder(root.path / "usr" / "bin" / "tumble"),
              root.path / "usr" / "share" / "tumble" / "assets");
    EXPECT_EQ(find_asset_folder(root.path / "half" / "tumble"), fs::path());
    EXPECT_EQ(find_asset_folder(root.path / "elsewhere" / "tumble"), fs::path());
}

}  // namespace
