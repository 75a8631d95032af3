// The window remembers: a restart (the window closed, a new one built from
// the same settings file) comes back with its place and size, the splitter
// bars where they were left, and both panes' folders; what has gone since
// falls back as a new start would.
#include "PaneTestSupport.h"
#include "UiTestSupport.h"

#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "AppSettings.h"
#include "Catalogue.h"
#include "EmulatedReceiver.h"
#include "Places.h"
#include "ReceiverLink.h"
#include "main/StbDlg.h"

namespace fs = std::filesystem;

namespace
{

// Where the bars and panes stand: what a restart must bring back.
struct Arrangement {
    wxRect rcWindow;
    wxRect rcHostList;
    wxRect rcDeviceList;
    wxRect rcStatusList;
    int nLeftBar = 0;
    int nRightBar = 0;
    int nStatusBar = 0;
};

class WindowMemoryTest : public ReceiverWindowTest {
protected:
    WindowMemoryTest() : ReceiverWindowTest("quorvane-memory") {}

    void SetUp() override
    {
        ReceiverWindowTest::SetUp();
        fs::create_directories(m_root / "disk" / "Movies" / "2024");
        std::ofstream(m_root / "disk" / "Movies" / "2024" / "news.ts") << "ts";
        fs::create_directories(m_root / "pc" / "Films \xc3\x96l");
        // A settings file of the test's own.
        if (const char* p = std::getenv("QUORVANE_SETTINGS"))
            m_strOldSettings = p;
        setenv("QUORVANE_SETTINGS", (m_root / "settings.reg").c_str(), 1);
        ServeDisk(m_root / "disk");
    }

    void TearDown() override
    {
        ReceiverWindowTest::TearDown();
        setenv("QUORVANE_SETTINGS", m_strOldSettings.c_str(), 1);
    }

    // A start of the program: the window built from the settings file.
    void Start()
    {
        const WindowMemory memory = LoadWindowMemory();
        OpenWindow(&memory);
    }

    // Ends a bar's drag at nDelta pixels from where it stands, as a drop
    // does: the bar moves, then tells the window.
    void Drop(CSplitterBar* pBar, int nDelta)
    {
        const int nTo = pBar->GetCentre() + nDelta;
        if (pBar->GetOrientation() == SPLIT_HORIZONTAL)
            pBar->MoveCentreTo(0, nTo);
        else
            pBar->MoveCentreTo(nTo, 0);
        pBar->NotifyMoved(nDelta);
        ServeEvents();
    }

    Arrangement Arranged() const
    {
        return Arrangement{m_pDlg->GetRect(),
                           m_pDlg->m_listHost->GetRect(),
                           m_pDlg->m_listDevice->GetRect(),
                           m_pDlg->m_listStatus->GetRect(),
                           m_pDlg->m_splitLeft->GetCentre(),
                           m_pDlg->m_splitRight->GetCentre(),
                           m_pDlg->m_splitStatus->GetCentre()};
    }

    static void ExpectSameArrangement(const Arrangement& a, const Arrangement& b)
    {
        EXPECT_EQ(a.rcWindow, b.rcWindow);
        EXPECT_EQ(a.rcHostList, b.rcHostList);
        // A start lays the device toolbar out at its start-up width (the
        // formulas' start-up case), which moves the device pane's left
        // edge but not its size.
        EXPECT_EQ(a.rcDeviceList.GetSize(), b.rcDeviceList.GetSize());
        EXPECT_EQ(a.rcDeviceList.y, b.rcDeviceList.y);
        EXPECT_EQ(a.rcStatusList, b.rcStatusList);
        EXPECT_EQ(a.nLeftBar, b.nLeftBar);
        EXPECT_EQ(a.nRightBar, b.nRightBar);
        EXPECT_EQ(a.nStatusBar, b.nStatusBar);
    }

    std::string m_strOldSettings;
};

TEST_F(WindowMemoryTest, RestartRestoresPlaceSplittersAndFolders)
{
    Start();
    m_pDlg->SetSize(wxRect(30, 40, 1000, 740));
    ASSERT_TRUE(ServeEventsUntil([&] { return m_pDlg->GetRect() == wxRect(30, 40, 1000, 740); }));
    ServeEvents();
    Drop(m_pDlg->m_splitLeft, 70);
    Drop(m_pDlg->m_splitStatus, -40);
    const std::string strHostFolder = (m_root / "pc" / "Films \xc3\x96l").string();
    ASSERT_EQ(m_pDlg->RefreshHostList(strHostFolder), 1);
    ConnectOk();
    ASSERT_EQ(m_link.ChangeDir("/Movies/2024"), RL_OK);
    ASSERT_EQ(m_pDlg->RefreshDeviceList("/Movies/2024"), 1);
    // The receiver goes before the window closes: its last folder counts.
    wxCommandEvent disconnect(wxEVT_MENU, WxCommandId(IDM_DISCONNECT));
    m_pDlg->GetEventHandler()->ProcessEvent(disconnect);
    ASSERT_EQ(m_link.m_hDevice, nullptr);
    const Arrangement before = Arranged();
    CloseWindow();

    Start();
    ExpectSameArrangement(Arranged(), before);
    EXPECT_EQ(m_pDlg->GetHostPath(), strHostFolder);
    EXPECT_EQ(m_pDlg->GetDevicePath(), "") << "the receiver folder waits for Connect";
    ConnectOk();
    EXPECT_EQ(m_pDlg->GetDevicePath(), "/Movies/2024");
    ASSERT_EQ(m_pDlg->m_listDevice->RowCount(), 2);
    EXPECT_EQ(m_pDlg->m_listDevice->RowName(1), "news.ts");

    // Only the first Connect goes back there.
    wxCommandEvent disconnect2(wxEVT_MENU, WxCommandId(IDM_DISCONNECT));
    m_pDlg->GetEventHandler()->ProcessEvent(disconnect2);
    ConnectOk();
    EXPECT_EQ(m_pDlg->GetDevicePath(), "/");

    // A resize lays the children out by the formulas again, as after a drag.
    m_pDlg->SetSize(900, 700);
    ASSERT_TRUE(ServeEventsUntil([&] { return m_pDlg->GetSize() == wxSize(900, 700); }));
    ServeEvents();
    const wxSize client = m_pDlg->m_panel->GetClientSize();
    EXPECT_EQ(m_pDlg->m_listHost->GetRect(),
              ComputeMainLayout(client.x, client.y, false).rcHostList);
}

TEST_F(WindowMemoryTest, VanishedFoldersFallBackToHomeAndRoot)
{
    Start();
    fs::create_directories(m_root / "pc" / "gone");
    ASSERT_EQ(m_pDlg->RefreshHostList((m_root / "pc" / "gone").string()), 1);
    ConnectOk();
    ASSERT_EQ(m_link.ChangeDir("/Movies"), RL_OK);
    ASSERT_EQ(m_pDlg->RefreshDeviceList("/Movies"), 1);
    CloseWindow();
    fs::remove_all(m_root / "pc" / "gone");
    fs::remove_all(m_root / "disk" / "Movies");

    Start();
    std::string strHome = HomeFolder();
    EXPECT_EQ(m_pDlg->GetHostPath(), strHome.empty() ? "/" : strHome);
    ConnectOk();
    EXPECT_EQ(m_pDlg->GetDevicePath(), "/");
    EXPECT_EQ(m_pDlg->m_listDevice->RowCount(), 0);
    EXPECT_EQ(m_link.m_hDevice != nullptr, true) << "a refused folder keeps the connection";
    const std::vector<std::string> vecLines = StatusLines();
    EXPECT_NE(std::find(vecLines.begin(), vecLines.end(), MSG_CHANGE_DIR_FAILED + " : /Movies"),
              vecLines.end());
}

TEST_F(WindowMemoryTest, WithoutStoredValuesTheWindowStartsAsNew)
{
    // A settings file of an earlier version: only its own values.
    std::ofstream(m_root / "settings.reg")
        << "Windows Registry Editor Version 5.00\n\n"
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltra Digital\\STBUSB]\n"
           "\"Language\"=dword:00000000\n\"ShowStatus\"=dword:00000001\n";
    Start();
    EXPECT_EQ(m_pDlg->GetSize(), wxSize(MAIN_START_WIDTH, MAIN_START_HEIGHT));
    const wxSize client = m_pDlg->m_panel->GetClientSize();
    const MainLayout l = ComputeMainLayout(client.x, client.y, true);
    EXPECT_EQ(m_pDlg->m_splitLeft->GetRect(), l.rcSplitLeft);
    EXPECT_EQ(m_pDlg->m_splitStatus->GetRect(), l.rcSplitStatus);
    EXPECT_EQ(m_pDlg->m_listHost->GetRect(), l.rcHostList);
    const std::string strHome = HomeFolder();
    EXPECT_EQ(m_pDlg->GetHostPath(), strHome.empty() ? "/" : strHome);
}

TEST_F(WindowMemoryTest, StoredPlaceIsFittedOntoTheDisplay)
{
    const wxRect rcArea(0, 0, 1280, 1024);
    const wxSize sizeMin(MAIN_MIN_WIDTH, MAIN_MIN_HEIGHT);
    struct Case {
        const char* pWhat;
        wxRect rcStored;
        wxRect rcExpected;
    };
    const Case aCases[] = {
        {"on the display: kept", {100, 50, 900, 700}, {100, 50, 900, 700}},
        {"off to the right and below: moved on", {1800, 1500, 900, 700}, {380, 324, 900, 700}},
        {"off to the left and above: moved on", {-2000, -300, 900, 700}, {0, 0, 900, 700}},
        {"larger than the display: shrunk", {-10, -10, 3000, 2000}, {0, 0, 1280, 1024}},
        {"below the minimum: grown", {100, 100, 200, 100}, {100, 100, 720, 480}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pWhat);
        EXPECT_EQ(CStbDlg::FitWindowRect(c.rcStored, rcArea, sizeMin), c.rcExpected);
    }
    // A display smaller than the minimum size: the minimum wins, the corner
    // stays on the display.
    EXPECT_EQ(CStbDlg::FitWindowRect({50, 50, 900, 700}, {0, 0, 640, 400}, sizeMin),
              wxRect(0, 0, 720, 480));

    // Through a real start: a place far off the screen comes back on it.
    std::ofstream(m_root / "settings.reg")
        << "Windows Registry Editor Version 5.00\n\n"
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltra Digital\\STBUSB]\n"
           "\"WindowLeft\"=dword:00002000\n\"WindowTop\"=dword:fffff000\n"
           "\"WindowWidth\"=dword:00000384\n\"WindowHeight\"=dword:000002bc\n";
    Start();
    const wxRect rcDisplay = wxGetClientDisplayRect();
    EXPECT_TRUE(rcDisplay.Contains(m_pDlg->GetRect())) << m_pDlg->GetRect().x << ","
                                                       << m_pDlg->GetRect().y;
    EXPECT_EQ(m_pDlg->GetClientSize(), wxSize(900, 700)) << "the stored size is the inside size";
}

}  // namespace
