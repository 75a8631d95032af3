// Whole files and made-up contents for the tests of every layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace testfiles {

// nSize pseudo-random bytes, the same for the same seed.
inline std::string RandomBytes(std::size_t nSize, std::uint32_t nSeed) {
    std::mt19937 gen(nSeed);
    std::string str(nSize, '\0');
    for (char& c : str) c = char(gen());
    return str;
}

// The file's bytes ("" when it cannot be read).
inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the file, making the folders above it.
inline void WriteAll(const std::filesystem::path& path, const std::string& strBytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << strBytes;
}

}  // namespace testfiles
