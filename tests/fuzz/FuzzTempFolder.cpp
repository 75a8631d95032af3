/*
 * Makes unique scratch folders under a root taken from QUORVANE_FUZZ_TMP, a writable /dev/shm,
 * TMPDIR or /tmp, in that order, and keeps each path so one exit handler removes them all.
 */
#include "FuzzTempFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

std::vector<std::string>& Folders() {
    static std::vector<std::string> s_vecFolders;
    return s_vecFolders;
}

void RemoveFolders() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing during exit.
    for (const std::string& str : Folders()) std::filesystem::remove_all(str, ec);
}

std::string ScratchRoot() {
    if (const char* p = std::getenv("QUORVANE_FUZZ_TMP"); p && *p) return p;
    struct stat st {};
    if (::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && ::access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    if (const char* p = std::getenv("TMPDIR"); p && *p) return p;
    return "/tmp";
}

}  // namespace

std::string MakeFuzzScratchFolder(const char* pWhat) {
    std::string strTemplate = ScratchRoot() + "/quorvane-fuzz-" + pWhat + "-XXXXXX";
    if (!::mkdtemp(strTemplate.data())) FuzzFault("cannot make a scratch folder " + strTemplate);
    // The handler is registered only with the first folder; later ones join the same list.
    if (Folders().empty()) std::atexit(RemoveFolders);
    Folders().push_back(strTemplate);
    return strTemplate;
}

void FuzzFault(const std::string& strWhat) {
    std::fprintf(stderr, "fuzz finding: %s\n", strWhat.c_str());
    std::fflush(stderr);
    // abort runs no atexit handlers, so the scratch folders stay behind.
    std::abort();
}
