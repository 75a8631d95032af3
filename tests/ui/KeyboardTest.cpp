// The main window's keys (Enter, Escape, Delete, F5), the Tool menu's
// forwarding to the pane toolbars, and the centre buttons.
#include "PaneKeyTestSupport.h"

#include <wx/menu.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../CommandIds.h"
#include "DeviceToolDlg.h"
#include "GoToFolderDlg.h"
#include "HostToolDlg.h"
#include "MakeDirDlg.h"
#include "PictureButton.h"
#include "RenameDlg.h"

namespace fs = std::filesystem;

class KeyboardTest : public PaneKeyTest {
protected:
    // Presses Delete on pFocus with a message box answer ready; serves the
    // posted command. Returns what the box showed (nCount 0: no question).
    static ShownMessageBox DeleteKey(wxWindow* pFocus, int nAnswer)
    {
        // The box writes what it saw into this shared object, so the result can still be read
        // after wxTEST_DIALOG has finished checking its expectation.
        auto pShown = std::make_shared<ShownMessageBox>();
        bool bConsumed = false;
        // The comma expression presses the key and then serves the queue inside the dialog scope.
        // A question that Delete posts, and that only appears while events are served, is still
        // matched. Optional() lets the scope end without failing when no box appears, and callers
        // then see nCount 0.
        wxTEST_DIALOG((bConsumed = PressKey(pFocus, WXK_DELETE), ServeEvents()),
                      CExpectMessageBox(nAnswer, pShown).Optional());
        // Delete must be consumed whether or not a question follows.
        EXPECT_TRUE(bConsumed);
        return *pShown;
    }
};

TEST_F(KeyboardTest, EnterAndEscapeNeverCloseTheWindowOrPressAnything)
{
    // "dir" is selected, so an Enter that got through would open it and change the host path that
    // is checked below.
    ListHostFiles();
    SelectOnly(m_pDlg->m_listHost, "dir");
    // Records commands that reach the main window and both toolbars. Any entry at all means a key
    // acted.
    CCommandRecorder recorder({m_pDlg, m_pDlg->m_dlgHostTool, m_pDlg->m_dlgDeviceTool});
    // Snapshot used to prove that no key changed folders.
    const std::string strPath = m_pDlg->GetHostPath();
    // Outside the panes Enter does nothing; Escape nowhere does anything.
    for (wxWindow* pFocus : {KeyTarget(m_pDlg->m_listDevice),
                             static_cast<wxWindow*>(m_pDlg->m_editHostPath),
                             static_cast<wxWindow*>(m_pDlg->m_listStatus),
                             static_cast<wxWindow*>(m_pDlg->m_panel)})
    {
        // Both Enter codes are tried because keypad Enter arrives with its own key code.
        for (int nKey : {WXK_RETURN, WXK_NUMPAD_ENTER, WXK_ESCAPE})
        {
            SCOPED_TRACE(testing::Message() << pFocus->GetName() << " key " << nKey);
            // Every one of these keys must be reported consumed, so it goes no further than the
            // window's own key handling.
            EXPECT_TRUE(PressKey(pFocus, nKey));
        }
    }
    // Escape is also tried on the host pane, where the selected "dir" would otherwise be its
    // target.
    EXPECT_TRUE(PressKey(KeyTarget(m_pDlg->m_listHost), WXK_ESCAPE));
    // Serve posted events, so any command the keys had queued would run before the checks below.
    ServeEvents();
    EXPECT_TRUE(m_pDlg->IsShown());
    EXPECT_FALSE(m_pDlg->IsBeingDeleted());
    EXPECT_EQ(m_pDlg->GetHostPath(), strPath);
    // No command at all may have reached the window or either toolbar.
    EXPECT_TRUE(recorder.m_vecSeen.empty());
    // Other keys go on to the focused control (Tab moves the focus, arrows
    // move the selection).
    for (int nKey : {int{WXK_TAB}, int{WXK_DOWN}, int{'a'}})
        EXPECT_FALSE(PressKey(KeyTarget(m_pDlg->m_listHost), nKey)) << nKey;
}

// Unlike the test above, these keys come through the real input path via wxUIActionSimulator, so
// the window's own focus decides where they land.
TEST_F(KeyboardTest, RealEnterOpensAFolderAndBackspaceComesBackWithoutClosingTheWindow)
{
    ListHostFiles();
    SelectOnly(m_pDlg->m_listHost, "dir");
    // Simulated keystrokes go to whatever holds the focus. Without focus they would land
    // elsewhere, so the test is skipped rather than failed.
    if (!FocusPane(m_pDlg->m_listHost))
        GTEST_SKIP() << "the X server gave the window no keyboard focus";
    bool bReachedList = false;
    // Spies on the list's own key-down. Enter and Escape must be taken by the window before they
    // reach the list. Skip() lets any event that does arrive continue to the list's normal
    // handling.
    KeyTarget(m_pDlg->m_listHost)->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& event) {
        bReachedList = bReachedList || event.GetKeyCode() == WXK_RETURN ||
                       event.GetKeyCode() == WXK_ESCAPE;
        event.Skip();
    });
    wxUIActionSimulator sim;
    // Enter on the selected "dir" opens it. The path may change only after several event cycles,
    // hence the wait of up to 2000 ms.
    sim.Char(WXK_RETURN);
    EXPECT_TRUE(ServeEventsUntil([this] { return m_pDlg->GetHostPath() == (m_host / "dir").string(); }, 2000));
    // Escape is pressed after the folder changed and must leave both the window and the new path
    // as they are.
    sim.Char(WXK_ESCAPE);
    ServeEvents();
    EXPECT_FALSE(bReachedList);
    EXPECT_TRUE(m_pDlg->IsShown());
    EXPECT_EQ(m_pDlg->GetHostPath(), (m_host / "dir").string());
    // In the new folder the keys go on from its first row.
    EXPECT_EQ(SelectedNames(m_pDlg->m_listHost), std::vector<std::string>{".."});

    // Backspace goes back to the parent and selects the folder it came from, "dir".
    sim.Char(WXK_BACK);
    EXPECT_TRUE(ServeEventsUntil([this] { return m_pDlg->GetHostPath() == m_host.string(); }, 2000));
    EXPECT_EQ(SelectedNames(m_pDlg->m_listHost), std::vector<std::string>{"dir"});

    // A real Delete on rows 3 and 6 asks once and deletes both.
    m_pDlg->m_listHost->ClearSelection();
    // Rows count from 0 in the listing .., dir, f1 … f6. Row 3 is f2 and row 6 is f5, so the
    // selection skips f3 and f4.
    m_pDlg->m_listHost->SelectRow(3);
    m_pDlg->m_listHost->SelectRow(6);
    auto pShown = std::make_shared<ShownMessageBox>();
    // The wait ends once f2 is gone. This box is not Optional, so the test fails if Delete asks
    // nothing.
    wxTEST_DIALOG((sim.Char(WXK_DELETE),
                   ServeEventsUntil([this] { return !fs::exists(m_host / "f2"); }, 2000)),
                  CExpectMessageBox(wxID_YES, pShown));
    EXPECT_EQ(pShown->nCount, 1);
    // One question for two rows, captioned with the first selected row only.
    EXPECT_EQ(pShown->caption, "f2");
    EXPECT_FALSE(fs::exists(m_host / "f5"));
    EXPECT_TRUE(fs::exists(m_host / "f3"));
    EXPECT_TRUE(m_pDlg->IsShown());
}

// The arrow keys move the selection as a click does: Rename and Delete are
// offered by the row they reach, on the toolbar too.
TEST_F(KeyboardTest, RealArrowKeysDecideRenameAndDeleteAsAClickDoes)
{
    ListHostFiles();
    ListDeviceRoot();
    // Start on "..", which the click handler marks as not editable. Down then reaches "dir", and
    // the flag must turn on without any click.
    SelectOnly(m_pDlg->m_listHost, "..");
    // Call the click handler by hand, so the flag reflects ".." before any key is pressed.
    m_pDlg->OnHostListClick();
    ASSERT_FALSE(m_pDlg->m_bHostItemEditable);
    if (!FocusPane(m_pDlg->m_listHost))
        GTEST_SKIP() << "the X server gave the window no keyboard focus";
    wxUIActionSimulator sim;
    sim.Char(WXK_DOWN);
    EXPECT_TRUE(ServeEventsUntil([this] { return m_pDlg->m_bHostItemEditable; }, 2000));
    EXPECT_EQ(SelectedNames(m_pDlg->m_listHost), std::vector<std::string>{"dir"});

    // On the receiver pane: from Alpha down to the protected MP3, then on to
    // music.
    ClickDeviceRow("Alpha");
    // Give Alpha the list's focus mark as well, so Down moves on from row 0 rather than from an
    // older focus row.
    m_pDlg->m_listDevice->SetItemState(0, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
    // The device pane's flag is a global, tested here only for zero and non-zero.
    ASSERT_NE(g_bDeviceItemEditable, 0);
    ASSERT_TRUE(FocusPane(m_pDlg->m_listDevice));
    sim.Char(WXK_DOWN);
    // Moving the selection onto MP3 by key must clear the flag, as a click on MP3 would.
    EXPECT_TRUE(ServeEventsUntil([] { return g_bDeviceItemEditable == 0; }, 2000));
    EXPECT_EQ(SelectedNames(m_pDlg->m_listDevice), std::vector<std::string>{"MP3"});
    sim.Char(WXK_DOWN);
    EXPECT_TRUE(ServeEventsUntil([] { return g_bDeviceItemEditable != 0; }, 2000));
    EXPECT_EQ(SelectedNames(m_pDlg->m_listDevice), std::vector<std::string>{"music"});
}

// Drives Delete through PressKey and a served queue instead of real keystrokes, so no window focus
// is needed.
TEST_F(KeyboardTest, DeleteOnHostPaneAsksOnceForTheFirstRowAndDeletesAllOnYes)
{
    ListHostFiles();
    CPaneList* pList = m_pDlg->m_listHost;
    // Rows 3 and 6 are f2 and f5.
    pList->SelectRow(3);
    pList->SelectRow(6);

    // No keeps both files. It still counts exactly one question for the two selected rows.
    ShownMessageBox shown = DeleteKey(KeyTarget(pList), wxID_NO);
    EXPECT_EQ(shown.nCount, 1);
    EXPECT_TRUE(fs::exists(m_host / "f2"));
    EXPECT_TRUE(fs::exists(m_host / "f5"));

    // Same selection, this time answered Yes.
    shown = DeleteKey(KeyTarget(pList), wxID_YES);
    EXPECT_EQ(shown.nCount, 1);
    EXPECT_EQ(shown.message.utf8_string(), MSG_CONFIRM_DELETE);
    EXPECT_EQ(shown.caption, "f2");
    EXPECT_TRUE(shown.nStyle & wxYES_NO);
    EXPECT_FALSE(fs::exists(m_host / "f2"));
    EXPECT_FALSE(fs::exists(m_host / "f5"));
    // The list is re-read after the delete: f2 and f5 are gone and the rest keep their order.
    EXPECT_EQ(Names(pList), (std::vector<std::string>{"..", "dir", "f1", "f3", "f4", "f6"}));
}

TEST_F(KeyboardTest, DeleteDoesNothingWithoutAQuestionWhenItMayNot)
{
    ListHostFiles();
    ListDeviceRoot();
    CPaneList* pHost = m_pDlg->m_listHost;
    CPaneList* pDevice = m_pDlg->m_listDevice;
    // One case per state in which Delete must not even ask. fnPrepare runs after the loop's reset,
    // so no case inherits another's selection.
    struct Case {
        const char* pszWhat;
        std::function<void()> fnPrepare;
        wxWindow* pFocus;
    };
    // Row 0 is "..". With it first in the selection, nothing is asked, even though row 3 (f2) is
    // selected too.
    const Case aCases[] = {
        {"host: row 0 first of the selection",
         [&] {
             pHost->SelectRow(0);
             pHost->SelectRow(3);
         },
         KeyTarget(pHost)},
        {"host: nothing selected", [&] {}, KeyTarget(pHost)},
        {"host rows selected, focus on the path field", [&] { pHost->SelectRow(3); },
         m_pDlg->m_editHostPath},
        {"host rows selected, focus on the device pane (not editable)",
         [&] { pHost->SelectRow(3); }, KeyTarget(pDevice)},
        {"device: the protected MP3 folder clicked", [&] { ClickDeviceRow("MP3"); },
         KeyTarget(pDevice)},
        {"device: row 0 clicked (editable)", [&] { ClickDeviceRow("Alpha"); },
         KeyTarget(pDevice)},
        {"device: editable row clicked, then the keys moved to MP3",
         [&] {
             // The click on music sets the flag to 1. The selection is then moved to MP3 by code,
             // not by a click, so a stale flag must not allow the delete.
             ClickDeviceRow("music");
             ASSERT_EQ(g_bDeviceItemEditable, 1);
             SelectOnly(pDevice, "MP3");
         },
         KeyTarget(pDevice)},
        {"device: editable row clicked, MP3 added to the selection",
         [&] {
             // Row 1 is MP3 in the listing Alpha, MP3, music, a.ts …, so the selection mixes an
             // editable row and a protected one.
             ClickDeviceRow("music");
             pDevice->SelectRow(1);
         },
         KeyTarget(pDevice)},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszWhat);
        pHost->ClearSelection();
        pDevice->ClearSelection();
        // Reset the global too, since a previous case's click may have set it.
        g_bDeviceItemEditable = 0;
        c.fnPrepare();
        // Yes is armed so that a wrongly asked question would really delete, and the existence
        // checks below would then fail as well as the count.
        const ShownMessageBox shown = DeleteKey(c.pFocus, wxID_YES);
        EXPECT_EQ(shown.nCount, 0);
    }
    // Every host and device entry must survive all the cases.
    for (const char* pszName : {"dir", "f1", "f2", "f3", "f4", "f5", "f6"})
        EXPECT_TRUE(fs::exists(m_host / pszName)) << pszName;
    for (const char* pszName : {"Alpha", "MP3", "music", "a.ts"})
        EXPECT_TRUE(fs::exists(m_disk / pszName)) << pszName;
}

TEST_F(KeyboardTest, DeleteOnEditableDevicePaneAsksThenDeletesTheTree)
{
    ListDeviceRoot();
    CPaneList* pDevice = m_pDlg->m_listDevice;
    // Clicking music sets the flag to 1, which Delete on this pane depends on.
    ClickDeviceRow("music");
    ASSERT_EQ(g_bDeviceItemEditable, 1);

    ShownMessageBox shown = DeleteKey(KeyTarget(pDevice), wxID_NO);
    EXPECT_EQ(shown.nCount, 1);
    // The song inside the folder is checked, since Yes removes the whole tree.
    EXPECT_TRUE(fs::exists(m_disk / "music" / "song.mp3"));

    shown = DeleteKey(KeyTarget(pDevice), wxID_YES);
    EXPECT_EQ(shown.nCount, 1);
    EXPECT_EQ(shown.caption, "music");
    EXPECT_FALSE(fs::exists(m_disk / "music"));
    // The device list is re-read without music, and the other entries keep their order.
    EXPECT_EQ(Names(pDevice), (std::vector<std::string>{"Alpha", "MP3", "a.ts", "b.ts", "c.ts"}));
}

TEST_F(KeyboardTest, F5RefreshesTheFocusedPaneOnly)
{
    ListHostFiles();
    ListDeviceRoot();
    // These files are created after both listings, so they only show once a pane is re-read.
    MakeFile(m_host / "new", 1);
    MakeFile(m_disk / "new.ts", 1);
    // Outside the panes F5 is consumed without acting, so that the menus'
    // F5 accelerators (one for each pane) do not pick a pane either.
    EXPECT_TRUE(PressKey(m_pDlg->m_editHostPath, WXK_F5));
    ServeEvents();
    // FindListItem gives -1 for a name that is not listed, so the host list must still lack "new".
    EXPECT_EQ(m_pDlg->FindListItem(m_pDlg->m_listHost, "new", 0), -1);

    EXPECT_TRUE(PressKey(KeyTarget(m_pDlg->m_listHost), WXK_F5));
    ServeEvents();
    EXPECT_NE(m_pDlg->FindListItem(m_pDlg->m_listHost, "new", 0), -1);
    // The device pane must not have been re-read by the host pane's F5.
    EXPECT_EQ(m_pDlg->FindListItem(m_pDlg->m_listDevice, "new.ts", 0), -1);

    // F5 on the device pane now brings in new.ts.
    EXPECT_TRUE(PressKey(KeyTarget(m_pDlg->m_listDevice), WXK_F5));
    ServeEvents();
    EXPECT_NE(m_pDlg->FindListItem(m_pDlg->m_listDevice, "new.ts", 0), -1);
}

TEST_F(KeyboardTest, ToolMenuCommandsArePostedToThePaneToolbars)
{
    wxWindow* pHostTool = m_pDlg->m_dlgHostTool;
    wxWindow* pDeviceTool = m_pDlg->m_dlgDeviceTool;
    // Each menu command maps to exactly one toolbar and to one command ID on it.
    const struct {
        int nMenuId;
        wxWindow* pTool;
        int nToolId;
    } aForwards[] = {
        {IDM_HOST_NEW_FOLDER, pHostTool, IDC_HOST_NEW_FOLDER},
        {IDM_HOST_RENAME, pHostTool, IDC_HOST_RENAME},
        {IDM_HOST_DELETE, pHostTool, IDC_HOST_DELETE},
        {IDM_HOST_REFRESH, pHostTool, IDC_HOST_REFRESH},
        {IDM_DEVICE_NEW_FOLDER, pDeviceTool, IDC_DEVICE_NEW_FOLDER},
        {IDM_DEVICE_RENAME, pDeviceTool, IDC_DEVICE_RENAME},
        {IDM_DEVICE_DELETE, pDeviceTool, IDC_DEVICE_DELETE},
        {IDM_DEVICE_REFRESH, pDeviceTool, IDC_DEVICE_REFRESH},
    };
    // Records only what reaches the two toolbars, not the main window.
    CCommandRecorder recorder({pHostTool, pDeviceTool});
    for (const auto& fwd : aForwards)
    {
        SCOPED_TRACE(fwd.nMenuId);
        recorder.m_vecSeen.clear();
        // Menu IDs go through WxCommandId before being put in an event, as everywhere in this
        // file.
        wxCommandEvent menu(wxEVT_MENU, WxCommandId(fwd.nMenuId));
        menu.SetEventObject(m_pDlg);
        // True means the main window's handler took the menu command.
        EXPECT_TRUE(m_pDlg->GetEventHandler()->ProcessEvent(menu));
        // Posted: nothing has arrived before the queue is served.
        EXPECT_TRUE(recorder.m_vecSeen.empty());
        ServeEvents();
        // After serving, exactly one command has arrived, on the expected toolbar with the
        // expected ID.
        EXPECT_EQ(recorder.m_vecSeen,
                  (std::vector<std::pair<wxWindow*, int>>{{fwd.pTool, fwd.nToolId}}));
    }
}

TEST_F(KeyboardTest, ToolMenuReachesTheCommandsAndItsDeleteAsksOnce)
{
    ListHostFiles();
    ListDeviceRoot();
    // Fires a menu command as if it were chosen and serves the queue, so the forwarded toolbar
    // command has run before the next line.
    auto menu = [this](int nMenuId) {
        wxCommandEvent event(wxEVT_MENU, WxCommandId(nMenuId));
        event.SetEventObject(m_pDlg);
        m_pDlg->GetEventHandler()->ProcessEvent(event);
        ServeEvents();
    };
    MakeFile(m_host / "new", 1);
    MakeFile(m_disk / "new.ts", 1);
    // Only the host pane is re-read here. The device side is checked not to show new.ts yet.
    menu(IDM_HOST_REFRESH);
    EXPECT_NE(m_pDlg->FindListItem(m_pDlg->m_listHost, "new", 0), -1);
    EXPECT_EQ(m_pDlg->FindListItem(m_pDlg->m_listDevice, "new.ts", 0), -1);
    menu(IDM_DEVICE_REFRESH);
    EXPECT_NE(m_pDlg->FindListItem(m_pDlg->m_listDevice, "new.ts", 0), -1);

    auto pShown = std::make_shared<ShownMessageBox>();
    SelectOnly(m_pDlg->m_listHost, "f1");
    ClickDeviceRow("a.ts");
    // Both deletes run in one dialog scope with two expected boxes, answered in turn. pShown is
    // shared, so it ends with a count of 2 and the second box's caption, a.ts.
    wxTEST_DIALOG((menu(IDM_HOST_DELETE), menu(IDM_DEVICE_DELETE)),
                  CExpectMessageBox(wxID_YES, pShown), CExpectMessageBox(wxID_YES, pShown));
    EXPECT_EQ(pShown->nCount, 2) << "one question for each pane";
    EXPECT_EQ(pShown->caption, "a.ts");
    EXPECT_FALSE(fs::exists(m_host / "f1"));
    EXPECT_FALSE(fs::exists(m_disk / "a.ts"));
    // f2 was not selected and stays, so only the selected host row went.
    EXPECT_TRUE(fs::exists(m_host / "f2"));
}

TEST_F(KeyboardTest, CentreButtonsSendUploadAndDownloadWithTipsInTheCurrentLanguage)
{
    // dynamic_cast gives null if a centre button is not a CPictureButton, and the asserts stop
    // there.
    auto pUpload = dynamic_cast<CPictureButton*>(m_pDlg->m_btnUpload);
    auto pDownload = dynamic_cast<CPictureButton*>(m_pDlg->m_btnDownload);
    ASSERT_NE(pUpload, nullptr);
    ASSERT_NE(pDownload, nullptr);
    EXPECT_EQ(pUpload->GetId(), IDC_BTN_UPLOAD);
    EXPECT_EQ(pDownload->GetId(), IDC_BTN_DOWNLOAD);
    // The layout is recomputed from the client size and compared with where the buttons were
    // actually placed.
    const MainLayout l =
        ComputeMainLayout(m_pDlg->m_rcClient.width, m_pDlg->m_rcClient.height, false);
    EXPECT_EQ(pUpload->GetRect(), l.rcUpload);
    EXPECT_EQ(pDownload->GetRect(), l.rcDownload);
    EXPECT_EQ(pUpload->GetUpPicture(), EPicture::UploadUp);
    EXPECT_EQ(pDownload->GetUpPicture(), EPicture::DownloadUp);

    // The tip is fetched each time the mouse enters a button.
    auto hover = [](CPictureButton* pButton) {
        // A synthetic enter event, sent straight to the button's handler, makes it set its tip,
        // which is then read back.
        wxMouseEvent enter(wxEVT_ENTER_WINDOW);
        enter.SetEventObject(pButton);
        pButton->GetEventHandler()->ProcessEvent(enter);
        return pButton->GetToolTipText().utf8_string();
    };
    // The catalogue is rebuilt for each language before hovering, so the tip must follow the
    // language that is current at that moment.
    for (int nLanguage : {LANGUAGE_KOREAN, LANGUAGE_GERMAN, LANGUAGE_ENGLISH})
    {
        SCOPED_TRACE(nLanguage);
        g_nLanguage = nLanguage;
        BuildCatalogue();
        EXPECT_EQ(hover(pUpload), MSG_TIP_UPLOAD);
        EXPECT_EQ(hover(pDownload), MSG_TIP_DOWNLOAD);
    }
    // The loop ends on English, so the tips are the English words.
    EXPECT_EQ(hover(pUpload), "Upload");
    EXPECT_EQ(hover(pDownload), "Download");
    // Any control other than the two buttons gets an empty tip.
    EXPECT_EQ(CStbDlg::CentreButtonTip(IDC_HOST_LIST), "");

    // A click is the menu command of the same name, once, after the click.
    CCommandRecorder recorder({m_pDlg});
    // Click posts its command. Nothing is recorded until the queue is served, and then both
    // commands arrive in click order.
    pUpload->Click();
    pDownload->Click();
    EXPECT_TRUE(recorder.m_vecSeen.empty());
    ServeEvents();
    EXPECT_EQ(recorder.m_vecSeen,
              (std::vector<std::pair<wxWindow*, int>>{{m_pDlg, WxCommandId(IDM_UPLOAD)},
                                                      {m_pDlg, WxCommandId(IDM_DOWNLOAD)}}));
}

// Every pane key, pressed for real on a focused pane, with the dialog it
// opens answered; each case starts from the same two folders.
TEST_F(KeyboardTest, EachKeyInEachPaneDoesItsCommand)
{
    ListHostFiles();
    ListDeviceRoot();
    CPaneList* pHost = m_pDlg->m_listHost;
    CPaneList* pDevice = m_pDlg->m_listDevice;
    if (!FocusPane(pHost))
        GTEST_SKIP() << "the X server gave the window no keyboard focus";

    // The dialog a key is expected to open, if any. Each kind is answered by its own object below.
    enum class EDialog { None, Rename, MakeDir, Confirm, GoTo };
    struct Case {
        const char* pszWhat;
        bool bHost;
        int nKey;
        int nModifiers;
        const char* pszSelect;  // the row selected before the key, or null
        EDialog eDialog;
        std::string strTyped;  // what the dialog is answered with
        // Polled until it returns true or 3000 ms pass.
        std::function<bool()> fnDone;
        std::function<void()> fnPrepare = [] {};
    };
    // These factories build fnDone predicates. Each predicate keeps its own copies of the
    // arguments it was given.
    auto hostAt = [this](const fs::path& path) { return [this, path] { return m_pDlg->GetHostPath() == path.string(); }; };
    auto deviceAt = [this](const char* pszPath) { return [this, pszPath] { return m_pDlg->GetDevicePath() == pszPath; }; };
    auto selected = [](CPaneList* pList, std::vector<std::string> vecNames) {
        return [pList, vecNames] { return SelectedNames(pList) == vecNames; };
    };
    auto gone = [](const fs::path& path) { return [path] { return !fs::exists(path); }; };
    auto made = [](const fs::path& path) { return [path] { return fs::exists(path); }; };
    auto listed = [this](CPaneList* pList, const char* pszName) {
        return [this, pList, pszName] { return m_pDlg->FindListItem(pList, pszName, 0) != -1; };
    };
    // Takes the device side into /Alpha, changing the link's directory and re-reading the list
    // together, so Backspace and Alt+Up have a parent to return to.
    auto intoAlpha = [this] {
        ASSERT_EQ(m_pLink->ChangeDir("/Alpha"), RL_OK);
        m_pDlg->RefreshDeviceList("/Alpha", 1, 0);
    };
    // Going up from the host folder must select it in its parent under this name.
    const std::string strHostName = m_host.filename().string();
    // Cases run in order, and later ones depend on earlier ones. Host Ctrl+A expects g1 and nf
    // (made by F2 and F7) and lacks f1, f2 and f3 (renamed or deleted). Device Ctrl+A expects nd
    // and a2.ts and lacks b.ts and c.ts.
    const Case aCases[] = {
        {"host Enter on a folder", true, WXK_RETURN, wxMOD_NONE, "dir", EDialog::None, "", hostAt(m_host / "dir")},
        {"host keypad Enter", true, WXK_NUMPAD_ENTER, wxMOD_NONE, "dir", EDialog::None, "", hostAt(m_host / "dir")},
        {"host Enter on ..", true, WXK_RETURN, wxMOD_NONE, "..", EDialog::None, "", hostAt(m_host.parent_path())},
        {"host Backspace", true, WXK_BACK, wxMOD_NONE, nullptr, EDialog::None, "",
         [&] { return hostAt(m_host.parent_path())() && selected(pHost, {strHostName})(); }},
        {"host Alt+Up", true, WXK_UP, wxMOD_ALT, "f1", EDialog::None, "",
         [&] { return hostAt(m_host.parent_path())() && selected(pHost, {strHostName})(); }},
        {"host F2", true, WXK_F2, wxMOD_NONE, "f1", EDialog::Rename, "g1",
         [&] { return gone(m_host / "f1")() && made(m_host / "g1")(); }},
        {"host F7", true, WXK_F7, wxMOD_NONE, nullptr, EDialog::MakeDir, "nf", made(m_host / "nf")},
        {"host Delete", true, WXK_DELETE, wxMOD_NONE, "f2", EDialog::Confirm, "", gone(m_host / "f2")},
        {"host F8", true, WXK_F8, wxMOD_NONE, "f3", EDialog::Confirm, "", gone(m_host / "f3")},
        {"host Ctrl+A", true, 'a', wxMOD_CONTROL, "f4", EDialog::None, "",
         selected(pHost, {"dir", "nf", "f4", "f5", "f6", "g1"})},
        {"host F5", true, WXK_F5, wxMOD_NONE, nullptr, EDialog::None, "", listed(pHost, "new5"),
         [this] { MakeFile(m_host / "new5", 1); }},
        {"host Ctrl+R", true, 'r', wxMOD_CONTROL, nullptr, EDialog::None, "", listed(pHost, "newr"),
         [this] { MakeFile(m_host / "newr", 1); }},
        {"host Ctrl+L", true, 'l', wxMOD_CONTROL, nullptr, EDialog::GoTo, "dir", hostAt(m_host / "dir")},

        {"device Enter on a folder", false, WXK_RETURN, wxMOD_NONE, "Alpha", EDialog::None, "", deviceAt("/Alpha")},
        {"device Backspace", false, WXK_BACK, wxMOD_NONE, nullptr, EDialog::None, "",
         [&] { return deviceAt("/")() && selected(pDevice, {"Alpha"})(); }, intoAlpha},
        {"device Alt+Up", false, WXK_UP, wxMOD_ALT, nullptr, EDialog::None, "",
         [&] { return deviceAt("/")() && selected(pDevice, {"Alpha"})(); }, intoAlpha},
        {"device F2", false, WXK_F2, wxMOD_NONE, "a.ts", EDialog::Rename, "a2.ts",
         [&] { return gone(m_disk / "a.ts")() && listed(pDevice, "a2.ts")(); }},
        {"device F7", false, WXK_F7, wxMOD_NONE, nullptr, EDialog::MakeDir, "nd", made(m_disk / "nd")},
        {"device Delete", false, WXK_DELETE, wxMOD_NONE, "b.ts", EDialog::Confirm, "", gone(m_disk / "b.ts")},
        {"device F8", false, WXK_F8, wxMOD_NONE, "c.ts", EDialog::Confirm, "", gone(m_disk / "c.ts")},
        {"device Ctrl+A", false, 'a', wxMOD_CONTROL, "music", EDialog::None, "",
         selected(pDevice, {"Alpha", "MP3", "music", "nd", "a2.ts"})},
        {"device F5", false, WXK_F5, wxMOD_NONE, nullptr, EDialog::None, "", listed(pDevice, "new5.ts"),
         [this] { MakeFile(m_disk / "new5.ts", 1); }},
        {"device Ctrl+R", false, 'r', wxMOD_CONTROL, nullptr, EDialog::None, "", listed(pDevice, "newr.ts"),
         [this] { MakeFile(m_disk / "newr.ts", 1); }},
        {"device Ctrl+L", false, 'l', wxMOD_CONTROL, nullptr, EDialog::GoTo, "/music", deviceAt("/music")},
    };

    wxUIActionSimulator sim;
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszWhat);
        // Reset the link to / and re-read both lists, so every case starts from the same two
        // folders whatever the previous key did.
        ASSERT_EQ(m_pLink->ChangeDir("/"), RL_OK);
        m_pDlg->RefreshDeviceList("/", 1, 0);
        m_pDlg->RefreshHostList(m_host.string(), 1, 0);
        // This runs after the re-read, so files made here, such as new5, are not listed until the
        // key itself refreshes the pane.
        c.fnPrepare();
        CPaneList* pList = c.bHost ? pHost : pDevice;
        pHost->ClearSelection();
        pDevice->ClearSelection();
        if (c.pszSelect != nullptr)
        {
            // FocusRow puts the list's focus mark on the selected row as well.
            const long nRow = SelectOnly(pList, c.pszSelect);
            pList->FocusRow(nRow);
        }
        // Unlike the skip above, a lost focus here fails the test.
        ASSERT_TRUE(FocusPane(pList));

        bool bDone = false;
        // Presses the key for real and waits for the case's outcome. It is called inside the
        // dialog scope, so the dialog it opens is answered there.
        auto press = [&] {
            sim.Char(c.nKey, c.nModifiers);
            bDone = ServeEventsUntil(c.fnDone, 3000);
        };
        const std::string strTyped = c.strTyped;
        // Each answerer puts the case's typed text into its dialog's field and closes the dialog
        // with OK.
        const CAnswerDialog<CRenameDlg> rename([&](CRenameDlg* pDlg) {
            pDlg->m_strNewName = strTyped;
            return int{wxID_OK};
        });
        const CAnswerDialog<CMakeDirDlg> makeDir([&](CMakeDirDlg* pDlg) {
            pDlg->m_strName = strTyped;
            return int{wxID_OK};
        });
        const CAnswerDialog<CGoToFolderDlg> goTo([&](CGoToFolderDlg* pDlg) {
            pDlg->m_strPath = strTyped;
            return int{wxID_OK};
        });
        auto pShown = std::make_shared<ShownMessageBox>();
        const CExpectMessageBox confirm(wxID_YES, pShown);
        switch (c.eDialog)
        {
        // CTestModalHook fails the test if any modal dialog opens while the key is served.
        case EDialog::None: {
            const CTestModalHook noDialog(__FILE__, __LINE__);
            press();
            break;
        }
        case EDialog::Rename: wxTEST_DIALOG(press(), rename); break;
        case EDialog::MakeDir: wxTEST_DIALOG(press(), makeDir); break;
        case EDialog::GoTo: wxTEST_DIALOG(press(), goTo); break;
        case EDialog::Confirm:
            wxTEST_DIALOG(press(), confirm);
            // The question's caption must name the row that was selected before the key.
            EXPECT_EQ(pShown->caption.utf8_string(), c.pszSelect);
            break;
        }
        EXPECT_TRUE(bDone);
        EXPECT_TRUE(m_pDlg->IsShown());
    }
}

// Keys whose command is not offered for the pane's state do nothing: no
// dialog, no command, the pane stays.
TEST_F(KeyboardTest, KeysDoNothingWhereTheirCommandIsNotOffered)
{
    ListHostFiles();
    CPaneList* pHost = m_pDlg->m_listHost;
    CPaneList* pDevice = m_pDlg->m_listDevice;
    // Any command reaching the window or a toolbar counts as the key having acted.
    CCommandRecorder recorder({m_pDlg, m_pDlg->m_dlgHostTool, m_pDlg->m_dlgDeviceTool});
    struct Case {
        const char* pszWhat;
        bool bHost;
        int nKey;
        int nModifiers;
        std::function<void()> fnPrepare;
    };
    auto selectHost = [pHost](const char* pszName) { return [pHost, pszName] { SelectOnly(pHost, pszName); }; };
    auto selectDevice = [pDevice](const char* pszName) { return [pDevice, pszName] { SelectOnly(pDevice, pszName); }; };
    // Lists the filesystem root, where Backspace has no parent to go to.
    auto atHostRoot = [this] { m_pDlg->RefreshHostList("/", 1, 0); };
    // These run before ListDeviceRoot, so the device pane counts as disconnected.
    const Case aDisconnected[] = {
        {"device F7 while disconnected", false, WXK_F7, wxMOD_NONE, [] {}},
        {"device F5 while disconnected", false, WXK_F5, wxMOD_NONE, [] {}},
        {"device Ctrl+L while disconnected", false, 'L', wxMOD_CONTROL, [] {}},
        {"device Backspace while disconnected", false, WXK_BACK, wxMOD_NONE, [] {}},
        {"host F2 on ..", true, WXK_F2, wxMOD_NONE, selectHost("..")},
        {"host F2 without a selection", true, WXK_F2, wxMOD_NONE, [] {}},
        {"host Enter on .. at the root has no row; Backspace at the root", true, WXK_BACK, wxMOD_NONE, atHostRoot},
    };
    const Case aConnected[] = {
        {"device F2 on the protected MP3", false, WXK_F2, wxMOD_NONE, selectDevice("MP3")},
        {"device F8 on the protected MP3", false, WXK_F8, wxMOD_NONE, selectDevice("MP3")},
        {"device Backspace at the root", false, WXK_BACK, wxMOD_NONE, [] {}},
        {"device Alt+Up at the root", false, WXK_UP, wxMOD_ALT, [] {}},
    };
    auto run = [&](const Case& c) {
        SCOPED_TRACE(c.pszWhat);
        pHost->ClearSelection();
        pDevice->ClearSelection();
        c.fnPrepare();
        const std::string strHost = m_pDlg->GetHostPath();
        const std::string strDevice = m_pDlg->GetDevicePath();
        // Snapshots taken after fnPrepare, so the checks show that the key itself changed nothing.
        const std::vector<std::string> vecSelected = SelectedNames(c.bHost ? pHost : pDevice);
        recorder.m_vecSeen.clear();
        bool bConsumed = false;
        {
            // Any dialog would fail the test.
            const CTestModalHook noDialog(__FILE__, __LINE__);
            // Each key must still be consumed, so it is not passed on to the list either.
            bConsumed = PressKey(KeyTarget(c.bHost ? pHost : pDevice), c.nKey, c.nModifiers);
            ServeEvents();
        }
        EXPECT_TRUE(bConsumed);
        EXPECT_TRUE(recorder.m_vecSeen.empty());
        EXPECT_EQ(m_pDlg->GetHostPath(), strHost);
        EXPECT_EQ(m_pDlg->GetDevicePath(), strDevice);
        EXPECT_EQ(SelectedNames(c.bHost ? pHost : pDevice), vecSelected);
    };
    for (const Case& c : aDisconnected)
        run(c);
    ListDeviceRoot();
    for (const Case& c : aConnected)
        run(c);
    // MP3 is still there after both F8 attempts on it.
    EXPECT_TRUE(fs::exists(m_disk / "MP3"));
}

TEST_F(KeyboardTest, EnterOnAFileStartsTheCopyToTheOtherSide)
{
    ListHostFiles();
    ListDeviceRoot();
    CCommandRecorder recorder({m_pDlg});
    SelectOnly(m_pDlg->m_listHost, "f1");
    SelectOnly(m_pDlg->m_listDevice, "a.ts");
    // Enter on a file in each pane. The resulting commands are posted, not run during the key.
    EXPECT_TRUE(PressKey(KeyTarget(m_pDlg->m_listHost), WXK_RETURN));
    EXPECT_TRUE(PressKey(KeyTarget(m_pDlg->m_listDevice), WXK_RETURN));
    // The double-click runs after the key has been handled.
    EXPECT_TRUE(recorder.m_vecSeen.empty());
    ServeEvents();
    // Recorded in press order: the host key's command comes first.
    EXPECT_EQ(recorder.m_vecSeen,
              (std::vector<std::pair<wxWindow*, int>>{{m_pDlg, WxCommandId(IDM_DOWNLOAD)},
                                                      {m_pDlg, WxCommandId(IDM_UPLOAD)}}));
}

// The menus show the pane keys as accelerators, and pressing the key a
// menu item shows on its pane gives that item's toolbar command.
TEST_F(KeyboardTest, MenusShowTheKeysThatThePanesAnswer)
{
    ListHostFiles();
    ListDeviceRoot();
    SelectOnly(m_pDlg->m_listHost, "f1");
    SelectOnly(m_pDlg->m_listDevice, "a.ts");
    const struct {
        int nMenuId;
        bool bHost;
        int nToolId;
        int nKey;
    } aItems[] = {
        {IDM_HOST_NEW_FOLDER, true, IDC_HOST_NEW_FOLDER, WXK_F7},
        {IDM_HOST_RENAME, true, IDC_HOST_RENAME, WXK_F2},
        {IDM_HOST_DELETE, true, IDC_HOST_DELETE, WXK_DELETE},
        {IDM_HOST_REFRESH, true, IDC_HOST_REFRESH, WXK_F5},
        {IDM_DEVICE_NEW_FOLDER, false, IDC_DEVICE_NEW_FOLDER, WXK_F7},
        {IDM_DEVICE_RENAME, false, IDC_DEVICE_RENAME, WXK_F2},
        {IDM_DEVICE_DELETE, false, IDC_DEVICE_DELETE, WXK_DELETE},
        {IDM_DEVICE_REFRESH, false, IDC_DEVICE_REFRESH, WXK_F5},
    };
    CCommandRecorder recorder({m_pDlg->m_dlgHostTool, m_pDlg->m_dlgDeviceTool});
    // Every language is checked, since the accelerators must survive each rebuild of the menu.
    for (int nLanguage : {LANGUAGE_ENGLISH, LANGUAGE_GERMAN, LANGUAGE_KOREAN})
    {
        g_nLanguage = nLanguage;
        BuildCatalogue();
        // The menu bar is rebuilt after the catalogue, so its labels follow the language.
        m_pDlg->LoadMainMenu();
        wxMenuBar* pBar = m_pDlg->GetMenuBar();
        for (const auto& item : aItems)
        {
            SCOPED_TRACE(testing::Message() << "language " << nLanguage << " item " << item.nMenuId);
            wxMenuItem* pItem = pBar->FindItem(WxCommandId(item.nMenuId));
            ASSERT_NE(pItem, nullptr);
            // GetAccel returns a new entry that the caller owns, hence the unique_ptr. Null means
            // the label carries no key.
            std::unique_ptr<wxAcceleratorEntry> pAccel(pItem->GetAccel());
            ASSERT_NE(pAccel, nullptr);
            EXPECT_EQ(pAccel->GetKeyCode(), item.nKey);
            // wxACCEL_NORMAL means the key alone, with no modifier.
            EXPECT_EQ(pAccel->GetFlags(), wxACCEL_NORMAL);
            recorder.m_vecSeen.clear();
            CPaneList* pList = item.bHost ? m_pDlg->m_listHost : m_pDlg->m_listDevice;
            // The key is read from the menu item itself, so a change to either the menu text or
            // the pane handling breaks this.
            EXPECT_TRUE(PressKey(KeyTarget(pList), pAccel->GetKeyCode()));
            {
                const CTestModalHook noDialog(__FILE__, __LINE__);  // recorded, not run: no question
                ServeEvents();
            }
            wxWindow* pTool = item.bHost ? m_pDlg->m_dlgHostTool : m_pDlg->m_dlgDeviceTool;
            EXPECT_EQ(recorder.m_vecSeen, (std::vector<std::pair<wxWindow*, int>>{{pTool, item.nToolId}}));
        }
        // The captions stay the catalogue's: only the key follows a tab.
        const wxMenuItem* pRefresh = pBar->FindItem(WxCommandId(IDM_HOST_REFRESH));
        // The part before the tab must equal entry
        // MenuForLanguage(n)[1].vecEntries[0].vecChildren[3] of the language's menu table.
        EXPECT_EQ(pRefresh->GetItemLabel().BeforeFirst('\t').utf8_string(),
                  MenuForLanguage(nLanguage)[1].vecEntries[0].vecChildren[3].strText);
        // Connect has no key, so its label has no tab.
        EXPECT_FALSE(pBar->FindItem(WxCommandId(IDM_CONNECT))->GetItemLabel().Contains("\t"));
    }
}

// In every menu of every language no two entries share a mnemonic, so
// that a letter always reaches one entry.
TEST_F(KeyboardTest, MenuMnemonicsAreUniqueInEveryMenu)
{
    // Returns the upper-cased letter after the last '&' before any tab, or 0 if there is none. An
    // '&' directly followed by another '&' is not taken. For "Save &As\tCtrl+S" the scan stops at
    // index 5 and returns 'A'.
    auto mnemonic = [](const wxString& label) {
        const wxString text = label.BeforeFirst('\t');
        for (size_t i = text.length(); i-- > 0;)
        {
            if (text[i] == '&' && i + 1 < text.length() && text[i + 1] != '&')
                return static_cast<wxChar>(wxToupper(text[i + 1]));
        }
        return wxChar(0);
    };
    // Held in a std::function so the lambda can call itself for submenus. Each menu level has its
    // own map, so a letter may repeat between a menu and its submenu.
    std::function<void(const wxMenu*, const std::string&)> check = [&](const wxMenu* pMenu, const std::string& strWhere) {
        std::map<wxChar, wxString> seen;
        for (const wxMenuItem* pItem : pMenu->GetMenuItems())
        {
            if (pItem->IsSeparator())
                continue;
            const wxChar c = mnemonic(pItem->GetItemLabel());
            // Every non-separator entry must have a mnemonic.
            EXPECT_NE(c, 0) << strWhere << ": " << pItem->GetItemLabel().utf8_string();
            // emplace fails on a repeated letter, and it->second then holds the earlier label for
            // the message.
            const auto [it, bNew] = seen.emplace(c, pItem->GetItemLabel());
            EXPECT_TRUE(bNew) << strWhere << ": " << it->second.utf8_string() << " and "
                              << pItem->GetItemLabel().utf8_string();
            if (pItem->GetSubMenu() != nullptr)
                check(pItem->GetSubMenu(), strWhere + " > " + pItem->GetItemLabelText().utf8_string());
        }
    };
    for (int nLanguage : {LANGUAGE_ENGLISH, LANGUAGE_GERMAN, LANGUAGE_KOREAN})
    {
        g_nLanguage = nLanguage;
        BuildCatalogue();
        m_pDlg->LoadMainMenu();
        wxMenuBar* pBar = m_pDlg->GetMenuBar();
        for (size_t i = 0; i < pBar->GetMenuCount(); ++i)
            check(pBar->GetMenu(i), std::to_string(nLanguage) + " " + pBar->GetMenuLabel(i).utf8_string());
        // Download keeps its caption; only its letter moved.
        const wxString download = pBar->FindItem(WxCommandId(IDM_DOWNLOAD))->GetItemLabel();
        // The expected label is the table caption with its last four characters dropped and "(&W)"
        // appended.
        EXPECT_EQ(download.utf8_string(),
                  MenuForLanguage(nLanguage)[1].vecEntries[4].strText.substr(
                      0, MenuForLanguage(nLanguage)[1].vecEntries[4].strText.size() - 4) + "(&W)");
    }
}
