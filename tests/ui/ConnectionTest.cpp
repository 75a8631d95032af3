// The receiver connection of the main window against the emulated receiver:
// Connect and its failures, Disconnect, the presence poll, the disk space
// texts, Format and Exit.
#include "PaneTestSupport.h"
#include "UiTestSupport.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include <wx/listbox.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "AppSettings.h"
#include "Catalogue.h"
#include "EmulatedReceiver.h"
#include "Pictures.h"
#include "ReceiverLink.h"
#include "TopToolDlg.h"
#include "main/StbDlg.h"

namespace
{

namespace fs = std::filesystem;

// Control request number these tests count as the end of communication: one is expected after each
// Disconnect or Exit.
constexpr int kReqEnd = 0xCE;
// Control request number counted as the reset that follows a failed receiver command.
constexpr int kReqReset = 0xFF;

// A main window, a link and an emulated receiver serving a temporary folder.
class ConnectionTest : public ReceiverWindowTest {
protected:
    ConnectionTest() : ReceiverWindowTest("quorvane-conn") {}

    // The served folder gets its contents before ServeDisk and OpenWindow, so the first listing of
    // "/" shows "Movies" and "song.mp3".
    void SetUp() override
    {
        ReceiverWindowTest::SetUp();
        fs::create_directories(m_root / "Movies");
        std::ofstream(m_root / "song.mp3") << "abc";
        ServeDisk(m_root);
        OpenWindow();
    }

    // Calls the timer handler directly with an event of the poll timer, so a tick happens at once
    // instead of after the poll period.
    void Poll()
    {
        wxTimerEvent event(m_pDlg->m_timerPoll);
        m_pDlg->OnTimer(event);
    }

    // The picture the top toolbar's connect button shows at rest.
    EPicture ConnectPicture() const
    {
        return m_pDlg->m_dlgTopTool->GetButton(IDC_TOP_CONNECT)->GetUpPicture();
    }

    // The lines added since the list held nFrom lines.
    std::vector<std::string> LinesSince(size_t nFrom) const
    {
        // nFrom is clamped to the list's size, so erase never runs past the end when lines were
        // removed.
        std::vector<std::string> vec = StatusLines();
        vec.erase(vec.begin(), vec.begin() + static_cast<long>(std::min(nFrom, vec.size())));
        return vec;
    }
    std::string StatusPart(int nPart) const
    {
        return m_pDlg->m_statusBar->GetStatusText(nPart).utf8_string();
    }

    // Counts control messages of request type 0x40 with the given request number among the calls
    // the emulator recorded since its last ClearCalls.
    int ControlRequests(int nRequest) const
    {
        int n = 0;
        for (const EmuCall& call : m_pEmu->Calls())
            n += call.kind == EmuCall::ControlMsg && call.requestType == 0x40 &&
                 call.request == nRequest;
        return n;
    }
    // Opcodes of the command wrappers sent, in order.
    std::string Opcodes() const
    {
        // Keeps only 23-byte bulk writes that start with "USBC" and takes byte 15 of each; a
        // confirmed Format, for example, yields a string beginning "VU".
        std::string str;
        for (const EmuCall& call : m_pEmu->Calls())
            if (call.kind == EmuCall::BulkWrite && call.size == 23 && call.data.size() == 23 &&
                call.data[0] == 'U' && call.data[1] == 'S' && call.data[2] == 'B' &&
                call.data[3] == 'C')
                str += static_cast<char>(call.data[15]);
        return str;
    }
    // Counts recorded calls of one kind, such as FindDevices on each presence poll.
    int CallsOf(EmuCall::Kind kind) const
    {
        int n = 0;
        for (const EmuCall& call : m_pEmu->Calls())
            n += call.kind == kind;
        return n;
    }
};

// --------------------------------------------------------------- connect

struct SpeedCase {
    uint16_t bcdUSB;
    const char* pExpected;
};

// Among these cases only bcdUSB 0x0200 is reported as USB2.0; 0x0110 and 0x0201 both read as
// USB1.1.
TEST_F(ConnectionTest, ConnectListsRootReportsSpeedAndDisconnectEndsIt)
{
    const SpeedCase aCases[] = {
        {0x0200, "Receiver connected[USB2.0]"},
        {0x0110, "Receiver connected[USB1.1]"},
        {0x0201, "Receiver connected[USB1.1]"},
    };
    for (const SpeedCase& c : aCases)
    {
        SCOPED_TRACE(c.pExpected);
        m_pEmu->SetDevices({{0, RECEIVER_VID, RECEIVER_PID, c.bcdUSB}});
        // 700,000,000 bytes / 1,048,576 = 667.57, shown truncated as 667MB; 500,000,000,000 / 2^30
        // = 465.66 GB with two decimals.
        m_pEmu->SetDiskSpace(700000000, 500000000000ULL);
        Command(IDM_CONNECT);
        ASSERT_NE(m_link.m_hDevice, nullptr);
        EXPECT_TRUE(m_pDlg->m_timerPoll.IsRunning());
        EXPECT_EQ(m_pEmu->CurrentDir(), "/");
        EXPECT_EQ(m_pDlg->m_editDevicePath->GetValue(), "/");
        std::vector<std::string> vecNames;
        for (const PaneRow& row : m_pDlg->m_listDevice->Rows())
            vecNames.push_back(row.strName);
        EXPECT_EQ(vecNames, (std::vector<std::string>{"Movies", "song.mp3"}));
        EXPECT_EQ(StatusLines().back(), c.pExpected);
        EXPECT_EQ(StatusPart(STATUS_PART_MESSAGE), c.pExpected);
        EXPECT_EQ(StatusPart(STATUS_PART_FREE), "Free: 667MB");
        EXPECT_EQ(StatusPart(STATUS_PART_TOTAL), "Total: 465.66GB");
        EXPECT_EQ(ConnectPicture(), EPicture::DisconnectUp);

        // Calls are cleared so the count below holds only what Disconnect sent.
        m_pEmu->ClearCalls();
        Command(IDM_DISCONNECT);
        EXPECT_EQ(m_link.m_hDevice, nullptr);
        EXPECT_FALSE(m_pDlg->m_timerPoll.IsRunning());
        EXPECT_EQ(ControlRequests(kReqEnd), 1);
        EXPECT_TRUE(m_pDlg->m_listDevice->Rows().empty());
        EXPECT_TRUE(m_pDlg->m_editDevicePath->IsEmpty());
        EXPECT_EQ(StatusLines().back(), "Receiver disconnected");
        EXPECT_EQ(StatusPart(STATUS_PART_MESSAGE), "Receiver disconnected");
        EXPECT_EQ(ConnectPicture(), EPicture::ConnectUp);
    }
}

// A second Connect sends nothing and logs nothing; Disconnect on a closed link still stops the
// poll timer.
TEST_F(ConnectionTest, ConnectWhileConnectedAndDisconnectWhileDisconnectedDoNothing)
{
    ConnectOk();
    const size_t nLines = StatusLines().size();
    m_pEmu->ClearCalls();
    Command(IDM_CONNECT);
    EXPECT_EQ(m_pEmu->CallCount(), 0u);
    EXPECT_EQ(StatusLines().size(), nLines);

    Command(IDM_DISCONNECT);
    ASSERT_EQ(m_link.m_hDevice, nullptr);
    // Restarted by hand so the second Disconnect can be seen stopping it although there is no link
    // to close.
    m_pDlg->m_timerPoll.Start(TIMER_POLL_PERIOD_MS);
    const size_t nAfter = StatusLines().size();
    m_pEmu->ClearCalls();
    Command(IDM_DISCONNECT);
    EXPECT_FALSE(m_pDlg->m_timerPoll.IsRunning());
    EXPECT_EQ(m_pEmu->CallCount(), 0u);
    EXPECT_EQ(StatusLines().size(), nAfter);
}

// One way for Connect to fail, set on a fresh emulator, with the status lines and the end-request
// count expected.
struct FailureCase {
    const char* pName;
    std::function<void(CEmulatedReceiver&)> fnFault;
    std::vector<std::string> vecLines;  // status lines the Connect adds
    // Whether the clean-up sends the end-of-communication request, which happens only once
    // communication was started.
    bool bEndCommSent;
};

TEST_F(ConnectionTest, EachConnectFailureIsReportedAndLeavesTheLinkClosed)
{
    // For a refused first listing the failure line comes before "Receiver disconnected"; for a
    // refused StartComm or ChangeDir the disconnect line comes first.
    const FailureCase aCases[] = {
        {"no receiver (-2)", [](CEmulatedReceiver& e) { e.SetDevices({}); },
         {"Initialization of receiver failed! Restart receiver"}, false},
        {"device cannot be opened (-3)", [](CEmulatedReceiver& e) { e.FailOpen(true); },
         {"Initialization of receiver failed! Restart receiver"}, false},
        // The device is open but was never set up: closed without ending a
        // communication that was never started.
        {"configuration refused (-4)", [](CEmulatedReceiver& e) { e.FailSetup(1); },
         {"Initialization of receiver failed! Restart receiver"}, false},
        {"StartComm refused", [](CEmulatedReceiver& e) { e.FailCall(1); },
         {"Receiver disconnected", "Start communication failed"}, true},
        {"first ChangeDir refused", [](CEmulatedReceiver& e) { e.RefuseOpcode('V'); },
         {"Receiver disconnected", "Change directory failed : /"}, true},
        {"first listing refused", [](CEmulatedReceiver& e) { e.RefuseOpcode('J'); },
         {MSG_LIST_FAILED + " : /", "Receiver disconnected"}, true},
    };
    for (const FailureCase& c : aCases)
    {
        SCOPED_TRACE(c.pName);
        // Each case builds a new emulator, so one case's fault cannot carry over into the next.
        m_pEmu = std::make_unique<CEmulatedReceiver>(m_root.string());
        m_pEmu->Install();
        c.fnFault(*m_pEmu);
        // Lines are counted from here, so only those the Connect adds are compared.
        const size_t nLines = StatusLines().size();
        Command(IDM_CONNECT);
        EXPECT_EQ(m_link.m_hDevice, nullptr);
        EXPECT_FALSE(m_pDlg->m_timerPoll.IsRunning());
        EXPECT_EQ(LinesSince(nLines), c.vecLines);
        EXPECT_EQ(ControlRequests(kReqEnd), c.bEndCommSent ? 1 : 0);
        EXPECT_TRUE(m_pDlg->m_listDevice->Rows().empty());
        EXPECT_TRUE(m_pDlg->m_editDevicePath->IsEmpty());
        EXPECT_EQ(ConnectPicture(), EPicture::ConnectUp);
    }
}

// When the end request fails too, the link stays open with the poll running, and only an unplugged
// receiver closes it.
TEST_F(ConnectionTest, FailedConnectWhoseEndCommFailsKeepsPollingUntilTheReceiverGoes)
{
    // Every vendor request fails: StartComm, then EndComm in the clean-up.
    m_pEmu->FailControl(true);
    const size_t nLines = StatusLines().size();
    Command(IDM_CONNECT);
    // The clean-up's failure is logged before the StartComm failure that caused it.
    EXPECT_EQ(LinesSince(nLines),
              (std::vector<std::string>{"End communication failed", "Start communication failed"}));
    ASSERT_NE(m_link.m_hDevice, nullptr);
    EXPECT_TRUE(m_pDlg->m_timerPoll.IsRunning());

    // Disconnect cannot end it either; the poll stays on.
    Command(IDM_DISCONNECT);
    EXPECT_NE(m_link.m_hDevice, nullptr);
    EXPECT_TRUE(m_pDlg->m_timerPoll.IsRunning());

    // The poll notices the missing device and closes the handle it could not shut down in an
    // orderly way.
    m_pEmu->SetUnplugged(true);
    Poll();
    EXPECT_EQ(m_link.m_hDevice, nullptr);
    EXPECT_EQ(StatusLines().back(), "Receiver disconnected");
}

// ------------------------------------------------------------ disk space

TEST_F(ConnectionTest, DiskSpaceTextsFollowTheUnitRule)
{
    // Below 1024 bytes the text is empty; below 1 MiB whole KB, below 1 GiB whole MB, both
    // truncated; from 1 GiB up GB with two decimals, e.g. 5000 / 1024 = 4.88 gives 4KB and (2^30 -
    // 1) / 2^20 = 1023.99 gives 1023MB.
    struct Case {
        uint64_t nBytes;
        const char* pText;
    } const aCases[] = {
        {500000000000ULL, "Free: 465.66GB"},
        {1ULL << 30, "Free: 1.00GB"},
        {(1ULL << 30) - 1, "Free: 1023MB"},
        {700000000, "Free: 667MB"},
        {1ULL << 20, "Free: 1MB"},
        {(1ULL << 20) - 1, "Free: 1023KB"},
        {5000, "Free: 4KB"},
        {1024, "Free: 1KB"},
        {1023, ""},
        {0, ""},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(CStbDlg::DiskSpaceText("Free: ", c.nBytes), c.pText) << c.nBytes;
}

// 3,000,000,000 / 2^30 = 2.79 GB; a second free space of 500 bytes gives an empty text, so the
// part keeps "Free: 4KB", while the total becomes 667MB.
TEST_F(ConnectionTest, ShowDiskInfoWritesBothPartsAndKeepsTextsBelow1024Bytes)
{
    ConnectOk();
    m_pEmu->SetDiskSpace(5000, 3000000000ULL);
    m_pDlg->ShowDiskInfo();
    EXPECT_EQ(StatusPart(STATUS_PART_FREE), "Free: 4KB");
    EXPECT_EQ(StatusPart(STATUS_PART_TOTAL), "Total: 2.79GB");

    m_pEmu->SetDiskSpace(500, 700000000);
    m_pDlg->ShowDiskInfo();
    EXPECT_EQ(StatusPart(STATUS_PART_FREE), "Free: 4KB");
    EXPECT_EQ(StatusPart(STATUS_PART_TOTAL), "Total: 667MB");
}

TEST_F(ConnectionTest, FailedDiskQueryResetsReportsAndKeepsTheTexts)
{
    m_pEmu->SetDiskSpace(700000000, 700000000);
    ConnectOk();
    // The disk query is refused: one reset is sent, the failure is logged, and the free-space text
    // keeps its earlier value.
    m_pEmu->RefuseOpcode('L');
    m_pEmu->ClearCalls();
    m_pDlg->ShowDiskInfo();
    EXPECT_EQ(StatusLines().back(), "Get disk information failed");
    EXPECT_EQ(ControlRequests(kReqReset), 1);
    EXPECT_EQ(StatusPart(STATUS_PART_FREE), "Free: 667MB");

    // Disconnected: nothing is asked.
    Command(IDM_DISCONNECT);
    m_pEmu->ClearCalls();
    // With the link closed, ShowDiskInfo sends nothing to the receiver.
    m_pDlg->ShowDiskInfo();
    EXPECT_EQ(m_pEmu->CallCount(), 0u);
}

// ---------------------------------------------------------- presence poll

TEST_F(ConnectionTest, PollNoticesAnUnpluggedReceiverWithoutEndComm)
{
    ConnectOk();
    m_pEmu->ClearCalls();
    // A present receiver costs one FindDevices call per poll and changes nothing.
    Poll();  // present: nothing changes
    EXPECT_NE(m_link.m_hDevice, nullptr);
    EXPECT_EQ(CallsOf(EmuCall::FindDevices), 1);
    EXPECT_FALSE(m_pDlg->m_listDevice->Rows().empty());

    m_pEmu->SetUnplugged(true);
    m_pEmu->ClearCalls();
    // An unplugged receiver is closed without any control message, since there is nothing left to
    // end, and the missed-poll count is back at 0.
    Poll();
    EXPECT_EQ(m_link.m_hDevice, nullptr);
    EXPECT_EQ(StatusLines().back(), "Receiver disconnected");
    EXPECT_EQ(StatusPart(STATUS_PART_MESSAGE), "Receiver disconnected");
    EXPECT_TRUE(m_pDlg->m_listDevice->Rows().empty());
    EXPECT_TRUE(m_pDlg->m_editDevicePath->IsEmpty());
    EXPECT_EQ(CallsOf(EmuCall::ControlMsg), 0);
    EXPECT_EQ(m_pDlg->m_nMissedPolls, 0);
    EXPECT_EQ(ConnectPicture(), EPicture::ConnectUp);

    // Later ticks find the link closed and do nothing.
    const size_t nLines = StatusLines().size();
    m_pEmu->ClearCalls();
    // With the link closed, a tick makes no calls and logs nothing.
    Poll();
    EXPECT_EQ(m_pEmu->CallCount(), 0u);
    EXPECT_EQ(StatusLines().size(), nLines);
}

// In both replug cases the poll treats what it finds as a new device and drops the link, whose
// handle belongs to the old one.
TEST_F(ConnectionTest, PollNoticesAReplugBetweenTwoPolls)
{
    // Unplugged and plugged back within one poll interval: the receiver is
    // there again, but as a new device (another device file, or another
    // bus), and the link's handle belongs to the old one.
    const std::vector<std::vector<EmuDeviceSpec>> vecReplugs = {
        {{0, 0x1d6b, 0x0002, 0x0200}, {0, RECEIVER_VID, RECEIVER_PID, 0x0200}},
        {{1, RECEIVER_VID, RECEIVER_PID, 0x0200}},
    };
    for (const std::vector<EmuDeviceSpec>& vecDevices : vecReplugs)
    {
        SCOPED_TRACE(vecDevices.size());
        // The original single receiver comes back before each connect, so every case starts from
        // the same state.
        m_pEmu->SetDevices({{0, RECEIVER_VID, RECEIVER_PID, 0x0200}});
        ConnectOk();
        Poll();
        ASSERT_NE(m_link.m_hDevice, nullptr) << "the same device stays connected";

        m_pEmu->SetDevices(vecDevices);
        Poll();
        EXPECT_EQ(m_link.m_hDevice, nullptr);
        EXPECT_EQ(StatusLines().back(), "Receiver disconnected");
        EXPECT_TRUE(m_pDlg->m_listDevice->Rows().empty());
        EXPECT_EQ(ConnectPicture(), EPicture::ConnectUp);
    }

    // Connecting again takes the receiver where it is now.
    ConnectOk();
    Poll();
    EXPECT_NE(m_link.m_hDevice, nullptr);
}

// The poll makes no bus calls while the link is busy or the transfer lock is held, and closes the
// link on the first free tick.
TEST_F(ConnectionTest, PollLeavesTheBusesAloneWhileTheLinkIsBusy)
{
    ConnectOk();
    m_pEmu->SetUnplugged(true);

    // An operation is running.
    m_link.m_bIdle = 0;
    m_pEmu->ClearCalls();
    Poll();
    m_link.m_bIdle = 1;
    EXPECT_EQ(m_pEmu->CallCount(), 0u);
    EXPECT_NE(m_link.m_hDevice, nullptr);

    // A transfer worker holds the transfer lock.
    std::promise<void> locked;
    std::promise<void> release;
    // The worker takes g_csTransfer and holds it until release is set; waiting on locked makes
    // Poll run only while the lock is held.
    std::thread worker([&] {
        std::lock_guard<std::mutex> lock(g_csTransfer);
        locked.set_value();
        release.get_future().wait();
    });
    locked.get_future().wait();
    Poll();
    // Release comes before join, or the worker would wait forever and join would never return.
    release.set_value();
    worker.join();
    EXPECT_EQ(m_pEmu->CallCount(), 0u);
    EXPECT_NE(m_link.m_hDevice, nullptr);

    // A tick of another timer is not the poll.
    wxTimer other(m_pDlg, TIMER_POLL + 1);
    wxTimerEvent event(other);
    m_pDlg->OnTimer(event);
    EXPECT_NE(m_link.m_hDevice, nullptr);

    Poll();
    EXPECT_EQ(m_link.m_hDevice, nullptr);
}

// ------------------------------------------------------------ Format, Exit

TEST_F(ConnectionTest, FormatAskedNoSendsNothingYesFormatsAndListsTheRoot)
{
    ConnectOk();
    // The free-space text is taken after this change but before any new query, so it still shows
    // the value from connecting.
    m_pEmu->SetDiskSpace(5000, 5000);
    const std::string strFreeBefore = StatusPart(STATUS_PART_FREE);
    auto pShown = std::make_shared<ShownMessageBox>();

    m_pEmu->ClearCalls();
    // wxTEST_DIALOG runs the command and answers the message box it expects with wxID_NO,
    // recording what was shown in pShown.
    wxTEST_DIALOG(Command(IDM_FORMAT), CExpectMessageBox(wxID_NO, pShown));
    EXPECT_EQ(pShown->nCount, 1);
    EXPECT_EQ(pShown->message.utf8_string(), MSG_CONFIRM_FORMAT);
    EXPECT_EQ(pShown->caption, "Format");
    EXPECT_TRUE(pShown->nStyle & wxYES_NO);
    EXPECT_EQ(m_pEmu->CallCount(), 0u);
    EXPECT_TRUE(fs::exists(m_root / "song.mp3"));

    m_pEmu->ClearCalls();
    wxTEST_DIALOG(Command(IDM_FORMAT), CExpectMessageBox(wxID_YES, pShown));
    // A confirmed Format sends ChangeDir, then the format command, empties the root and lists it;
    // the free-space text is left as it was.
    EXPECT_EQ(Opcodes().substr(0, 2), "VU");
    EXPECT_FALSE(fs::exists(m_root / "song.mp3"));
    EXPECT_TRUE(m_pDlg->m_listDevice->Rows().empty());
    EXPECT_EQ(m_pDlg->m_editDevicePath->GetValue(), "/");
    EXPECT_EQ(StatusPart(STATUS_PART_FREE), strFreeBefore);
}

TEST_F(ConnectionTest, FormatFailuresResetAndReport)
{
    ConnectOk();
    auto pShown = std::make_shared<ShownMessageBox>();
    struct Case {
        char cOpcode;
        const char* pLine;
    } const aCases[] = {{'V', "Change directory failed : /"}, {'U', "Format failed"}};
    for (const Case& c : aCases)
    {
        m_pEmu->RefuseOpcode(c.cOpcode);
        m_pEmu->ClearCalls();
        wxTEST_DIALOG(Command(IDM_FORMAT), CExpectMessageBox(wxID_YES, pShown));
        // The refusal is lifted before the next case.
        m_pEmu->RefuseOpcode(c.cOpcode, 0);
        EXPECT_EQ(StatusLines().back(), c.pLine);
        EXPECT_EQ(ControlRequests(kReqReset), 1) << c.pLine;
        EXPECT_NE(m_link.m_hDevice, nullptr);
    }
    EXPECT_TRUE(fs::exists(m_root / "song.mp3"));

    // Disconnected: no question at all (an unexpected box fails the test).
    Command(IDM_DISCONNECT);
    {
        // The hook expects no dialog, so any message box shown by Format fails the test.
        CTestModalHook hook(__FILE__, __LINE__, "Format while disconnected");
        Command(IDM_FORMAT);
        hook.CheckUnmetExpectations();
    }
}

TEST_F(ConnectionTest, ExitAskedNoStaysYesClosesAndEndsTheConnection)
{
    ConnectOk();
    auto pShown = std::make_shared<ShownMessageBox>();
    // Answering No keeps the main window and the link open.
    wxTEST_DIALOG(Command(IDM_EXIT), CExpectMessageBox(wxID_NO, pShown));
    EXPECT_EQ(pShown->message.utf8_string(), MSG_CONFIRM_EXIT);
    EXPECT_EQ(pShown->caption, "Shutdown");
    ServeEvents();
    EXPECT_EQ(g_pMainDlg, m_pDlg);
    EXPECT_NE(m_link.m_hDevice, nullptr);

    m_pEmu->ClearCalls();
    wxTEST_DIALOG(Command(IDM_EXIT), CExpectMessageBox(wxID_YES, pShown));
    // The window is closed during idle processing, so ProcessIdle must run before the checks.
    wxTheApp->ProcessIdle();
    EXPECT_EQ(g_pMainDlg, nullptr);
    // The window no longer exists, so the test's pointer to it is cleared.
    m_pDlg = nullptr;
    EXPECT_EQ(m_link.m_hDevice, nullptr);
    EXPECT_EQ(ControlRequests(kReqEnd), 1);
}

}  // namespace
