// Drag and drop: a real mouse drag from pane to pane (a Download and an
// Upload onto a folder row, questions answered by the script), files dropped
// as a text/uri-list from other PC folders, and the drops that must do
// nothing but say why.
#include "TransferTestSupport.h"

#include <wx/listbox.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "Catalogue.h"
#include "PaneDropTarget.h"
#include "Places.h"
#include "StbDlg.h"
#include "TransferDlg.h"

namespace fs = std::filesystem;

namespace
{

using transfertest::ReadBytes;
using transfertest::WriteBytes;

class DragDropTest : public CTransferWindowTest {
protected:
    // The window that draws a pane's rows (and carries its drop target).
    static wxWindow* RowWindow(CPaneList* pList)
    {
        for (wxWindow* pChild : pList->GetChildren())
            if (pChild->GetDropTarget() != nullptr)
                return pChild;
        ADD_FAILURE() << "the pane has no drop target";
        return pList;
    }

    static CPaneDropTarget* Target(CPaneList* pList)
    {
        return dynamic_cast<CPaneDropTarget*>(RowWindow(pList)->GetDropTarget());
    }

    static long RowOf(const CPaneList* pList, const std::string& strName)
    {
        for (long n = 0; n < pList->RowCount(); ++n)
            if (pList->RowName(n) == strName)
                return n;
        ADD_FAILURE() << "no row " << strName;
        return -1;
    }

    // A point of the row window in the middle of the named row ("" for a
    // point below the last row), in that window's coordinates.
    static wxPoint PointOn(CPaneList* pList, const std::string& strName)
    {
        const wxSize size = RowWindow(pList)->GetClientSize();
        const long nWanted = strName.empty() ? -1 : RowOf(pList, strName);
        int nTop = -1;
        int nBottom = -1;
        for (int y = 1; y < size.y - 1; ++y)
        {
            int nFlags = 0;
            const long nRow = pList->HitTest(wxPoint(30, y), nFlags);
            const bool bOnRow = (nFlags & wxLIST_HITTEST_ONITEM) != 0;
            if (nWanted < 0 ? !bOnRow : (bOnRow && nRow == nWanted))
            {
                nTop = nTop < 0 ? y : nTop;
                nBottom = y;
            }
        }
        EXPECT_GE(nTop, 0) << "no point on " << strName;
        return wxPoint(30, (nTop + nBottom) / 2);
    }

    // Drags with the real pointer from one pane's row to a point of the
    // other pane, by X events from another process (the toolkit runs its
    // own loop while the drag lasts), and serves events until the job has
    // ended.
    bool MouseDrag(CPaneList* pFrom, const std::string& strFrom, CPaneList* pTo, const std::string& strTo,
                   const std::function<bool()>& done)
    {
        m_pMain->Raise();
        ServeEvents();
        const wxPoint from = RowWindow(pFrom)->ClientToScreen(PointOn(pFrom, strFrom));
        const wxPoint to = RowWindow(pTo)->ClientToScreen(PointOn(pTo, strTo));
        // A few small steps on the row first: the pane starts a drag after
        // three moves with the button down on a row.
        char szCommand[512];
        std::snprintf(szCommand, sizeof szCommand,
                      "xdotool mousemove %d %d sleep 0.2 mousedown 1 sleep 0.2 "
                      "mousemove %d %d sleep 0.1 mousemove %d %d sleep 0.1 mousemove %d %d sleep 0.5 "
                      "mousemove %d %d sleep 0.3 mousemove %d %d sleep 0.3 mousemove %d %d sleep 0.3 "
                      "mousemove %d %d sleep 0.3 mouseup 1",
                      from.x, from.y, from.x + 3, from.y, from.x + 6, from.y, from.x + 9, from.y, from.x + 12,
                      from.y, (from.x + to.x) / 2, (from.y + to.y) / 2, to.x, to.y, to.x + 2, to.y + 1);
        int nResult = -1;
        std::thread mouse([&] { nResult = std::system(szCommand); });
        const bool bDone = ServeEventsUntil(
            [&] { return nResult >= 0 && !m_pMain->m_bTransferRunning && done(); }, 20000);
        mouse.join();
        EXPECT_EQ(nResult, 0) << szCommand;
        return bDone;
    }

    // Drops a text/uri-list on the device pane at the point given, as the
    // toolkit hands over a drop from the desktop, and serves events until
    // no job runs.
    wxDragResult DropUriList(const std::string& strList, const std::string& strOnRow = "")
    {
        CPaneDropTarget* pTarget = Target(m_pMain->m_listDevice);
        if (pTarget == nullptr)
            return wxDragError;
        pTarget->GetDataObject()->SetData(UriListFormat(), strList.size(), strList.data());
        const wxPoint at = PointOn(m_pMain->m_listDevice, strOnRow);
        const wxDragResult eResult = pTarget->DeliverDrop(at.x, at.y);
        ServeEvents();
        ServeEventsUntil([&] { return !m_pMain->m_bTransferRunning; });
        return eResult;
    }

    bool HasLine(const std::string& strLine) const
    {
        const std::vector<std::string> vecLines = Lines();
        return std::find(vecLines.begin(), vecLines.end(), strLine) != vecLines.end();
    }
};

TEST_F(DragDropTest, MouseDragFromThePcPaneIsADownloadWithItsQuestions)
{
    WriteBytes(m_host / "a.txt", "new a");
    WriteBytes(m_host / "b.txt", "new b");
    WriteBytes(m_host / "sub" / "c.txt", "c");
    WriteBytes(m_host / "left.txt", "not selected");
    WriteBytes(m_device / "b.txt", "old b");
    fs::create_directories(m_device / "box");
    ShowPanes(m_host, "/");
    Select(m_pMain->m_listHost, {"a.txt", "b.txt", "sub"});

    auto pAsked = std::make_shared<std::vector<std::string>>();
    bool bDone = false;
    TRANSFER_TEST_DIALOG(
        bDone = MouseDrag(m_pMain->m_listHost, "a.txt", m_pMain->m_listDevice, "",
                          [&] { return g_transferDialogsSeen.nShown >= 2; }),
        wxExpectModal<CConfirmDlg>(CONFIRM_YES, pAsked));
    ASSERT_TRUE(bDone);

    // Into the receiver's current folder; the existing file asked about once.
    EXPECT_EQ(ReadBytes(m_device / "a.txt"), "new a");
    EXPECT_EQ(ReadBytes(m_device / "b.txt"), "new b");
    EXPECT_EQ(ReadBytes(m_device / "sub" / "c.txt"), "c");
    EXPECT_FALSE(fs::exists(m_device / "left.txt"));
    EXPECT_FALSE(fs::exists(m_device / "box" / "a.txt"));
    EXPECT_EQ(pAsked->size(), 1u);
    EXPECT_EQ(m_pMain->GetDevicePath(), "/");
    EXPECT_EQ(m_pMain->GetHostPath(), m_host.string());
}

TEST_F(DragDropTest, MouseDragFromTheReceiverOntoAFolderRowIsAnUploadIntoIt)
{
    WriteBytes(m_device / "movie.ts", "movie");
    WriteBytes(m_device / "other.ts", "other");
    fs::create_directories(m_host / "inbox");
    WriteBytes(m_host / "top.txt", "x");
    ShowPanes(m_host, "/");
    Select(m_pMain->m_listDevice, {"movie.ts"});

    bool bDone = false;
    TRANSFER_TEST_NO_QUESTION(bDone = MouseDrag(m_pMain->m_listDevice, "movie.ts", m_pMain->m_listHost, "inbox",
                                                [&] { return fs::exists(m_host / "inbox" / "movie.ts"); }));
    ASSERT_TRUE(bDone);
    ServeEventsUntil([&] { return m_pMain->GetHostPath() == m_host.string(); });

    EXPECT_EQ(ReadBytes(m_host / "inbox" / "movie.ts"), "movie");
    EXPECT_FALSE(fs::exists(m_host / "movie.ts"));
    EXPECT_FALSE(fs::exists(m_host / "inbox" / "other.ts"));
    // The PC pane shows the folder it showed before the drop.
    EXPECT_EQ(m_pMain->GetHostPath(), m_host.string());
    EXPECT_GE(RowOf(m_pMain->m_listHost, "top.txt"), 0);
}

TEST_F(DragDropTest, UriListOfTwoFilesFromAnotherFolderIsDownloadedIntoTheFolderRow)
{
    const fs::path elsewhere = m_root / "else where";
    WriteBytes(elsewhere / "x 1.txt", "one");
    WriteBytes(elsewhere / "50% off.txt", "two");
    WriteBytes(elsewhere / "not dropped.txt", "three");
    fs::create_directories(m_device / "box");
    WriteBytes(m_device / "box" / "x 1.txt", "old");
    ShowPanes(m_host, "/");

    const std::string strList = "# from a file manager\r\n" + PathToFileUri((elsewhere / "x 1.txt").string()) +
                                "\r\nhttps://example.org/page\r\n" +
                                PathToFileUri((elsewhere / "50% off.txt").string()) + "\r\n";
    wxDragResult eResult = wxDragNone;
    TRANSFER_TEST_DIALOG(eResult = DropUriList(strList, "box"), wxExpectModal<CConfirmDlg>(CONFIRM_YES));
    EXPECT_EQ(eResult, wxDragCopy);

    EXPECT_EQ(ReadBytes(m_device / "box" / "x 1.txt"), "one");
    EXPECT_EQ(ReadBytes(m_device / "box" / "50% off.txt"), "two");
    EXPECT_FALSE(fs::exists(m_device / "box" / "not dropped.txt"));
    EXPECT_FALSE(fs::exists(m_device / "x 1.txt"));
    // The receiver pane is back in its folder; the PC pane moved to the
    // files' folder and shows them selected.
    EXPECT_EQ(m_pMain->GetDevicePath(), "/");
    EXPECT_GE(RowOf(m_pMain->m_listDevice, "box"), 0);
    EXPECT_EQ(m_pMain->GetHostPath(), elsewhere.string());
    std::vector<std::string> vecSelected;
    for (long nRow : m_pMain->m_listHost->SelectedRows())
        vecSelected.push_back(m_pMain->m_listHost->RowName(nRow));
    std::sort(vecSelected.begin(), vecSelected.end());
    EXPECT_EQ(vecSelected, (std::vector<std::string>{"50% off.txt", "x 1.txt"}));
}

TEST_F(DragDropTest, FilesFromSeveralFoldersAreCopiedFolderByFolder)
{
    WriteBytes(m_root / "one" / "a.txt", "a");
    WriteBytes(m_root / "two" / "deep" / "b.txt", "b");
    ShowPanes(m_host, "/");
    const std::string strList = PathToFileUri((m_root / "one" / "a.txt").string()) + "\n" +
                                PathToFileUri((m_root / "two" / "deep").string() + "/") + "\n" +
                                PathToFileUri((m_root / "one" / "missing.txt").string()) + "\n";
    TRANSFER_TEST_NO_QUESTION(DropUriList(strList));

    EXPECT_EQ(ReadBytes(m_device / "a.txt"), "a");
    EXPECT_EQ(ReadBytes(m_device / "deep" / "b.txt"), "b");
    EXPECT_EQ(g_transferDialogsSeen.nShown, 2);
    EXPECT_TRUE(HasLine("The dropped files come from 2 PC folders; they are copied folder by folder"));
    EXPECT_EQ(m_pMain->GetHostPath(), (m_root / "two").string());
}

TEST_F(DragDropTest, DropsThatCopyNothingSayWhy)
{
    WriteBytes(m_root / "one" / "a.txt", "a");
    ShowPanes(m_host, "/");
    const std::string strFile = PathToFileUri((m_root / "one" / "a.txt").string()) + "\r\n";

    // Nothing local in the list.
    DropUriList("https://example.org/a.txt\r\nfile://server/share/a.txt\r\n");
    EXPECT_TRUE(HasLine(MSG_DROP_NO_FILES));
    EXPECT_EQ(m_pMain->m_statusBar->GetStatusText(STATUS_PART_MESSAGE).utf8_string(), MSG_DROP_NO_FILES);

    // While a job runs.
    m_pMain->m_bTransferRunning = true;
    DropUriList(strFile);
    m_pMain->m_bTransferRunning = false;
    EXPECT_TRUE(HasLine(MSG_DROP_BUSY));

    // Files on the PC pane are not taken.
    EXPECT_FALSE(m_pMain->AcceptsPaneDrop(EPaneSide::Host, false));
    EXPECT_TRUE(m_pMain->AcceptsPaneDrop(EPaneSide::Device, false));

    // A pane's own selection onto itself.
    PaneDrop self;
    self.eTarget = self.eSource = EPaneSide::Host;
    self.bFromPane = true;
    Select(m_pMain->m_listHost, {});
    const size_t nLines = Lines().size();
    m_pMain->OnPaneDrop(self);
    EXPECT_EQ(Lines().size(), nLines);
    EXPECT_EQ(g_transferDialogsSeen.nShown, 0);

    // Disconnected.
    m_pMain->CloseReceiver();
    DropUriList(strFile);
    EXPECT_TRUE(HasLine(MSG_DROP_NOT_CONNECTED));

    EXPECT_EQ(g_transferDialogsSeen.nShown, 0);
    EXPECT_FALSE(fs::exists(m_device / "a.txt"));
}

TEST(PaneDragData, UriListsAndPaneData)
{
    // Line ends, comments, a trailing NUL, and URIs that are no local file.
    EXPECT_EQ(ParseUriList("file:///a%20b\r\n# comment\r\nfile:///c\nsmb://x/y\r\nfile://h/z\n\nfile:///d"
                           + std::string(1, '\0')),
              (std::vector<std::string>{"/a b", "/c", "/d"}));
    const std::vector<std::string> vecPaths = {"/home/u/a b.txt", "/home/u/\xFF%"};
    EXPECT_EQ(ParseUriList(UriListBytes(vecPaths)), vecPaths);

    EPaneSide eSide = EPaneSide::Host;
    EXPECT_TRUE(ParsePaneData(PaneDataBytes(EPaneSide::Device), eSide));
    EXPECT_EQ(eSide, EPaneSide::Device);
    EXPECT_TRUE(ParsePaneData(PaneDataBytes(EPaneSide::Host) + std::string(1, '\0'), eSide));
    EXPECT_EQ(eSide, EPaneSide::Host);
    // Another process's pane data is not this window's selection.
    EXPECT_FALSE(ParsePaneData("1 host", eSide));
    EXPECT_FALSE(ParsePaneData(std::to_string(getpid()) + " other", eSide));

    // A receiver pane's drag offers no paths to the desktop.
    const std::unique_ptr<wxDataObject> pDevice = MakePaneDragData(EPaneSide::Device, {"/x"});
    EXPECT_EQ(pDevice->GetFormatCount(), 1u);
    EXPECT_FALSE(pDevice->IsSupported(UriListFormat()));
    const std::unique_ptr<wxDataObject> pHost = MakePaneDragData(EPaneSide::Host, {"/x"});
    EXPECT_TRUE(pHost->IsSupported(UriListFormat()));
    EXPECT_EQ(pHost->GetPreferredFormat(), PaneDataFormat());
}

}  // namespace
