// Tests of the emulated receiver, driven through the UsbApi table with raw
// wrapper bytes, without the link.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "EmulatedReceiver.h"
#include "ReceiverLink.h"
#include "UsbApi.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;
using Params = std::array<uint8_t, 7>;  // CB[1..7]

constexpr uint32_t kTag = 0x01020304;

// A 23-byte command wrapper.
Bytes Wrapper(uint8_t op, uint32_t nDataLen, bool bIn, const Params& params = {}, uint32_t nTag = kTag) {
    // Layout of the 23 bytes: "USBC", then the tag and the data length each as four bytes low
    // first, the direction byte (0x80 for IN, 0 for OUT), the fixed values 1 and 8, the opcode at
    // byte 15, and the seven parameters in bytes 16 to 22.
    Bytes b(23, 0);
    std::memcpy(b.data(), "USBC", 4);
    // Each pass stores one byte of each value, low byte first: a length of 360 (five 72-byte
    // records) gives 0x68 at byte 8, 0x01 at byte 9 and zero at bytes 10 and 11.
    for (int i = 0; i < 4; ++i) {
        b[size_t(4 + i)] = uint8_t(nTag >> (8 * i));
        b[size_t(8 + i)] = uint8_t(nDataLen >> (8 * i));
    }
    b[12] = bIn ? 0x80 : 0x00;
    b[13] = 1;
    b[14] = 8;
    b[15] = op;
    std::copy(params.begin(), params.end(), b.begin() + 16);
    return b;
}

// The receiver takes paths as NUL-ended strings, so "/" becomes two bytes; this is the length 2
// the strict-mode tests give by hand for 'V'.
Bytes PathPayload(const std::string& str) {
    Bytes b(str.begin(), str.end());
    b.push_back(0);
    return b;
}

// CB[1..7] of 'M': the mode and the size as three 16-bit words, high first.
Params OpenParams(uint8_t nMode, uint64_t nSize) {
    // Example: a size of 100000 (0x186A0) splits into the words 0x0000, 0x0001 and 0x86A0, stored
    // as 00 00, 01 00, A0 86 after the mode byte. Bits above 48 are dropped by the 16-bit casts.
    Params p{};
    p[0] = nMode;
    for (int w = 0; w < 3; ++w) {
        uint16_t n = uint16_t(nSize >> (16 * (2 - w)));
        p[size_t(1 + 2 * w)] = uint8_t(n);
        p[size_t(2 + 2 * w)] = uint8_t(n >> 8);
    }
    return p;
}

// The top byte is widened to unsigned before the 24-bit shift so a byte of 0x80 or more does not
// reach the sign bit of int.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

// Each count is the API's return value, so failures show as negative error codes such as -5 or -19
// instead of byte counts.
struct Reply {
    int nWrite = 0;   // result of the wrapper write
    int nData = 0;    // result of the data phase (0 when there was none)
    Bytes in;         // IN data delivered
    int nCsw = 0;     // result of the status read
    Bytes csw;
    // Only a complete 13-byte status yields byte 12; a short or failed status read gives -1, so it
    // can never pass as a success of 0.
    int Status() const { return csw.size() == 13 ? csw[12] : -1; }
};

void WriteFile(const std::string& strPath, const std::string& strText) {
    // Fails silently when the folder is missing; the tests check the result through ReadFile or
    // the file system.
    std::ofstream(strPath, std::ios::binary) << strText;
}

std::string ReadFile(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    // Returns an empty string when the file cannot be opened, which compares unequal to any
    // expected text.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets a fresh temporary folder holding the served "disk" and a sibling "outside" with a
// sentinel file, so any operation that escapes the served folder shows up as a change there.
class EmulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the X characters in place, which is why the template is a writable
        // array and not a string literal.
        char szTemplate[] = "/tmp/quorvane-emu-XXXXXX";
        ASSERT_NE(::mkdtemp(szTemplate), nullptr);
        m_strBase = szTemplate;
        m_strRoot = m_strBase + "/disk";
        m_strOutside = m_strBase + "/outside";
        fs::create_directory(m_strRoot);
        fs::create_directory(m_strOutside);
        WriteFile(m_strOutside + "/sentinel", "keep");
        // The emulator must be installed before OpenReceiver runs, so the handle comes from the
        // emulated table and not from the real library.
        m_pEmu = std::make_unique<CEmulatedReceiver>(m_strRoot);
        m_pEmu->Install();
        m_h = OpenReceiver();
        ASSERT_NE(m_h, nullptr);
    }

    void TearDown() override {
        // The handle is closed while the emulator is still installed, then the emulator is
        // destroyed, then the tree is removed; the error_code overload keeps a failed removal from
        // throwing during teardown.
        if (m_h) Usb().close(m_h);
        m_pEmu.reset();
        std::error_code ec;
        fs::remove_all(m_strBase, ec);
    }

    usb_dev_handle* OpenReceiver() {
        // The init, bus scan and device scan are called in this order before the bus list is read,
        // and each test's fixture handle comes from this path.
        Usb().init();
        Usb().find_busses();
        Usb().find_devices();
        // Returns the first record whose vendor and product match; when none does the fixture's
        // ASSERT stops the test.
        for (usb_bus* pBus = Usb().get_busses(); pBus; pBus = pBus->next)
            for (struct usb_device* pDev = pBus->devices; pDev; pDev = pDev->next)
                if (pDev->descriptor.idVendor == RECEIVER_VID && pDev->descriptor.idProduct == RECEIVER_PID)
                    return Usb().open(pDev);
        return nullptr;
    }

    Reply RunOut(uint8_t op, const Bytes& payload, const Params& params = {}) {
        // An OUT exchange: wrapper to endpoint 0x01 with the payload size as its data length, the
        // payload only when there is one, then the status read from 0x81.
        Reply r;
        Bytes w = Wrapper(op, uint32_t(payload.size()), false, params);
        r.nWrite = Usb().bulk_write(m_h, 0x01, reinterpret_cast<const char*>(w.data()), 23, 1000);
        if (!payload.empty())
            r.nData = Usb().bulk_write(m_h, 0x01, reinterpret_cast<const char*>(payload.data()),
                                       int(payload.size()), 1000);
        ReadCsw(r);
        return r;
    }

    Reply RunIn(uint8_t op, uint32_t nLen) {
        Reply r;
        Bytes w = Wrapper(op, nLen, true);
        r.nWrite = Usb().bulk_write(m_h, 0x01, reinterpret_cast<const char*>(w.data()), 23, 1000);
        if (nLen > 0) {
            // The buffer is prefilled with 0xEE and then cut to the count delivered, so only bytes
            // the receiver wrote remain and a failed read leaves it empty.
            r.in.assign(nLen, 0xEE);
            r.nData = Usb().bulk_read(m_h, 0x81, reinterpret_cast<char*>(r.in.data()), int(nLen), 1000);
            r.in.resize(size_t(std::max(r.nData, 0)));
        }
        ReadCsw(r);
        return r;
    }

    void ReadCsw(Reply& r) {
        // The read asks for 13 bytes only; the vector is trimmed to what came back, which lets
        // Status tell a short status from a full one.
        r.csw.assign(16, 0);
        r.nCsw = Usb().bulk_read(m_h, 0x81, reinterpret_cast<char*>(r.csw.data()), 13, 1000);
        r.csw.resize(size_t(std::max(r.nCsw, 0)));
    }

    int PathStatus(uint8_t op, const std::string& strPath) { return RunOut(op, PathPayload(strPath)).Status(); }

    int RenameStatus(const std::string& strOld, const std::string& strNew) {
        // The payload is the two NUL-ended paths back to back, and the parameters carry each
        // length including its NUL, low byte first in bytes 1-2 and 3-4: "/A" to "/C" gives 3 and
        // 3 over a six-byte payload.
        Bytes payload = PathPayload(strOld);
        Bytes tail = PathPayload(strNew);
        payload.insert(payload.end(), tail.begin(), tail.end());
        Params p{};
        p[1] = uint8_t(strOld.size() + 1);
        p[2] = uint8_t((strOld.size() + 1) >> 8);
        p[3] = uint8_t(strNew.size() + 1);
        p[4] = uint8_t((strNew.size() + 1) >> 8);
        return RunOut('R', payload, p).Status();
    }

    uint32_t Count() {
        Reply r = RunIn('J', 4);
        EXPECT_EQ(r.Status(), 0);
        // The count comes high byte first: bytes 0,0,1,44 decode to 300. Anything other than four
        // bytes yields 0.
        return r.in.size() == 4 ? uint32_t(r.in[0]) << 24 | r.in[1] << 16 | r.in[2] << 8 | r.in[3] : 0;
    }

    // 'J' then 'K', as the entries' names, types and sizes.
    std::vector<DirEntry> List() {
        // Every record is 72 bytes; the copy is capped at what arrived, so a short reply cannot
        // overrun the vector and entries it misses keep their value-initialized contents.
        uint32_t n = Count();
        std::vector<DirEntry> vec(n);
        if (n == 0) return vec;
        Reply r = RunIn('K', n * 72);
        EXPECT_EQ(r.Status(), 0);
        EXPECT_EQ(r.in.size(), size_t(n) * 72);
        std::memcpy(vec.data(), r.in.data(), std::min(r.in.size(), size_t(n) * 72));
        return vec;
    }

    std::vector<std::string> Names() {
        std::vector<std::string> vec;
        for (const auto& e : List()) vec.push_back(EntryName(e));
        return vec;
    }

    bool OutsideIntact() {
        // True only when the sentinel still holds its text and the folder has exactly that one
        // entry, so a file created there or the sentinel deleted both count as a change.
        return ReadFile(m_strOutside + "/sentinel") == "keep" &&
               std::distance(fs::directory_iterator(m_strOutside), fs::directory_iterator()) == 1;
    }

    std::string m_strBase, m_strRoot, m_strOutside;
    std::unique_ptr<CEmulatedReceiver> m_pEmu;
    usb_dev_handle* m_h = nullptr;
};

// ---- buses, devices, open and set-up ----

TEST_F(EmulatorTest, DefaultBusHoldsOneReceiver) {
    // With no device list set, the emulator shows one bus holding one receiver, and that record is
    // the one numbered 0.
    usb_bus* pBus = Usb().get_busses();
    ASSERT_NE(pBus, nullptr);
    EXPECT_EQ(pBus->next, nullptr);
    ASSERT_NE(pBus->devices, nullptr);
    EXPECT_EQ(pBus->devices->next, nullptr);
    EXPECT_EQ(pBus->devices->descriptor.idVendor, RECEIVER_VID);
    EXPECT_EQ(pBus->devices->descriptor.idProduct, RECEIVER_PID);
    EXPECT_EQ(pBus->devices->descriptor.bcdUSB, 0x0200);
    EXPECT_EQ(pBus->devices, m_pEmu->DeviceRecord(0));
}

TEST_F(EmulatorTest, SetDevicesBuildsLinkedBusesAndDevices) {
    // Each entry gives a bus number, vendor, product and USB version; the records are numbered in
    // this order and linked both ways within and between buses.
    m_pEmu->SetDevices({{0, 0x1234, 0x5678, 0x0110},
                        {1, uint16_t(RECEIVER_VID), 0x9999, 0x0200},
                        {1, uint16_t(RECEIVER_VID), uint16_t(RECEIVER_PID), 0x0201}});
    usb_bus* pBus0 = Usb().get_busses();
    ASSERT_NE(pBus0, nullptr);
    usb_bus* pBus1 = pBus0->next;
    ASSERT_NE(pBus1, nullptr);
    EXPECT_EQ(pBus1->prev, pBus0);
    EXPECT_EQ(pBus1->next, nullptr);
    ASSERT_EQ(pBus0->devices, m_pEmu->DeviceRecord(0));
    EXPECT_EQ(pBus0->devices->next, nullptr);
    EXPECT_EQ(pBus0->devices->descriptor.bcdUSB, 0x0110);
    ASSERT_EQ(pBus1->devices, m_pEmu->DeviceRecord(1));
    EXPECT_EQ(pBus1->devices->next, m_pEmu->DeviceRecord(2));
    EXPECT_EQ(m_pEmu->DeviceRecord(2)->prev, m_pEmu->DeviceRecord(1));
    EXPECT_EQ(m_pEmu->DeviceRecord(2)->descriptor.bcdUSB, 0x0201);
    EXPECT_EQ(m_pEmu->DeviceRecord(2)->bus, pBus1);
    EXPECT_EQ(m_pEmu->DeviceRecord(3), nullptr);
    // The earlier handle's device has left the bus.
    EXPECT_EQ(RunIn('L', 16).nWrite, -19);
}

TEST_F(EmulatorTest, OpenAndSetupFaults) {
    // FailOpen makes open return no handle at all.
    m_pEmu->FailOpen(true);
    EXPECT_EQ(Usb().open(m_pEmu->DeviceRecord(0)), nullptr);
    m_pEmu->FailOpen(false);

    struct Step {
        int nStep;
        int nConfig, nClaim, nAlt;
    };
    // FailSetup chooses which of configuration, claim and alternate setting returns -1; step 0
    // fails none, and each row expects exactly the chosen step to fail while release and close
    // still succeed.
    for (Step s : {Step{0, 0, 0, 0}, Step{1, -1, 0, 0}, Step{2, 0, -1, 0}, Step{3, 0, 0, -1}}) {
        SCOPED_TRACE(s.nStep);
        m_pEmu->FailSetup(s.nStep);
        usb_dev_handle* h = Usb().open(m_pEmu->DeviceRecord(0));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(Usb().set_configuration(h, 1), s.nConfig);
        EXPECT_EQ(Usb().claim_interface(h, 0), s.nClaim);
        EXPECT_EQ(Usb().set_altinterface(h, 0), s.nAlt);
        EXPECT_EQ(Usb().release_interface(h, 0), 0);
        EXPECT_EQ(Usb().close(h), 0);
        // A closed handle carries nothing.
        Bytes w = Wrapper('L', 16, true);
        EXPECT_LT(Usb().bulk_write(h, 0x01, reinterpret_cast<const char*>(w.data()), 23, 1000), 0);
    }
}

TEST_F(EmulatorTest, UninstallRestoresTheRealLibrary) {
    // Uninstall and Install swap the table behind Usb(), so comparing addresses shows which one is
    // in use.
    m_pEmu->Uninstall();
    EXPECT_EQ(&Usb(), &LibusbApi());
    m_pEmu->Install();
    EXPECT_NE(&Usb(), &LibusbApi());
}

// ---- listing ----

class ListingTest : public EmulatorTest {
protected:
    // The served folder holds five entries the receiver can list: a folder, a ten-byte file, a
    // link to the folder, a file with a 59-byte name and a 5000000123-byte sparse file; the file
    // with a 60-byte name is left out of every listing.
    void SetUp() override {
        EmulatorTest::SetUp();
        fs::create_directory(m_strRoot + "/a");
        WriteFile(m_strRoot + "/b.txt", "0123456789");
        fs::create_directory_symlink(m_strRoot + "/a", m_strRoot + "/c");
        WriteFile(m_strRoot + "/" + std::string(59, 'n'), "x");
        WriteFile(m_strRoot + "/" + std::string(60, 'm'), "too long for the receiver");
        // A sparse file past 10^9 bytes shows the decimal split.
        int fd = ::open((m_strRoot + "/big").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        // 5000000123 splits as 5 times 10^9 plus 123, which the listing reports as sizeHigh 5 and
        // sizeLow 123.
        ASSERT_EQ(::ftruncate(fd, off_t(5000000123LL)), 0);
        ::close(fd);
    }
};

TEST_F(ListingTest, CountIsBigEndianAndRecordsAreSorted) {
    // The 300 files inside /a must not change the root count of 5; they are counted later once /a
    // is the current folder, where a count above 255 uses more than the lowest byte.
    for (int i = 0; i < 300; ++i) WriteFile(m_strRoot + "/a/f" + std::to_string(i), "");
    Reply r = RunIn('J', 4);
    EXPECT_EQ(r.Status(), 0);
    EXPECT_EQ(r.in, (Bytes{0, 0, 0, 5}));
    EXPECT_EQ(r.nCsw, 13);
    // A status is "USBS", the wrapper's tag echoed back and four zero bytes at 8 to 11 before the
    // status byte.
    EXPECT_EQ(std::memcmp(r.csw.data(), "USBS", 4), 0);
    EXPECT_EQ(Le32(r.csw.data() + 4), kTag);
    EXPECT_EQ(Le32(r.csw.data() + 8), 0u);

    std::vector<DirEntry> vec = List();
    ASSERT_EQ(vec.size(), 5u);
    struct Want {
        std::string strName;
        uint32_t nType, nHigh, nLow;
    };
    // Records come sorted by byte order of the name; folders and the link to a folder carry type
    // 1, files type 0.
    std::vector<Want> want = {{"a", 1, 0, 0},
                              {"b.txt", 0, 0, 10},
                              {"big", 0, 5, 123},
                              {"c", 1, 0, 0},
                              {std::string(59, 'n'), 0, 0, 1}};
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].strName);
        EXPECT_EQ(EntryName(vec[i]), want[i].strName);
        EXPECT_EQ(vec[i].type, want[i].nType);
        EXPECT_EQ(vec[i].sizeHigh, want[i].nHigh);
        EXPECT_EQ(vec[i].sizeLow, want[i].nLow);
    }
    // A 59-byte name keeps its NUL inside the field.
    EXPECT_EQ(vec[4].name[59], '\0');

    ASSERT_EQ(PathStatus('V', "/a"), 0);
    EXPECT_EQ(Count(), 300u);
}

TEST_F(ListingTest, DotsComeFirstWhenAsked) {
    // With dots turned on, "." and ".." come ahead of the five sorted names, making seven, and
    // both report a non-zero type.
    m_pEmu->SetListDots(true);
    std::vector<DirEntry> vec = List();
    ASSERT_EQ(vec.size(), 7u);
    EXPECT_EQ(EntryName(vec[0]), ".");
    EXPECT_EQ(EntryName(vec[1]), "..");
    EXPECT_NE(vec[0].type, 0u);
    EXPECT_NE(vec[1].type, 0u);
    EXPECT_EQ(EntryName(vec[2]), "a");
}

TEST_F(ListingTest, EntriesComeFromTheSnapshotTakenAtCount) {
    // 'K' serves the list captured by the last 'J': "0first" would sort ahead of "a", yet the
    // first record is still "a" until the next count, which sees six.
    EXPECT_EQ(Count(), 5u);
    WriteFile(m_strRoot + "/0first", "");
    Reply r = RunIn('K', 5 * 72);
    ASSERT_EQ(r.in.size(), 5u * 72);
    DirEntry e{};
    std::memcpy(&e, r.in.data(), 72);
    EXPECT_EQ(EntryName(e), "a");
    EXPECT_EQ(Count(), 6u);
}

TEST_F(ListingTest, EntriesAskedLongerAreZeroFilledAndShorterTruncated) {
    Bytes full;
    {
        // Each 'K' below follows its own 'J', so every request reads a fresh list of the same five
        // records.
        EXPECT_EQ(Count(), 5u);
        full = RunIn('K', 5 * 72).in;
    }
    EXPECT_EQ(Count(), 5u);
    // Asking for seven records returns the five real ones followed by 144 zero bytes; asking for
    // 100 bytes returns the first 100 bytes of the same data, cutting the second record short.
    Reply r = RunIn('K', 7 * 72);
    EXPECT_EQ(r.Status(), 0);
    ASSERT_EQ(r.in.size(), 7u * 72);
    EXPECT_TRUE(std::equal(full.begin(), full.end(), r.in.begin()));
    EXPECT_TRUE(std::all_of(r.in.begin() + 5 * 72, r.in.end(), [](uint8_t b) { return b == 0; }));

    EXPECT_EQ(Count(), 5u);
    r = RunIn('K', 100);
    ASSERT_EQ(r.in.size(), 100u);
    EXPECT_TRUE(std::equal(r.in.begin(), r.in.end(), full.begin()));
}

TEST_F(ListingTest, CountOverrideReportsHugeCountsAndZeroFillsTheRest) {
    // The overridden count is reported as given, high byte first, while 'K' still delivers the
    // five real records and zeros for the 995 missing ones.
    m_pEmu->SetListCountOverride(0x01020304u);
    Reply r = RunIn('J', 4);
    EXPECT_EQ(r.in, (Bytes{1, 2, 3, 4}));
    r = RunIn('K', 1000 * 72);
    ASSERT_EQ(r.in.size(), 1000u * 72);
    DirEntry e{};
    std::memcpy(&e, r.in.data(), 72);
    EXPECT_EQ(EntryName(e), "a");
    EXPECT_TRUE(std::all_of(r.in.begin() + 5 * 72, r.in.end(), [](uint8_t b) { return b == 0; }));

    m_pEmu->SetListCountOverride(std::nullopt);
    EXPECT_EQ(Count(), 5u);
}

// ---- change dir and path refusals ----

TEST_F(EmulatorTest, ChangeDirFollowsPathRules) {
    // Every case starts from /sub, so a refusal must leave /sub in place and a success must set
    // the current folder to exactly the path sent.
    fs::create_directories(m_strRoot + "/sub/deeper");
    WriteFile(m_strRoot + "/file", "f");
    fs::create_directory_symlink(m_strOutside, m_strRoot + "/out");
    fs::create_directory_symlink(m_strRoot + "/sub", m_strRoot + "/in");
    fs::create_directory(m_strRoot + "/" + std::string(60, 'x'));

    struct Case {
        std::string strPath;
        bool bOk;
    };
    // Accepted paths are absolute, name an existing folder, contain no "." or ".." parts and stay
    // inside the served folder after links; names of 60 bytes are refused like the names left out
    // of listings.
    const Case cases[] = {
        {"/", true},
        {"/sub", true},
        {"/sub/deeper", true},
        {"/in", true},  // a link that stays inside
        {"/missing", false},
        {"/file", false},
        {"/sub/..", false},
        {"/sub/./deeper", false},
        {"/..", false},
        {"sub", false},
        {"", false},
        {"/out", false},  // a link that leaves the served folder
        {"/" + std::string(60, 'x'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strPath);
        ASSERT_EQ(PathStatus('V', "/sub"), 0);
        EXPECT_EQ(PathStatus('V', c.strPath), c.bOk ? 0 : 1);
        EXPECT_EQ(m_pEmu->CurrentDir(), c.bOk ? c.strPath : "/sub");
    }
    ASSERT_EQ(PathStatus('V', "/sub"), 0);
    EXPECT_EQ(Names(), std::vector<std::string>{"deeper"});
}

// ---- make, rename, delete ----

TEST_F(EmulatorTest, MakeDirCreatesOnlyInsideAndOnlyOnce) {
    // A folder is made only when its parent exists inside the served folder and the name is new;
    // relative paths, "..", the root, a path through the outside link and a 60-byte name are all
    // refused with status 1.
    fs::create_directory_symlink(m_strOutside, m_strRoot + "/out");
    EXPECT_EQ(PathStatus('S', "/new"), 0);
    EXPECT_TRUE(fs::is_directory(m_strRoot + "/new"));
    EXPECT_EQ(PathStatus('S', "/new/inner"), 0);
    EXPECT_TRUE(fs::is_directory(m_strRoot + "/new/inner"));
    for (const std::string& strPath : std::vector<std::string>{"/new", "/missing/x", "/out/x", "/../outside/x", "new2", "/",
                                "/" + std::string(60, 'y')}) {
        SCOPED_TRACE(strPath);
        EXPECT_EQ(PathStatus('S', strPath), 1);
    }
    EXPECT_TRUE(OutsideIntact());
    EXPECT_FALSE(fs::exists(m_strRoot + "/new2"));
}

TEST_F(EmulatorTest, DeleteRemovesFilesEmptyFoldersAndLinksOnly) {
    fs::create_directories(m_strRoot + "/full/inner");
    fs::create_directory(m_strRoot + "/empty");
    WriteFile(m_strRoot + "/file", "f");
    fs::create_directory_symlink(m_strOutside, m_strRoot + "/out");

    // A folder that still holds anything is refused and keeps its contents; an empty folder, a
    // file and a link are removed.
    EXPECT_EQ(PathStatus('T', "/full"), 1);
    EXPECT_TRUE(fs::exists(m_strRoot + "/full/inner"));
    EXPECT_EQ(PathStatus('T', "/empty"), 0);
    EXPECT_EQ(PathStatus('T', "/file"), 0);
    // Deleting the outside link removes only the link; OutsideIntact later shows its target
    // untouched.
    EXPECT_EQ(PathStatus('T', "/out"), 0);  // the link goes, never what it points to
    EXPECT_FALSE(fs::exists(m_strRoot + "/empty"));
    EXPECT_FALSE(fs::exists(m_strRoot + "/file"));
    EXPECT_FALSE(fs::is_symlink(m_strRoot + "/out"));
    for (const char* strPath : {"/missing", "/", "/full/..", "/../outside/sentinel"}) {
        SCOPED_TRACE(strPath);
        EXPECT_EQ(PathStatus('T', strPath), 1);
    }
    EXPECT_TRUE(OutsideIntact());
    EXPECT_TRUE(fs::is_directory(m_strRoot));
}

TEST_F(EmulatorTest, RenameNeverReplacesAndNeverLeaves) {
    WriteFile(m_strRoot + "/A", "a");
    WriteFile(m_strRoot + "/B", "b");
    fs::create_directory(m_strRoot + "/dir");
    fs::create_directory_symlink(m_strOutside, m_strRoot + "/out");

    // A rename never replaces an existing file or folder; both files keep their contents.
    EXPECT_EQ(RenameStatus("/A", "/B"), 1);
    EXPECT_EQ(ReadFile(m_strRoot + "/A"), "a");
    EXPECT_EQ(ReadFile(m_strRoot + "/B"), "b");
    EXPECT_EQ(RenameStatus("/B", "/dir"), 1);
    EXPECT_EQ(RenameStatus("/A", "/C"), 0);
    EXPECT_EQ(ReadFile(m_strRoot + "/C"), "a");
    EXPECT_FALSE(fs::exists(m_strRoot + "/A"));
    // A move into another folder works when the new name is free there.
    EXPECT_EQ(RenameStatus("/C", "/dir/D"), 0);
    EXPECT_EQ(ReadFile(m_strRoot + "/dir/D"), "a");
    for (auto [strOld, strNew] : std::vector<std::pair<std::string, std::string>>{
             {"/missing", "/E"}, {"/B", "/out/B"}, {"/B", "/../B"}, {"/out/sentinel", "/S"}, {"/", "/root"}}) {
        SCOPED_TRACE(strOld + " -> " + strNew);
        EXPECT_EQ(RenameStatus(strOld, strNew), 1);
    }
    EXPECT_TRUE(OutsideIntact());
    EXPECT_EQ(ReadFile(m_strRoot + "/B"), "b");
}

TEST_F(EmulatorTest, RenameWithLengthsThatDoNotFitIsRefused) {
    WriteFile(m_strRoot + "/A", "a");
    Bytes payload = {'/', 'A', 0, '/', 'B', 0};
    struct Case {
        uint16_t nOld, nNew;
    };
    // The six-byte payload holds "/A" and "/B" with their NULs; each pair of lengths either runs
    // past the payload, is zero, or splits the bytes so that the pieces are not the two paths, and
    // every one is refused with nothing renamed.
    for (Case c : {Case{3, 4}, Case{0, 3}, Case{3, 0}, Case{0xFFFF, 0xFFFF}, Case{1, 5}}) {
        SCOPED_TRACE(std::to_string(c.nOld) + "," + std::to_string(c.nNew));
        Params p{0, uint8_t(c.nOld), uint8_t(c.nOld >> 8), uint8_t(c.nNew), uint8_t(c.nNew >> 8), 0, 0};
        EXPECT_EQ(RunOut('R', payload, p).Status(), 1);
    }
    EXPECT_TRUE(fs::exists(m_strRoot + "/A"));
    EXPECT_FALSE(fs::exists(m_strRoot + "/B"));
}

// ---- file transfers ----

TEST_F(EmulatorTest, FileWrittenInChunksReadsBackIdentical) {
    fs::create_directory(m_strRoot + "/dir");
    // The fixed seed keeps the 100000 bytes the same on every run.
    std::string strData(100000, '\0');
    std::mt19937 rng(7);
    for (char& c : strData) c = char(rng());

    // Mode 2 opens for writing with the announced total size; a file then counts as open until 'N'
    // with the same path.
    ASSERT_EQ(RunOut('M', PathPayload("/dir/f.bin"), OpenParams(2, strData.size())).Status(), 0);
    EXPECT_TRUE(m_pEmu->FileOpen());
    // The loop sends chunks of 32768, 32768, 32768 and 1696 bytes, adding up to 100000.
    for (size_t nAt = 0; nAt < strData.size(); nAt += 32768) {
        size_t n = std::min<size_t>(32768, strData.size() - nAt);
        Reply r = RunOut('P', Bytes(strData.begin() + long(nAt), strData.begin() + long(nAt + n)));
        ASSERT_EQ(r.nData, int(n));
        ASSERT_EQ(r.Status(), 0);
    }
    // Closing with 'N' takes the path of the open file; the listing afterwards reports the full
    // size.
    EXPECT_EQ(PathStatus('N', "/dir/f.bin"), 0);
    EXPECT_FALSE(m_pEmu->FileOpen());
    EXPECT_EQ(ReadFile(m_strRoot + "/dir/f.bin"), strData);
    ASSERT_EQ(PathStatus('V', "/dir"), 0);
    std::vector<DirEntry> vec = List();
    ASSERT_EQ(vec.size(), 1u);
    EXPECT_EQ(EntrySize(vec[0]), strData.size());

    // Mode 1 reopens the file for reading, and each 'O' of n bytes returns the next n bytes.
    ASSERT_EQ(RunOut('M', PathPayload("/dir/f.bin"), OpenParams(1, 0)).Status(), 0);
    std::string strBack;
    for (size_t nAt = 0; nAt < strData.size(); nAt += 32768) {
        uint32_t n = uint32_t(std::min<size_t>(32768, strData.size() - nAt));
        Reply r = RunIn('O', n);
        ASSERT_EQ(r.nData, int(n));
        ASSERT_EQ(r.Status(), 0);
        strBack.append(r.in.begin(), r.in.end());
    }
    EXPECT_EQ(strBack, strData);
    // Past the end: zeros and a refused status.
    Reply r = RunIn('O', 16);
    EXPECT_EQ(r.in, Bytes(16, 0));
    EXPECT_NE(r.Status(), 0);

    // 'N' with a path other than the open file's is refused and the file stays open.
    EXPECT_EQ(PathStatus('N', "/dir/other"), 1);
    EXPECT_TRUE(m_pEmu->FileOpen());
    EXPECT_EQ(PathStatus('N', "/dir/f.bin"), 0);
    EXPECT_FALSE(m_pEmu->FileOpen());
}

TEST_F(EmulatorTest, OpenModesAndRefusals) {
    fs::create_directory(m_strRoot + "/dir");
    WriteFile(m_strRoot + "/old", "old contents");
    fs::create_directory_symlink(m_strOutside, m_strRoot + "/out");
    fs::create_symlink(m_strOutside + "/sentinel", m_strRoot + "/sentlink");
    fs::create_symlink(m_strOutside + "/new", m_strRoot + "/dangling");

    struct Case {
        std::string strPath;
        uint8_t nMode;
        bool bOk;
    };
    // Modes 1, 2 and 3 are valid and 0 and 4 are not; folders, missing files for reading, missing
    // parents, relative paths and any path whose target lies outside the served folder, including
    // a link to the sentinel and a dangling link, are refused; only the last case opens.
    const Case cases[] = {
        {"/missing", 1, false},  {"/dir", 2, false},       {"/dir", 1, false},        {"/old", 4, false},
        {"/old", 0, false},      {"/out/new", 2, false},   {"/out/sentinel", 1, false},
        {"/sentlink", 2, false}, {"/sentlink", 1, false},  {"/dangling", 2, false},   {"/dangling", 3, false},
        {"/nodir/f", 2, false},  {"old", 1, false},        {"/old", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strPath + " mode " + std::to_string(c.nMode));
        EXPECT_EQ(RunOut('M', PathPayload(c.strPath), OpenParams(c.nMode, 0)).Status(), c.bOk ? 0 : 1);
    }
    EXPECT_TRUE(OutsideIntact());
    EXPECT_EQ(ReadFile(m_strRoot + "/old"), "old contents");

    // A file opened for reading takes no chunks.
    EXPECT_EQ(RunOut('P', Bytes{'x'}).Status(), 1);
    // Mode 2 truncates; mode 3 opens or creates and reads and writes.
    ASSERT_EQ(RunOut('M', PathPayload("/old"), OpenParams(2, 3)).Status(), 0);
    EXPECT_EQ(RunIn('O', 1).Status(), 1);
    EXPECT_EQ(ReadFile(m_strRoot + "/old"), "");
    // Mode 3 creates /rw, takes a write, and after reopening returns the same two bytes for
    // reading.
    ASSERT_EQ(RunOut('M', PathPayload("/rw"), OpenParams(3, 0)).Status(), 0);
    EXPECT_EQ(RunOut('P', Bytes{'h', 'i'}).Status(), 0);
    EXPECT_EQ(PathStatus('N', "/rw"), 0);
    ASSERT_EQ(RunOut('M', PathPayload("/rw"), OpenParams(3, 0)).Status(), 0);
    Reply r = RunIn('O', 2);
    EXPECT_EQ(r.in, (Bytes{'h', 'i'}));
    EXPECT_EQ(r.Status(), 0);
    EXPECT_EQ(PathStatus('N', "/rw"), 0);

    // Chunks with no open file are refused.
    EXPECT_EQ(RunOut('P', Bytes{'x'}).Status(), 1);
    EXPECT_EQ(RunIn('O', 4).Status(), 1);
    EXPECT_EQ(PathStatus('N', "/rw"), 1);
}

TEST_F(EmulatorTest, FormatEmptiesTheServedFolderOnly) {
    fs::create_directories(m_strRoot + "/a/b/c");
    WriteFile(m_strRoot + "/a/b/c/f", "f");
    WriteFile(m_strRoot + "/g", "g");
    fs::create_directory_symlink(m_strOutside, m_strRoot + "/out");
    // The current folder is moved and a file opened first, so the format can be seen to reset
    // both.
    ASSERT_EQ(PathStatus('V', "/a/b"), 0);
    ASSERT_EQ(RunOut('M', PathPayload("/g"), OpenParams(1, 0)).Status(), 0);

    // 'U' carries no data, so the wrapper is sent on its own and the status read straight after
    // it.
    Bytes w = Wrapper('U', 0, false);
    ASSERT_EQ(Usb().bulk_write(m_h, 0x01, reinterpret_cast<const char*>(w.data()), 23, 1000), 23);
    Reply r;
    ReadCsw(r);
    EXPECT_EQ(r.Status(), 0);
    EXPECT_TRUE(fs::is_directory(m_strRoot));
    // Format leaves the served folder in place but empty, and removes the outside link without
    // following it.
    EXPECT_TRUE(fs::is_empty(m_strRoot));
    EXPECT_TRUE(OutsideIntact());
    EXPECT_EQ(m_pEmu->CurrentDir(), "/");
    EXPECT_FALSE(m_pEmu->FileOpen());
    EXPECT_EQ(Count(), 0u);
}

// ---- disk figures ----

TEST_F(EmulatorTest, DiskFiguresAreSplitAtOneBillion) {
    // The first figure is the free space and the second the total; each is sent as two
    // little-endian words split at 10^9: free 2000000005 gives 2 and 5, total 1234567890123 gives
    // 1234 and 567890123.
    m_pEmu->SetDiskSpace(2000000005ULL, 1234567890123ULL);
    Reply r = RunIn('L', 16);
    ASSERT_EQ(r.in.size(), 16u);
    EXPECT_EQ(r.Status(), 0);
    EXPECT_EQ(Le32(&r.in[0]), 2u);
    EXPECT_EQ(Le32(&r.in[4]), 5u);
    EXPECT_EQ(Le32(&r.in[8]), 1234u);
    EXPECT_EQ(Le32(&r.in[12]), 567890123u);
}

TEST_F(EmulatorTest, DiskFiguresDefaultToTheHostFileSystem) {
    // Without set figures the reply reflects the host file system, so only the split rule and free
    // not exceeding total can be checked.
    Reply r = RunIn('L', 16);
    ASSERT_EQ(r.in.size(), 16u);
    DiskInfo d{};
    std::memcpy(&d, r.in.data(), 16);
    EXPECT_GT(DiskTotalBytes(d), 0u);
    EXPECT_LE(DiskFreeBytes(d), DiskTotalBytes(d));
    EXPECT_LT(d.freeLow, 1000000000u);
    EXPECT_LT(d.totalLow, 1000000000u);
}

// ---- faults ----

TEST_F(EmulatorTest, RefusedOpcodeCarriesItsStatusAndChangesNothing) {
    // RefuseOpcode makes an opcode answer with the given status without acting; a status of 0
    // takes the refusal away again.
    fs::create_directory(m_strRoot + "/sub");
    m_pEmu->RefuseOpcode('S', 2);
    m_pEmu->RefuseOpcode('V', 7);
    EXPECT_EQ(PathStatus('S', "/new"), 2);
    EXPECT_FALSE(fs::exists(m_strRoot + "/new"));
    EXPECT_EQ(PathStatus('V', "/sub"), 7);
    EXPECT_EQ(m_pEmu->CurrentDir(), "/");

    // A refused count still delivers its bytes.
    m_pEmu->RefuseOpcode('J', 1);
    // A refused count still sends its four bytes: the root holds only "sub", so the count is 1
    // while the status is 1.
    Reply r = RunIn('J', 4);
    EXPECT_EQ(r.Status(), 1);
    EXPECT_EQ(r.in, (Bytes{0, 0, 0, 1}));

    m_pEmu->RefuseOpcode('S', 0);
    EXPECT_EQ(PathStatus('S', "/new"), 0);
    EXPECT_TRUE(fs::exists(m_strRoot + "/new"));
}

TEST_F(EmulatorTest, BadWrappersAreRefused) {
    Bytes w = Wrapper('S', 5, false);
    // A wrapper with a bad signature still takes its 23 bytes and its payload, but the status is 1
    // and nothing is created.
    w[0] = 'X';  // bad signature
    ASSERT_EQ(Usb().bulk_write(m_h, 0x01, reinterpret_cast<const char*>(w.data()), 23, 1000), 23);
    ASSERT_EQ(Usb().bulk_write(m_h, 0x01, "/bad", 5, 1000), 5);
    Reply r;
    ReadCsw(r);
    EXPECT_EQ(r.Status(), 1);
    EXPECT_FALSE(fs::exists(m_strRoot + "/bad"));

    // Unknown opcodes and a known OUT opcode sent as IN are refused the same way, and the
    // following count shows the exchange order is intact.
    EXPECT_EQ(RunOut('Z', PathPayload("/z")).Status(), 1);  // unknown opcode
    EXPECT_EQ(RunIn('A', 8).Status(), 1);
    EXPECT_EQ(RunIn('S', 8).Status(), 1);  // a known opcode in the wrong direction
    EXPECT_FALSE(fs::exists(m_strRoot + "/z"));
    EXPECT_EQ(Count(), 0u);  // the protocol is back in step
}

TEST_F(EmulatorTest, FailedDataPhaseStillLeavesItsStatusReadable) {
    // OUT: the wrapper passes, the payload write fails, the recovery read gets the status.
    m_pEmu->FailCall(2);
    Bytes w = Wrapper('S', 5, false);
    ASSERT_EQ(Usb().bulk_write(m_h, 0x01, reinterpret_cast<const char*>(w.data()), 23, 1000), 23);
    EXPECT_EQ(Usb().bulk_write(m_h, 0x01, "/new", 5, 1000), -5);
    Reply r;
    ReadCsw(r);
    ASSERT_EQ(r.nCsw, 13);
    EXPECT_EQ(std::memcmp(r.csw.data(), "USBS", 4), 0);
    EXPECT_EQ(Le32(r.csw.data() + 4), kTag);
    EXPECT_NE(r.Status(), 0);
    EXPECT_FALSE(fs::exists(m_strRoot + "/new"));

    // IN: the same for a failed read.
    m_pEmu->FailCall(2);
    w = Wrapper('L', 16, true);
    ASSERT_EQ(Usb().bulk_write(m_h, 0x01, reinterpret_cast<const char*>(w.data()), 23, 1000), 23);
    char buf[16];
    EXPECT_EQ(Usb().bulk_read(m_h, 0x81, buf, 16, 1000), -5);
    ReadCsw(r);
    ASSERT_EQ(r.nCsw, 13);
    EXPECT_EQ(Le32(r.csw.data() + 4), kTag);

    // A failed wrapper leaves nothing pending.
    m_pEmu->FailCall(1);
    w = Wrapper('S', 5, false);
    EXPECT_EQ(Usb().bulk_write(m_h, 0x01, reinterpret_cast<const char*>(w.data()), 23, 1000), -5);
    EXPECT_LT(Usb().bulk_read(m_h, 0x81, buf, 13, 1000), 0);

    EXPECT_EQ(PathStatus('S', "/new"), 0);
}

TEST_F(EmulatorTest, FailedChunkLeavesTheFilePositionAlone) {
    WriteFile(m_strRoot + "/f", "abcdef");
    ASSERT_EQ(RunOut('M', PathPayload("/f"), OpenParams(1, 0)).Status(), 0);
    // Call 1 is the 'O' wrapper and call 2 its data read, which fails; the position in the file
    // does not move, so the next read still starts at "abc".
    m_pEmu->FailCall(2);
    Reply r = RunIn('O', 3);
    EXPECT_EQ(r.nData, -5);
    EXPECT_NE(r.Status(), 0);
    r = RunIn('O', 3);
    EXPECT_EQ(r.in, (Bytes{'a', 'b', 'c'}));
}

TEST_F(EmulatorTest, ShortReadsDeliverFewerBytesAndStayInStep) {
    m_pEmu->SetDiskSpace(1, 2);
    // ShortReads cuts every read by the given number of bytes: the 16-byte data read delivers 13
    // and the 13-byte status read 10, so that exchange shows no valid status.
    m_pEmu->ShortReads(3);
    Reply r = RunIn('L', 16);
    EXPECT_EQ(r.nData, 13);
    EXPECT_EQ(r.nCsw, 10);
    // With cutting turned off the next full exchange succeeds, so the shortened reads left no
    // bytes pending.
    m_pEmu->ShortReads(0);
    r = RunIn('L', 16);
    EXPECT_EQ(r.nData, 16);
    EXPECT_EQ(r.Status(), 0);
}

TEST_F(EmulatorTest, UnpluggedReceiverLeavesTheBusAndItsCallsFail) {
    // While unplugged, a rescan shows an empty bus, every call on the open handle returns -19 and
    // the record can no longer be opened.
    m_pEmu->SetUnplugged(true);
    Usb().find_devices();
    usb_bus* pBus = Usb().get_busses();
    ASSERT_NE(pBus, nullptr);
    EXPECT_EQ(pBus->devices, nullptr);
    EXPECT_EQ(RunIn('L', 16).nWrite, -19);
    char buf[2];
    EXPECT_EQ(Usb().control_msg(m_h, 0xC0, 0xCF, 0, 0, buf, 2, 1000), -19);
    EXPECT_EQ(Usb().open(m_pEmu->DeviceRecord(0)), nullptr);

    // In the default mode, plugging back and rescanning brings back record 0 and the fixture's old
    // handle works again.
    m_pEmu->SetUnplugged(false);
    Usb().find_devices();
    EXPECT_EQ(Usb().get_busses()->devices, m_pEmu->DeviceRecord(0));
    EXPECT_EQ(RunIn('L', 16).Status(), 0);
}

// ---- vendor requests ----

TEST_F(EmulatorTest, VendorRequestsAnswerAndResetClearsState) {
    // Requests 0xCF, 0xCE and 0xFF are answered: OUT succeeds with no data and IN returns two
    // bytes, 1 then 0.
    for (int nRequest : {0xCF, 0xCE, 0xFF}) {
        SCOPED_TRACE(nRequest);
        EXPECT_EQ(Usb().control_msg(m_h, 0x40, nRequest, 0, 0, nullptr, 0, 1000), 0);
        char reply[2] = {0, 0};
        EXPECT_EQ(Usb().control_msg(m_h, 0xC0, nRequest, 0, 0, reply, 2, 1000), 2);
        EXPECT_EQ(reply[0], 1);
        EXPECT_EQ(reply[1], 0);
    }
    char reply[2];
    // Any other request number is refused, and FailControl makes even the known ones fail in both
    // directions.
    EXPECT_LT(Usb().control_msg(m_h, 0x40, 0x12, 0, 0, nullptr, 0, 1000), 0);
    m_pEmu->FailControl(true);
    EXPECT_LT(Usb().control_msg(m_h, 0x40, 0xCF, 0, 0, nullptr, 0, 1000), 0);
    EXPECT_LT(Usb().control_msg(m_h, 0xC0, 0xCF, 0, 0, reply, 2, 1000), 0);
    m_pEmu->FailControl(false);

    // Reset closes the open file and forgets a command under way.
    WriteFile(m_strRoot + "/f", "abc");
    // A file is opened and a wrapper left without its payload, so the reset below has both an open
    // file and a pending command to clear.
    ASSERT_EQ(RunOut('M', PathPayload("/f"), OpenParams(1, 0)).Status(), 0);
    Bytes w = Wrapper('S', 3, false);
    ASSERT_EQ(Usb().bulk_write(m_h, 0x01, reinterpret_cast<const char*>(w.data()), 23, 1000), 23);
    EXPECT_EQ(Usb().control_msg(m_h, 0x40, 0xFF, 0, 0, nullptr, 0, 1000), 0);
    EXPECT_FALSE(m_pEmu->FileOpen());
    char buf[13];
    // After the reset no status is waiting, and the next command works; /f makes the count 1.
    EXPECT_LT(Usb().bulk_read(m_h, 0x81, buf, 13, 1000), 0);
    EXPECT_EQ(Count(), 1u);
}

// ---- robustness ----

TEST_F(EmulatorTest, RandomTrafficNeverWritesOutsideBuffersOrTheServedFolder) {
    // 4000 seeded steps mix wrappers, payloads, reads and control requests in any order, with
    // wrong endpoints, missing NULs and odd sizes, while guard bytes behind each buffer check that
    // no call writes past the size it was given.
    fs::create_directory_symlink(m_strOutside, m_strRoot + "/out");
    const std::vector<std::string> paths = {"/out/x", "/../outside/sentinel", "/out", "/out/sentinel",
                                            "relative", "/", "/a", "/a/b", std::string(700, '/')};
    const std::string ops = "JKLMNOPRSTUVWZ";
    std::mt19937 rng(12345);
    auto Pick = [&](size_t n) { return size_t(rng() % n); };
    constexpr int kGuard = 16;
    for (int i = 0; i < 4000; ++i) {
        switch (Pick(4)) {
            case 0: {  // a plausible wrapper
                Params p{};
                // Each parameter byte is random in a third of cases and otherwise 0 to 3, and the
                // data length is a random 32-bit value in a quarter of cases and otherwise below
                // 80.
                for (auto& b : p) b = uint8_t(Pick(3) == 0 ? rng() : Pick(4));
                uint32_t nLen = Pick(4) == 0 ? uint32_t(rng()) : uint32_t(Pick(80));
                Bytes w = Wrapper(uint8_t(ops[Pick(ops.size())]), nLen, Pick(2) == 0, p, uint32_t(rng()));
                Usb().bulk_write(m_h, 0x01, reinterpret_cast<const char*>(w.data()), 23, 1000);
                break;
            }
            case 1: {  // a payload: a path, or noise
                Bytes b;
                if (Pick(2) == 0) b = PathPayload(paths[Pick(paths.size())]);
                else b.resize(Pick(64)), std::generate(b.begin(), b.end(), [&] { return uint8_t(rng()); });
                if (Pick(3) == 0 && !b.empty()) b.pop_back();
                Usb().bulk_write(m_h, Pick(10) == 0 ? 0x81 : 0x01, reinterpret_cast<const char*>(b.data()),
                                 int(b.size()), 1000);
                break;
            }
            case 2: {  // a read of any size, with guard bytes behind it
                // Most reads are small; a quarter ask up to 70000 bytes, beyond what 'K' or 'O'
                // would normally return.
                int nSize = Pick(4) == 0 ? int(Pick(70000)) : int(Pick(40));
                Bytes buf(size_t(nSize) + kGuard, 0xA5);
                int n = Usb().bulk_read(m_h, Pick(10) == 0 ? 0x01 : 0x81, reinterpret_cast<char*>(buf.data()),
                                        nSize, 1000);
                ASSERT_LE(n, nSize);
                ASSERT_TRUE(std::all_of(buf.end() - kGuard, buf.end(), [](uint8_t b) { return b == 0xA5; }));
                break;
            }
            default: {
                char reply[2 + kGuard];
                std::memset(reply, 0x5A, sizeof reply);
                // The reply buffer is asked for 0 to 2 bytes, and the guard check verifies nothing
                // is written past the first two.
                Usb().control_msg(m_h, Pick(2) ? 0xC0 : 0x40, int(rng() % 256), 0, 0, reply, int(Pick(3)), 1000);
                ASSERT_TRUE(std::all_of(reply + 2, reply + sizeof reply, [](char c) { return c == 0x5A; }));
                break;
            }
        }
    }
    // Null buffers and negative sizes are refused.
    EXPECT_LT(Usb().bulk_write(m_h, 0x01, nullptr, 23, 1000), 0);
    EXPECT_LT(Usb().bulk_read(m_h, 0x81, nullptr, 13, 1000), 0);
    EXPECT_LT(Usb().bulk_read(m_h, 0x81, nullptr, -1, 1000), 0);
    EXPECT_LT(Usb().control_msg(m_h, 0xC0, 0xCF, 0, 0, nullptr, 2, 1000), 0);
    // A pointer the emulator never handed out as a handle is refused instead of being used.
    EXPECT_LT(Usb().bulk_write(reinterpret_cast<usb_dev_handle*>(&m_strBase), 0x01, "x", 1, 1000), 0);

    EXPECT_TRUE(OutsideIntact());
    // A reset puts the protocol back in step whatever the random traffic left pending, after which
    // ordinary commands succeed.
    EXPECT_EQ(Usb().control_msg(m_h, 0x40, 0xFF, 0, 0, nullptr, 0, 1000), 0);
    EXPECT_EQ(PathStatus('V', "/"), 0);
    EXPECT_EQ(RunIn('J', 4).Status(), 0);
}

TEST_F(EmulatorTest, PresencePollRunsBesideAWorkerExchange) {
    // Recording of data is turned off so the log stays bounded while a second thread rescans the
    // bus and reads the call log during 300 exchanges on the main thread.
    m_pEmu->SetRecordData(false);
    std::atomic<bool> bDone{false};
    std::thread poll([&] {
        while (!bDone) {
            Usb().init();
            Usb().find_busses();
            Usb().find_devices();
            ASSERT_NE(Usb().get_busses(), nullptr);
            (void)m_pEmu->Calls();
        }
    });
    for (int i = 0; i < 300; ++i) ASSERT_EQ(RunIn('L', 16).Status(), 0);
    bDone = true;
    poll.join();
}

// ---- call log and bus speed ----

TEST_F(EmulatorTest, CallLogRecordsBytesOrStaysBounded) {
    // One IN exchange makes exactly three log entries: the wrapper write, the data read and the
    // status read, each with its endpoint, sizes, bytes and result.
    m_pEmu->SetDiskSpace(1, 2);
    m_pEmu->ClearCalls();
    Reply r = RunIn('L', 16);
    std::vector<EmuCall> calls = m_pEmu->Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, EmuCall::BulkWrite);
    EXPECT_EQ(calls[0].ep, 0x01);
    EXPECT_EQ(calls[0].timeout, 1000);
    EXPECT_EQ(calls[0].data, Wrapper('L', 16, true));
    EXPECT_EQ(calls[1].kind, EmuCall::BulkRead);
    EXPECT_EQ(calls[1].ep, 0x81);
    EXPECT_EQ(calls[1].size, 16);
    EXPECT_EQ(calls[1].data, r.in);
    EXPECT_EQ(calls[2].result, 13);
    EXPECT_EQ(calls[2].data, r.csw);
    // The time stamps must not go backwards between the first and last call of the exchange.
    EXPECT_LE(calls[0].when, calls[2].when);

    m_pEmu->SetRecordData(false);
    m_pEmu->ClearCalls();
    const int kExchanges = 2000;
    for (int i = 0; i < kExchanges; ++i) RunIn('L', 16);
    // 2000 exchanges of three calls make 6000, which CallCount reports in full while the log keeps
    // only its limit of entries, without bytes, ending with the latest status read.
    EXPECT_EQ(m_pEmu->CallCount(), uint64_t(3 * kExchanges));
    calls = m_pEmu->Calls();
    EXPECT_EQ(calls.size(), CEmulatedReceiver::kUnrecordedLogLimit);
    EXPECT_TRUE(std::all_of(calls.begin(), calls.end(), [](const EmuCall& c) { return c.data.empty(); }));
    EXPECT_EQ(calls.back().kind, EmuCall::BulkRead);
    EXPECT_EQ(calls.back().result, 13);
}

TEST_F(EmulatorTest, BusSpeedSlowsEachTransaction) {
    // The rate is in bytes per second, so 100000 gives 10 us per byte on top of the fixed 2 ms per
    // call.
    m_pEmu->SetBusSpeed(std::chrono::milliseconds(2), 100000);  // 2 ms + 10 us per byte
    auto start = std::chrono::steady_clock::now();
    Reply r = RunIn('L', 16);
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.Status(), 0);
    // Three transactions of 2 ms plus 52 bytes at 10 us.
    EXPECT_GE(elapsed, std::chrono::microseconds(6000 + 520));
}

}  // namespace

// ---- strict mode ----

namespace {

Bytes ReadIn(usb_dev_handle* h, int nSize) {
    // An error becomes three bytes, its error number followed by two 0xEE markers, so that -5
    // reads as 5, EE, EE and can be compared with ErrorRead in one expectation.
    Bytes b(size_t(nSize), 0);
    int n = Usb().bulk_read(h, 0x81, reinterpret_cast<char*>(b.data()), nSize, 1000);
    b.resize(size_t(std::max(n, 0)));
    return n < 0 ? Bytes{uint8_t(-n), 0xEE, 0xEE} : b;  // an error shows as its errno and two markers
}

Bytes ErrorRead(int nErr) { return Bytes{uint8_t(nErr), 0xEE, 0xEE}; }

Bytes Csw(uint32_t nTag, uint8_t nStatus) {
    // The status as the receiver sends it: signature, tag low byte first, four zero bytes, then
    // the status byte.
    Bytes b = {'U', 'S', 'B', 'S', uint8_t(nTag), uint8_t(nTag >> 8), uint8_t(nTag >> 16), uint8_t(nTag >> 24),
               0, 0, 0, 0, nStatus};
    return b;
}

}  // namespace

// Free 0x0102030405 and total 7: the 16 bytes 'L' delivers.
class PipeTest : public EmulatorTest, public ::testing::WithParamInterface<bool> {
protected:
    // The parameter picks strict mode; the disk figures are set so that the 16 data bytes of 'L'
    // are known in advance: free 4000000005 splits into 4 and 5, total 7 into 0 and 7.
    void SetUp() override {
        EmulatorTest::SetUp();
        m_pEmu->SetStrict(GetParam());
        m_pEmu->SetDiskSpace(4000000005ULL, 7);
        m_disk = {4, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0};
    }
    void Send(const Bytes& b) {
        // A short write would leave the remaining expectations out of step, so it stops the test.
        ASSERT_EQ(Usb().bulk_write(m_h, 0x01, reinterpret_cast<const char*>(b.data()), int(b.size()), 1000),
                  int(b.size()));
    }
    bool Strict() const { return GetParam(); }
    Bytes m_disk;
};

TEST_P(PipeTest, AStatusNotReadStaysQueuedOnlyInStrictMode) {
    constexpr uint32_t kOld = 77;
    // The 'V' status is never read before the next wrapper is sent.
    Send(Wrapper('V', 2, false, {}, kOld));
    Send(PathPayload("/"));
    Send(Wrapper('L', 16, true));
    // In the default mode the unread status is dropped when the next command arrives, so the reads
    // see only the 'L' data and status.
    if (!Strict()) {
        EXPECT_EQ(ReadIn(m_h, 16), m_disk);
        EXPECT_EQ(ReadIn(m_h, 13), Csw(kTag, 0));
        return;
    }
    // The old status is still first in the pipe: a read takes it and no more.
    EXPECT_EQ(ReadIn(m_h, 16), Csw(kOld, 0));
    // The data phase then comes in pieces of the sizes asked.
    EXPECT_EQ(ReadIn(m_h, 13), Bytes(m_disk.begin(), m_disk.begin() + 13));
    EXPECT_EQ(ReadIn(m_h, 13), Bytes(m_disk.begin() + 13, m_disk.end()));
    EXPECT_EQ(ReadIn(m_h, 13), Csw(kTag, 0));
    // With the pipe empty a further read times out.
    EXPECT_EQ(ReadIn(m_h, 13), ErrorRead(ETIMEDOUT));
}

TEST_P(PipeTest, DataOfAFailedInPhaseStaysInTheStrictPipe) {
    Send(Wrapper('L', 16, true));
    // Call 1 is the 'L' data read, which fails with EIO.
    m_pEmu->FailCall(1);
    EXPECT_EQ(ReadIn(m_h, 16), ErrorRead(EIO));
    if (!Strict()) {
        // In the default mode the failed data phase is discarded and its status reports 2.
        EXPECT_EQ(ReadIn(m_h, 13), Csw(kTag, 2));  // the data phase was dropped
        return;
    }
    // A status-sized recovery read meets the data still in flight.
    EXPECT_EQ(ReadIn(m_h, 13), Bytes(m_disk.begin(), m_disk.begin() + 13));
    // A new command: the rest of the old data and its status come first.
    Send(Wrapper('J', 4, true, {}, 5));
    EXPECT_EQ(ReadIn(m_h, 4), Bytes(m_disk.begin() + 13, m_disk.end()));
    EXPECT_EQ(ReadIn(m_h, 4), Bytes({'U', 'S', 'B', 'S'}));
    const Bytes csw = Csw(kTag, 0);
    EXPECT_EQ(ReadIn(m_h, 13), Bytes(csw.begin() + 4, csw.end()));
    EXPECT_EQ(ReadIn(m_h, 4), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(ReadIn(m_h, 13), Csw(5, 0));
}

TEST_P(PipeTest, ResetFlushesThePipeAndTheOpenFile) {
    WriteFile(m_strRoot + "/f", "abcdefgh");
    ASSERT_EQ(RunOut('M', PathPayload("/f"), OpenParams(1, 0)).Status(), 0);
    Send(Wrapper('O', 8, true));
    // The failed read leaves the file's data in flight, and a 'V' with its payload is queued
    // behind it before the reset.
    m_pEmu->FailCall(1);
    EXPECT_EQ(ReadIn(m_h, 8), ErrorRead(EIO));
    Send(Wrapper('V', 2, false));
    Send(PathPayload("/"));
    ASSERT_EQ(Usb().control_msg(m_h, 0x40, 0xFF, 0, 0, nullptr, 0, 1000), 0);
    char reply[2];
    ASSERT_EQ(Usb().control_msg(m_h, 0xC0, 0xFF, 0, 0, reply, 2, 1000), 2);
    EXPECT_FALSE(m_pEmu->FileOpen());
    // After the reset both modes have an empty pipe and no open file, and a fresh exchange works;
    // /f makes the count 1.
    EXPECT_EQ(ReadIn(m_h, 13), ErrorRead(ETIMEDOUT));
    EXPECT_EQ(RunIn('L', 16).in, m_disk);
    EXPECT_EQ(Count(), 1u);
}

TEST_P(PipeTest, UnplugAtTheNthCallAndTheTransactionCount) {
    m_pEmu->ClearCalls();
    // The device is unplugged at call 2, so the wrapper write succeeds and both reads return
    // -ENODEV.
    m_pEmu->UnplugAtCall(2);
    Reply r = RunIn('L', 16);
    EXPECT_EQ(r.nWrite, 23);
    EXPECT_EQ(r.nData, -ENODEV);
    EXPECT_EQ(r.nCsw, -ENODEV);
    // All three calls count as transactions, including the two that failed.
    EXPECT_EQ(m_pEmu->TransactionCount(), 3u);
    Usb().find_devices();
    EXPECT_EQ(Usb().get_busses()->devices, nullptr);
    m_pEmu->SetUnplugged(false);
    Usb().find_devices();
    ASSERT_NE(Usb().get_busses()->devices, nullptr);
    // Lenient: the old handle works again. Strict: it died with the cable.
    EXPECT_EQ(RunIn('L', 16).nWrite, Strict() ? -ENODEV : 23);
}

INSTANTIATE_TEST_SUITE_P(Modes, PipeTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // The parameter value becomes the suffix of each test name.
                             return info.param ? "Strict" : "Lenient";
                         });

// In strict mode records follow the bus as the real library's do: kept while
// their device stays, freed at the rescan after it left, and a receiver that
// comes back is a new device with a new number, a new record and no state.
TEST_F(EmulatorTest, StrictRecordsFollowTheBus) {
    m_pEmu->SetStrict(true);
    Usb().find_devices();
    struct usb_device* pFirst = Usb().get_busses()->devices;
    ASSERT_NE(pFirst, nullptr);
    // A rescan while the device stays returns the same record.
    Usb().find_devices();
    EXPECT_EQ(Usb().get_busses()->devices, pFirst);
    // The name is copied before the unplug, because in strict mode the record it lives in is freed
    // at the next rescan.
    const std::string strOldFile = pFirst->filename;
    ASSERT_EQ(PathStatus('S', "/d"), 0);
    // The current folder is moved so the reopened receiver can be seen to start again at "/".
    ASSERT_EQ(PathStatus('V', "/d"), 0);

    m_pEmu->SetUnplugged(true);
    EXPECT_EQ(RunIn('L', 16).nWrite, -ENODEV);
    EXPECT_EQ(Usb().get_busses()->devices, pFirst);  // the list changes at the rescan only
    Usb().find_devices();
    EXPECT_EQ(Usb().get_busses()->devices, nullptr);
    EXPECT_EQ(m_pEmu->DeviceRecord(0), nullptr);

    m_pEmu->SetUnplugged(false);
    Usb().find_devices();
    struct usb_device* pBack = Usb().get_busses()->devices;
    ASSERT_NE(pBack, nullptr);
    EXPECT_EQ(pBack, m_pEmu->DeviceRecord(0));
    EXPECT_NE(std::string(pBack->filename), strOldFile);
    // The old handle stays dead even though a receiver is back; only a handle opened on the new
    // record works.
    EXPECT_EQ(RunIn('L', 16).nWrite, -ENODEV);
    Usb().close(m_h);
    m_h = Usb().open(pBack);
    ASSERT_NE(m_h, nullptr);
    EXPECT_EQ(m_pEmu->CurrentDir(), "/");
    EXPECT_EQ(RunIn('L', 16).Status(), 0);
}

TEST_F(EmulatorTest, StrictDeviceListChangesAtTheRescan) {
    m_pEmu->SetStrict(true);
    struct usb_bus* pOldBus = Usb().get_busses();
    // In strict mode SetDevices takes effect on the bus list only after the next scan, but the
    // device it removes is gone at once for the open handle.
    m_pEmu->SetDevices({{1, uint16_t(RECEIVER_VID), uint16_t(RECEIVER_PID), 0x0110}});
    EXPECT_EQ(Usb().get_busses(), pOldBus);
    EXPECT_EQ(RunIn('L', 16).nWrite, -ENODEV);  // the old device has gone
    Usb().find_busses();
    Usb().find_devices();
    struct usb_bus* pBus = Usb().get_busses();
    ASSERT_NE(pBus, nullptr);
    ASSERT_NE(pBus->next, nullptr);
    ASSERT_NE(pBus->next->devices, nullptr);
    // After the scan the new receiver sits on the second bus and points back to it.
    EXPECT_EQ(pBus->next->devices->descriptor.bcdUSB, 0x0110);
    EXPECT_EQ(pBus->next->devices->bus, pBus->next);
    // Back to lenient: the lists are there at once again.
    m_pEmu->SetStrict(false);
    // In the default mode the records exist straight away after unplugging and plugging back, with
    // no scan in between.
    m_pEmu->SetUnplugged(true);
    m_pEmu->SetUnplugged(false);
    EXPECT_NE(m_pEmu->DeviceRecord(0), nullptr);
}
