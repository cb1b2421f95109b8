// Pictures are read from their bytes (an asset read whole): a PNG gives its pixels, and a
// damaged or foreign file gives none and leaves the picture as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets.h"
#include "engine/picture/png_io.h"
#include "engine/render_components.h"

using namespace tumble;

TEST(Png, APictureReadsBackFromItsBytesAndABrokenOneLeavesThePictureAlone) {
    const auto file = std::filesystem::temp_directory_path() / "tumble-png-bytes.png";
    const std::vector<unsigned char> rgba = {255, 0, 0,   255, 0, 255, 0, 128,
                                             0,   0, 255, 0,   9, 9,   9, 9};
    ASSERT_TRUE(write_png(file, 2, 2, rgba));
    auto bytes = read_whole_file(file);
    std::filesystem::remove(file);
    ASSERT_TRUE(bytes);

    Texture_Data picture;
    ASSERT_TRUE(decode_png(*bytes, picture));
    EXPECT_EQ(picture.width, 2);
    EXPECT_EQ(picture.height, 2);
    EXPECT_EQ(picture.rgba, rgba);

    for (const std::string& broken :
         {bytes->substr(0, bytes->size() / 2), std::string("GIF89a not a png"), std::string()}) {
        Texture_Data untouched;
        untouched.width = 7;
        EXPECT_FALSE(decode_png(broken, untouched));
        EXPECT_EQ(untouched.width, 7);
        EXPECT_TRUE(untouched.rgba.empty());
    }
}
