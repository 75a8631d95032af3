// Shared fixture for link tests: a temporary folder served by the emulated
// receiver, a link, and helpers that read the emulator's call log.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/FileBytes.h"
#include "EmulatedReceiver.h"
#include "ReceiverLink.h"

namespace linktest {

namespace fs = std::filesystem;

// Assembles four bytes from off upward, least significant first: bytes 0x01 0x02 0x00 0x00 give
// 0x0201. Indexing is unchecked, so off + 3 must lie inside v.
inline uint32_t LE32(const std::vector<uint8_t>& v, size_t off) {
    return uint32_t(v[off]) | uint32_t(v[off + 1]) << 8 | uint32_t(v[off + 2]) << 16 |
           uint32_t(v[off + 3]) << 24;
}
inline uint16_t LE16(const std::vector<uint8_t>& v, size_t off) {
    return uint16_t(v[off] | v[off + 1] << 8);
}

using testfiles::RandomBytes;
using testfiles::ReadAll;
using testfiles::WriteAll;

// A command wrapper as seen on the bus.
struct Cbw {
    uint32_t tag;
    uint32_t length;
    uint8_t flags;
    std::vector<uint8_t> cb;  // CB[0..7]
    char Op() const { return char(cb[0]); }
};

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name holds the process id and the test name, so parallel runs and separate
        // tests never share a root. remove_all first clears anything a crashed earlier run left
        // behind.
        m_root = fs::temp_directory_path() /
                 ("qv-link-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        m_pEmu = std::make_unique<CEmulatedReceiver>(m_root.string());
        m_pEmu->Install();
    }
    void TearDown() override {
        // The link is closed while the emulator it talks through still exists; only then is the
        // emulator destroyed and its folder removed.
        m_link.Close();
        m_pEmu.reset();
        fs::remove_all(m_root);
    }

    void Connect() {
        ASSERT_EQ(m_link.InitVeltraSTB(1, 0, 0), RL_OK);
        // Clearing the log after connecting means every test's call log starts with its own
        // traffic.
        m_pEmu->ClearCalls();
    }

    void MakeFile(const std::string& rel, const std::string& bytes) {
        fs::create_directories((m_root / rel).parent_path());
        std::ofstream(m_root / rel, std::ios::binary) << bytes;
    }

    // Every wrapper written to endpoint 0x01, in order.
    std::vector<Cbw> Wrappers() const {
        std::vector<Cbw> out;
        for (const EmuCall& c : m_pEmu->Calls()) {
            // A wrapper is recognised as a 23-byte write to endpoint 0x01 starting with "USBC".
            // The tag is read at offset 4, the length at 8, the flags at 12 and the eight CB bytes
            // at 15..22. Data phases of other sizes are skipped.
            if (c.kind != EmuCall::BulkWrite || c.ep != 0x01 || c.size != 23 || c.data.size() < 23)
                continue;
            if (std::memcmp(c.data.data(), "USBC", 4) != 0) continue;
            out.push_back({LE32(c.data, 4), LE32(c.data, 8), c.data[12],
                           std::vector<uint8_t>(c.data.begin() + 15, c.data.begin() + 23)});
        }
        return out;
    }

    // An ep of -1, the default, matches every endpoint.
    std::vector<EmuCall> CallsOf(EmuCall::Kind kind, int ep = -1) const {
        std::vector<EmuCall> out;
        for (const EmuCall& c : m_pEmu->Calls())
            if (c.kind == kind && (ep < 0 || c.ep == ep)) out.push_back(c);
        return out;
    }

    size_t BusCalls() const {
        size_t n = 0;
        for (const EmuCall& c : m_pEmu->Calls())
            n += c.kind == EmuCall::BulkWrite || c.kind == EmuCall::BulkRead ||
                 c.kind == EmuCall::ControlMsg;
        return n;
    }

    fs::path m_root;
    std::unique_ptr<CEmulatedReceiver> m_pEmu;
    CReceiverLink m_link;
};

// The link fixture with a PC folder beside the receiver's disk, for
// transfers between the two.
class PcFolderLinkTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        // The PC folder is a sibling named after the root plus "-pc". The base TearDown does not
        // touch it, so it is removed here.
        m_local = m_root.string() + "-pc";
        fs::remove_all(m_local);
        fs::create_directories(m_local);
    }
    void TearDown() override {
        LinkTest::TearDown();
        fs::remove_all(m_local);
    }

    fs::path m_local;  // the PC side
};

}  // namespace linktest
