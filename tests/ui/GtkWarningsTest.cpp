// GTK's warnings and criticals: the test program fails a test during which
// any is logged, and the main window logs none on start-up, on resizing down
// to its minimum size, on splitter drags to their limits and on a language
// change.
#include "PaneTestSupport.h"
#include "UiTestSupport.h"

#include <gtest/gtest-spi.h>

#include <gtk/gtk.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Catalogue.h"
#include "PreferenceDlg.h"
#include "StbDlg.h"

namespace
{

// What was logged since the last look, joined for a failure message.
std::string Joined(const std::vector<std::string>& vecMessages)
{
    std::string str;
    for (const std::string& strMessage : vecMessages)
        str += strMessage + "\n";
    return str;
}

TEST(GtkWarningsRecorder, RealWarningsAndCriticalsFailTheTestOthersDoNot)
{
    auto pFrame = new wxFrame(nullptr, wxID_ANY, "recorder");
    GtkWidget* pWidget = GTK_WIDGET(pFrame->GetHandle());
    ASSERT_TRUE(TakeGtkWarnings().empty());

    // A critical from GTK itself, of the kind a negative size gives.
    gtk_widget_set_size_request(pWidget, -5, 10);
    EXPECT_NONFATAL_FAILURE(ReportGtkWarnings(), "Gtk-CRITICAL: gtk_widget_set_size_request");
    // A warning from GObject: a property the widget does not have.
    g_object_set(pWidget, "no-such-property", 1, nullptr);
    EXPECT_NONFATAL_FAILURE(ReportGtkWarnings(), "GLib-GObject-WARNING");
    // Messages below a warning are only printed.
    g_message("a message is no fault");
    g_info("nor is information");
    EXPECT_TRUE(TakeGtkWarnings().empty());

    pFrame->Destroy();
    wxTheApp->ProcessIdle();
}

class MainWindowGtkLogTest : public ShownMainWindowTest {
protected:
    // Below the minimum size the window keeps its size: no long wait for it.
    static constexpr int kResizeWaitMs = 2000;

    // Drags a bar to one of its limits, as a drop there does.
    static void DragToLimit(CSplitterBar* pBar, bool bMaximum)
    {
        const int nTo = bMaximum ? pBar->GetMaximum() : pBar->GetMinimum();
        const int nDelta = nTo - pBar->GetCentre();
        pBar->MoveCentreTo(nTo, nTo);
        pBar->NotifyMoved(nDelta);
    }
};

TEST_F(MainWindowGtkLogTest, StartResizeToTheMinimumDragsAndLanguageChangesLogNothing)
{
    EXPECT_EQ(Joined(TakeGtkWarnings()), "") << "start-up";

    // Down in steps to the minimum size, and a request below it, which the
    // minimum stops.
    for (const wxSize& size : {wxSize(1000, 760), wxSize(800, 620), wxSize(760, 530),
                               wxSize(MAIN_MIN_WIDTH, MAIN_MIN_HEIGHT), wxSize(400, 300)})
    {
        ResizeTo(size, kResizeWaitMs);
        EXPECT_EQ(Joined(TakeGtkWarnings()), "") << "resized to " << size.x << " x " << size.y;
    }
    EXPECT_EQ(m_pDlg->GetSize(), wxSize(MAIN_MIN_WIDTH, MAIN_MIN_HEIGHT));

    // At the minimum size every bar to both of its limits: the status bar
    // down to the bottom leaves the status list no height at all.
    for (CSplitterBar* pBar : {m_pDlg->m_splitLeft, m_pDlg->m_splitRight, m_pDlg->m_splitStatus})
    {
        for (bool bMaximum : {true, false})
        {
            DragToLimit(pBar, bMaximum);
            ServeEvents();
            EXPECT_EQ(Joined(TakeGtkWarnings()), "")
                << "bar " << pBar->GetId() << (bMaximum ? " to its maximum" : " to its minimum");
        }
    }

    // The language changes as the Preference dialog's OK changes it.
    for (int nLanguage : {LANGUAGE_KOREAN, LANGUAGE_GERMAN, LANGUAGE_ENGLISH})
    {
        {
            CPreferenceDlg dlg(m_pDlg);
            dlg.m_comboLanguage->SetSelection(nLanguage);
            dlg.ApplySettings();
        }
        ServeEvents();
        EXPECT_EQ(g_nLanguage, nLanguage);
        EXPECT_EQ(Joined(TakeGtkWarnings()), "") << "language " << nLanguage;
    }

    ResizeTo(wxSize(MAIN_START_WIDTH, MAIN_START_HEIGHT), kResizeWaitMs);
    EXPECT_EQ(Joined(TakeGtkWarnings()), "") << "back to the start size";
}

TEST_F(MainWindowGtkLogTest, ChildrenWithoutRoomAreHiddenAndComeBackWithIt)
{
    // The frame never gets this small, but its panel can for a moment while
    // the window system sets the window up.
    m_pDlg->m_panel->SetSize(wxSize(40, 30));
    ServeEvents();
    EXPECT_EQ(Joined(TakeGtkWarnings()), "");
    // ComputeMainLayout gives both a negative size there.
    EXPECT_FALSE(m_pDlg->m_listStatus->IsShown());
    EXPECT_FALSE(m_pDlg->m_editHostPath->IsShown());
    EXPECT_TRUE(m_pDlg->m_dlgTopTool->IsShown());

    m_pDlg->m_panel->SetSize(m_pDlg->GetClientSize());
    ServeEvents();
    EXPECT_EQ(Joined(TakeGtkWarnings()), "");
    const wxSize size = m_pDlg->m_panel->GetClientSize();
    const MainLayout l = ComputeMainLayout(size.x, size.y, false);
    const std::vector<std::pair<wxWindow*, wxRect>> vecPlaced = {
        {m_pDlg->m_listStatus, l.rcStatusList},
        {m_pDlg->m_editHostPath, l.rcHostPath},
        {m_pDlg->m_statusBar, l.rcStatusBar},
    };
    for (const auto& [pWindow, rc] : vecPlaced)
    {
        EXPECT_TRUE(pWindow->IsShown()) << pWindow->GetId();
        EXPECT_EQ(pWindow->GetRect(), rc) << pWindow->GetId();
    }
    EXPECT_TRUE(m_pDlg->m_vecHiddenByLayout.empty());
}

// The window a window property names, or None.
Window WindowProperty(Display* pDisplay, Window window, Atom property)
{
    Atom type = None;
    int nFormat = 0;
    unsigned long nItems = 0;
    unsigned long nAfter = 0;
    unsigned char* pData = nullptr;
    Window found = None;
    if (XGetWindowProperty(pDisplay, window, property, 0, 1, False, XA_WINDOW, &type, &nFormat,
                           &nItems, &nAfter, &pData) == Success &&
        type == XA_WINDOW && nItems == 1)
        found = *reinterpret_cast<Window*>(pData);
    if (pData != nullptr)
        XFree(pData);
    return found;
}

int IgnoreXError(Display* /*pDisplay*/, XErrorEvent* /*pError*/)
{
    return 0;
}

// Whether a window manager runs on the display: the root names its check
// window, and that window, still there, names itself.
bool WindowManagerRuns()
{
    Display* pDisplay = XOpenDisplay(nullptr);
    if (pDisplay == nullptr)
        return false;
    const Atom check = XInternAtom(pDisplay, "_NET_SUPPORTING_WM_CHECK", False);
    // A manager that has gone may leave its window's name on the root.
    XSync(pDisplay, False);
    const auto fnOldHandler = XSetErrorHandler(IgnoreXError);
    const Window window = WindowProperty(pDisplay, DefaultRootWindow(pDisplay), check);
    const bool bRuns = window != None && WindowProperty(pDisplay, window, check) == window;
    XSync(pDisplay, False);
    XSetErrorHandler(fnOldHandler);
    XCloseDisplay(pDisplay);
    return bRuns;
}

// A window manager started for one test and ended with it.
class CTestWindowManager {
public:
    CTestWindowManager() : m_nPid(wxExecute("openbox --sm-disable", wxEXEC_ASYNC)) {}
    ~CTestWindowManager()
    {
        if (m_nPid <= 0)
            return;
        wxKill(m_nPid, wxSIGTERM);
        ServeEventsUntil([] { return !WindowManagerRuns(); }, 10000);
        ServeEvents();
    }
    bool Started() const { return m_nPid > 0 && ServeEventsUntil(WindowManagerRuns, 10000); }

private:
    long m_nPid;
};

// Under a window manager that reports its border sizes (as desktops do) wx
// shows a frame late, and until the fix GTK logged a critical for the menu
// bar about every second start. The test program's X server has no window
// manager; this test starts one for itself there.
TEST(MainWindowUnderAWindowManager, StartsWithoutCriticals)
{
    // A display with a manager of its own (a desktop) keeps it.
    std::optional<CTestWindowManager> manager;
    if (!WindowManagerRuns())
    {
        if (std::system("command -v openbox >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "openbox is not installed";
        manager.emplace();
        ASSERT_TRUE(manager->Started());
    }

    g_nLanguage = LANGUAGE_ENGLISH;
    BuildCatalogue();
    for (int nStart = 1; nStart <= 5; ++nStart)
    {
        auto pDlg = new CStbDlg();
        pDlg->Show();
        GtkWidget* pWidget = GTK_WIDGET(pDlg->GetHandle());
        EXPECT_TRUE(ServeEventsUntil([&] { return gtk_widget_get_mapped(pWidget) != FALSE; }));
        ServeEvents();
        EXPECT_EQ(Joined(TakeGtkWarnings()), "") << "start " << nStart;
        EXPECT_EQ(pDlg->m_panel->GetClientSize(), pDlg->GetClientSize());
        pDlg->Close(true);
        wxTheApp->ProcessIdle();
    }
}

}  // namespace
