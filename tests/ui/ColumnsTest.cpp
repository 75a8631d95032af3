// The panes' columns: the Name column fills what the pane's width leaves, the
// Size column shows its widest value and its caption whole, and the sorted
// column's header shows the direction.
#include "PaneTestSupport.h"

#include <wx/uiaction.h>

#include <initializer_list>

namespace fs = std::filesystem;

namespace
{

class ColumnsTest : public PaneTest {
protected:
    // Resizes the main window and waits until the panes have followed.
    void ResizeMain(int nWidth, int nHeight)
    {
        const int nOldPane = m_pDlg->m_listHost->GetSize().x;
        m_pDlg->SetSize(nWidth, nHeight);
        ASSERT_TRUE(ServeEventsUntil([&] { return m_pDlg->m_listHost->GetSize().x != nOldPane; }));
        ServeEvents();
    }

    // Whether a cell text is drawn whole in the pane's column (the list
    // truncates it with "..." otherwise).
    static bool FitsWhole(CPaneList* pList, int nColumn, const wxString& text)
    {
        return pList->GetTextExtent(text).x <= pList->GetColumnWidth(nColumn) - PANE_CELL_MARGIN;
    }

    // Both columns together take exactly the pane's inside width: the Name
    // column fills it, and the pane needs no horizontal scrolling.
    static void ExpectColumnsFill(CPaneList* pList, const char* pWhich)
    {
        SCOPED_TRACE(pWhich);
        EXPECT_EQ(pList->GetColumnWidth(PANE_COL_NAME) + pList->GetColumnWidth(PANE_COL_SIZE),
                  pList->GetClientSize().x);
    }
};

TEST_F(ColumnsTest, NameFillsEachPaneAtTwoWindowWidthsAndSizeShowsItsWidestValue)
{
    // 48828KB and 4882812KB; enough rows in the host pane for a vertical
    // scroll bar, whose width (when it takes room beside the rows) the Name
    // column leaves out; the receiver's folder fits without one.
    MakeFile(m_host / "movie.ts", 50'000'000);
    MakeFile(m_host / "archive.ts", 5'000'000'000ULL);
    for (int i = 0; i < 60; ++i)
        MakeFile(m_host / ("clip" + std::to_string(i) + ".ts"), 1000);
    MakeFile(m_disk / "show.ts", 50'000'000);
    Connect();
    ASSERT_EQ(m_pDlg->RefreshHostList(m_host.string()), 1);
    ASSERT_EQ(m_pDlg->RefreshDeviceList("/"), 1);

    CPaneList* pHost = m_pDlg->m_listHost;
    CPaneList* pDevice = m_pDlg->m_listDevice;
    int nLastName = 0;
    for (const wxSize& size : {wxSize(MAIN_MIN_WIDTH, MAIN_MIN_HEIGHT), wxSize(1240, 960)})
    {
        SCOPED_TRACE(::testing::Message() << "window " << size.x << "x" << size.y);
        ResizeMain(size.x, size.y);
        ASSERT_LT(pHost->GetCountPerPage(), pHost->GetItemCount()) << "the host pane scrolls";
        ExpectColumnsFill(pHost, "host pane");
        ExpectColumnsFill(pDevice, "device pane");
        EXPECT_TRUE(FitsWhole(pHost, PANE_COL_SIZE, "4882812KB"));
        EXPECT_TRUE(FitsWhole(pDevice, PANE_COL_SIZE, "48828KB"));
        // The widest value sets the width, not the largest column seen.
        EXPECT_LT(pDevice->GetColumnWidth(PANE_COL_SIZE), pHost->GetColumnWidth(PANE_COL_SIZE));
        EXPECT_GT(pHost->GetColumnWidth(PANE_COL_NAME), nLastName) << "Name grows with the window";
        nLastName = pHost->GetColumnWidth(PANE_COL_NAME);
    }

    // A splitter drag changes the panes' widths without a window resize; the
    // columns follow it too.
    m_pDlg->m_splitLeft->MoveCentreTo(m_pDlg->m_splitLeft->GetCentre() + 60, 0);
    m_pDlg->OnLeftSplitterMoved(60);
    ServeEvents();
    ExpectColumnsFill(pHost, "host pane after a drag");
    ExpectColumnsFill(pDevice, "device pane after a drag");
}

TEST_F(ColumnsTest, SizeCaptionFitsInEveryLanguageAndAfterALanguageChange)
{
    // An empty pane: only the caption decides the Size column's width.
    for (int nLanguage : {LANGUAGE_ENGLISH, LANGUAGE_GERMAN, LANGUAGE_KOREAN})
    {
        SCOPED_TRACE(nLanguage);
        g_nLanguage = nLanguage;
        BuildCatalogue();
        m_pDlg->UpdateColumnCaptions();
        CPaneList* pDevice = m_pDlg->m_listDevice;
        EXPECT_GE(pDevice->GetColumnWidth(PANE_COL_SIZE) - PANE_CAPTION_MARGIN,
                  pDevice->GetTextExtent(wxString::FromUTF8(MSG_COL_SIZE)).x);
        ExpectColumnsFill(pDevice, "device pane");
    }
    g_nLanguage = LANGUAGE_ENGLISH;
    BuildCatalogue();
}

TEST_F(ColumnsTest, ClickedColumnShowsTheSortDirection)
{
    MakeFile(m_host / "big.ts", 300'000);
    MakeFile(m_host / "small.ts", 3'000);
    ASSERT_EQ(m_pDlg->RefreshHostList(m_host.string()), 1);
    CPaneList* pHost = m_pDlg->m_listHost;
    // A listing by name, ascending, as the window starts with.
    EXPECT_EQ(pHost->GetSortIndicator(), PANE_COL_NAME);
    EXPECT_TRUE(pHost->IsAscendingSortIndicator());

    // Real clicks on the Size caption: each flips the direction, and the
    // arrow follows the rows' order.
    m_pDlg->Raise();
    ServeEvents();
    // The header is the list's shorter child, above the rows.
    wxWindow* pHeader = nullptr;
    for (wxWindow* pChild : pHost->GetChildren())
    {
        if (pHeader == nullptr || pChild->GetSize().y < pHeader->GetSize().y)
            pHeader = pChild;
    }
    ASSERT_NE(pHeader, nullptr);
    // Two clicks apart, so that the second is no double-click.
    for (int nClick = 0; nClick < 2; ++nClick)
    {
        SCOPED_TRACE(nClick);
        const int bBefore = g_bHostSortAscending;
        wxUIActionSimulator sim;
        sim.MouseMove(pHeader->ClientToScreen(wxPoint(
            pHost->GetColumnWidth(PANE_COL_NAME) + 10 + 20 * nClick, pHeader->GetSize().y / 2)));
        ServeEvents();
        sim.MouseClick();
        ASSERT_TRUE(ServeEventsUntil([&] { return g_bHostSortAscending != bBefore; }));
        ServeEvents();
        EXPECT_EQ(pHost->GetSortIndicator(), PANE_COL_SIZE);
        EXPECT_EQ(pHost->IsAscendingSortIndicator(), g_bHostSortAscending != 0);
        const std::vector<std::string> vecExpected =
            g_bHostSortAscending != 0 ? std::vector<std::string>{"..", "small.ts", "big.ts"}
                                      : std::vector<std::string>{"..", "big.ts", "small.ts"};
        EXPECT_EQ(Names(pHost), vecExpected);
    }

    // Going into a folder lists it by name again, and the arrow says so.
    fs::create_directories(m_host / "sub");
    ASSERT_EQ(m_pDlg->RefreshHostList((m_host / "sub").string()), 1);
    EXPECT_EQ(pHost->GetSortIndicator(), PANE_COL_NAME);
    EXPECT_TRUE(pHost->IsAscendingSortIndicator());
}

}  // namespace
