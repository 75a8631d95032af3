// Dialogs open over the main window: centred on it, whatever parent they
// were made with, and About fits on the screen however long its text.
#include "UiTestSupport.h"

#include <wx/button.h>
#include <wx/dialog.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "AboutDlg.h"
#include "Catalogue.h"
#include "ConfirmDlg.h"
#include "RenameDlg.h"
#include "main/StbDlg.h"

namespace
{

class DialogPlacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_nLanguage = LANGUAGE_ENGLISH;
        BuildCatalogue();
        m_pMain = new CStbDlg();
        m_pMain->Show();
        // Off the screen's middle, so that a dialog centred on the screen
        // is not centred on the window.
        m_pMain->SetSize(wxRect(40, 30, 900, 700));
        ASSERT_TRUE(ServeEventsUntil([&] { return m_pMain->GetRect() == wxRect(40, 30, 900, 700); }));
        ServeEvents();
    }

    void TearDown() override
    {
        BuildCatalogue();
        m_pMain->Close(true);
        wxTheApp->ProcessIdle();
    }

    // Runs fnOpen, which shows a modal dialog, and records the dialog's
    // screen rectangle while it is shown (and its OK button's, when it has
    // one); then ends it.
    struct Shown {
        wxRect rcDialog;
        wxRect rcOk;
        wxSize sizeClient;
    };
    static Shown WhileShown(const std::function<void()>& fnOpen)
    {
        Shown shown;
        bool bSeen = false;
        wxTheApp->CallAfter([&] {
            for (wxWindow* pWindow : wxTopLevelWindows)
            {
                auto* pDlg = dynamic_cast<wxDialog*>(pWindow);
                if (pDlg == nullptr || !pDlg->IsModal())
                    continue;
                bSeen = true;
                shown.rcDialog = pDlg->GetScreenRect();
                shown.sizeClient = pDlg->GetClientSize();
                if (wxWindow* pOk = pDlg->FindWindow(wxID_OK))
                    shown.rcOk = pOk->GetRect();
                pDlg->EndModal(wxID_CANCEL);
            }
        });
        fnOpen();
        EXPECT_TRUE(bSeen) << "no modal dialog showed";
        return shown;
    }

    static wxPoint Middle(const wxRect& rc) { return {rc.x + rc.width / 2, rc.y + rc.height / 2}; }

    CStbDlg* m_pMain = nullptr;
};

TEST_F(DialogPlacementTest, EveryDialogIsCentredOnTheMainWindow)
{
    struct Case {
        const char* pWhat;
        std::function<void()> fnOpen;
    };
    const Case aCases[] = {
        {"About from the menu", [this] {
             wxCommandEvent event(wxEVT_MENU, WxCommandId(IDM_ABOUT));
             m_pMain->GetEventHandler()->ProcessEvent(event);
         }},
        {"Preference from the menu", [this] {
             wxCommandEvent event(wxEVT_MENU, WxCommandId(IDM_PREFERENCE));
             m_pMain->GetEventHandler()->ProcessEvent(event);
         }},
        {"Rename made without a parent", [] { CRenameDlg().DoModal(); }},
        {"overwrite question made without a parent", [] { CConfirmDlg().Ask(); }},
        {"a dialog made for a pane toolbar", [this] { CRenameDlg(m_pMain->m_dlgHostTool).DoModal(); }},
    };
    const wxPoint ptMain = Middle(m_pMain->GetScreenRect());
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pWhat);
        const wxPoint pt = Middle(WhileShown(c.fnOpen).rcDialog);
        EXPECT_NEAR(pt.x, ptMain.x, 2);
        EXPECT_NEAR(pt.y, ptMain.y, 2);
    }
}

TEST_F(DialogPlacementTest, AboutFitsOnTheScreenWithAVeryLongText)
{
    std::string strWords;
    for (int i = 0; i < 150; ++i)
        strWords += "version ";
    // Words wrap; one word longer than the screen is cut.
    for (const std::string& strText : {strWords, "Quorvane " + std::string(400, 'W')})
    {
        SCOPED_TRACE(strText.substr(0, 20));
        MSG_ABOUT_TEXT = strText;
        const Shown shown = WhileShown([this] {
            wxCommandEvent event(wxEVT_MENU, WxCommandId(IDM_ABOUT));
            m_pMain->GetEventHandler()->ProcessEvent(event);
        });
        const wxRect rcDisplay = wxGetClientDisplayRect();
        EXPECT_TRUE(rcDisplay.Contains(shown.rcDialog))
            << shown.rcDialog.width << "x" << shown.rcDialog.height;
        // Its OK button stays inside it.
        EXPECT_LE(shown.rcOk.GetRight(), shown.sizeClient.x);
    }
}

}  // namespace
