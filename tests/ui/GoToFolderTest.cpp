// Go to folder (Ctrl+L): what typed text means on each side, and what the
// pane does with a folder that is not there.
#include "PaneKeyTestSupport.h"

#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "GoToFolderDlg.h"

namespace fs = std::filesystem;

class GoToFolderTest : public PaneKeyTest {
protected:
    // Presses Ctrl+L on the pane and answers the dialog with strTyped;
    // pShown records a message box that follows (answered OK).
    void GoTo(bool bHost, const std::string& strTyped, std::shared_ptr<ShownMessageBox> pShown)
    {
        CPaneList* pList = bHost ? m_pDlg->m_listHost : m_pDlg->m_listDevice;
        bool bConsumed = false;
        // The comma expression presses the key and serves events inside wxTEST_DIALOG. The Go to
        // folder dialog is answered by setting m_strPath and returning OK, and a message box that
        // may follow is answered OK only if it appears. bConsumed keeps the press's result.
        wxTEST_DIALOG((bConsumed = PressKey(KeyTarget(pList), 'L', wxMOD_CONTROL), ServeEvents()),
                      CAnswerDialog<CGoToFolderDlg>([strTyped](CGoToFolderDlg* pDlg) {
                          pDlg->m_strPath = strTyped;
                          return int{wxID_OK};
                      }),
                      CExpectMessageBox(wxID_OK, pShown).Optional());
        EXPECT_TRUE(bConsumed);
    }
};

// Host text is trimmed, "~" and "~user" are expanded, relative text resolves against the pane's
// folder, "." and ".." and doubled or trailing slashes are collapsed, and ".." stops at "/". For
// example, "../music" from /home/u/films gives /home/u/music. An unknown user, empty text or blank
// text gives an empty string.
TEST_F(GoToFolderTest, TypedPcTextResolvesAsOnALinuxDesktop)
{
    const std::string strBase = "/home/u/films";
    const std::string strHome = "/home/u";
    const struct {
        const char* pszTyped;
        const char* pszFolder;
    } aCases[] = {
        {"~", "/home/u"},
        {"~/Videos/", "/home/u/Videos"},
        {"~root", "/root"},
        {"~no-such-user-here/x", ""},
        {"series", "/home/u/films/series"},
        {"../music", "/home/u/music"},
        {"./a//b/.", "/home/u/films/a/b"},
        {"  /srv/media  ", "/srv/media"},
        {"/usr/../../..", "/"},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(CGoToFolderDlg::ResolveHostFolder(c.pszTyped, strBase, strHome), c.pszFolder) << c.pszTyped;
}

// After trimming, the text must start with "/", or the result is empty; this also covers "~"
// forms. ".." above the root stays at "/".
TEST_F(GoToFolderTest, TypedReceiverTextMustBeAbsolute)
{
    const struct {
        const char* pszTyped;
        const char* pszFolder;
    } aCases[] = {
        {"/MP3", "/MP3"},
        {"/a/b/", "/a/b"},
        {"//a//b", "/a/b"},
        {"/a/./c/../b", "/a/b"},
        {"/..", "/"},
        {" /Image ", "/Image"},
        {"MP3", ""},
        {"~/x", ""},
        {"", ""},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(CGoToFolderDlg::ResolveReceiverFolder(c.pszTyped), c.pszFolder) << c.pszTyped;
}

// The pane's folder is offered with the selection from 0 to 7, the whole length of "/home/u". OK
// stores the text without its surrounding spaces and hides the dialog.
TEST_F(GoToFolderTest, DialogOffersThePaneFolderAndReturnsTheTrimmedText)
{
    CGoToFolderDlg dlg(m_pDlg);
    EXPECT_EQ(dlg.GetTitle().utf8_string(), "Go to folder");
    EXPECT_EQ(dlg.m_staticLabel->GetLabel().utf8_string(), "Folder :");
    dlg.m_strPath = "/home/u";
    dlg.Show();
    EXPECT_EQ(dlg.m_editPath->GetValue(), "/home/u");
    // All selected, so that typing replaces it.
    long nFrom = 0;
    long nTo = 0;
    dlg.m_editPath->GetSelection(&nFrom, &nTo);
    EXPECT_EQ(nFrom, 0);
    EXPECT_EQ(nTo, 7);
    dlg.m_editPath->ChangeValue("  ~/Music ");
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    dlg.GetEventHandler()->ProcessEvent(ok);
    EXPECT_EQ(dlg.m_strPath, "~/Music");
    EXPECT_FALSE(dlg.IsShown());
}

TEST_F(GoToFolderTest, PcPaneGoesOnlyToAFolderThatExists)
{
    ListHostFiles();
    fs::create_directories(m_host / "dir" / "deep");
    const char* pszHome = std::getenv("HOME");
    const std::string strHome = pszHome != nullptr ? pszHome : "";
    // HOME points at the test's dir so that "~/deep" resolves there, and the old value is put back
    // at the end.
    setenv("HOME", (m_host / "dir").c_str(), 1);

    auto pShown = std::make_shared<ShownMessageBox>();
    GoTo(true, "~/deep", pShown);
    EXPECT_EQ(pShown->nCount, 0);
    EXPECT_EQ(m_pDlg->GetHostPath(), (m_host / "dir" / "deep").string());

    // A missing path and an existing file (f1) both give the no-folder message ending with the
    // typed text, and the pane stays in deep.
    for (const std::string& strTyped : {(m_host / "nothing").string(), (m_host / "f1").string()})
    {
        SCOPED_TRACE(strTyped);
        pShown = std::make_shared<ShownMessageBox>();
        GoTo(true, strTyped, pShown);
        EXPECT_EQ(pShown->nCount, 1);
        EXPECT_EQ(pShown->message.utf8_string(), MSG_GOTO_NO_FOLDER + " : " + strTyped);
        EXPECT_EQ(m_pDlg->GetHostPath(), (m_host / "dir" / "deep").string());
    }
    setenv("HOME", strHome.c_str(), 1);
}

// pShown is shared by the three calls, so its count goes 0, 1, 2. The second path normalises to
// /nothing, which shows in both the message and the status line. A relative name is refused with
// the not-absolute message.
TEST_F(GoToFolderTest, ReceiverPaneRefusedFolderLeavesPaneAndReceiverWhereTheyWere)
{
    ListDeviceRoot();
    auto pShown = std::make_shared<ShownMessageBox>();
    GoTo(false, "/music", pShown);
    EXPECT_EQ(pShown->nCount, 0);
    EXPECT_EQ(m_pDlg->GetDevicePath(), "/music");
    EXPECT_EQ(Names(m_pDlg->m_listDevice), (std::vector<std::string>{"..", "song.mp3"}));

    GoTo(false, "/music/../nothing", pShown);
    EXPECT_EQ(pShown->nCount, 1);
    EXPECT_EQ(pShown->message.utf8_string(), MSG_GOTO_NO_FOLDER + " : /nothing");
    EXPECT_EQ(StatusLines().back(), MSG_CHANGE_DIR_FAILED + " : /nothing");
    EXPECT_EQ(m_pDlg->GetDevicePath(), "/music");

    GoTo(false, "Alpha", pShown);
    EXPECT_EQ(pShown->nCount, 2);
    EXPECT_EQ(pShown->message.utf8_string(), MSG_GOTO_NOT_ABSOLUTE + " : Alpha");
    EXPECT_EQ(m_pDlg->GetDevicePath(), "/music");

    // The receiver is still in the pane's folder: a new file there shows
    // on the next refresh, and a new folder is made there.
    MakeFile(m_disk / "music" / "later.mp3", 1);
    EXPECT_TRUE(PressKey(KeyTarget(m_pDlg->m_listDevice), WXK_F5));
    ServeEvents();
    EXPECT_EQ(Names(m_pDlg->m_listDevice), (std::vector<std::string>{"..", "later.mp3", "song.mp3"}));
}

// With only the host listed, Ctrl+L on the receiver pane is still consumed, but CTestModalHook
// checks that no dialog opens, and the device path stays empty.
TEST_F(GoToFolderTest, ReceiverPaneAsksNothingWhileDisconnected)
{
    ListHostFiles();
    const CTestModalHook noDialog(__FILE__, __LINE__);
    EXPECT_TRUE(PressKey(KeyTarget(m_pDlg->m_listDevice), 'L', wxMOD_CONTROL));
    ServeEvents();
    EXPECT_EQ(m_pDlg->GetDevicePath(), "");
}
