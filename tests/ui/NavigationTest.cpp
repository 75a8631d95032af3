// Navigation: double-clicks on both panes, the selection rules, and the row
// look-ups the transfer jobs use.
#include "PaneTestSupport.h"

#include <wx/menu.h>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../CommandIds.h"

namespace
{

using Strings = std::vector<std::string>;

class NavigationTest : public PaneTest {
protected:
    // The fixture's own SetUp runs first, so m_pDlg exists before handlers are bound to it.
    void SetUp() override
    {
        PaneTest::SetUp();
        // Count the transfer commands a double-click on a file starts.
        m_pDlg->Bind(wxEVT_MENU, [this](wxCommandEvent&) { ++m_nDownloads; },
                     WxCommandId(IDM_DOWNLOAD));
        // wx tries handlers added with Bind, the latest first, before any event table, and these
        // do not call Skip, so each command is counted and goes no further.
        m_pDlg->Bind(wxEVT_MENU, [this](wxCommandEvent&) { ++m_nUploads; }, WxCommandId(IDM_UPLOAD));
    }

    // Reads the enabled state of the menu bar item through its wx id.
    bool MenuEnabled(int nId) const
    {
        return m_pDlg->GetMenuBar()->IsEnabled(WxCommandId(nId));
    }

    // Counts of IDM_DOWNLOAD and IDM_UPLOAD commands seen since SetUp.
    int m_nDownloads = 0;
    int m_nUploads = 0;
};

TEST_F(NavigationTest, HostDoubleClicksEnterFoldersAndGoUp)
{
    std::filesystem::create_directories(m_host / "dir" / "sub");
    std::filesystem::create_directory(m_host / "notes..");
    MakeFile(m_host / "dir" / "file.txt", 5);
    m_pDlg->RefreshHostList(m_host.string());
    CPaneList* pList = m_pDlg->m_listHost;

    // SelectOnly leaves the named row as the only selection, and the double-click handler acts on
    // it.
    SelectOnly(pList, "dir");
    m_pDlg->OnHostListDblClk();
    EXPECT_EQ(m_pDlg->GetHostPath(), (m_host / "dir").string());
    EXPECT_EQ(Names(pList), (Strings{"..", "sub", "file.txt"}));
    // Entering a folder leaves no row selected.
    EXPECT_EQ(pList->FirstSelectedRow(), -1);

    SelectOnly(pList, "..");
    m_pDlg->OnHostListDblClk();
    EXPECT_EQ(m_pDlg->GetHostPath(), m_host.string());

    // A folder whose name only ends with ".." is entered, not left.
    SelectOnly(pList, "notes..");
    m_pDlg->OnHostListDblClk();
    // Only a row named exactly ".." goes up: "notes.." is entered and starts no download.
    EXPECT_EQ(m_pDlg->GetHostPath(), (m_host / "notes..").string());
    EXPECT_EQ(m_nDownloads, 0);

    // Going up ends at the root, which has no "..".
    m_pDlg->RefreshHostList("/tmp");
    SelectOnly(pList, "..");
    m_pDlg->OnHostListDblClk();
    EXPECT_EQ(m_pDlg->GetHostPath(), "/");
    EXPECT_EQ(m_pDlg->FindListItem(pList, "..", 1), -1);
}

TEST_F(NavigationTest, UnreadableHostFolderKeepsTheWayUpAndSaysWhy)
{
    // A folder of mode 000. A test run as root reads any folder, so the
    // folder is entered with the file access of "nobody" for this thread
    // (setfsuid); where even that does not deny access, the test is skipped.
    const std::filesystem::path locked = m_host / "locked";
    std::filesystem::create_directory(locked);
    MakeFile(locked / "inside", 1);
    ::chmod(locked.c_str(), 0);
    // The parent stays readable, so "locked" is listed as an ordinary folder row.
    m_pDlg->RefreshHostList(m_host.string());
    CPaneList* pList = m_pDlg->m_listHost;
    SelectOnly(pList, "locked");
    {
        // Switches this thread's file-system uid to 65534 for the block and back to 0 at its end,
        // only when the process runs as root.
        struct CAsNobody {
            bool bChanged = false;
            CAsNobody()
            {
                if (::geteuid() == 0)
                {
                    ::setfsuid(65534);
                    // setfsuid returns the previous id and fails on -1, so this call reads the
                    // current id without changing it; bChanged is set only if the switch took.
                    bChanged = ::setfsuid(static_cast<uid_t>(-1)) == 65534;
                }
            }
            ~CAsNobody()
            {
                // Restores root only when the switch happened; the destructor also runs when
                // GTEST_SKIP returns from inside the block.
                if (bChanged)
                    ::setfsuid(0);
            }
        } asNobody;
        // A direct open checks whether the folder is really denied to the current file identity.
        const int nFd = ::open(locked.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (nFd >= 0)
        {
            ::close(nFd);
            ::chmod(locked.c_str(), 0755);
            // The mode is restored before skipping, so the folder is left readable.
            GTEST_SKIP() << "this process may read any folder";
        }
        // The double-click runs inside the block, while the switched identity is still in force.
        m_pDlg->OnHostListDblClk();
    }
    ::chmod(locked.c_str(), 0755);
    // Entering still moves to the folder; only ".." is shown, and the status line gives the
    // reason.
    EXPECT_EQ(m_pDlg->GetHostPath(), locked.string());
    EXPECT_EQ(Names(pList), Strings{".."});
    ASSERT_FALSE(StatusLines().empty());
    EXPECT_EQ(StatusLines().back(), "Cannot read directory : " + locked.string() + " (Permission denied)");

    // The way up leads out.
    SelectOnly(pList, "..");
    m_pDlg->OnHostListDblClk();
    EXPECT_EQ(m_pDlg->GetHostPath(), m_host.string());
    // Back in the parent, the locked folder is listed again.
    EXPECT_NE(m_pDlg->FindListItem(pList, "locked", 1), -1);
}

TEST_F(NavigationTest, HostDoubleClickOnFileOrNothingStartsDownload)
{
    MakeFile(m_host / "file.txt", 5);
    m_pDlg->RefreshHostList(m_host.string());
    SelectOnly(m_pDlg->m_listHost, "file.txt");
    // A file row in the host pane posts a download and keeps both the path and the selection.
    m_pDlg->OnHostListDblClk();
    EXPECT_EQ(m_nDownloads, 1);
    EXPECT_EQ(m_pDlg->GetHostPath(), m_host.string());
    EXPECT_EQ(m_pDlg->m_listHost->FirstSelectedRow(), 1);

    m_pDlg->m_listHost->ClearSelection();
    // With nothing selected the double-click still posts a download.
    m_pDlg->OnHostListDblClk();
    EXPECT_EQ(m_nDownloads, 2);
    EXPECT_EQ(m_pDlg->GetHostPath(), m_host.string());
}

TEST_F(NavigationTest, ReceiverDoubleClicksChangeFolderOnBothSides)
{
    std::filesystem::create_directories(m_disk / "a" / "b");
    MakeFile(m_disk / "a" / "b" / "song.mp3", 10);
    Connect();
    m_pDlg->RefreshDeviceList("/");
    CPaneList* pList = m_pDlg->m_listDevice;

    SelectOnly(pList, "a");
    // A folder double-click changes the receiver's current folder as well as the pane's path.
    m_pDlg->OnDeviceListDblClk();
    EXPECT_EQ(m_pDlg->GetDevicePath(), "/a");
    EXPECT_EQ(m_pEmulator->CurrentDir(), "/a");
    SelectOnly(pList, "b");
    m_pDlg->OnDeviceListDblClk();
    EXPECT_EQ(m_pDlg->GetDevicePath(), "/a/b");
    EXPECT_EQ(Names(pList), (Strings{"..", "song.mp3"}));

    SelectOnly(pList, "song.mp3");
    // A file in the receiver pane posts an upload instead.
    m_pDlg->OnDeviceListDblClk();
    EXPECT_EQ(m_nUploads, 1);
    EXPECT_EQ(m_pDlg->GetDevicePath(), "/a/b");

    SelectOnly(pList, "..");
    // ".." goes up one folder at a time, again on both sides.
    m_pDlg->OnDeviceListDblClk();
    EXPECT_EQ(m_pDlg->GetDevicePath(), "/a");
    EXPECT_EQ(m_pEmulator->CurrentDir(), "/a");
    SelectOnly(pList, "..");
    m_pDlg->OnDeviceListDblClk();
    EXPECT_EQ(m_pDlg->GetDevicePath(), "/");
    // The receiver's root shows only "a", with no ".." row.
    EXPECT_EQ(Names(pList), (Strings{"a"}));
}

TEST_F(NavigationTest, RefusedReceiverFolderChangeKeepsTheOldFolder)
{
    std::filesystem::create_directory(m_disk / "a");
    Connect();
    m_pDlg->RefreshDeviceList("/");
    // With opcode 'V' refused, entering "a" fails: the pane keeps "/" and its rows and reports the
    // path it tried.
    m_pEmulator->RefuseOpcode('V');
    SelectOnly(m_pDlg->m_listDevice, "a");
    m_pDlg->OnDeviceListDblClk();
    EXPECT_EQ(m_pDlg->GetDevicePath(), "/");
    EXPECT_EQ(m_pEmulator->CurrentDir(), "/");
    EXPECT_EQ(Names(m_pDlg->m_listDevice), (Strings{"a"}));
    ASSERT_FALSE(StatusLines().empty());
    EXPECT_EQ(StatusLines().back(), "Change directory failed : /a");
}

TEST_F(NavigationTest, ReceiverFolderNamesUpTo59BytesCanBeEntered)
{
    const std::string str59(59, 'n');
    std::filesystem::create_directory(m_disk / str59);
    Connect();
    m_pDlg->RefreshDeviceList("/");
    SelectOnly(m_pDlg->m_listDevice, str59);
    m_pDlg->OnDeviceListDblClk();
    EXPECT_EQ(m_pDlg->GetDevicePath(), "/" + str59);

    // A 60-byte name (a full entry field without its NUL) is refused with a
    // message box before anything is sent.
    const std::string str60(60, 'm');
    // The 60-byte row is put in directly rather than listed from the disk; g_bDeviceItemEditable
    // is set to 1 so that its reset to 0 can be seen.
    m_pDlg->m_listDevice->SetRows({PaneRow{str60, true, 0}});
    m_pDlg->m_listDevice->SelectRow(0);
    g_bDeviceItemEditable = 1;
    m_pEmulator->ClearCalls();
    auto pShown = std::make_shared<ShownMessageBox>();
    // wxTEST_DIALOG runs the double-click expecting one message box and answers it with OK; pShown
    // records how many were shown and their text.
    wxTEST_DIALOG(m_pDlg->OnDeviceListDblClk(), CExpectMessageBox(wxID_OK, pShown));
    EXPECT_EQ(pShown->nCount, 1);
    EXPECT_EQ(pShown->message.utf8_string(),
              str60 + " File name is too long. Max length is  59");
    // No call reached the emulator, and the path stays in the 59-byte folder.
    EXPECT_TRUE(m_pEmulator->Calls().empty());
    EXPECT_EQ(m_pDlg->GetDevicePath(), "/" + str59);
    EXPECT_EQ(g_bDeviceItemEditable, 0);
}

TEST_F(NavigationTest, DeviceDoubleClickWhileDisconnectedDoesNothing)
{
    m_pDlg->m_listDevice->SetRows({PaneRow{"f", false, 1}});
    m_pDlg->m_listDevice->SelectRow(0);
    // Without a connection a file double-click posts no upload.
    m_pDlg->OnDeviceListDblClk();
    EXPECT_EQ(m_nUploads, 0);
}

struct EditCase {
    const char* pFolder;
    const char* pName;
    bool bEditable;
};

TEST_F(NavigationTest, ProtectedReceiverFoldersAreNeverEditable)
{
    // At the root "MP3", "MP3 Music", "Image" and "Images" are protected while "mp3" and "image"
    // are not, so case counts; "MP3" under /Music is editable, "MP3 Album" under /MP3 and
    // "Image1.ppm" under /Image are not, and neither dot name is.
    const EditCase aCases[] = {
        {"/", "MP3", false},          {"/", "MP3 Music", false}, {"/", "Image", false},
        {"/", "Images", false},       {"/", "mp3", true},        {"/", "image", true},
        {"/MP3", "song.mp3", true},   {"/MP3", "MP3 Album", false},
        {"/Music", "MP3", true},      {"/Image", "Image1.ppm", false},
        {"/Image", "photo.ppm", true}, {"/", ".hidden", false},  {"/a", "..", false},
        {"/", "Movies", true},
    };
    for (const EditCase& c : aCases)
        EXPECT_EQ(CStbDlg::IsDeviceItemEditable(c.pFolder, c.pName), c.bEditable)
            << c.pFolder << " " << c.pName;
}

TEST_F(NavigationTest, ClicksOfferRenameAndDeleteByTheRules)
{
    // Host pane: names starting with "." and no selection are not editable.
    m_pDlg->m_listHost->SetRows({PaneRow{"..", true, 0}, PaneRow{".hidden", false, 1},
                                 PaneRow{"photo", false, 1}});
    // Each host name paired with whether clicking it enables Rename and Delete.
    const std::pair<const char*, bool> aHost[] = {{"photo", true}, {"..", false}, {".hidden", false}};
    for (const auto& [pName, bEditable] : aHost)
    {
        SelectOnly(m_pDlg->m_listHost, pName);
        m_pDlg->OnHostListClick();
        EXPECT_EQ(m_pDlg->m_bHostItemEditable, bEditable) << pName;
        EXPECT_EQ(MenuEnabled(IDM_HOST_RENAME), bEditable) << pName;
        EXPECT_EQ(MenuEnabled(IDM_HOST_DELETE), bEditable) << pName;
    }
    SelectOnly(m_pDlg->m_listHost, "photo");
    m_pDlg->OnHostListClick();
    m_pDlg->m_listHost->ClearSelection();
    // A click with nothing selected turns the items off again after "photo" had turned them on.
    m_pDlg->OnHostListClick();
    EXPECT_FALSE(MenuEnabled(IDM_HOST_DELETE));

    // Device pane: the flag and the menu items follow the first selected row.
    m_pDlg->SetDevicePath("/");
    m_pDlg->m_listDevice->SetRows({PaneRow{"MP3", true, 0}, PaneRow{"Movies", true, 0}});
    m_pDlg->m_listDevice->SelectRow(1);
    // Row 1 is "Movies", which is editable at the root.
    m_pDlg->OnDeviceListClick();
    EXPECT_EQ(g_bDeviceItemEditable, 1);
    EXPECT_TRUE(MenuEnabled(IDM_DEVICE_RENAME));
    m_pDlg->m_listDevice->SelectRow(0);  // MP3 is now the first selected row
    m_pDlg->OnDeviceListClick();
    EXPECT_EQ(g_bDeviceItemEditable, 0);
    EXPECT_FALSE(MenuEnabled(IDM_DEVICE_RENAME));
    EXPECT_FALSE(MenuEnabled(IDM_DEVICE_DELETE));
}

TEST_F(NavigationTest, FindListItemMatchesNameIgnoringCaseAndKind)
{
    CPaneList* pList = m_pDlg->m_listHost;
    // "MOVIES" is a folder and "movies" a file with the same name ignoring case, so the kind
    // argument decides which one is found.
    pList->SetRows({PaneRow{"..", true, 0}, PaneRow{"MOVIES", true, 0}, PaneRow{"movies", false, 3},
                    PaneRow{"\xC3\x84rger", false, 1}});
    EXPECT_EQ(m_pDlg->FindListItem(pList, "Movies", 1), 1);
    EXPECT_EQ(m_pDlg->FindListItem(pList, "Movies", 0), 2);
    // Case is ignored beyond ASCII too: ä (C3 A4) finds the row that starts with Ä (C3 84).
    EXPECT_EQ(m_pDlg->FindListItem(pList, "\xC3\xA4RGER", 0), 3);
    // A prefix of a name does not match.
    EXPECT_EQ(m_pDlg->FindListItem(pList, "Movie", 1), -1);
    pList->SetRows({PaneRow{"movies", false, 3}});
    // A name of the wrong kind is not found.
    EXPECT_EQ(m_pDlg->FindListItem(pList, "Movies", 1), -1);
    pList->ClearRows();
    EXPECT_EQ(m_pDlg->FindListItem(pList, "Movies", 0), -1);
}

// The double-click reaches the navigation from the control's row area.
TEST_F(NavigationTest, MouseDoubleClickOnRowAreaNavigates)
{
    std::filesystem::create_directory(m_host / "dir");
    m_pDlg->RefreshHostList(m_host.string());
    SelectOnly(m_pDlg->m_listHost, "dir");
    wxWindow* pRows = nullptr;
    // The loop keeps the last child whose y is above 0, falling back to the first child, to reach
    // the window that draws the rows below any header.
    for (wxWindow* pChild : m_pDlg->m_listHost->GetChildren())
    {
        if (pChild->GetPosition().y > 0 || pRows == nullptr)
            pRows = pChild;
    }
    ASSERT_NE(pRows, nullptr);
    const wxRect rc = [&] {
        wxRect r;
        // Row 1 is "dir", after ".." at row 0.
        m_pDlg->m_listHost->GetItemRect(1, r);
        return r;
    }();
    // The events come in the order a real double-click produces: down, up, the double-click, up.
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_LEFT_UP})
    {
        wxMouseEvent event(type);
        event.SetEventObject(pRows);
        event.SetPosition(wxPoint(rc.x + 20, rc.y + rc.height / 2));
        // m_leftDown reports the left button as held only for the down and double-click events.
        event.m_leftDown = type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK;
        pRows->GetEventHandler()->ProcessEvent(event);
    }
    // The path change is waited for, since the navigation may be handled later in the event loop.
    EXPECT_TRUE(ServeEventsUntil([&] { return m_pDlg->GetHostPath() == (m_host / "dir").string(); }));
}

}  // namespace
