// The fault matrix of the link's operations and of quorvane-cli's recursive
// get and put (run in process), in both emulator modes.
#include <sys/stat.h>
#include <unistd.h>

#include "CliSession.h"
#include "FaultMatrix.h"

namespace {

using namespace faultmatrix;

// quorvane-cli's failure, in place of a link result: it must have said so on
// stderr.
constexpr int kCliFailed = RL_ERR_STATUS;

class LinkFaultMatrix : public CMatrixTest {
protected:
    struct Operation {
        Snapshot pc, receiver;  // both folders before
        bool bConnect = true;   // connected before the fault is armed
        bool bReconnect = false;  // after a failure the caller disconnects
        std::function<void()> prepare;  // run before the fault is armed
        std::function<int()> run;       // the operation, as its callers run it
        Expected expected;
        std::function<void()> checkSuccess;  // on RL_OK: the whole effect is there
        std::function<void()> checkFailure;  // on a failure
    };

    void SetUp() override { m_root = TestRoot("qv-fm-"); }
    void TearDown() override { EndRuns(); }

    // One run of op, clean or under a fault; the clean run's figures.
    CleanRun RunOnce(const Operation& op, const Fault* pFault) {
        CleanRun clean;
        m_link.Close();
        m_pEmu.reset();
        m_pEmu = StartRun(m_root, op.pc, op.receiver, GetParam().bStrict, pFault == nullptr, m_nFree, m_nTotal);
        m_pEmu->Install();
        if (op.bConnect) {
            EXPECT_EQ(m_link.InitVeltraSTB(1, 0, 0), RL_OK);
            EXPECT_EQ(m_link.StartComm(), RL_OK);
        }
        if (op.prepare) op.prepare();
        if (::testing::Test::HasFailure()) return clean;
        const Snapshot pcBefore = Snap(Pc());
        const Snapshot receiverBefore = Snap(Rx());

        m_pEmu->ClearCalls();
        if (pFault) pFault->Arm(*m_pEmu);
        const int nResult = op.run();
        clean.nCalls = m_pEmu->TransactionCount();
        clean.setOpcodes = OpcodesSent(m_pEmu->Calls());
        Disarm(*m_pEmu);

        if (!pFault) {
            EXPECT_EQ(nResult, RL_OK) << "the clean run failed";
        }
        EXPECT_TRUE(IsKnownResult(nResult)) << "result " << nResult;
        if (nResult == RL_OK) {
            SCOPED_TRACE("reported as success");
            if (op.checkSuccess) op.checkSuccess();
        } else if (op.checkFailure) {
            SCOPED_TRACE("reported as failure " + std::to_string(nResult));
            op.checkFailure();
        }
        CheckPcFolder(pcBefore, Snap(Pc()), op.expected);
        CheckReceiverFolder(receiverBefore, Snap(Rx()), op.expected);
        CheckRecovers(*m_pEmu, m_link, Rx(),
                      op.bReconnect || (pFault && pFault->kind == EFaultKind::Unplug));
        return clean;
    }

    // The clean run, then one run under each fault of this test's kind.
    void RunMatrix(const Operation& op) {
        RunFaultMatrix(GetParam().kind, [&](const Fault* pFault) { return RunOnce(op, pFault); });
    }

    // Runs a quorvane-cli command in process; its failure must be reported
    // on stderr.
    int RunCli(const std::function<int(cli::CCliSession&)>& command) {
        cli::CCliSession session(m_link, false);
        ::testing::internal::CaptureStderr();
        const int nStatus = command(session);
        const std::string strErr = ::testing::internal::GetCapturedStderr();
        if (nStatus == cli::kExitOk) return RL_OK;
        EXPECT_NE(strErr.find("quorvane-cli: "), std::string::npos) << "exit status " << nStatus
                                                                    << " without a message";
        return kCliFailed;
    }

    void ExpectFile(const fs::path& path, const std::string& strBytes) {
        EXPECT_TRUE(fs::is_regular_file(path) && ReadBytes(path) == strBytes)
            << path << ": expected " << Describe(strBytes)
            << (fs::exists(path) ? ", holds " + Describe(ReadBytes(path)) : ", missing");
    }

    // Every entry of tree (relative to under) is there with its bytes.
    void ExpectTree(const fs::path& under, const Snapshot& tree) {
        for (const auto& [strRel, strBytes] : tree) {
            if (strBytes == kFolder) EXPECT_TRUE(fs::is_directory(under / strRel)) << strRel;
            else ExpectFile(under / strRel, strBytes);
        }
    }

    std::vector<std::string> ListedNames() const {
        std::vector<std::string> vec;
        for (uint32_t i = 0; i < m_link.ListedCount(); ++i) vec.push_back(EntryName(m_link.Entries()[i]));
        return vec;
    }

    uint64_t m_nFree = 1000000000000ULL;
    uint64_t m_nTotal = 2000000000000ULL;
};

// Connect as the window does: find and open, start communication, change
// to the root and list it. A failed connect is followed by a disconnect.
TEST_P(LinkFaultMatrix, Connect) {
    Operation op;
    op.receiver = {{"a.bin", Pattern(100, 1)}, {"D", kFolder}};
    op.bConnect = false;
    op.bReconnect = true;
    op.run = [&] {
        int n = m_link.InitVeltraSTB(1, 0, 0);
        if (n >= 0) n = m_link.StartComm();
        if (n >= 0) n = m_link.ChangeDir("/");
        if (n >= 0) n = m_link.GetDirList();
        return n;
    };
    op.checkSuccess = [&] {
        EXPECT_NE(m_link.m_hDevice, nullptr);
        std::vector<std::string> vec = ListedNames();
        std::sort(vec.begin(), vec.end());
        EXPECT_EQ(vec, (std::vector<std::string>{"D", "a.bin"}));
    };
    RunMatrix(op);
}

TEST_P(LinkFaultMatrix, ChangeFolder) {
    Operation op;
    op.receiver = {{"D", kFolder}, {"D/E", kFolder}, {"D/x.bin", "x"}};
    op.run = [&] { return m_link.ChangeDir("/D/E"); };
    op.checkSuccess = [&] { EXPECT_EQ(m_pEmu->CurrentDir(), "/D/E"); };
    RunMatrix(op);
}

// A listing of a folder after the listing of a smaller one: on success the
// new entries, each with its kind and size; on failure no entry at all (the
// old listing is gone, so nothing can read it).
TEST_P(LinkFaultMatrix, Listing) {
    Operation op;
    op.receiver = {{"top.bin", "t"}, {"D", kFolder}};
    const std::vector<std::pair<std::string, size_t>> vecFiles = {
        {"a.bin", 1}, {"b.bin", 300}, {"c.bin", 70000}, {"d.bin", 772}};
    for (const auto& [strName, nSize] : vecFiles) op.receiver["D/" + strName] = Pattern(nSize, unsigned(nSize));
    op.receiver["D/sub"] = kFolder;
    op.prepare = [&] {
        EXPECT_EQ(m_link.ChangeDir("/"), RL_OK);
        EXPECT_EQ(m_link.GetDirList(), RL_OK);
        EXPECT_EQ(m_link.ChangeDir("/D"), RL_OK);
    };
    op.run = [&] { return m_link.GetDirList(); };
    op.checkSuccess = [&] {
        ASSERT_EQ(m_link.ListedCount(), vecFiles.size() + 1);
        for (uint32_t i = 0; i < m_link.ListedCount(); ++i) {
            const DirEntry& e = m_link.Entries()[i];
            const std::string strName = EntryName(e);
            if (strName == "sub") {
                EXPECT_TRUE(EntryIsFolder(e));
                continue;
            }
            auto it = std::find_if(vecFiles.begin(), vecFiles.end(), [&](const auto& f) { return f.first == strName; });
            ASSERT_NE(it, vecFiles.end()) << "listed a name the folder does not hold: \"" << strName << "\"";
            EXPECT_FALSE(EntryIsFolder(e)) << strName;
            EXPECT_EQ(EntrySize(e), it->second) << strName;
        }
    };
    op.checkFailure = [&] { EXPECT_EQ(m_link.ListedCount(), 0u) << "entries of a failed listing are readable"; };
    RunMatrix(op);
}

// Figures whose every byte counts, so a short read cannot pass unnoticed.
TEST_P(LinkFaultMatrix, DiskFigures) {
    m_nFree = 3ULL * kSizeSplit + 0x2A000007;
    m_nTotal = 0x01020304ULL * kSizeSplit + 0x3ADE68B1;
    DiskInfo info{};
    Operation op;
    op.receiver = {{"a.bin", "a"}};
    op.run = [&] {
        info = DiskInfo{};
        return m_link.GetDiskInfo(&info);
    };
    op.checkSuccess = [&] {
        EXPECT_EQ(DiskFreeBytes(info), m_nFree);
        EXPECT_EQ(DiskTotalBytes(info), m_nTotal);
    };
    RunMatrix(op);
}

// SendFile of three chunks to a new name; a failed send is closed by the
// caller's AbortFile, as the transfer callers do.
TEST_P(LinkFaultMatrix, Send) {
    const std::string strBytes = Pattern(9000, 5);
    Operation op;
    op.pc = {{"src.bin", strBytes}};
    op.receiver = {{"keep.bin", Pattern(500, 6)}};
    op.expected.setReceiverNew = {"new.bin"};
    op.run = [&] {
        const int n = m_link.SendFile(Pc("src.bin").string(), "/new.bin");
        if (n < 0) m_link.AbortFile();
        return n;
    };
    op.checkSuccess = [&] {
        ExpectFile(Rx("new.bin"), strBytes);
        EXPECT_FALSE(m_pEmu->FileOpen()) << "the receiver file was left open";
    };
    RunMatrix(op);
}

// RecvFile of three chunks from a listed folder; after a failure the caller
// closes the transfer and removes what was written, as the link's callers
// must.
TEST_P(LinkFaultMatrix, Receive) {
    const std::string strBytes = Pattern(1300, 7);
    Operation op;
    op.pc = {{"mine.txt", "mine"}};
    op.receiver = {{"D/f.bin", strBytes}, {"D/g.bin", Pattern(40, 8)}};
    op.expected.pcNew = {{"f.bin", strBytes}};
    op.prepare = [&] {
        EXPECT_EQ(m_link.ChangeDir("/D"), RL_OK);
        EXPECT_EQ(m_link.GetDirList(), RL_OK);
    };
    op.run = [&] {
        const int n = m_link.RecvFile(Pc("f.bin").string(), "/D/f.bin");
        if (n < 0) {
            m_link.AbortFile();
            ::unlink(Pc("f.bin").c_str());
        }
        return n;
    };
    op.checkSuccess = [&] { ExpectFile(Pc("f.bin"), strBytes); };
    RunMatrix(op);
}

TEST_P(LinkFaultMatrix, MakeFolder) {
    Operation op;
    op.receiver = {{"keep.bin", "k"}};
    op.expected.setReceiverNew = {"New"};
    op.run = [&] { return m_link.MakeDir("/New"); };
    op.checkSuccess = [&] { EXPECT_TRUE(fs::is_directory(Rx("New"))); };
    RunMatrix(op);
}

// The file is under one of its two names whatever happens.
TEST_P(LinkFaultMatrix, Rename) {
    const std::string strBytes = Pattern(800, 9);
    Operation op;
    op.receiver = {{"old.bin", strBytes}, {"keep.bin", "k"}};
    op.expected.setReceiverMayGo = {"old.bin"};
    op.expected.setReceiverNew = {"new.bin"};
    op.run = [&] {
        const int n = m_link.Rename("/old.bin", "/new.bin");
        const bool bOld = fs::exists(Rx("old.bin")), bNew = fs::exists(Rx("new.bin"));
        EXPECT_TRUE(bOld != bNew) << "old name " << bOld << ", new name " << bNew;
        EXPECT_EQ(ReadBytes(bOld ? Rx("old.bin") : Rx("new.bin")), strBytes);
        return n;
    };
    op.checkSuccess = [&] {
        ExpectFile(Rx("new.bin"), strBytes);
        EXPECT_FALSE(fs::exists(Rx("old.bin")));
    };
    RunMatrix(op);
}

TEST_P(LinkFaultMatrix, Delete) {
    Operation op;
    op.receiver = {{"victim.bin", "v"}, {"keep.bin", "k"}};
    op.expected.setReceiverMayGo = {"victim.bin"};
    op.run = [&] { return m_link.Delete("/victim.bin"); };
    op.checkSuccess = [&] { EXPECT_FALSE(fs::exists(Rx("victim.bin"))); };
    RunMatrix(op);
}

TEST_P(LinkFaultMatrix, Format) {
    Operation op;
    op.pc = {{"mine.txt", "mine"}};
    op.receiver = {{"a.bin", "a"}, {"D", kFolder}, {"D/b.bin", "b"}};
    op.expected.setReceiverMayGo = {"a.bin", "D", "D/b.bin"};
    op.run = [&] { return m_link.Format(); };
    op.checkSuccess = [&] { EXPECT_TRUE(RootNames(Rx()).empty()); };
    RunMatrix(op);
}

// quorvane-cli get -r / DEST: the receiver's whole disk merged into a PC
// folder that already holds a file of its own.
TEST_P(LinkFaultMatrix, CliGetRecursive) {
    const Snapshot tree = {{"T", kFolder},
                           {"T/a.bin", Pattern(1300, 10)},
                           {"T/b.bin", ""},
                           {"T/sub", kFolder},
                           {"T/sub/c.bin", Pattern(700, 11)},
                           {"top.bin", Pattern(600, 12)}};
    Operation op;
    op.pc = {{"dest/mine.txt", "mine"}};
    op.receiver = tree;
    for (const auto& [strRel, strBytes] : tree) op.expected.pcNew["dest/" + strRel] = strBytes;
    op.run = [&] {
        cli::CopyOptions opt;
        opt.bRecursive = true;
        return RunCli([&](cli::CCliSession& s) { return s.Get("/", Pc("dest").string(), opt); });
    };
    op.checkSuccess = [&] { ExpectTree(Pc("dest"), tree); };
    RunMatrix(op);
}

// quorvane-cli put -r -f T /: a PC tree into the receiver, where T exists
// and holds an older copy of one file, which is replaced.
TEST_P(LinkFaultMatrix, CliPutRecursive) {
    const Snapshot tree = {{"T", kFolder},
                           {"T/a.bin", Pattern(9000, 13)},
                           {"T/n.bin", Pattern(100, 14)},
                           {"T/sub", kFolder},
                           {"T/sub/c.bin", Pattern(5000, 15)}};
    Operation op;
    op.pc = tree;
    op.receiver = {{"T", kFolder}, {"T/a.bin", Pattern(300, 16)}, {"keep.bin", Pattern(200, 17)}};
    op.expected.receiverReplaced = {{"T/a.bin", tree.at("T/a.bin")}};
    for (const auto& entry : tree) op.expected.setReceiverNew.insert(entry.first);
    op.run = [&] {
        cli::CopyOptions opt;
        opt.bRecursive = true;
        opt.bForce = true;
        return RunCli([&](cli::CCliSession& s) { return s.Put(Pc("T").string(), "/", opt); });
    };
    op.checkSuccess = [&] { ExpectTree(Rx(), tree); };
    RunMatrix(op);
}

INSTANTIATE_TEST_SUITE_P(Faults, LinkFaultMatrix, ::testing::ValuesIn(AllParams()), ParamName);

}  // namespace
