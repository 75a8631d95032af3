// Helpers of the usbfs tests: a served folder per test and file bytes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../support/FileBytes.h"

namespace usbfs_test {

namespace fs = std::filesystem;

// A fresh folder named after the running test.
inline fs::path TestFolder(const std::string& strWhat) {
    const fs::path path = fs::temp_directory_path() /
                          ("quorvane-usbfs-" + std::to_string(::getpid()) + "-" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" + strWhat);
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
}

using testfiles::RandomBytes;
using testfiles::ReadAll;
using testfiles::WriteAll;

}  // namespace usbfs_test
