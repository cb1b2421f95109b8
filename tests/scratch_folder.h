// A scratch folder for one test case: ctest runs cases side by side, and other checkouts
// on the same machine run the same cases, so each gets a folder named after itself and
// its process under the system's temporary folder, empty at the start and removed at the
// end.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace tumble {

struct Scratch_Folder {
    std::filesystem::path path;

    explicit Scratch_Folder(const std::string& prefix) {
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = prefix + info->test_suite_name() + "_" + info->name() + "_" +
                           std::to_string(::getpid());
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        path = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~Scratch_Folder() { std::filesystem::remove_all(path); }
    Scratch_Folder(const Scratch_Folder&) = delete;
    Scratch_Folder& operator=(const Scratch_Folder&) = delete;
};

}  // namespace tumble
