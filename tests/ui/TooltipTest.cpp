// The tooltip language: after the language changes through the Preference
// dialog, the first tooltip GTK shows over a button, read from GTK's own
// tooltip window while the real pointer rests on the button, is in the new
// language; also on the Preference button the pointer never left and on a
// disabled button.
#include "PaneTestSupport.h"
#include "UiTestSupport.h"

#include <gtk/gtk.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/tooltip.h>
#include <wx/uiaction.h>

#include <string>

#include "Catalogue.h"
#include "HostToolDlg.h"
#include "PictureButton.h"
#include "PreferenceDlg.h"
#include "StbDlg.h"
#include "TopToolDlg.h"

namespace
{

// The first label found in a GTK widget tree, or null.
GtkLabel* FindLabel(GtkWidget* pWidget)
{
    if (GTK_IS_LABEL(pWidget))
        return GTK_LABEL(pWidget);
    if (!GTK_IS_CONTAINER(pWidget))
        return nullptr;
    GList* pChildren = gtk_container_get_children(GTK_CONTAINER(pWidget));
    GtkLabel* pFound = nullptr;
    for (GList* p = pChildren; p != nullptr && pFound == nullptr; p = p->next)
        pFound = FindLabel(GTK_WIDGET(p->data));
    g_list_free(pChildren);
    return pFound;
}

// The text of the tooltip GTK shows now; empty while none is shown.
std::string ShownTooltip()
{
    std::string strText;
    GList* pWindows = gtk_window_list_toplevels();
    for (GList* p = pWindows; p != nullptr; p = p->next)
    {
        GtkWidget* pWindow = GTK_WIDGET(p->data);
        if (!gtk_widget_get_visible(pWindow) ||
            gtk_window_get_type_hint(GTK_WINDOW(pWindow)) != GDK_WINDOW_TYPE_HINT_TOOLTIP)
            continue;
        if (GtkLabel* pLabel = FindLabel(pWindow))
            strText = gtk_label_get_text(pLabel);
    }
    g_list_free(pWindows);
    return strText;
}

// The tooltip text GTK holds for a wx window.
std::string GtkTooltipText(wxWindow* pWindow)
{
    gchar* pText = gtk_widget_get_tooltip_text(pWindow->GetConnectWidget());
    std::string strText = pText != nullptr ? pText : "";
    g_free(pText);
    return strText;
}

// Answers the Preference dialog with a language and OK. Shown the way
// ShowModal shows it on GTK, as a modal window that grabs the input, so that
// the button under the pointer meets what a real dialog does to it: GTK tells
// it the pointer went when the dialog came and came back when it closed, as
// crossings of the grab rather than real ones.
class CExpectPreference : public wxExpectModalBase<CPreferenceDlg, CExpectPreference> {
public:
    explicit CExpectPreference(int nLanguage) : m_nLanguage(nLanguage) {}

protected:
    int OnInvoked(CPreferenceDlg* pDlg) const override
    {
        GtkWindow* pWindow = GTK_WINDOW(pDlg->GetHandle());
        gtk_window_set_modal(pWindow, TRUE);
        pDlg->Show();
        ServeEvents();
        pDlg->m_comboLanguage->SetSelection(m_nLanguage);
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(pDlg->m_btnOk);
        pDlg->GetEventHandler()->ProcessEvent(ok);  // applies and hides
        gtk_window_set_modal(pWindow, FALSE);
        ServeEvents();
        return wxID_OK;
    }

private:
    int m_nLanguage;
};

class TooltipTest : public ShownMainWindowTest {
protected:
    void SetUp() override
    {
        wxToolTip::Enable(true);
        ShownMainWindowTest::SetUp();
    }

    // Moves the real pointer onto a spot with no tooltip (the status list)
    // and waits until no tooltip shows.
    void PointAway()
    {
        m_sim.MouseMove(m_pDlg->m_listStatus->GetScreenRect().GetPosition() + wxPoint(10, 10));
        EXPECT_TRUE(ServeEventsUntil([] { return ShownTooltip().empty(); }, 3000));
    }

    // Moves the real pointer to a point of pButton and returns the tooltip
    // GTK shows there ("" when none shows within three seconds).
    std::string Hover(wxWindow* pButton, const wxPoint& ptClient = wxPoint(12, 12))
    {
        m_sim.MouseMove(pButton->ClientToScreen(ptClient));
        ServeEventsUntil([] { return !ShownTooltip().empty(); }, 3000);
        return ShownTooltip();
    }

    CPictureButton* TopButton(int nId) const { return m_pDlg->m_dlgTopTool->GetButton(nId); }

    wxUIActionSimulator m_sim;
};

TEST_F(TooltipTest, FirstHoverAfterALanguageChangeShowsTheNewLanguage)
{
    CPictureButton* pPreference = TopButton(IDC_TOP_PREFERENCE);
    auto pRename = dynamic_cast<CPictureButton*>(m_pDlg->m_dlgHostTool->FindWindow(IDC_HOST_RENAME));
    ASSERT_NE(pRename, nullptr);
    ASSERT_FALSE(pRename->IsEnabled());  // nothing selected yet

    // Every button below has shown its English tooltip once.
    for (wxWindow* pButton : {static_cast<wxWindow*>(pRename), m_pDlg->m_btnUpload,
                              static_cast<wxWindow*>(TopButton(IDC_TOP_EXIT)),
                              static_cast<wxWindow*>(pPreference)})
    {
        PointAway();
        EXPECT_FALSE(Hover(pButton).empty()) << pButton->GetId();
    }
    EXPECT_EQ(Hover(pPreference), "Preference");

    for (int nLanguage : {LANGUAGE_KOREAN, LANGUAGE_GERMAN})
    {
        SCOPED_TRACE(nLanguage);
        // A real click on the Preference button under the pointer; the
        // dialog switches the language.
        m_sim.MouseClick();
        wxTEST_DIALOG(ServeEventsUntil([&] { return g_nLanguage == nLanguage; }),
                      CExpectPreference(nLanguage));
        ASSERT_EQ(g_nLanguage, nLanguage);

        // The pointer stays on the button and moves a little: the first
        // tooltip there.
        EXPECT_EQ(Hover(pPreference, wxPoint(16, 14)), MSG_TIP_PREFERENCE);
        EXPECT_EQ(pPreference->GetToolTipText().utf8_string(), MSG_TIP_PREFERENCE);
        EXPECT_EQ(GtkTooltipText(pPreference), MSG_TIP_PREFERENCE);

        // Then the first tooltip over each of the others, a disabled one
        // among them.
        struct Case {
            wxWindow* pButton;
            const std::string* pTip;
        };
        for (const Case& c : {Case{pRename, &MSG_TIP_RENAME}, Case{m_pDlg->m_btnUpload, &MSG_TIP_UPLOAD},
                              Case{TopButton(IDC_TOP_EXIT), &MSG_TIP_EXIT}})
        {
            PointAway();
            EXPECT_EQ(Hover(c.pButton), *c.pTip) << c.pButton->GetId();
            EXPECT_EQ(GtkTooltipText(c.pButton), *c.pTip) << c.pButton->GetId();
        }
        PointAway();
        Hover(pPreference);
    }
    EXPECT_NE(MSG_TIP_PREFERENCE, "Preference");
}

}  // namespace
