// Helpers of the usbfs tests: a served folder per test and file bytes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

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

inline std::string RandomBytes(size_t nSize, uint32_t nSeed) {
    std::mt19937 gen(nSeed);
    std::string str(nSize, '\0');
    for (char& c : str) c = char(gen());
    return str;
}

inline std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const fs::path& path, const std::string& strBytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << strBytes;
}

}  // namespace usbfs_test
