// Splitter bars: orientation and size, drags within their limits, the one
// notification per drag, and the main window's panes following a drag.
#include "PaneTestSupport.h"
#include "UiTestSupport.h"

#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <vector>

#include "Catalogue.h"
#include "SplitterBar.h"
#include "main/StbDlg.h"

namespace
{

// Drives a bar's mouse handlers as the window system would, with positions
// in the bar's parent's client coordinates.
class CBarDriver {
public:
    // The driver keeps no state of its own; every event is built fresh and sent straight to the
    // bar's handler, without real mouse capture.
    explicit CBarDriver(CSplitterBar* pBar) : m_pBar(pBar) {}

    // Presses at the bar's top-left corner plus (2, 2), a point inside any bar five pixels thick.
    void Down() { Send(wxEVT_LEFT_DOWN, m_pBar->GetRect().GetPosition() + wxPoint(2, 2)); }
    void MoveTo(int x, int y) { Send(wxEVT_MOTION, wxPoint(x, y)); }
    void Up(int x, int y) { Send(wxEVT_LEFT_UP, wxPoint(x, y)); }
    void Drag(int x, int y)
    {
        Down();
        MoveTo(x, y);
        Up(x, y);
    }

private:
    // The bar's handlers read positions in the bar's own coordinates, so the parent point is
    // shifted by the bar's position; for a bar at (100, 20), the point (130, 250) arrives as (30,
    // 230).
    void Send(wxEventType eType, const wxPoint& ptParent)
    {
        wxMouseEvent event(eType);
        const wxPoint pt = ptParent - m_pBar->GetPosition();
        event.m_x = pt.x;
        event.m_y = pt.y;
        // The left button is reported down on press and motion, so a motion counts as a drag; only
        // the release reports it up.
        event.m_leftDown = eType != wxEVT_LEFT_UP;
        event.SetEventObject(m_pBar);
        event.SetId(m_pBar->GetId());
        m_pBar->GetEventHandler()->ProcessEvent(event);
    }

    CSplitterBar* m_pBar;
};

// A frame with a panel holding bars; records every notification.
class SplitterBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pFrame = new wxFrame(nullptr, wxID_ANY, "bars", wxDefaultPosition, wxSize(600, 500));
        m_pPanel = new wxPanel(m_pFrame);
        m_pFrame->Show();
        // The handler is bound on the frame, so a notification is recorded only when it travels up
        // from the bar through the panel.
        m_pFrame->Bind(EVT_SPLITTER_MOVED, [this](CSplitterEvent& event) {
            m_vecEvents.push_back(event.m_nm);
        });
        ServeEvents();
    }
    void TearDown() override
    {
        // Destroy is deferred; the idle pass deletes the frame before the next test builds its
        // own.
        m_pFrame->Destroy();
        wxTheApp->ProcessIdle();
    }

    wxFrame* m_pFrame = nullptr;
    wxPanel* m_pPanel = nullptr;
    std::vector<NMSPLITTER> m_vecEvents;
};

TEST_F(SplitterBarTest, OrientationFollowsTheRectangleAndThicknessIsFive)
{
    // A rectangle taller than wide gives a vertical bar. Its thickness is forced to five whatever
    // the rectangle's width, as the 300 by 40 bar below shows with a height of 5.
    auto pUpright = new CSplitterBar(m_pPanel, 1009, wxRect(0, 0, 5, 400));
    EXPECT_EQ(pUpright->GetOrientation(), SPLIT_VERTICAL);
    EXPECT_EQ(pUpright->GetSize(), wxSize(5, 400));

    auto pWide = new CSplitterBar(m_pPanel, 1011, wxRect(10, 50, 300, 40));
    EXPECT_EQ(pWide->GetOrientation(), SPLIT_HORIZONTAL);
    EXPECT_EQ(pWide->GetSize(), wxSize(300, 5));

    // Turning a bar keeps the size it was made with.
    EXPECT_EQ(pUpright->SetOrientation(SPLIT_HORIZONTAL), SPLIT_VERTICAL);
    EXPECT_EQ(pUpright->GetOrientation(), SPLIT_HORIZONTAL);
    EXPECT_EQ(pUpright->GetSize(), wxSize(5, 400));
}

TEST_F(SplitterBarTest, DragsLandOnTheClampedDropAndNotifyOnce)
{
    struct Case {
        const char* pName;
        int nDropX;      // mouse position along the axis at the drop
        int nExpectCentre;
    };
    // Bar centre at 102; limits 60..160.
    const Case aCases[] = {
        {"within", 130, 130},
        {"beyond the maximum", 400, 160},
        {"below the minimum", -50, 60},
        {"on the maximum", 160, 160},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pName);
        // The bar spans x 100..104, so its centre is 100 + 5 / 2 = 102.
        auto pBar = new CSplitterBar(m_pPanel, 1009, wxRect(100, 20, 5, 300));
        pBar->SetRange(40, 60, 100);
        ASSERT_EQ(pBar->GetCentre(), 102);
        m_vecEvents.clear();

        CBarDriver bar(pBar);
        bar.Down();
        EXPECT_TRUE(pBar->IsDragging());
        bar.MoveTo(c.nDropX, 250);
        // The tracker lands on the clamped drop: 400 becomes 160, -50 becomes 60, and 160 is kept
        // because the maximum itself is allowed.
        EXPECT_EQ(pBar->GetTrackerPos(), c.nExpectCentre);
        // The bar itself stays until the drop; only the tracker moves.
        EXPECT_EQ(pBar->GetCentre(), 102);
        bar.Up(c.nDropX, 250);

        EXPECT_FALSE(pBar->IsDragging());
        EXPECT_EQ(pBar->GetCentre(), c.nExpectCentre);
        EXPECT_EQ(pBar->GetRect().y, 20);
        // Exactly one notification per drag. Its delta is the final centre minus 102, e.g. 160 -
        // 102 = 58 for the drop beyond the maximum.
        ASSERT_EQ(m_vecEvents.size(), 1u);
        EXPECT_EQ(m_vecEvents[0].idFrom, 1009);
        EXPECT_EQ(m_vecEvents[0].hwndFrom, pBar);
        EXPECT_EQ(m_vecEvents[0].code, SPN_MOVED);
        EXPECT_EQ(m_vecEvents[0].delta, c.nExpectCentre - 102);
        // Each case's bar is destroyed, so the next case finds only its own bar on the panel.
        pBar->Destroy();
    }
}

TEST_F(SplitterBarTest, FlatBarMovesUpAndDown)
{
    // The flat bar spans y 200..204, so its centre is 202 and the recorded delta is 170 - 202 =
    // -32; only y moves.
    auto pBar = new CSplitterBar(m_pPanel, 1011, wxRect(10, 200, 400, 5));
    pBar->SetRange(50, 50, 200);
    CBarDriver(pBar).Drag(900, 170);  // x is not the axis and is ignored
    EXPECT_EQ(pBar->GetCentre(), 170);
    EXPECT_EQ(pBar->GetRect().x, 10);
    ASSERT_EQ(m_vecEvents.size(), 1u);
    EXPECT_EQ(m_vecEvents[0].delta, 170 - 202);
}

TEST_F(SplitterBarTest, ClickWithoutMovingSendsDeltaZero)
{
    auto pBar = new CSplitterBar(m_pPanel, 1010, wxRect(200, 20, 5, 300));
    pBar->SetRange(100, 100, 200);
    const wxRect rcBefore = pBar->GetRect();
    CBarDriver bar(pBar);
    bar.Down();
    // Release without any motion: the bar stays and the delta is 0 even though 201 is not the
    // centre 202, so a click alone never moves it.
    bar.Up(201, 40);
    ASSERT_EQ(m_vecEvents.size(), 1u);
    EXPECT_EQ(m_vecEvents[0].delta, 0);
    EXPECT_EQ(pBar->GetRect(), rcBefore);
}

TEST_F(SplitterBarTest, BarWithoutRangeStaysWhereItIs)
{
    // Without SetRange, both limits are the bar's own centre 150 + 2 = 152, so any drag is clamped
    // back to it but still notifies once with delta 0.
    auto pBar = new CSplitterBar(m_pPanel, 1009, wxRect(150, 20, 5, 300));
    EXPECT_EQ(pBar->GetMinimum(), pBar->GetMaximum());
    EXPECT_EQ(pBar->GetMinimum(), 152);
    CBarDriver(pBar).Drag(400, 100);
    EXPECT_EQ(pBar->GetCentre(), 152);
    ASSERT_EQ(m_vecEvents.size(), 1u);
    EXPECT_EQ(m_vecEvents[0].delta, 0);
}

TEST_F(SplitterBarTest, TrackerShowsDuringTheDragAndLeavesNothingBehind)
{
    auto pBar = new CSplitterBar(m_pPanel, 1009, wxRect(100, 20, 5, 300));
    pBar->SetRange(100, 100, 100);
    const size_t nChildren = m_pPanel->GetChildren().size();
    CBarDriver bar(pBar);
    bar.Down();
    // Drops at 140. The tracker lines are the only other children of the panel, one pixel wide at
    // 139 and 141, with the bar's y and height.
    bar.MoveTo(140, 50);
    // Two one-pixel lines either side of the drop position, the bar's length.
    std::vector<wxRect> vecLines;
    for (wxWindow* pChild : m_pPanel->GetChildren())
    {
        if (pChild != pBar)
            vecLines.push_back(pChild->GetRect());
    }
    ASSERT_EQ(vecLines.size(), 2u);
    EXPECT_EQ(vecLines[0], wxRect(139, 20, 1, 300));
    EXPECT_EQ(vecLines[1], wxRect(141, 20, 1, 300));
    bar.Up(140, 50);
    // Serving events lets any deferred destruction of the tracker lines finish before the children
    // are counted.
    ServeEvents();
    EXPECT_EQ(m_pPanel->GetChildren().size(), nChildren);
}

TEST_F(SplitterBarTest, LostMouseAbandonsTheDrag)
{
    auto pBar = new CSplitterBar(m_pPanel, 1009, wxRect(100, 20, 5, 300));
    pBar->SetRange(100, 100, 100);
    CBarDriver bar(pBar);
    bar.Down();
    bar.MoveTo(150, 50);
    // A lost capture ends the drag; the release that follows sends no notification, and the bar
    // keeps centre 102.
    wxMouseCaptureLostEvent lost(pBar->GetId());
    pBar->GetEventHandler()->ProcessEvent(lost);
    bar.Up(150, 50);
    EXPECT_TRUE(m_vecEvents.empty());
    EXPECT_EQ(pBar->GetCentre(), 102);
    // The bar is then the panel's only child, so the tracker lines are gone too.
    EXPECT_EQ(m_pPanel->GetChildren().size(), 1u);
}

TEST_F(SplitterBarTest, EdgeHelpersMoveOneEdgeAndNeverGoNegative)
{
    struct Case {
        bool bWidth;
        int nAmount;
        int nMode;
        wxRect rcExpect;
    };
    // Each case moves one edge by the amount. EDGE_LEFT moves x and widens: 50 - 20 = 30 with
    // width 120. A mode of the other axis changes nothing. A width of -500 clamps to 0, while
    // EDGE_TOP with -500 still moves y by the full amount: 60 + 500 = 560 with height 0.
    const Case aCases[] = {
        {true, 20, EDGE_RIGHT, wxRect(50, 60, 120, 80)},
        {true, 20, EDGE_LEFT, wxRect(30, 60, 120, 80)},
        {true, -30, EDGE_LEFT, wxRect(80, 60, 70, 80)},
        {true, 20, EDGE_BOTTOM, wxRect(50, 60, 100, 80)},  // not a width mode
        {false, 15, EDGE_BOTTOM, wxRect(50, 60, 100, 95)},
        {false, 15, EDGE_TOP, wxRect(50, 45, 100, 95)},
        {false, 15, EDGE_RIGHT, wxRect(50, 60, 100, 80)},  // not a height mode
        {true, -500, EDGE_RIGHT, wxRect(50, 60, 0, 80)},
        {false, -500, EDGE_TOP, wxRect(50, 560, 100, 0)},
    };
    for (const Case& c : aCases)
    {
        auto pWindow = new wxWindow(m_pPanel, wxID_ANY, wxPoint(50, 60), wxSize(100, 80));
        if (c.bWidth)
            CSplitterBar::ChangeWidth(pWindow, c.nAmount, c.nMode);
        else
            CSplitterBar::ChangeHeight(pWindow, c.nAmount, c.nMode);
        EXPECT_EQ(pWindow->GetRect(), c.rcExpect) << c.nAmount << " mode " << c.nMode;
        pWindow->Destroy();
    }
}

// The bars in the main window.
using SplitterMainWindowTest = ShownMainWindowTest;

TEST_F(SplitterMainWindowTest, BarsStandAtTheirLayoutPlacesWithTheirLimits)
{
    const wxSize size = m_pDlg->m_panel->GetClientSize();
    const int W = size.x;
    // For a client width W of 800, the side bars' limits would be 200..600, half the width either
    // side of the middle split in quarters.
    const MainLayout l = ComputeMainLayout(W, size.y, true);
    EXPECT_EQ(m_pDlg->m_splitLeft->GetRect(), l.rcSplitLeft);
    EXPECT_EQ(m_pDlg->m_splitRight->GetRect(), l.rcSplitRight);
    EXPECT_EQ(m_pDlg->m_splitStatus->GetRect(), l.rcSplitStatus);
    EXPECT_EQ(m_pDlg->m_splitLeft->GetId(), IDC_SPLIT_LEFT);
    EXPECT_EQ(m_pDlg->m_splitStatus->GetOrientation(), SPLIT_HORIZONTAL);
    EXPECT_EQ(m_pDlg->m_splitLeft->GetOrientation(), SPLIT_VERTICAL);
    for (CSplitterBar* pBar : {m_pDlg->m_splitLeft, m_pDlg->m_splitRight})
    {
        EXPECT_EQ(pBar->GetMinimum(), W / 2 - W / 4);
        EXPECT_EQ(pBar->GetMaximum(), W / 2 + W / 4);
    }
    const wxRect rcStatus = m_pDlg->m_listStatus->GetRect();
    // The status bar's limits are the status list's top minus and plus its height.
    EXPECT_EQ(m_pDlg->m_splitStatus->GetMinimum(), rcStatus.y - rcStatus.height);
    EXPECT_EQ(m_pDlg->m_splitStatus->GetMaximum(), rcStatus.y + rcStatus.height);
}

TEST_F(SplitterMainWindowTest, VerticalDragsMoveThePaneBordersAndTheCentreColumn)
{
    // Rectangles are read again in each pass, so the right bar's case starts from the layout the
    // left bar's drag has left.
    for (bool bLeft : {true, false})
    {
        SCOPED_TRACE(bLeft ? "left bar" : "right bar");
        CSplitterBar* pBar = bLeft ? m_pDlg->m_splitLeft : m_pDlg->m_splitRight;
        CSplitterBar* pOther = bLeft ? m_pDlg->m_splitRight : m_pDlg->m_splitLeft;
        const wxRect rcHost = m_pDlg->m_listHost->GetRect();
        const wxRect rcHostPath = m_pDlg->m_editHostPath->GetRect();
        const wxRect rcDevice = m_pDlg->m_listDevice->GetRect();
        const wxRect rcDevicePath = m_pDlg->m_editDevicePath->GetRect();
        const wxRect rcUpload = m_pDlg->m_btnUpload ? m_pDlg->m_btnUpload->GetRect() : wxRect();
        const wxRect rcOther = pOther->GetRect();
        const int nCentre = pBar->GetCentre();

        // A drag of -30 narrows the host list and its path by 30. The device list and its path
        // move left by 30 and widen by 30, and the other bar and the upload button move left with
        // them.
        const int d = -30;
        CBarDriver(pBar).Drag(nCentre + d, pBar->GetRect().y + 10);

        EXPECT_EQ(pBar->GetCentre(), nCentre + d);
        EXPECT_EQ(m_pDlg->m_listHost->GetRect(),
                  wxRect(rcHost.x, rcHost.y, rcHost.width + d, rcHost.height));
        EXPECT_EQ(m_pDlg->m_editHostPath->GetRect(),
                  wxRect(rcHostPath.x, rcHostPath.y, rcHostPath.width + d, rcHostPath.height));
        EXPECT_EQ(m_pDlg->m_listDevice->GetRect(),
                  wxRect(rcDevice.x + d, rcDevice.y, rcDevice.width - d, rcDevice.height));
        EXPECT_EQ(m_pDlg->m_editDevicePath->GetRect(),
                  wxRect(rcDevicePath.x + d, rcDevicePath.y, rcDevicePath.width - d,
                         rcDevicePath.height));
        EXPECT_EQ(pOther->GetRect(), wxRect(rcOther.x + d, rcOther.y, rcOther.width, rcOther.height));
        // The upload button is checked only when the window has one; it keeps its 34 by 34 size
        // while it moves.
        if (m_pDlg->m_btnUpload != nullptr)
        {
            EXPECT_EQ(m_pDlg->m_btnUpload->GetRect(), wxRect(rcUpload.x + d, rcUpload.y, 34, 34));
        }
    }
}

TEST_F(SplitterMainWindowTest, StatusDragMovesTheBottomsOfThePanesAndTheTopOfTheStatusList)
{
    CSplitterBar* pBar = m_pDlg->m_splitStatus;
    const wxRect rcHost = m_pDlg->m_listHost->GetRect();
    const wxRect rcDevice = m_pDlg->m_listDevice->GetRect();
    const wxRect rcLeft = m_pDlg->m_splitLeft->GetRect();
    const wxRect rcStatus = m_pDlg->m_listStatus->GetRect();
    const wxRect rcStatusBar = m_pDlg->m_statusBar->GetRect();
    const int nCentre = pBar->GetCentre();

    // Far beyond the limit: the bar stops at the status list's top minus its
    // height.
    CBarDriver(pBar).Drag(100, -1000);
    const int d = pBar->GetMinimum() - nCentre;
    EXPECT_EQ(pBar->GetCentre(), pBar->GetMinimum());

    EXPECT_EQ(m_pDlg->m_listHost->GetRect(),
              wxRect(rcHost.x, rcHost.y, rcHost.width, rcHost.height + d));
    EXPECT_EQ(m_pDlg->m_listDevice->GetRect(),
              wxRect(rcDevice.x, rcDevice.y, rcDevice.width, rcDevice.height + d));
    EXPECT_EQ(m_pDlg->m_splitLeft->GetRect(),
              wxRect(rcLeft.x, rcLeft.y, rcLeft.width, rcLeft.height + d));
    EXPECT_EQ(m_pDlg->m_listStatus->GetRect(),
              wxRect(rcStatus.x, rcStatus.y + d, rcStatus.width, rcStatus.height - d));
    EXPECT_EQ(m_pDlg->m_statusBar->GetRect(), rcStatusBar);
}

TEST_F(SplitterMainWindowTest, ResizePutsEveryPaneBackToTheLayout)
{
    CBarDriver(m_pDlg->m_splitLeft).Drag(m_pDlg->m_splitLeft->GetCentre() + 40, 100);
    CBarDriver(m_pDlg->m_splitStatus).Drag(100, m_pDlg->m_splitStatus->GetCentre() - 30);
    // A resize lays everything out again from ComputeMainLayout, dropping both earlier drags, and
    // the limits follow the new width.
    ResizeTo(wxSize(900, 700));

    const wxSize size = m_pDlg->m_panel->GetClientSize();
    const MainLayout l = ComputeMainLayout(size.x, size.y, false);
    EXPECT_EQ(m_pDlg->m_listHost->GetRect(), l.rcHostList);
    EXPECT_EQ(m_pDlg->m_listDevice->GetRect(), l.rcDeviceList);
    EXPECT_EQ(m_pDlg->m_editHostPath->GetRect(), l.rcHostPath);
    EXPECT_EQ(m_pDlg->m_listStatus->GetRect(), l.rcStatusList);
    EXPECT_EQ(m_pDlg->m_splitLeft->GetRect(), l.rcSplitLeft);
    EXPECT_EQ(m_pDlg->m_splitRight->GetRect(), l.rcSplitRight);
    EXPECT_EQ(m_pDlg->m_splitStatus->GetRect(), l.rcSplitStatus);
    EXPECT_EQ(m_pDlg->m_splitLeft->GetMaximum(), size.x / 2 + size.x / 4);
}

TEST_F(SplitterMainWindowTest, RealMouseDragMovesTheLeftBorder)
{
    wxUIActionSimulator sim;
    CSplitterBar* pBar = m_pDlg->m_splitLeft;
    const int nCentre = pBar->GetCentre();
    const int nHostWidth = m_pDlg->m_listHost->GetSize().x;
    // The start point (2, 40) in the bar's client coordinates lies inside the bar; the simulator
    // needs it in screen coordinates.
    const wxPoint ptStart = pBar->ClientToScreen(wxPoint(2, 40));

    sim.MouseMove(ptStart);
    ServeEvents();
    sim.MouseDown();
    // Real mouse events arrive asynchronously, so each stage waits until the bar reports it:
    // dragging, tracker at centre + 25, and dragging ended.
    ASSERT_TRUE(ServeEventsUntil([&] { return pBar->IsDragging(); }));
    sim.MouseMove(ptStart + wxPoint(25, 0));
    ASSERT_TRUE(ServeEventsUntil([&] { return pBar->GetTrackerPos() == nCentre + 25; }));
    sim.MouseUp();
    ASSERT_TRUE(ServeEventsUntil([&] { return !pBar->IsDragging(); }));
    ServeEvents();

    EXPECT_EQ(pBar->GetCentre(), nCentre + 25);
    // The drop moves the bar by 25, and the host list widens by the same 25.
    EXPECT_EQ(m_pDlg->m_listHost->GetSize().x, nHostWidth + 25);
}

}  // namespace
