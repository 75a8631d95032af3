// The safe receive and the safe send against the emulated receiver: whatever
// fails, the user's files on both sides survive.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "LinkTestSupport.h"
#include "ReceiverNames.h"
#include "SafeCopy.h"

namespace {

using linktest::PcFolderLinkTest;
using linktest::ReadAll;
namespace fs = std::filesystem;

class SafeCopyTest : public PcFolderLinkTest {
protected:
    void SetUp() override {
        PcFolderLinkTest::SetUp();
        Connect();
    }
    // Writes the PC's copy in m_local in binary mode so the bytes land unchanged; MakeFile is what
    // puts the receiver's copy under m_root.
    void WritePc(const std::string& name, const std::string& bytes) {
        std::ofstream(m_local / name, std::ios::binary) << bytes;
    }
    // ReceiveFileSafely checks the remote name against the link's latest listing (a name missing
    // from it gives RL_ERR_NOT_LISTED), so each test lists the root before receiving.
    void ListRoot() {
        ASSERT_EQ(m_link.ChangeDir("/"), RL_OK);
        ASSERT_EQ(m_link.GetDirList(), RL_OK);
    }
    // Names in a folder, hidden ones included.
    static std::vector<std::string> Names(const fs::path& folder) {
        // Sorted so the comparisons with expected vectors do not depend on directory order; hidden
        // names are kept so that a leftover temporary receive folder would show up.
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(folder)) v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }
    // The CReceiveFolder is made in m_local itself, which is why the tests can check through Names
    // that no temporary folder outlives the receive.
    int Receive(const std::string& remote, const std::string& dest, bool bReplace) {
        CReceiveFolder folder(m_local.string());
        return ReceiveFileSafely(m_link, folder, remote, (m_local / dest).string(), bReplace);
    }

};

// ------------------------------------------------------------ receive

TEST_F(SafeCopyTest, ReceivePlacesACompleteCopyAndLeavesNoTemporaryFolder) {
    MakeFile("news.ts", std::string(70000, 'n'));
    ListRoot();
    EXPECT_EQ(Receive("/news.ts", "news.ts", false), RL_OK);
    EXPECT_EQ(ReadAll(m_local / "news.ts"), std::string(70000, 'n'));
    // Only the file remains, so the private receive folder was removed after the copy was placed.
    EXPECT_EQ(Names(m_local), std::vector<std::string>{"news.ts"});
}

TEST_F(SafeCopyTest, ReceiveReplacesOnlyWhenAskedAndNeverAFolder) {
    MakeFile("a.ts", "new");
    WritePc("a.ts", "old");
    fs::create_directories(m_local / "dir.ts");
    MakeFile("dir.ts", "x");
    ListRoot();
    // Without the replace flag, an existing PC file is refused and left as it was; with it, a PC
    // folder of that name is still refused.
    EXPECT_EQ(Receive("/a.ts", "a.ts", false), RL_ERR_LOCAL_EXISTS);
    EXPECT_EQ(ReadAll(m_local / "a.ts"), "old");
    EXPECT_EQ(Receive("/dir.ts", "dir.ts", true), RL_ERR_LOCAL_EXISTS);
    EXPECT_TRUE(fs::is_directory(m_local / "dir.ts"));
    EXPECT_EQ(Receive("/a.ts", "a.ts", true), RL_OK);
    EXPECT_EQ(ReadAll(m_local / "a.ts"), "new");
}

TEST_F(SafeCopyTest, FailedReceiveKeepsTheOldFileAndLeavesNothingBehind) {
    MakeFile("a.ts", std::string(100000, 'n'));
    WritePc("a.ts", "old");
    // Every call of the transfer in turn: open, chunks, close.
    for (int nth = 1; nth <= 12; ++nth) {
        SCOPED_TRACE(nth);
        // Each round starts from a reset link, so a failure in one round does not carry into the
        // next.
        m_link.Reset();
        ListRoot();
        m_pEmu->FailCall(nth);
        const int nResult = Receive("/a.ts", "a.ts", true);
        m_pEmu->FailCall(0);
        const std::string now = ReadAll(m_local / "a.ts");
        if (nResult == RL_OK) {
            EXPECT_EQ(now, std::string(100000, 'n'));
            WritePc("a.ts", "old");
        } else {
            EXPECT_LT(nResult, 0);
            EXPECT_EQ(now, "old");
        }
        EXPECT_EQ(Names(m_local), std::vector<std::string>{"a.ts"});
    }
}

TEST_F(SafeCopyTest, ReceiveRefusesNamesThatAreNotOneEntry) {
    MakeFile("a.ts", "x");
    ListRoot();
    // "/.." and a name holding a backslash are refused as bad names before any lookup. A
    // well-formed name that is not listed is refused with its own code, and nothing is created on
    // the PC.
    EXPECT_EQ(Receive("/..", "x", false), RL_ERR_BAD_NAME);
    EXPECT_EQ(Receive("/a\\b", "x", false), RL_ERR_BAD_NAME);
    EXPECT_EQ(Receive("/missing.ts", "x", false), RL_ERR_NOT_LISTED);
    EXPECT_TRUE(Names(m_local).empty());
}

TEST_F(SafeCopyTest, AFaultyListingIsNeverTakenForAFile) {
    // Listed twice (once with another size), empty, or with a separator.
    MakeFile("a.ts", std::string(5000, 'a'));
    WritePc("a.ts", "keep");
    // "a.ts" is now listed twice with different sizes, and there is also an empty name and a name
    // with a slash. Receiving "a.ts" must report ambiguity rather than pick one of the two
    // entries.
    m_pEmu->AddListedEntry("a.ts", false, 0);
    m_pEmu->AddListedEntry("", false, 10);
    m_pEmu->AddListedEntry("x/y", false, 10);
    ListRoot();
    EXPECT_EQ(Receive("/a.ts", "a.ts", true), RL_ERR_AMBIGUOUS);
    EXPECT_EQ(ReadAll(m_local / "a.ts"), "keep");
    EXPECT_EQ(FindListedEntry(m_link, "").kind, ListedEntry::File);  // it is listed...
    EXPECT_EQ(Receive("/", "empty", false), RL_ERR_BAD_NAME);      // ...but never a path
    EXPECT_EQ(Names(m_local), std::vector<std::string>{"a.ts"});
}

TEST_F(SafeCopyTest, StaleReceiveFoldersOfEndedProcessesAreRemoved) {
    // A pid that cannot be running, our own pid, and a folder of someone else's pattern.
    const std::string dead = ".quorvane-999999999-abcdef";
    const std::string mine = ".quorvane-" + std::to_string(::getpid()) + "-abcdef";
    for (const std::string& n : {dead, mine, std::string(".quorvane-notours")}) {
        fs::create_directories(m_local / n);
        std::ofstream(m_local / n / "part.ts") << "partial";
    }
    // Only the folder of the pid that cannot be running is removed, so the count is 1. The current
    // process's folder and the one outside the pattern both stay.
    EXPECT_EQ(RemoveStaleReceiveFolders(m_local.string()), 1);
    EXPECT_EQ(Names(m_local), (std::vector<std::string>{mine, ".quorvane-notours"}));
}

// ------------------------------------------------------------ send

class SafeSendTest : public SafeCopyTest {
protected:
    // The taken names are read straight from the served folder, each mapped to whether it is a
    // directory. The callback records that it was asked and returns the test's answer.
    int Send(const std::string& name, bool* pAsked = nullptr, bool bAnswer = false) {
        ReceiverFolderNames names;
        for (const auto& e : fs::directory_iterator(m_root))
            names[e.path().filename().string()] = e.is_directory();
        return SendFileSafely(m_link, (m_local / name).string(), "/", name, names,
                              [&](const std::string&) {
                                  if (pAsked) *pAsked = true;
                                  return bAnswer;
                              });
    }
};

TEST_F(SafeSendTest, ReplacingSendsUnderATemporaryNameFirst) {
    MakeFile("rec.ts", "old recording");
    WritePc("rec.ts", "new recording");
    ASSERT_EQ(Send("rec.ts"), RL_OK);
    EXPECT_EQ(ReadAll(m_root / "rec.ts"), "new recording");
    EXPECT_EQ(Names(m_root), std::vector<std::string>{"rec.ts"});
    // The data went to another name; only then was the old file deleted.
    std::vector<char> ops;
    // The first 'M' must come before the first 'T', and the last call must be 'R'. So the data
    // goes to another name before the old file is touched, and it is renamed into place at the
    // very end.
    for (const linktest::Cbw& c : Wrappers()) ops.push_back(c.Op());
    const auto itOpen = std::find(ops.begin(), ops.end(), 'M');
    const auto itDelete = std::find(ops.begin(), ops.end(), 'T');
    ASSERT_NE(itOpen, ops.end());
    ASSERT_NE(itDelete, ops.end());
    EXPECT_LT(itOpen, itDelete);
    EXPECT_EQ(ops.back(), 'R');
}

TEST_F(SafeSendTest, AFailedReplacementNeverLosesTheReceiversFile) {
    MakeFile("rec.ts", "old recording");
    WritePc("rec.ts", std::string(40000, 'n'));
    m_link.Close();
    // Reconnecting with this device gives 4096-byte chunks, so 40000 bytes take ten chunks, and 60
    // failure points reach every call of the send.
    m_pEmu->SetDevices({{0, RECEIVER_VID, RECEIVER_PID, 0x0110}});  // 4096-byte chunks
    Connect();
    for (int nth = 1; nth <= 60; ++nth) {
        SCOPED_TRACE(nth);
        m_pEmu->FailCall(nth);
        const int nResult = Send("rec.ts");
        m_pEmu->FailCall(0);
        m_link.Reset();
        const std::string now = ReadAll(m_root / "rec.ts");
        if (nResult == RL_OK) {
            EXPECT_EQ(now, std::string(40000, 'n'));
            MakeFile("rec.ts", "old recording");
        } else if (fs::exists(m_root / "rec.ts")) {
            EXPECT_EQ(now, "old recording");
        } else {
            // Only a failed final rename may leave the complete new copy
            // under its temporary name, and nothing else.
            ASSERT_EQ(Names(m_root).size(), 1u);
            EXPECT_EQ(ReadAll(m_root / Names(m_root)[0]), std::string(40000, 'n'));
            fs::rename(m_root / Names(m_root)[0], m_root / "rec.ts");
            MakeFile("rec.ts", "old recording");
        }
        EXPECT_EQ(Names(m_root), std::vector<std::string>{"rec.ts"});
    }
}

TEST_F(SafeSendTest, RefusedCloseIsAFailureAndKeepsTheOldFile) {
    MakeFile("rec.ts", "old recording");
    WritePc("rec.ts", "new");
    // The second call with a count of 0 lifts the refusal, so the tests that follow are not
    // affected.
    m_pEmu->RefuseOpcode('N');
    EXPECT_EQ(Send("rec.ts"), RL_ERR_STATUS);
    m_pEmu->RefuseOpcode('N', 0);
    EXPECT_EQ(ReadAll(m_root / "rec.ts"), "old recording");
}

TEST_F(SafeSendTest, NoRoomForBothCopiesAsksBeforeDeletingFirst) {
    MakeFile("rec.ts", "old recording");
    WritePc("rec.ts", "new recording");
    // With this disk space the old and new copies cannot both fit, so the callback must be asked
    // before anything is deleted. Declining returns kSendDeclined and keeps the old file, while
    // accepting completes the send.
    m_pEmu->SetDiskSpace(1000, 10000000);
    bool bAsked = false;
    EXPECT_EQ(Send("rec.ts", &bAsked, false), kSendDeclined);
    EXPECT_TRUE(bAsked);
    EXPECT_EQ(ReadAll(m_root / "rec.ts"), "old recording");
    bAsked = false;
    EXPECT_EQ(Send("rec.ts", &bAsked, true), RL_OK);
    EXPECT_TRUE(bAsked);
    EXPECT_EQ(ReadAll(m_root / "rec.ts"), "new recording");
}

TEST_F(SafeSendTest, NewNamesFoldersAndSpecialFiles) {
    WritePc("new.ts", "n");
    ASSERT_EQ(Send("new.ts"), RL_OK);
    EXPECT_EQ(ReadAll(m_root / "new.ts"), "n");

    fs::create_directories(m_root / "dir.ts");
    WritePc("dir.ts", "x");
    // A receiver folder with the target name is never replaced.
    EXPECT_EQ(Send("dir.ts"), RL_ERR_LOCAL_EXISTS);
    EXPECT_TRUE(fs::is_directory(m_root / "dir.ts"));

    ASSERT_EQ(::mkfifo((m_local / "pipe").c_str(), 0600), 0);
    m_pEmu->ClearCalls();
    // A FIFO is refused before any call reaches the link, which is shown by the wrappers being
    // empty after ClearCalls.
    EXPECT_EQ(Send("pipe"), RL_ERR_NOT_REGULAR);
    EXPECT_TRUE(Wrappers().empty());
}

TEST(TemporarySendNameTest, FitsTheReceiverAndAvoidsTakenNames) {
    // 59 bytes is the longest name the limit allows (60 is too long), so the temporary name cannot
    // simply extend the original name.
    const std::string longName(59, 'x');
    ReceiverFolderNames names{{longName, false}};
    const std::string first = TemporarySendName(longName, names);
    EXPECT_LE(first.size(), kMaxReceiverName);
    names[first] = false;
    // Once the first temporary name is marked as taken, the next one must differ from it and still
    // fit within the limit.
    const std::string second = TemporarySendName(longName, names);
    EXPECT_LE(second.size(), kMaxReceiverName);
    EXPECT_NE(second, first);
    EXPECT_FALSE(names.count(second));
}

}  // namespace
