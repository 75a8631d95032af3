// Shared fixture of the mount tests: a folder served by the emulated
// receiver, the file system mounted for real on a folder of the test (FUSE
// in this process, served by a thread), and the tools a user would run on it.
// Every test unmounts in its teardown, whatever happened.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "../support/FileBytes.h"
#include "EmulatedReceiver.h"
#include "FuseMount.h"
#include "ReceiverConnect.h"
#include "ReceiverFs.h"
#include "ReceiverLink.h"

namespace mounttest {

namespace fs = std::filesystem;

using testfiles::RandomBytes;
using testfiles::ReadAll;
using testfiles::WriteAll;

// Single quotes for sh.
inline std::string Quote(const std::string& str) {
    std::string out = "'";
    for (char c : str) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

class MountTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access("/dev/fuse", R_OK | W_OK) != 0)
            GTEST_SKIP() << "/dev/fuse is missing or not usable here: the mount cannot be tested";
        if (std::system("command -v fusermount3 >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "fusermount3 (Debian package fuse3) is not installed: the mount cannot be tested";
        m_root = fs::temp_directory_path() /
                 ("qv-mount-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        m_disk = m_root / "disk";
        m_mnt = m_root / "mnt";
        m_pc = m_root / "pc";
        for (const fs::path& p : {m_disk, m_mnt, m_pc}) fs::create_directories(p);
        m_pEmu = std::make_unique<CEmulatedReceiver>(m_disk.string());
        m_pEmu->SetRecordData(false);
        m_pEmu->Install();
    }

    void TearDown() override {
        Unmount();
        m_link.Close();
        m_pEmu.reset();
        if (!m_root.empty()) fs::remove_all(m_root);
    }

    // Connects and mounts, the file system seeing names in eCharset.
    void Mount(EReceiverCharset eCharset = EReceiverCharset::Cp949, size_t nReadAhead = 1 << 20) {
        ASSERT_EQ(ConnectReceiver(m_link, false).nResult, RL_OK);
        ReceiverFsOptions options;
        options.eCharset = eCharset;
        options.nUid = ::getuid();
        options.nGid = ::getgid();
        options.nTime = 1700000000;
        options.strSpoolDir = m_root.string();
        options.nReadAhead = nReadAhead;
        options.listingAge = m_listingAge;
        m_pFs = std::make_unique<CReceiverFs>(m_link, options);
        m_pMount = std::make_unique<CFuseMount>(*m_pFs);
        ASSERT_EQ(m_pMount->Mount(m_mnt.string()), "");
        m_loop = std::thread([this] { m_pMount->Run(); });
    }

    // Detaches the mount (lazily, so that it never waits for a user), lets
    // the loop end and closes the receiver's side.
    void Unmount() {
        if (!m_pMount) return;
        m_pMount->Detach();
        if (m_loop.joinable()) m_loop.join();
        m_pMount->Unmount();
        m_pFs->Shutdown();
        m_pMount.reset();
        m_pFs.reset();
    }

    // Runs a command line in sh, bounded so that a hang fails instead of
    // holding the test; its exit status.
    int Run(const std::string& strCommand) {
        const int nStatus = std::system(("timeout -k 5 60 sh -c " + Quote(strCommand)).c_str());
        return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    }
    // The command's standard output.
    std::string Output(const std::string& strCommand) {
        std::string strOut;
        FILE* pPipe = ::popen(("timeout -k 5 60 sh -c " + Quote(strCommand)).c_str(), "r");
        if (!pPipe) return strOut;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, pPipe)) > 0) strOut.append(buf, n);
        ::pclose(pPipe);
        return strOut;
    }

    // The receiver disk's entries whose names start with a temporary prefix
    // of the safe send or the replacing rename: none may be left over.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> vec;
        for (const auto& entry : fs::recursive_directory_iterator(m_disk)) {
            const std::string strName = entry.path().filename().string();
            if (strName.starts_with(".qv")) vec.push_back(entry.path().string());
        }
        return vec;
    }

    std::string M(const std::string& rel) const { return (m_mnt / rel).string(); }

    fs::path m_root, m_disk, m_mnt, m_pc;
    std::unique_ptr<CEmulatedReceiver> m_pEmu;
    CReceiverLink m_link;
    std::unique_ptr<CReceiverFs> m_pFs;
    std::unique_ptr<CFuseMount> m_pMount;
    std::thread m_loop;
    std::chrono::milliseconds m_listingAge{2000};  // set before Mount
};

}  // namespace mounttest
