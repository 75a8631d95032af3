// The main window's connection on the real USB path: Connect through the
// real libusb 0.1 against the software receiver on usbfs, the presence poll
// on its own timer noticing a receiver pulled out, Connect again once it is
// back, a node without access and an interface held by another program.
#include "UiTestSupport.h"

#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <chrono>
#include <memory>

#include <wx/listbox.h>

#include "AppSettings.h"
#include "Catalogue.h"
#include "EmulatedReceiver.h"
#include "ReceiverLink.h"
#include "UsbApi.h"
#include "UsbfsTestSupport.h"
#include "UsbfsTestbed.h"
#include "main/StbDlg.h"

using namespace usbfs_test;

namespace
{

// The main window, a link on the real library and a receiver on usbfs.
class UsbfsConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_nLanguage = LANGUAGE_ENGLISH;
        g_bShowStatus = 1;
        BuildCatalogue();
        m_disk = TestFolder("disk");
        fs::create_directories(m_disk / "Movies");
        WriteAll(m_disk / "song.mp3", "abc");
        m_pBed = std::make_unique<CUsbfsTestbed>(m_disk.string());
        m_nDev = m_pBed->AddDevice(ReceiverSpec(1, 3, 0x0200));
        SetUsbApi(nullptr);
        g_pReceiver = &m_link;
        m_pDlg = new CStbDlg();
        m_pDlg->Show();
        ServeEvents();
    }

    void TearDown() override
    {
        if (m_pDlg != nullptr)
        {
            m_pDlg->Close(true);
            wxTheApp->ProcessIdle();
            m_pDlg = nullptr;
        }
        m_link.Close();
        g_pReceiver = nullptr;
        m_pBed.reset();
        fs::remove_all(m_disk);
    }

    void Command(int nCommand)
    {
        wxCommandEvent event(wxEVT_MENU, WxCommandId(nCommand));
        event.SetEventObject(m_pDlg);
        m_pDlg->GetEventHandler()->ProcessEvent(event);
    }

    std::vector<std::string> StatusLines() const
    {
        std::vector<std::string> vec;
        for (unsigned n = 0; n < m_pDlg->m_listStatus->GetCount(); ++n)
            vec.push_back(m_pDlg->m_listStatus->GetString(n).utf8_string());
        return vec;
    }

    std::vector<std::string> DeviceNames() const
    {
        std::vector<std::string> vec;
        for (const PaneRow& row : m_pDlg->m_listDevice->Rows())
            vec.push_back(row.strName);
        return vec;
    }

    // Connect fails: the link is closed, nothing of ours is open on the
    // node, and the failure is in the status list.
    void ExpectConnectFails(int nOthersHandles)
    {
        const size_t nFrom = StatusLines().size();
        Command(IDM_CONNECT);
        EXPECT_EQ(m_link.m_hDevice, nullptr);
        EXPECT_FALSE(m_pDlg->m_timerPoll.IsRunning());
        EXPECT_EQ(m_pBed->OpenHandles(m_nDev), nOthersHandles);
        const std::vector<std::string> vec = StatusLines();
        m_vecNewLines.assign(vec.begin() + long(std::min(nFrom, vec.size())), vec.end());
        EXPECT_NE(std::find(m_vecNewLines.begin(), m_vecNewLines.end(), MSG_INIT_FAILED), m_vecNewLines.end());
    }

    bool HasUdevHint() const
    {
        for (const std::string& str : m_vecNewLines)
            if (str.find("udev rule") != std::string::npos)
                return true;
        return false;
    }

    fs::path m_disk;
    std::unique_ptr<CUsbfsTestbed> m_pBed;
    size_t m_nDev = 0;
    CReceiverLink m_link;
    CStbDlg* m_pDlg = nullptr;
    std::vector<std::string> m_vecNewLines;  // status lines of the last failed Connect
};

}  // namespace

// Connect on the real library; the receiver pulled out is noticed by the
// poll's own timer within two seconds, the PC pane keeps its rows; plugged in
// again (under a new device number), Connect works again.
TEST_F(UsbfsConnectionTest, PulledOutIsNoticedAndPluggedBackConnects)
{
    Command(IDM_CONNECT);
    ASSERT_EQ(&Usb(), &LibusbApi());
    ASSERT_NE(m_link.m_hDevice, nullptr);
    EXPECT_EQ(StatusLines().back(), MSG_CONNECTED_USB20);
    EXPECT_EQ(DeviceNames(), (std::vector<std::string>{"Movies", "song.mp3"}));
    EXPECT_TRUE(m_pDlg->m_timerPoll.IsRunning());
    const std::vector<PaneRow> vecHostRows = m_pDlg->m_listHost->Rows();
    ASSERT_FALSE(vecHostRows.empty());
    EXPECT_EQ(m_pBed->OpenHandles(m_nDev), 1);

    // A few polls find it present.
    ServeEventsUntil([] { return false; }, 1500);
    ASSERT_NE(m_link.m_hDevice, nullptr);

    m_pBed->RemoveDevice(m_nDev);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(ServeEventsUntil([this] { return m_link.m_hDevice == nullptr; }, 2000));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LE(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 2000);
    EXPECT_EQ(StatusLines().back(), MSG_RECEIVER_LOST);
    EXPECT_EQ(StatusLines().back(), "Receiver disconnected");
    ASSERT_EQ(m_pDlg->m_listHost->Rows().size(), vecHostRows.size());
    for (size_t i = 0; i < vecHostRows.size(); ++i)
        EXPECT_EQ(m_pDlg->m_listHost->Rows()[i].strName, vecHostRows[i].strName);
    EXPECT_EQ(m_pBed->OpenHandles(m_nDev), 0);

    m_pBed->ReAddDevice(m_nDev, 7);
    Command(IDM_CONNECT);
    ASSERT_NE(m_link.m_hDevice, nullptr);
    EXPECT_STREQ(m_link.m_pDevice->filename, "007");
    EXPECT_EQ(StatusLines().back(), MSG_CONNECTED_USB20);
    EXPECT_EQ(DeviceNames(), (std::vector<std::string>{"Movies", "song.mp3"}));
    Command(IDM_DISCONNECT);
    EXPECT_EQ(m_link.m_hDevice, nullptr);
    EXPECT_EQ(m_pBed->OpenHandles(m_nDev), 0);
}

// No udev rule gives the user the node: readable but not writable, libusb
// opens it read-only and usbfs refuses to set it up; Connect says why.
TEST_F(UsbfsConnectionTest, NodeNotWritableReportsTheMissingUdevRule)
{
    ASSERT_TRUE(DropFileAccessOverride());
    m_pBed->SetNodeMode(m_nDev, 0444);
    ExpectConnectFails(0);
    EXPECT_TRUE(HasUdevHint());
}

// A node the user may not even read is left out of libusb's device list, so
// Connect meets "no receiver" (-2); the receiver is still on the bus (sysfs
// shows it), and the missing rule is the reason to give.
TEST_F(UsbfsConnectionTest, NodeNotReadableReportsTheMissingUdevRule)
{
    ASSERT_TRUE(DropFileAccessOverride());
    m_pBed->SetNodeMode(m_nDev, 0000);
    ExpectConnectFails(0);
    EXPECT_TRUE(HasUdevHint());
}

// Another program holds the interface: Connect reports the failure and that
// the receiver is in use, gives no udev hint, and leaves nothing of its own
// open on the node.
TEST_F(UsbfsConnectionTest, InterfaceHeldElsewhereIsReportedAndNothingIsLeftOpen)
{
    const int fdOther = ::open(m_pBed->NodePath(m_nDev).c_str(), O_RDWR);
    ASSERT_GE(fdOther, 0);
    unsigned nInterface = 0;
    ASSERT_EQ(::ioctl(fdOther, USBDEVFS_CLAIMINTERFACE, &nInterface), 0);
    ExpectConnectFails(1);
    EXPECT_FALSE(HasUdevHint());
    EXPECT_NE(std::find(m_vecNewLines.begin(), m_vecNewLines.end(), MSG_RECEIVER_IN_USE), m_vecNewLines.end());
    ::close(fdOther);

    // Taken between the configuration and the claim: the same.
    m_pBed->GrabInterfaceAfterConfiguration(m_nDev);
    ExpectConnectFails(0);
    EXPECT_FALSE(HasUdevHint());
    EXPECT_NE(std::find(m_vecNewLines.begin(), m_vecNewLines.end(), MSG_RECEIVER_IN_USE), m_vecNewLines.end());
}
