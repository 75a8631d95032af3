// The receiver-name codec on its own, and names going to the receiver and
// back through the link and the emulated receiver in each character set.
#include "ReceiverCharset.h"

#include <gtest/gtest.h>

#include "LinkTestSupport.h"
#include "ReceiverNames.h"
#include "SafeCopy.h"

namespace {

namespace fs = std::filesystem;

// "뉴스 특보.ts" and "Müll.ts" in each set.
const std::string kNewsUtf8 = "\xEB\x89\xB4\xEC\x8A\xA4 \xED\x8A\xB9\xEB\xB3\xB4.ts";
const std::string kNewsCp949 = "\xB4\xBA\xBD\xBA \xC6\xAF\xBA\xB8.ts";
const std::string kMuellUtf8 = "M\xC3\xBCll.ts";
const std::string kMuell1252 = "M\xFCll.ts";

struct CodecCase {
    EReceiverCharset eCharset;
    std::string strPc;        // the PC's UTF-8 name
    std::string strReceiver;  // its bytes on the receiver
};

TEST(ReceiverCharsetTest, EncodesAndDecodesEachSet) {
    const CodecCase cases[] = {
        {EReceiverCharset::Cp949, kNewsUtf8, kNewsCp949},
        {EReceiverCharset::Cp949, "plain.ts", "plain.ts"},
        {EReceiverCharset::Cp1252, kMuellUtf8, kMuell1252},
        {EReceiverCharset::Cp1252, "\xE2\x82\xAC 5.ts", "\x80 5.ts"},  // the euro sign
        {EReceiverCharset::Utf8, kNewsUtf8, kNewsUtf8},
        {EReceiverCharset::Utf8, kMuellUtf8, kMuellUtf8},
    };
    for (const CodecCase& c : cases) {
        SCOPED_TRACE(c.strPc);
        const CNameCodec codec(c.eCharset);
        std::string strBytes, strText;
        ASSERT_TRUE(codec.Encode(c.strPc, strBytes));
        EXPECT_EQ(strBytes, c.strReceiver);
        ASSERT_TRUE(codec.Decode(c.strReceiver, strText));
        EXPECT_EQ(strText, c.strPc);
        EXPECT_EQ(codec.Shown(c.strReceiver), c.strPc);
        EXPECT_EQ(codec.PcName(c.strReceiver), c.strPc);
    }
}

TEST(ReceiverCharsetTest, RefusesCharactersTheSetCannotHold) {
    std::string strOut;
    EXPECT_FALSE(CNameCodec(EReceiverCharset::Cp1252).Encode(kNewsUtf8, strOut));
    EXPECT_FALSE(CNameCodec(EReceiverCharset::Cp949).Encode("\xE0\xB8\x81.ts", strOut));  // a Thai letter
    EXPECT_FALSE(CNameCodec(EReceiverCharset::Cp949).Encode("\xF0\x9F\x93\xBA.ts", strOut));  // an emoji
    // A PC name that is not UTF-8 is already bytes and goes as it is.
    EXPECT_TRUE(CNameCodec(EReceiverCharset::Cp949).Encode("\xB4\xBA.ts", strOut));
    EXPECT_EQ(strOut, "\xB4\xBA.ts");
}

TEST(ReceiverCharsetTest, BytesThatDoNotDecodeAreShownEscapedAndParsedBack) {
    struct Case {
        EReceiverCharset eCharset;
        std::string strBytes;
        std::string strShown;     // the window's form
        std::string strEscaped;   // the command line's form
    };
    const Case cases[] = {
        // CP949 bytes under UTF-8 (two of them happen to be a UTF-8 letter).
        {EReceiverCharset::Utf8, kNewsCp949, "\\xB4\\xBA\\xBD\\xBA \xC6\xAF\\xBA\\xB8.ts",
         "\\xB4\\xBA\\xBD\\xBA \xC6\xAF\\xBA\\xB8.ts"},
        // A byte that begins no CP949 character, then ASCII.
        {EReceiverCharset::Cp949, "\xFF" "a\\b", "\\xFFa\\b", "\\xFFa\\\\b"},
        // A pair the decoder reads but the set would never write that way
        // (found by fuzzing): shown escaped, so the name comes back as it was.
        {EReceiverCharset::Cp949, "\xA2\xA2\xA2\xE8\xE8\xE8", "\xE2\x87\x94\\xA2\xEF\xA6\xBB\\xE8",
         "\xE2\x87\x94\\xA2\xEF\xA6\xBB\\xE8"},
        // Bytes Windows-1252 leaves undefined, and a control character.
        {EReceiverCharset::Cp1252, "x\x81\x8D\x01y", "x\\x81\\x8D\x01y", "x\\x81\\x8D\\x01y"},
        // A UTF-8 C1 control and an overlong form.
        {EReceiverCharset::Utf8, "\xC2\x85\xC0\xAF", "\xC2\x85\\xC0\\xAF", "\\xC2\\x85\\xC0\\xAF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strShown);
        const CNameCodec codec(c.eCharset);
        std::string strText;
        EXPECT_FALSE(codec.Decode(c.strBytes, strText));
        EXPECT_EQ(codec.Shown(c.strBytes), c.strShown);
        EXPECT_EQ(codec.Shown(c.strBytes, true), c.strEscaped);
        std::string strBack;
        ASSERT_TRUE(codec.ParseShown(c.strEscaped, strBack));
        EXPECT_EQ(strBack, c.strBytes);
        // An Upload keeps the bytes as the PC name; a Download sends them back.
        ASSERT_TRUE(codec.Encode(codec.PcName(c.strBytes), strBack));
        EXPECT_EQ(strBack, c.strBytes);
    }
    std::string strBack;
    ASSERT_TRUE(CNameCodec(EReceiverCharset::Cp949).ParseShown(kNewsUtf8, strBack));
    EXPECT_EQ(strBack, kNewsCp949);
}

TEST(ReceiverCharsetTest, TheLimitCountsReceiverBytes) {
    std::string str29, str30;
    for (int i = 0; i < 29; ++i) str29 += "\xEA\xB0\x80";  // 가
    str30 = str29 + "\xEA\xB0\x80";
    const CNameCodec codec(EReceiverCharset::Cp949);
    std::string strBytes;
    ASSERT_TRUE(codec.Encode(str29, strBytes));
    EXPECT_EQ(strBytes.size(), 58u);
    EXPECT_FALSE(IsReceiverNameTooLong(strBytes));
    ASSERT_TRUE(codec.Encode(str30, strBytes));
    EXPECT_TRUE(IsReceiverNameTooLong(strBytes));
}

TEST(ReceiverCharsetTest, NamesAndNumbersOfTheSets) {
    EReceiverCharset e{};
    ASSERT_TRUE(ParseReceiverCharset("CP949", e));
    EXPECT_EQ(e, EReceiverCharset::Cp949);
    ASSERT_TRUE(ParseReceiverCharset("utf8", e));
    EXPECT_EQ(e, EReceiverCharset::Utf8);
    EXPECT_FALSE(ParseReceiverCharset("latin9", e));
    EXPECT_FALSE(ReceiverCharsetFromNumber(3, e));
    EXPECT_FALSE(ReceiverCharsetFromNumber(-1, e));
    EXPECT_EQ(DefaultReceiverCharset(true), EReceiverCharset::Cp949);
    EXPECT_EQ(DefaultReceiverCharset(false), EReceiverCharset::Cp1252);
    for (int n = 0; n < 3; ++n) {
        ASSERT_TRUE(ReceiverCharsetFromNumber(n, e));
        EReceiverCharset eBack{};
        ASSERT_TRUE(ParseReceiverCharset(ReceiverCharsetName(e), eBack));
        EXPECT_EQ(eBack, e);
    }
}

// ------------------------------------------------------------ through the link

class CharsetRoundTripTest : public linktest::PcFolderLinkTest {
protected:
    void SetUp() override {
        PcFolderLinkTest::SetUp();
        fs::create_directories(m_local / "back");
        Connect();
    }
};

TEST_F(CharsetRoundTripTest, PcNameSentAsReceiverBytesListedAndUploadedBackUnderItsName) {
    const CodecCase cases[] = {
        {EReceiverCharset::Cp949, kNewsUtf8, kNewsCp949},
        {EReceiverCharset::Cp1252, kMuellUtf8, kMuell1252},
    };
    for (const CodecCase& c : cases) {
        SCOPED_TRACE(c.strPc);
        const CNameCodec codec(c.eCharset);
        const fs::path local = m_local / c.strPc;
        std::ofstream(local, std::ios::binary) << "recording " << c.strPc;

        // Download: the PC name is encoded, and the served folder holds those bytes.
        std::string strRemoteName;
        ASSERT_TRUE(codec.ReceiverName(c.strPc, strRemoteName));
        ReceiverFolderNames names;
        ASSERT_EQ(SendFileSafely(m_link, local.string(), "/", strRemoteName, names, nullptr), RL_OK);
        EXPECT_TRUE(fs::is_regular_file(m_root / c.strReceiver));
        EXPECT_FALSE(fs::exists(m_root / c.strPc));

        // Listed: the listing holds the bytes, shown as the PC name.
        ASSERT_EQ(m_link.ChangeDir("/"), RL_OK);
        ASSERT_EQ(m_link.GetDirList(), RL_OK);
        const ListedEntry entry = FindListedEntry(m_link, c.strReceiver);
        ASSERT_EQ(entry.kind, ListedEntry::File);
        EXPECT_EQ(codec.Shown(EntryName(m_link.Entries()[entry.nIndex])), c.strPc);

        // Upload into a new PC folder under the decoded name; nothing else is left there.
        CReceiveFolder folder((m_local / "back").string());
        const std::string strDest = (m_local / "back" / codec.PcName(c.strReceiver)).string();
        ASSERT_EQ(ReceiveFileSafely(m_link, folder, "/" + c.strReceiver, strDest, false), RL_OK);
        folder.Remove();
        std::ifstream in(m_local / "back" / c.strPc, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "recording " + c.strPc);
        EXPECT_FALSE(fs::exists(m_local / "back" / c.strReceiver));
    }
}

}  // namespace
