// Every input kept for the fuzz targets (the findings that were fixed, and the seeds of
// the command line) runs through its target in the ordinary test suite too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "fuzz_targets.h"

namespace tumble::fuzz {
void wrong(const char* what) {
    throw std::logic_error(what);
}
}  // namespace tumble::fuzz

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputs_of(std::string_view target) {
    std::vector<fs::path> files;
    for (const char* root : {"regressions", "seeds"}) {
        fs::path folder = fs::path(TUMBLE_FUZZ_DIR) / root / target;
        std::error_code ec;
        for (auto& e : fs::directory_iterator(folder, ec))
            if (e.is_regular_file() && e.path().filename() != "README.md")
                files.push_back(e.path());
    }
    return files;
}

TEST(Fuzz_Regressions, EveryKeptInputPassesItsTarget) {
    for (const auto& target : tumble::fuzz::targets) {
        for (const fs::path& file : inputs_of(target.name)) {
            SCOPED_TRACE(file.string());
            std::ifstream in(file, std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            const std::string input = bytes.str();
            EXPECT_NO_THROW(
                target.run(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()));
        }
    }
}

}  // namespace
