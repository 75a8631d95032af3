// The receiver link through the real libusb 0.1 against the software
// receiver on usbfs: discovery, transfer sizes, a whole session compared
// byte for byte with the same session through the emulator's own table, a
// claimed interface and bulk time-outs.
#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <cstring>
#include <memory>

#include "EmulatedReceiver.h"
#include "ReceiverLink.h"
#include "UsbApi.h"
#include "UsbfsTestSupport.h"
#include "UsbfsTestbed.h"

using namespace usbfs_test;

namespace {

// A link on the real library and a testbed whose receiver serves a folder.
class UsbfsLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetUsbApi(nullptr);
        m_disk = TestFolder("disk");
        m_local = TestFolder("local");
        m_pBed = std::make_unique<CUsbfsTestbed>(m_disk.string());
    }

    void TearDown() override {
        m_link.Close();
        EXPECT_TRUE(m_pBed->UnknownRequests().empty());
        NewTestbed();
        m_pBed.reset();
        fs::remove_all(m_disk);
        fs::remove_all(m_local);
    }

    // Replaces the testbed. libusb keeps a device record for as long as a
    // node of its name is on the bus, descriptor and all; a rescan of a
    // testbed without buses makes it forget the old one's devices.
    void NewTestbed() {
        m_pBed.reset();
        m_pBed = std::make_unique<CUsbfsTestbed>(m_disk.string());
        usb_init();
        usb_find_busses();
        usb_find_devices();
    }

    // Connects as the main window does, and checks that the real library did it.
    void Connect() {
        ASSERT_EQ(&Usb(), &LibusbApi());
        ASSERT_EQ(m_link.InitVeltraSTB(1, 0, 0), RL_OK);
        ASSERT_EQ(m_link.StartComm(), RL_OK);
    }

    fs::path m_disk;
    fs::path m_local;
    std::unique_ptr<CUsbfsTestbed> m_pBed;
    CReceiverLink m_link;
};

// Opcodes and data lengths of the command wrappers the receiver got.
std::vector<std::pair<char, uint32_t>> Wrappers(const std::vector<EmuCall>& vecCalls) {
    std::vector<std::pair<char, uint32_t>> vec;
    for (const EmuCall& c : vecCalls) {
        if (c.kind != EmuCall::BulkWrite || c.data.size() != 23 || std::memcmp(c.data.data(), "USBC", 4) != 0)
            continue;
        uint32_t nLen = 0;
        std::memcpy(&nLen, c.data.data() + 8, 4);
        vec.emplace_back(char(c.data[15]), nLen);
    }
    return vec;
}

}  // namespace

// ---------------------------------------------------------------- discovery

TEST_F(UsbfsLinkTest, DiscoveryOverTwoBusesSkipsAnotherProduct) {
    const size_t nOther =
        m_pBed->AddDevice(UsbfsDeviceSpec{1, 2, uint16_t(RECEIVER_VID), uint16_t(RECEIVER_PID + 1), 0x0200});
    const size_t nReceiver = m_pBed->AddDevice(ReceiverSpec(2, 5, 0x0200));

    ASSERT_EQ(&Usb(), &LibusbApi());
    ASSERT_EQ(m_link.InitVeltraSTB(1, 0, 0), RL_OK);
    ASSERT_NE(m_link.m_pBus, nullptr);
    ASSERT_NE(m_link.m_pDevice, nullptr);
    EXPECT_STREQ(m_link.m_pBus->dirname, "002");
    EXPECT_STREQ(m_link.m_pDevice->filename, "005");
    EXPECT_EQ(m_link.m_pDevice->descriptor.idProduct, RECEIVER_PID);
    EXPECT_EQ(m_link.StartComm(), RL_OK);
    EXPECT_EQ(m_link.ChangeDir("/"), RL_OK);
    EXPECT_EQ(m_pBed->Transfers(nOther), 0);
    EXPECT_GT(m_pBed->Transfers(nReceiver), 0);
    // Both buses were read, the other product's node included, and only the
    // receiver is held open.
    EXPECT_EQ(m_pBed->OpenHandles(nOther), 0);
    EXPECT_EQ(m_pBed->OpenHandles(nReceiver), 1);

    // No receiver at all: nothing is opened.
    m_link.Close();
    m_pBed->RemoveDevice(nReceiver);
    EXPECT_EQ(m_link.InitVeltraSTB(1, 0, 0), RL_ERR_NOT_FOUND);
    EXPECT_EQ(m_link.m_hDevice, nullptr);
    EXPECT_EQ(m_pBed->OpenHandles(nOther), 0);
}

// The USB version in the device descriptor chooses the chunk sizes, and the
// receiver sees chunks of exactly those sizes.
TEST_F(UsbfsLinkTest, UsbVersionChoosesTheChunkSizes) {
    struct Case {
        uint16_t bcdUSB;
        int nDevNum;  // a new device number each time, as a re-plugged device gets
        uint32_t nSend;
        uint32_t nRecv;
    } const aCases[] = {{0x0110, 2, 4096, 512}, {0x0200, 3, 32768, 32768}};
    const std::string strBytes = RandomBytes(70000, 7);
    WriteAll(m_disk / "r.ts", strBytes);
    WriteAll(m_local / "s.ts", strBytes);
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.bcdUSB);
        m_link.Close();
        NewTestbed();
        fs::remove(m_local / "r.ts");
        m_pBed->AddDevice(ReceiverSpec(1, c.nDevNum, c.bcdUSB));
        ASSERT_NO_FATAL_FAILURE(Connect());
        EXPECT_EQ(m_link.m_pDevice->descriptor.bcdUSB, c.bcdUSB);
        EXPECT_EQ(m_link.m_nSendChunk, c.nSend);
        EXPECT_EQ(m_link.m_nRecvChunk, c.nRecv);

        ASSERT_EQ(m_link.ChangeDir("/"), RL_OK);
        ASSERT_EQ(m_link.GetDirList(), RL_OK);
        m_pBed->Receiver().ClearCalls();
        ASSERT_EQ(m_link.RecvFile((m_local / "r.ts").string(), "/r.ts"), RL_OK);
        ASSERT_EQ(m_link.SendFile((m_local / "s.ts").string(), "/s.ts"), RL_OK);
        EXPECT_EQ(ReadAll(m_local / "r.ts"), strBytes);
        EXPECT_EQ(ReadAll(m_disk / "s.ts"), strBytes);

        uint32_t nMaxRecv = 0, nMaxSend = 0;
        for (const auto& [cOp, nLen] : Wrappers(m_pBed->Receiver().Calls())) {
            if (cOp == 'O') nMaxRecv = std::max(nMaxRecv, nLen);
            if (cOp == 'P') nMaxSend = std::max(nMaxSend, nLen);
        }
        EXPECT_EQ(nMaxRecv, c.nRecv);
        EXPECT_EQ(nMaxSend, c.nSend);
        EXPECT_EQ(m_link.EndComm(), RL_OK);
    }
}

// ------------------------------------------------------- a whole session

namespace {

// What one session did: each operation's result and the receiver's traffic.
struct Session {
    std::vector<int> vecResults;
    std::string strOut;  // everything the bulk OUT pipe carried, in order
    std::string strIn;   // everything the bulk IN pipe carried, in order
    std::vector<std::vector<int>> vecControls;
};

// The tags are seeded from the clock, so they differ between two runs.
void MaskTag(std::string& str, const std::vector<uint8_t>& vecData, const char* pSignature, size_t nSize) {
    std::string strPart(vecData.begin(), vecData.end());
    if (strPart.size() == nSize && strPart.compare(0, 4, pSignature) == 0) strPart.replace(4, 4, 4, '\0');
    str += strPart;
}

Session Traffic(const std::vector<EmuCall>& vecCalls, std::vector<int> vecResults) {
    Session s;
    s.vecResults = std::move(vecResults);
    for (const EmuCall& c : vecCalls) {
        if (c.kind == EmuCall::BulkWrite) MaskTag(s.strOut, c.data, "USBC", 23);
        if (c.kind == EmuCall::BulkRead) MaskTag(s.strIn, c.data, "USBS", 13);
        if (c.kind == EmuCall::ControlMsg)
            s.vecControls.push_back({c.requestType, c.request, c.value, c.index, c.size, c.result});
    }
    return s;
}

// Connect, StartComm, listing, disk figures, a get and a put, the management
// commands, EndComm: what a user's session does.
std::vector<int> RunSession(CReceiverLink& link, const fs::path& local) {
    std::vector<int> vec;
    vec.push_back(link.InitVeltraSTB(1, 0, 0));
    vec.push_back(link.StartComm());
    vec.push_back(link.ChangeDir("/"));
    vec.push_back(link.GetDirList());
    DiskInfo info{};
    vec.push_back(link.GetDiskInfo(&info));
    vec.push_back(link.RecvFile((local / "film.ts").string(), "/film.ts"));
    vec.push_back(link.SendFile((local / "up" / "back.ts").string(), "/back.ts"));
    vec.push_back(link.MakeDir("/Films"));
    vec.push_back(link.Rename("/back.ts", "/Films/back.ts"));
    vec.push_back(link.Delete("/notes.txt"));
    vec.push_back(link.ChangeDir("/Films"));
    vec.push_back(link.GetDirList());
    vec.push_back(link.ChangeDir("/"));
    vec.push_back(link.GetDirList());
    vec.push_back(link.GetDiskInfo(&info));
    vec.push_back(link.EndComm());
    link.Close();
    return vec;
}

}  // namespace

TEST_F(UsbfsLinkTest, WholeSessionThroughTheRealLibraryIsByteIdentical) {
    const std::string strFilm = RandomBytes(5 * 1024 * 1024 + 123, 1);
    const std::string strBack = RandomBytes(5 * 1024 * 1024 + 4567, 2);
    const fs::path emuDisk = TestFolder("emudisk");
    const fs::path emuLocal = TestFolder("emulocal");
    for (const fs::path& disk : {m_disk, emuDisk}) {
        WriteAll(disk / "film.ts", strFilm);
        WriteAll(disk / "notes.txt", "abc");
    }
    for (const fs::path& local : {m_local, emuLocal}) WriteAll(local / "up" / "back.ts", strBack);

    // Through the emulator's own table, as every other test runs.
    Session viaTable;
    {
        CEmulatedReceiver emu(emuDisk.string());
        emu.SetDiskSpace(500000000000ULL, 800000000000ULL);
        emu.Install();
        CReceiverLink link;
        const std::vector<int> vecTable = RunSession(link, emuLocal);
        viaTable = Traffic(emu.Calls(), vecTable);
        emu.Uninstall();
    }

    // Through libusb and usbfs.
    m_pBed->AddDevice(ReceiverSpec(1, 4, 0x0200));
    m_pBed->Receiver().SetDiskSpace(500000000000ULL, 800000000000ULL);
    ASSERT_EQ(&Usb(), &LibusbApi());
    const std::vector<int> vecResults = RunSession(m_link, m_local);
    const Session viaUsbfs = Traffic(m_pBed->Receiver().Calls(), vecResults);

    EXPECT_EQ(viaUsbfs.vecResults, std::vector<int>(16, RL_OK));
    EXPECT_EQ(viaUsbfs.vecResults, viaTable.vecResults);
    EXPECT_EQ(viaUsbfs.vecControls, viaTable.vecControls);
    EXPECT_EQ(viaUsbfs.strOut.size(), viaTable.strOut.size());
    EXPECT_TRUE(viaUsbfs.strOut == viaTable.strOut) << "bulk OUT streams differ";
    EXPECT_EQ(viaUsbfs.strIn.size(), viaTable.strIn.size());
    EXPECT_TRUE(viaUsbfs.strIn == viaTable.strIn) << "bulk IN streams differ";
    EXPECT_GT(viaUsbfs.strIn.size(), strFilm.size());
    EXPECT_GT(viaUsbfs.strOut.size(), strBack.size());

    EXPECT_TRUE(ReadAll(m_local / "film.ts") == strFilm);
    EXPECT_TRUE(ReadAll(m_disk / "Films" / "back.ts") == strBack);
    EXPECT_FALSE(fs::exists(m_disk / "back.ts"));
    EXPECT_FALSE(fs::exists(m_disk / "notes.txt"));
    fs::remove_all(emuDisk);
    fs::remove_all(emuLocal);
}

// ------------------------------------------------------------------ faults

// Another program holds the interface. usbfs then refuses to set the
// configuration already (EBUSY), so that is where the link stops; when the
// other program takes the interface just after the configuration, the claim
// itself is refused. Either way the link closes and leaves nothing open.
TEST_F(UsbfsLinkTest, InterfaceHeldElsewhereIsRefusedAndNothingIsLeftOpen) {
    const size_t nDev = m_pBed->AddDevice(ReceiverSpec(1, 2, 0x0200));
    const int fdOther = ::open(m_pBed->NodePath(nDev).c_str(), O_RDWR);
    ASSERT_GE(fdOther, 0);
    unsigned nInterface = 0;
    ASSERT_EQ(::ioctl(fdOther, USBDEVFS_CLAIMINTERFACE, &nInterface), 0);

    ASSERT_EQ(&Usb(), &LibusbApi());
    EXPECT_EQ(m_link.InitVeltraSTB(1, 0, 0), RL_ERR_SET_CONFIG);
    EXPECT_EQ(errno, EBUSY);
    m_link.Close();
    EXPECT_EQ(m_link.m_hDevice, nullptr);
    EXPECT_EQ(m_pBed->OpenHandles(nDev), 1);  // the other program's

    // Once the other program lets go, the receiver connects.
    ::close(fdOther);
    ASSERT_NO_FATAL_FAILURE(Connect());
    EXPECT_EQ(m_link.EndComm(), RL_OK);
    m_link.Close();

    m_pBed->GrabInterfaceAfterConfiguration(nDev);
    EXPECT_EQ(m_link.InitVeltraSTB(1, 0, 0), RL_ERR_CLAIM);
    EXPECT_EQ(errno, EBUSY);
    m_link.Close();
    EXPECT_EQ(m_pBed->OpenHandles(nDev), 0);
}

// The device never answers a bulk IN transfer: libusb's time-out gives the
// link its data-phase or status code, and Reset brings the receiver back.
TEST_F(UsbfsLinkTest, BulkTimeOutGivesTheLinksCodeAndResetRecovers) {
    struct Case {
        int nStallRead;  // which IN transfer of GetDiskInfo is never answered
        int nResult;
    } const aCases[] = {{1, RL_ERR_DATA_IN}, {2, RL_ERR_CSW_READ}};
    m_pBed->AddDevice(ReceiverSpec(1, 2, 0x0200));
    m_pBed->Receiver().SetDiskSpace(5000000000ULL, 9000000000ULL);
    ASSERT_NO_FATAL_FAILURE(Connect());
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.nStallRead);
        m_pBed->StallBulkIn(0, c.nStallRead);
        DiskInfo info{};
        EXPECT_EQ(m_link.GetDiskInfo(&info), c.nResult);
        EXPECT_EQ(m_link.Reset(), RL_OK);
        info = DiskInfo{};
        EXPECT_EQ(m_link.GetDiskInfo(&info), RL_OK);
        EXPECT_EQ(DiskFreeBytes(info), 5000000000ULL);
        EXPECT_EQ(DiskTotalBytes(info), 9000000000ULL);
        EXPECT_EQ(m_link.ChangeDir("/"), RL_OK);
    }
}
