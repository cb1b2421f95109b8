// A scratch folder for one test case: ctest runs cases side by side, so each gets a folder
// named after itself under the system's temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

namespace tumble {

inline std::filesystem::path scratch_folder(const std::string& prefix) {
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = prefix + info->test_suite_name() + "_" + info->name();
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return std::filesystem::temp_directory_path() / name;
}

}  // namespace tumble
