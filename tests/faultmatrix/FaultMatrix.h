// The fault matrix: every operation run once clean, to count its bus calls
// and the opcodes it sends, then once under each fault (a failed Nth bulk or
// control call, a refused status for each opcode, short reads, the cable
// pulled at the Nth call), in both emulator modes. After each run the
// PC folder and the served folder are compared with their snapshots taken
// before, and the link must work again after Reset (and a reconnect when the
// cable was pulled).
#pragma once

#include <algorithm>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "EmulatedReceiver.h"
#include "ReceiverLink.h"

namespace faultmatrix {

namespace fs = std::filesystem;

// ---- files ----

inline std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteBytes(const fs::path& path, const std::string& strBytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << strBytes;
}

// Bytes that differ from file to file and from offset to offset.
inline std::string Pattern(size_t nSize, unsigned nSeed) {
    std::string str(nSize, '\0');
    uint32_t x = nSeed * 2654435761u + 1;
    for (char& c : str) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return str;
}

constexpr const char* kFolder = "<dir>";

// Every entry below root: relative path -> bytes, kFolder for folders.
using Snapshot = std::map<std::string, std::string>;

inline Snapshot Snap(const fs::path& root) {
    Snapshot snap;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string strRel = fs::relative(it->path(), root).string();
        snap[strRel] = it->is_directory() ? std::string(kFolder) : ReadBytes(it->path());
    }
    return snap;
}

// Makes every entry of a snapshot below root.
inline void Plant(const fs::path& root, const Snapshot& snap) {
    fs::create_directories(root);
    for (const auto& [strRel, strBytes] : snap) {
        if (strBytes == kFolder) fs::create_directories(root / strRel);
        else WriteBytes(root / strRel, strBytes);
    }
}

inline std::string Describe(const std::string& strBytes) {
    if (strBytes == kFolder) return "a folder";
    return std::to_string(strBytes.size()) + " bytes";
}

// ---- faults ----

enum class EFaultKind { FailCall, Refuse, ShortRead, Unplug };

inline const char* KindName(EFaultKind kind) {
    switch (kind) {
        case EFaultKind::FailCall: return "FailCall";
        case EFaultKind::Refuse: return "Refuse";
        case EFaultKind::ShortRead: return "ShortRead";
        case EFaultKind::Unplug: return "Unplug";
    }
    return "?";
}

struct Fault {
    EFaultKind kind = EFaultKind::FailCall;
    int n = 0;         // the call (FailCall, Unplug) or the bytes missing (ShortRead)
    char cOpcode = 0;  // Refuse

    std::string Name() const {
        switch (kind) {
            case EFaultKind::FailCall: return "fail call " + std::to_string(n);
            case EFaultKind::Refuse: return std::string("refuse '") + cOpcode + "'";
            case EFaultKind::ShortRead: return "short reads by " + std::to_string(n);
            case EFaultKind::Unplug: return "unplug at call " + std::to_string(n);
        }
        return "?";
    }
    void Arm(CEmulatedReceiver& emu) const {
        switch (kind) {
            case EFaultKind::FailCall: emu.FailCall(n); break;
            case EFaultKind::Refuse: emu.RefuseOpcode(cOpcode, 1); break;
            case EFaultKind::ShortRead: emu.ShortReads(n); break;
            case EFaultKind::Unplug: emu.UnplugAtCall(n); break;
        }
    }
};

// Every opcode of the protocol; each is cleared after a run.
constexpr const char* kOpcodes = "JKLMNOPRSTUV";

inline void Disarm(CEmulatedReceiver& emu) {
    emu.FailCall(0);
    emu.UnplugAtCall(0);
    emu.ShortReads(0);
    for (const char* p = kOpcodes; *p; ++p) emu.RefuseOpcode(*p, 0);
}

// What a clean run did on the bus.
struct CleanRun {
    uint64_t nCalls = 0;          // bulk and control calls
    std::set<char> setOpcodes;    // opcodes of the wrappers it sent
};

inline std::set<char> OpcodesSent(const std::vector<EmuCall>& vecCalls) {
    std::set<char> setOps;
    for (const EmuCall& c : vecCalls)
        if (c.kind == EmuCall::BulkWrite && c.ep == 0x01 && c.size == 23 && c.data.size() >= 23 &&
            std::memcmp(c.data.data(), "USBC", 4) == 0)
            setOps.insert(char(c.data[15]));
    return setOps;
}

// The faults of one kind for an operation whose clean run is given.
inline std::vector<Fault> FaultsOf(EFaultKind kind, const CleanRun& clean) {
    std::vector<Fault> vec;
    switch (kind) {
        case EFaultKind::FailCall:
        case EFaultKind::Unplug:
            for (uint64_t n = 1; n <= clean.nCalls; ++n) vec.push_back(Fault{kind, int(n), 0});
            break;
        case EFaultKind::Refuse:
            for (char c : clean.setOpcodes) vec.push_back(Fault{kind, 0, c});
            break;
        case EFaultKind::ShortRead:
            // One byte short: counts, sizes and statuses lose their last byte.
            // Thirteen short: a status block delivers nothing at all.
            for (int n : {1, 13}) vec.push_back(Fault{kind, n, 0});
            break;
    }
    return vec;
}

// The clean run, then one run under each fault of the kind. runOnce(pFault)
// runs the operation once (pFault null: without a fault) and returns what
// the run counted.
template <class RunOnce>
void RunFaultMatrix(EFaultKind kind, const RunOnce& runOnce) {
    CleanRun clean;
    {
        SCOPED_TRACE("clean run");
        clean = runOnce(nullptr);
    }
    ASSERT_FALSE(::testing::Test::HasFailure()) << "the operation fails without a fault";
    ASSERT_GT(clean.nCalls, 0u);
    const std::vector<Fault> vecFaults = FaultsOf(kind, clean);
    for (const Fault& fault : vecFaults) {
        SCOPED_TRACE(fault.Name());
        runOnce(&fault);
    }
    // How many faulty runs this entry made, in the test's XML output.
    ::testing::Test::RecordProperty("faults", int(vecFaults.size()));
}

// ---- the parameters of each table: emulator mode and fault kind ----

struct MatrixParam {
    bool bStrict = false;
    EFaultKind kind = EFaultKind::FailCall;
};

inline std::vector<MatrixParam> AllParams() {
    std::vector<MatrixParam> vec;
    for (bool bStrict : {false, true})
        for (EFaultKind kind : {EFaultKind::FailCall, EFaultKind::Refuse, EFaultKind::ShortRead, EFaultKind::Unplug})
            vec.push_back(MatrixParam{bStrict, kind});
    return vec;
}

inline void PrintTo(const MatrixParam& param, std::ostream* pOut) {
    *pOut << (param.bStrict ? "strict " : "lenient ") << KindName(param.kind);
}

inline std::string ParamName(const ::testing::TestParamInfo<MatrixParam>& info) {
    return std::string(info.param.bStrict ? "Strict" : "Lenient") + KindName(info.param.kind);
}

// ---- checks ----

// What the user asked for, against which the folders are judged.
struct Expected {
    // New PC entries the operation may make: each, when present, must be
    // complete (these exact bytes, or a folder).
    Snapshot pcNew;
    // Receiver entries the user asked to remove (delete, format, the old
    // name of a rename): they may go.
    std::set<std::string> setReceiverMayGo;
    // Receiver files the user asked to replace: old bytes or these new
    // bytes, complete, never missing and never partial.
    Snapshot receiverReplaced;
    // New receiver entries the operation may make (a failed copy may leave
    // one partial when the receiver cannot be reached to remove it). Any
    // other new entry is a copy gone to the wrong place, except a temporary
    // ".qv~" name of a send that the receiver could not finish.
    std::set<std::string> setReceiverNew;
};

// No PC file lost or half-written, no temporary receive folder left.
inline void CheckPcFolder(const Snapshot& before, const Snapshot& after, const Expected& expected) {
    for (const auto& [strRel, strBytes] : before) {
        auto it = after.find(strRel);
        if (it == after.end()) ADD_FAILURE() << "PC entry lost: " << strRel;
        else if (it->second != strBytes)
            ADD_FAILURE() << "PC entry changed: " << strRel << " was " << Describe(strBytes) << ", is "
                          << Describe(it->second);
    }
    for (const auto& [strRel, strBytes] : after) {
        if (before.count(strRel)) continue;
        if (fs::path(strRel).filename().string().rfind(".quorvane-", 0) == 0) {
            ADD_FAILURE() << "temporary receive folder left on the PC: " << strRel;
            continue;
        }
        if (fs::path(strRel).parent_path().filename().string().rfind(".quorvane-", 0) == 0) continue;
        auto it = expected.pcNew.find(strRel);
        if (it == expected.pcNew.end()) ADD_FAILURE() << "unexpected new PC entry: " << strRel;
        else if (it->second != strBytes)
            ADD_FAILURE() << "half-written PC file: " << strRel << " holds " << Describe(strBytes) << " of "
                          << Describe(it->second);
    }
}

// No receiver entry lost that the user did not ask to remove or replace.
inline void CheckReceiverFolder(const Snapshot& before, const Snapshot& after, const Expected& expected) {
    for (const auto& [strRel, strBytes] : before) {
        if (expected.setReceiverMayGo.count(strRel)) continue;
        auto it = after.find(strRel);
        auto itNew = expected.receiverReplaced.find(strRel);
        if (it == after.end()) {
            // The one window no order of Delete and Rename can close: the
            // receiver went between the two. The complete new copy then
            // survives under the replacement's temporary name.
            const bool bNewCopyKept =
                itNew != expected.receiverReplaced.end() &&
                std::any_of(after.begin(), after.end(), [&](const auto& entry) {
                    const fs::path path(entry.first);
                    const std::string strFile = path.filename().string();
                    return path.parent_path() == fs::path(strRel).parent_path() && strFile.rfind(".qv", 0) == 0 &&
                           strFile.find('~') != std::string::npos &&
                           fs::path(strRel).filename().string().rfind(strFile.substr(strFile.find('~') + 1), 0) == 0 &&
                           entry.second == itNew->second;
                });
            if (!bNewCopyKept) ADD_FAILURE() << "receiver entry lost: " << strRel;
        } else if (itNew != expected.receiverReplaced.end()) {
            if (it->second != strBytes && it->second != itNew->second)
                ADD_FAILURE() << "replaced receiver file is neither the old nor the new copy: " << strRel
                              << " holds " << Describe(it->second);
        } else if (it->second != strBytes) {
            ADD_FAILURE() << "receiver entry changed: " << strRel << " was " << Describe(strBytes) << ", is "
                          << Describe(it->second);
        }
    }
    for (const auto& [strRel, strBytes] : after) {
        if (before.count(strRel) || expected.setReceiverNew.count(strRel)) continue;
        if (fs::path(strRel).filename().string().rfind(".qv", 0) == 0) continue;
        ADD_FAILURE() << "unexpected new receiver entry: " << strRel << " (" << Describe(strBytes) << ")";
    }
}

// The root's entry names as the served folder holds them, sorted.
inline std::vector<std::string> RootNames(const fs::path& root) {
    std::vector<std::string> vec;
    for (const auto& e : fs::directory_iterator(root)) vec.push_back(e.path().filename().string());
    std::sort(vec.begin(), vec.end());
    return vec;
}

// A result code the link defines: RL_OK or one of its negative codes.
inline bool IsKnownResult(int nResult) {
    return nResult == RL_OK || (nResult < 0 && std::string(ResultCodeText(nResult)) != "unknown error");
}

// The link works again: Reset (or, after the cable was pulled or when the
// link is not connected, a plug-in and a reconnect), then a clean
// ChangeDir("/") and listing of the root.
inline void CheckRecovers(CEmulatedReceiver& emu, CReceiverLink& link, const fs::path& receiverRoot,
                          bool bReconnect) {
    Disarm(emu);
    emu.SetUnplugged(false);
    if (bReconnect || link.m_hDevice == nullptr) {
        link.Close();
        ASSERT_EQ(link.InitVeltraSTB(1, 0, 0), RL_OK) << "reconnect";
        ASSERT_EQ(link.StartComm(), RL_OK) << "start communication after reconnecting";
    }
    ASSERT_EQ(link.Reset(), RL_OK) << "Reset";
    ASSERT_EQ(link.ChangeDir("/"), RL_OK) << "ChangeDir(\"/\") after Reset";
    ASSERT_EQ(link.GetDirList(), RL_OK) << "GetDirList after Reset";
    std::vector<std::string> vecListed;
    for (uint32_t i = 0; i < link.ListedCount(); ++i) vecListed.push_back(EntryName(link.Entries()[i]));
    std::sort(vecListed.begin(), vecListed.end());
    EXPECT_EQ(vecListed, RootNames(receiverRoot)) << "listing after Reset";
}

// Folders of one test: the PC side and the receiver's served folder.
inline fs::path TestRoot(const char* pPrefix) {
    const auto* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string strName = std::string(pInfo->test_suite_name()) + "-" + pInfo->name();
    for (char& c : strName)
        if (c == '/') c = '_';
    return fs::temp_directory_path() / (std::string(pPrefix) + std::to_string(::getpid()) + "-" + strName);
}

// The receiver at USB 1.1 speed: 4096-byte sends and 512-byte receives, so
// small files take several chunks.
inline void UseFullSpeed(CEmulatedReceiver& emu) {
    emu.SetDevices({EmuDeviceSpec{0, uint16_t(RECEIVER_VID), uint16_t(RECEIVER_PID), 0x0110}});
}

// A fresh start for one run below root: the PC folder root/pc and the
// receiver's disk root/receiver planted anew, and a new emulated receiver
// serving the disk in the mode asked, at USB 1.1 chunk sizes, with the disk
// figures given. The call log keeps bytes only for the clean run.
inline std::unique_ptr<CEmulatedReceiver> StartRun(const fs::path& root, const Snapshot& pc,
                                                   const Snapshot& receiver, bool bStrict, bool bClean,
                                                   uint64_t nFree, uint64_t nTotal) {
    fs::remove_all(root);
    Plant(root / "pc", pc);
    Plant(root / "receiver", receiver);
    auto pEmu = std::make_unique<CEmulatedReceiver>((root / "receiver").string());
    pEmu->SetStrict(bStrict);
    UseFullSpeed(*pEmu);
    pEmu->SetDiskSpace(nFree, nTotal);
    pEmu->SetRecordData(bClean);
    return pEmu;
}

// What both matrices hold: a temporary root with the PC folder and the
// receiver's disk below it, the emulated receiver of the current run and
// the link.
class CMatrixTest : public ::testing::TestWithParam<MatrixParam> {
protected:
    fs::path Pc(const std::string& strRel = "") const { return strRel.empty() ? m_root / "pc" : m_root / "pc" / strRel; }
    fs::path Rx(const std::string& strRel = "") const {
        return strRel.empty() ? m_root / "receiver" : m_root / "receiver" / strRel;
    }
    // Closes the link, ends the emulated receiver and removes the root.
    void EndRuns() {
        m_link.Close();
        m_pEmu.reset();
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

    fs::path m_root;
    std::unique_ptr<CEmulatedReceiver> m_pEmu;
    CReceiverLink m_link;
};

}  // namespace faultmatrix
