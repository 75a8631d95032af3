// Replays fuzz inputs through a target without libFuzzer: each argument is
// a file or a folder of files, fed one by one to LLVMFuzzerTestOneInput.
// Used by the test suite to run the committed corpora in every build.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize);

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::vector<fs::path> vecFiles;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        if (fs::is_directory(argv[i], ec)) {
            for (const auto& entry : fs::directory_iterator(argv[i], ec))
                if (entry.is_regular_file()) vecFiles.push_back(fs::absolute(entry.path()));
        } else if (fs::is_regular_file(argv[i], ec)) {
            vecFiles.push_back(fs::absolute(argv[i]));
        } else {
            std::fprintf(stderr, "replay: no such file or folder: %s\n", argv[i]);
            return 2;
        }
    }
    if (vecFiles.empty()) {
        std::fprintf(stderr, "replay: no inputs\n");
        return 2;
    }
    // Absolute paths: a target may change the working directory.
    std::sort(vecFiles.begin(), vecFiles.end());
    for (const fs::path& path : vecFiles) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
            return 2;
        }
        const std::vector<char> vecData((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::fprintf(stderr, "replay: %s (%zu bytes)\n", path.filename().c_str(), vecData.size());
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(vecData.data()), vecData.size());
    }
    std::printf("replayed %zu inputs\n", vecFiles.size());
    return 0;
}
