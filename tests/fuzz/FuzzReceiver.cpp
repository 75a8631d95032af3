// Fuzz target: a hostile receiver against the link and the command-line
// tool's session.
//
// Every USB call is answered from the input (HostileUsb.h). One run connects,
// then performs up to kMaxOperations operations picked by the input: listing,
// disk figures, receiving a file and a tree into a fresh PC folder, sending a
// file and a tree, the management commands, Reset and reconnecting. Then it
// checks what must hold whatever the receiver answered:
// - nothing was created, changed or removed outside the destination folder;
// - the PC file that was there before is unchanged unless a copy with
//   --force ran;
// - no temporary receive folder is left behind;
// - every USB handle was closed.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "CliSession.h"
#include "FuzzTempFolder.h"
#include "HostileUsb.h"
#include "ReceiverLink.h"
#include "ReceiverNames.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMaxOperations = 6;
// Bounds of one run: every loop of the link makes USB calls, and past these
// the receiver is "unplugged".
constexpr unsigned kMaxCalls = 300;
constexpr size_t kMaxBytes = 1 << 20;

const std::string kKeepName = "keep.ts";
const std::string kKeepText = "a recording the user already has";

// The folders of the run, made once per process:
//   base/src      PC files sent to the receiver (never changed)
//   base/outer/   holds only the destination
//   base/outer/work  the destination, made fresh for each run
//   base/cwd      the working directory, stays empty
struct SFolders {
    std::string strBase, strSrc, strOuter, strWork, strCwd;
    std::map<std::string, std::string> mapSrc;  // relative path -> content
};

void WriteFile(const std::string& strPath, const std::string& strText) {
    std::ofstream out(strPath, std::ios::binary | std::ios::trunc);
    out << strText;
    if (!out) FuzzFault("cannot write " + strPath);
}

std::string ReadFile(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every entry below a folder: relative path -> content (folders "<dir>").
std::map<std::string, std::string> Snapshot(const std::string& strFolder) {
    std::map<std::string, std::string> map;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(strFolder, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        const std::string strRel = fs::relative(it->path(), strFolder).string();
        if (it->is_symlink()) map[strRel] = "<link>";
        else if (it->is_directory()) map[strRel] = "<dir>";
        else map[strRel] = ReadFile(it->path().string());
    }
    return map;
}

std::vector<std::string> Names(const std::string& strFolder) {
    std::vector<std::string> vec;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(strFolder, ec)) vec.push_back(entry.path().filename().string());
    std::sort(vec.begin(), vec.end());
    return vec;
}

const SFolders& Folders() {
    static const SFolders s_folders = [] {
        SFolders f;
        f.strBase = MakeFuzzScratchFolder("receiver");
        f.strSrc = f.strBase + "/src";
        f.strOuter = f.strBase + "/outer";
        f.strWork = f.strOuter + "/work";
        f.strCwd = f.strBase + "/cwd";
        for (const std::string& str : {f.strSrc, f.strSrc + "/tree", f.strSrc + "/tree/sub", f.strOuter, f.strCwd})
            fs::create_directory(str);
        WriteFile(f.strSrc + "/s.ts", std::string(3000, 's'));
        WriteFile(f.strSrc + "/tree/t1.ts", std::string(700, 't'));
        WriteFile(f.strSrc + "/tree/sub/t2.ts", "t2");
        f.mapSrc = Snapshot(f.strSrc);
        // Relative paths of the session, if any, resolve here.
        if (::chdir(f.strCwd.c_str()) != 0) FuzzFault("cannot enter " + f.strCwd);
        return f;
    }();
    return s_folders;
}

bool StartsWith(const std::string& str, const std::string& strPrefix) {
    return str.compare(0, strPrefix.size(), strPrefix) == 0;
}

void CheckAfterRun(const SFolders& f, bool bForced, const CHostileUsb& usb) {
    if (Names(f.strBase) != std::vector<std::string>{"cwd", "outer", "src"})
        FuzzFault("an entry appeared or vanished beside the destination's parent");
    if (Names(f.strOuter) != std::vector<std::string>{"work"})
        FuzzFault("an entry appeared or vanished beside the destination folder");
    if (!Names(f.strCwd).empty()) FuzzFault("an entry appeared in the working directory");
    if (Snapshot(f.strSrc) != f.mapSrc) FuzzFault("a PC file that was sent changed");

    const std::map<std::string, std::string> mapWork = Snapshot(f.strWork);
    const auto itKeep = mapWork.find(kKeepName);
    if (itKeep == mapWork.end()) FuzzFault("the existing PC file was removed");
    if (!bForced && itKeep->second != kKeepText)
        FuzzFault("the existing PC file was replaced without --force");
    for (const auto& [strRel, strContent] : mapWork) {
        const std::string strName = fs::path(strRel).filename().string();
        // A private receive folder: ".quorvane-XXXXXX" or ".quorvane-<pid>-XXXXXX".
        const std::string strPid = ".quorvane-" + std::to_string(::getpid()) + "-";
        // (A folder of that name that the receiver listed is a copy.)
        if (strContent == "<dir>" && !usb.ListedNames().count(strName) &&
            (StartsWith(strName, strPid) || (StartsWith(strName, ".quorvane-") && strName.size() == 16)))
            FuzzFault("a temporary receive folder was left behind: " + strRel);
    }
    if (usb.OpenHandles() != 0) FuzzFault("a USB handle was left open after Disconnect");
}

void RunOperation(uint8_t nOp, CFuzzInput& in, CReceiverLink& link, cli::CCliSession& session,
                  const SFolders& f, bool& bForced) {
    const std::string& strWork = f.strWork;
    switch (nOp % 16) {
    case 0: session.Ls("/"); break;
    case 1: session.Ls("/rec"); break;
    case 2: session.Df(); break;
    case 3:
    case 4:
    case 5: {
        static const char* const apRemote[] = {"/a.ts", "/", "/rec"};
        cli::CopyOptions opt;
        opt.bRecursive = nOp % 16 != 3;
        opt.bForce = in.Bit();
        bForced |= opt.bForce;
        session.Get(apRemote[nOp % 16 - 3], strWork, opt);
        break;
    }
    case 6: {
        cli::CopyOptions opt;
        opt.bForce = in.Bit();
        session.Put(f.strSrc + "/s.ts", "/", opt);
        break;
    }
    case 7: {
        cli::CopyOptions opt;
        opt.bRecursive = true;
        opt.bForce = in.Bit();
        session.Put(f.strSrc + "/tree", "/", opt);
        break;
    }
    case 8: session.MkDir("/new"); break;
    case 9: session.Rm("/a.ts", false); break;
    case 10: session.Rm("/rec", true); break;
    case 11: session.Mv("/a.ts", "/b.ts"); break;
    case 12: session.Format(); break;
    case 13: link.Reset(); break;
    case 14: {
        // The link's listing read directly: only what it holds is read.
        if (link.ChangeDir("/rec") != RL_OK) break;
        link.GetDirList();
        const DirEntry* pEntries = link.Entries();
        size_t nSum = 0;
        for (uint32_t i = 0; i < link.ListedCount(); ++i)
            nSum += EntryName(pEntries[i]).size() + EntrySize(pEntries[i]) % 7;
        if (nSum == size_t(-1)) FuzzFault("unreachable");
        FindListedEntry(link, "a.ts");
        break;
    }
    default:
        session.Disconnect(cli::kExitOk);
        session.Connect(true);
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const SFolders& f = Folders();
    std::error_code ec;
    fs::remove_all(f.strWork, ec);
    fs::create_directory(f.strWork);
    WriteFile(f.strWork + "/" + kKeepName, kKeepText);

    CFuzzInput in(pData, nSize);
    bool bForced = false;
    {
        CHostileUsb usb(in, kMaxCalls, kMaxBytes);
        CReceiverLink link;
        cli::CCliSession session(link, false);
        session.Connect(true);
        for (int i = 0; i < kMaxOperations && !in.Empty(); ++i)
            RunOperation(in.Byte(), in, link, session, f, bForced);
        session.Disconnect(cli::kExitOk);
        CheckAfterRun(f, bForced, usb);
    }
    fs::remove_all(f.strWork, ec);
    return 0;
}
