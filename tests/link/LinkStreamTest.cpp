// The link's streaming read: the same bus traffic as RecvFile, whatever
// split the caller reads in, and the receiver file left for the caller to
// close after a failure.

#include "LinkTestSupport.h"

using namespace linktest;

namespace {

// A wrapper without its tag: what must match between the two ways of reading.
struct WireCommand {
    uint32_t length;
    uint8_t flags;
    std::vector<uint8_t> cb;
    bool operator==(const WireCommand&) const = default;
};

void PrintTo(const WireCommand& c, std::ostream* os) {
    *os << "'" << char(c.cb[0]) << "' length " << c.length << " flags " << int(c.flags) << " cb";
    for (uint8_t b : c.cb) *os << ' ' << int(b);
}

}  // namespace

class StreamTest : public PcFolderLinkTest {
protected:
    void ListRoot() {
        ASSERT_EQ(m_link.ChangeDir("/"), RL_OK);
        ASSERT_EQ(m_link.GetDirList(), RL_OK);
        m_pEmu->ClearCalls();
    }

    // The wrappers and the data phases' lengths since the last ClearCalls.
    std::vector<WireCommand> Commands() const {
        std::vector<WireCommand> out;
        for (const Cbw& c : Wrappers()) out.push_back({c.length, c.flags, c.cb});
        return out;
    }
    std::vector<int> ReadSizes() const {
        std::vector<int> out;
        for (const EmuCall& c : CallsOf(EmuCall::BulkRead)) out.push_back(c.size);
        return out;
    }

    // Streams /name in reads of nStep bytes; the bytes delivered.
    std::string Stream(const std::string& name, uint64_t nSize, size_t nStep) {
        std::string out;
        EXPECT_EQ(m_link.OpenRead("/" + name, nSize), RL_OK);
        std::vector<uint8_t> buf(nStep);
        for (;;) {
            size_t nGot = 0;
            EXPECT_EQ(m_link.ReadNext(buf.data(), buf.size(), &nGot), RL_OK);
            EXPECT_EQ(m_link.ReadPosition(), out.size() + nGot);
            out.append(reinterpret_cast<const char*>(buf.data()), nGot);
            if (nGot < nStep) break;
        }
        EXPECT_EQ(m_link.CloseRead(), RL_OK);
        return out;
    }
};

TEST_F(StreamTest, AnySplitOfReadsSendsExactlyWhatRecvFileSends) {
    constexpr size_t kChunk = 32768;  // USB 2.0
    struct Case {
        size_t nSize;
        size_t nStep;
    };
    const Case cases[] = {
        {0, 4096},                      // opened and closed, no chunk
        {1000, 1},                      // byte by byte out of one short chunk
        {kChunk * 3, kChunk},           // whole chunks straight through
        {kChunk * 2 + 17, 4096},        // small reads across chunk ends
        {kChunk * 2 + 17, kChunk + 1},  // reads that straddle chunks
        {kChunk * 5 + 3, 1 << 20},      // one read larger than the file
    };
    Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "size " << c.nSize << ", reads of " << c.nStep);
        const std::string name = "f" + std::to_string(c.nSize);
        const std::string bytes = RandomBytes(c.nSize, uint32_t(c.nSize));
        MakeFile(name, bytes);
        ListRoot();
        ASSERT_EQ(m_link.RecvFile((m_local / name).string(), "/" + name), RL_OK);
        const auto recvCommands = Commands();
        const auto recvReads = ReadSizes();
        m_pEmu->ClearCalls();

        EXPECT_EQ(Stream(name, c.nSize, c.nStep), bytes);
        EXPECT_EQ(Commands(), recvCommands);
        EXPECT_EQ(ReadSizes(), recvReads);
        EXPECT_EQ(ReadAll(m_local / name), bytes);
        EXPECT_FALSE(m_pEmu->FileOpen());
        fs::remove(m_local / name);
    }
}

TEST_F(StreamTest, FailedChunkLeavesTheReceiverFileOpenUntilCloseRead) {
    MakeFile("f", RandomBytes(100000, 5));
    Connect();
    ASSERT_EQ(m_link.OpenRead("/f", 100000), RL_OK);
    std::vector<uint8_t> buf(1000);
    size_t nGot = 0;
    ASSERT_EQ(m_link.ReadNext(buf.data(), buf.size(), &nGot), RL_OK);
    m_pEmu->RefuseOpcode('O');
    // The first 1000 bytes came from the first chunk; the refused one is the second.
    std::vector<uint8_t> big(70000);
    EXPECT_EQ(m_link.ReadNext(big.data(), big.size(), &nGot), RL_ERR_STATUS);
    m_pEmu->RefuseOpcode('O', 0);
    EXPECT_EQ(nGot, 31768u);  // the rest of the first chunk was still delivered
    EXPECT_TRUE(m_pEmu->FileOpen());
    EXPECT_TRUE(m_link.IsReadOpen());
    EXPECT_EQ(m_link.CloseRead(), RL_OK);
    EXPECT_FALSE(m_pEmu->FileOpen());
    EXPECT_FALSE(m_link.IsReadOpen());
    EXPECT_EQ(m_link.ReadNext(buf.data(), buf.size(), &nGot), RL_ERR_BAD_MODE);
}

TEST_F(StreamTest, StopRequestEndsTheStreamAndAnotherTransferReplacesIt) {
    MakeFile("f", RandomBytes(100000, 9));
    MakeFile("g", "g");
    Connect();
    ASSERT_EQ(m_link.OpenRead("/f", 100000), RL_OK);
    std::vector<uint8_t> buf(40000);
    size_t nGot = 0;
    m_link.m_bStop = 1;
    EXPECT_EQ(m_link.ReadNext(buf.data(), buf.size(), &nGot), RL_ERR_STATUS);
    EXPECT_EQ(nGot, 0u);
    m_link.m_bStop = 0;
    // A receive opens the receiver's one file: the stream is gone with it.
    ListRoot();
    ASSERT_EQ(m_link.RecvFile((m_local / "g").string(), "/g"), RL_OK);
    EXPECT_FALSE(m_link.IsReadOpen());
    EXPECT_EQ(ReadAll(m_local / "g"), "g");
}
