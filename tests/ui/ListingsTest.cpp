// Pane listings: order, sizes, the ".." row, column clicks, the receiver's
// listing with its failures.
#include "PaneTestSupport.h"
#include "ReceiverCharset.h"

#include <wx/listctrl.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{

using Strings = std::vector<std::string>;

// Sends a column-click event with the list's own id straight to the pane's handler, so the sort
// runs inside ProcessEvent, as a header click would, with no mouse or window-server round trip.
void ClickColumn(CPaneList* pList, int nColumn)
{
    wxListEvent event(wxEVT_LIST_COL_CLICK, pList->GetId());
    event.SetEventObject(pList);
    // m_col tells the handler which column was clicked; only PANE_COL_NAME and PANE_COL_SIZE are
    // used here.
    event.m_col = nColumn;
    pList->GetEventHandler()->ProcessEvent(event);
}

class ListingsTest : public PaneTest {
protected:
    // Two folders and five files whose names differ in case.
    void FillHostFolder()
    {
        std::filesystem::create_directory(m_host / "beta");
        std::filesystem::create_directory(m_host / "Alpha");
        // The names mix cases (B and E upper, a, c and d lower), so a case-sensitive sort would
        // put B and E first; the sizes a 0, c 1023, B 1024, d 2047, E 2048 give an order that
        // differs from the name order.
        MakeFile(m_host / "d", 2047);
        MakeFile(m_host / "B", 1024);
        MakeFile(m_host / "a", 0);
        MakeFile(m_host / "E", 2048);
        MakeFile(m_host / "c", 1023);
    }
};

TEST_F(ListingsTest, HostListsParentThenFoldersThenFilesIgnoringCase)
{
    FillHostFolder();
    // After the path come the direction and the column, as the calls in this file show: (1, 0)
    // ascending by name, (1, 1) ascending by size, (0, 1) descending by size. A return of 1 is
    // success.
    EXPECT_EQ(m_pDlg->RefreshHostList(m_host.string(), 1, 0), 1);
    // Folders follow "..", and each group is sorted ignoring case: "a", "B", "c" interleave where
    // a byte order would put "B" and "E" before "a".
    EXPECT_EQ(Names(m_pDlg->m_listHost), (Strings{"..", "Alpha", "beta", "a", "B", "c", "d", "E"}));
    EXPECT_EQ(Field(m_pDlg->m_editHostPath), m_host.string());
    EXPECT_EQ(m_pDlg->GetHostPath(), m_host.string());
    // What the control shows: names, KB sizes (0 to 2047 bytes are 1KB) and
    // one space for folders; folder rows carry image 0.
    EXPECT_EQ(Texts(m_pDlg->m_listHost, PANE_COL_NAME),
              (Strings{"..", "Alpha", "beta", "a", "B", "c", "d", "E"}));
    EXPECT_EQ(Texts(m_pDlg->m_listHost, PANE_COL_SIZE),
              (Strings{" ", " ", " ", "1KB", "1KB", "1KB", "1KB", "2KB"}));
    // Rows 0 to 2 are "..", "Alpha" and "beta", the only folders, so IsFolderItem is non-zero
    // exactly for i < 3; the streamed index names any failing row.
    for (long i = 0; i < m_pDlg->m_listHost->RowCount(); ++i)
        EXPECT_EQ(m_pDlg->IsFolderItem(m_pDlg->m_listHost, i) != 0, i < 3) << i;
}

TEST_F(ListingsTest, ColumnClicksShareOneToggle)
{
    FillHostFolder();
    m_pDlg->RefreshHostList(m_host.string(), 1, 0);
    CPaneList* pList = m_pDlg->m_listHost;

    // The toggle starts at 0: the first click on Name shows ascending order.
    ClickColumn(pList, PANE_COL_NAME);
    // One click on Name flips the shared toggle from 0 to 1 and the pane sorts ascending.
    EXPECT_EQ(g_bHostSortAscending, 1);
    EXPECT_EQ(Names(pList), (Strings{"..", "Alpha", "beta", "a", "B", "c", "d", "E"}));
    ClickColumn(pList, PANE_COL_NAME);
    // The second click flips it back to 0: folders and files each reverse, yet ".." stays first.
    EXPECT_EQ(Names(pList), (Strings{"..", "beta", "Alpha", "E", "d", "c", "B", "a"}));
    // Size flips the same toggle: ascending now; folders stay by name.
    ClickColumn(pList, PANE_COL_SIZE);
    const Strings vecBySize = Names(pList);
    // Only the head and the last row are checked: "a" at 0 bytes is the smallest file and "E" at
    // 2048 the largest, with c, B and d at 1023, 1024 and 2047 between.
    EXPECT_EQ(Strings(vecBySize.begin(), vecBySize.begin() + 4), (Strings{"..", "Alpha", "beta", "a"}));
    EXPECT_EQ(vecBySize.back(), "E");
    ClickColumn(pList, PANE_COL_SIZE);
    const Strings vecBySizeDown = Names(pList);
    // Descending by size puts the 2048-byte "E" first among files, and the folders come in reverse
    // name order, as in the descending name sort.
    EXPECT_EQ(Strings(vecBySizeDown.begin(), vecBySizeDown.begin() + 4),
              (Strings{"..", "beta", "Alpha", "E"}));
    // The device pane has its own toggle.
    EXPECT_EQ(g_bDeviceSortAscending, 0);
    // Any other refresh lists ascending by name and leaves the toggle.
    m_pDlg->RefreshHostList(m_host.string());
    // The path-only refresh sorts ascending by name, so "E" ends the list again, while the toggle
    // keeps the 0 left by the fourth click.
    EXPECT_EQ(Names(pList).back(), "E");
    EXPECT_EQ(g_bHostSortAscending, 0);
}

TEST_F(ListingsTest, HostSizeOrderComparesFullSizes)
{
    // 5000000000 is above 2^32 (4294967296); its low 32 bits alone, 705032704, would sort "five"
    // between "hundred" and "three", so this order holds only when the whole size is compared.
    MakeFile(m_host / "five", 5000000000ULL);
    MakeFile(m_host / "three", 3000000000ULL);
    MakeFile(m_host / "hundred", 100000000ULL);
    m_pDlg->RefreshHostList(m_host.string(), 1, 1);
    EXPECT_EQ(Names(m_pDlg->m_listHost), (Strings{"..", "hundred", "three", "five"}));
    // RowSize gives the byte count kept in the row; row 3 is "five" after "..", "hundred" and
    // "three".
    EXPECT_EQ(m_pDlg->m_listHost->RowSize(3), 5000000000ULL);
    m_pDlg->RefreshHostList(m_host.string(), 0, 1);
    EXPECT_EQ(Names(m_pDlg->m_listHost), (Strings{"..", "five", "three", "hundred"}));
}

TEST_F(ListingsTest, RootHasNoParentRowAndUnreadableFolderKeepsItsWayUp)
{
    // The root has entries but no ".." row; FindListItem's last argument 1 asks for a folder, and
    // -1 means none matched.
    m_pDlg->RefreshHostList("/", 1, 0);
    ASSERT_GT(m_pDlg->m_listHost->RowCount(), 0);
    EXPECT_EQ(m_pDlg->FindListItem(m_pDlg->m_listHost, "..", 1), -1);
    // With no ".." row, the first row is the first folder, since folders sort ahead of files.
    EXPECT_TRUE(m_pDlg->m_listHost->IsRowFolder(0));
    // Listing a readable folder adds no status line.
    EXPECT_TRUE(StatusLines().empty());

    // A folder that cannot be read: only "..", and a line saying why.
    const std::string strMissing = (m_host / "missing").string();
    // A folder that cannot be listed still returns 1 and moves the path field there; the failure
    // shows only in the status line, with the system's error text in parentheses.
    EXPECT_EQ(m_pDlg->RefreshHostList(strMissing, 1, 0), 1);
    EXPECT_EQ(Names(m_pDlg->m_listHost), Strings{".."});
    EXPECT_EQ(Field(m_pDlg->m_editHostPath), strMissing);
    EXPECT_EQ(StatusLines(),
              Strings{"Cannot read directory : " + strMissing + " (No such file or directory)"});
}

TEST_F(ListingsTest, StartsInTheHomeFolder)
{
    // The pane starts in $HOME; a HOME that is unset or not absolute gives nothing to compare
    // with, so the test is skipped.
    const char* pHome = getenv("HOME");
    if (pHome == nullptr || pHome[0] != '/')
        GTEST_SKIP() << "no home folder";
    EXPECT_EQ(m_pDlg->GetHostPath(), std::string(pHome));
}

TEST_F(ListingsTest, ReceiverListingWithSizesAndParentRows)
{
    std::filesystem::create_directories(m_disk / "Movies" / "Old");
    std::filesystem::create_directory(m_disk / "MP3");
    MakeFile(m_disk / "Movies" / "big.ts", 3000000000ULL);
    MakeFile(m_disk / "Movies" / "small.ts", 100000000ULL);
    MakeFile(m_disk / "tiny", 1023);
    // The receiver listings below are built from the files made under m_disk.
    Connect();

    // At the receiver's root no ".." row is added; "Movies" comes before "MP3" because case is
    // ignored ("o" < "p"), where a byte order would put "MP3" first.
    EXPECT_EQ(m_pDlg->RefreshDeviceList("/", 1, 0), 1);
    EXPECT_EQ(Names(m_pDlg->m_listDevice), (Strings{"Movies", "MP3", "tiny"}));
    EXPECT_EQ(Texts(m_pDlg->m_listDevice, PANE_COL_SIZE), (Strings{" ", " ", "1KB"}));
    EXPECT_EQ(Field(m_pDlg->m_editDevicePath), "/");

    // The receiver's current folder is changed through the link before the pane is refreshed with
    // the matching path.
    ASSERT_EQ(m_pLink->ChangeDir("/Movies"), RL_OK);
    EXPECT_EQ(m_pDlg->RefreshDeviceList("/Movies", 1, 1), 1);
    // Ascending by size: the 10^8-byte "small.ts" before the 3 x 10^9-byte "big.ts", with the
    // folder "Old" ahead of both.
    EXPECT_EQ(Names(m_pDlg->m_listDevice), (Strings{"..", "Old", "small.ts", "big.ts"}));
    // 3 x 10^9 bytes (sizeHigh 3, sizeLow 0) in whole KB.
    EXPECT_EQ(Texts(m_pDlg->m_listDevice, PANE_COL_SIZE).back(), "2929687KB");
    // Descending by size swaps only the two files.
    EXPECT_EQ(m_pDlg->RefreshDeviceList("/Movies", 0, 1), 1);
    EXPECT_EQ(Names(m_pDlg->m_listDevice), (Strings{"..", "Old", "big.ts", "small.ts"}));

    // A receiver that lists "." and "..": "." is dropped, its ".." stays
    // beside the made-up one, and the root shows only the receiver's own.
    m_pEmulator->SetListDots(true);
    // This refresh sorts by name, so "big.ts" now comes before "small.ts"; the receiver's own ".."
    // sits beside the one the pane adds.
    m_pDlg->RefreshDeviceList("/Movies", 1, 0);
    EXPECT_EQ(Names(m_pDlg->m_listDevice), (Strings{"..", "..", "Old", "big.ts", "small.ts"}));
    ASSERT_EQ(m_pLink->ChangeDir("/"), RL_OK);
    m_pDlg->RefreshDeviceList("/", 1, 0);
    EXPECT_EQ(Names(m_pDlg->m_listDevice), (Strings{"..", "Movies", "MP3", "tiny"}));
}

TEST_F(ListingsTest, ReceiverNameThatIsNotUtf8IsShownEscapedAndKeptAsBytes)
{
    // A Windows-1252 name under a UTF-8 receiver set.
    const std::string strName = "caf\xE9.ts";
    // The file name on disk carries the raw byte 0xE9, which is not valid UTF-8 on its own.
    MakeFile(m_disk / strName, 10);
    Connect();
    g_nReceiverCharset = static_cast<int>(EReceiverCharset::Utf8);
    ASSERT_EQ(m_pDlg->RefreshDeviceList("/", 1, 0), 1);
    ASSERT_EQ(m_pDlg->m_listDevice->RowCount(), 1);
    // The row keeps the bytes as listed; only the shown text depends on the character set.
    EXPECT_EQ(m_pDlg->m_listDevice->RowName(0), strName);
    // Under UTF-8 the undecodable byte is shown as the four characters \xE9.
    EXPECT_EQ(Texts(m_pDlg->m_listDevice, PANE_COL_NAME), (Strings{"caf\\xE9.ts"}));
    g_nReceiverCharset = static_cast<int>(EReceiverCharset::Cp1252);
    // The same row is shown again under Windows-1252 with no refresh, so the name is decoded each
    // time it is drawn; 0xE9 becomes é, here the UTF-8 bytes C3 A9.
    EXPECT_EQ(Texts(m_pDlg->m_listDevice, PANE_COL_NAME), (Strings{"caf\xC3\xA9.ts"}));
    // FindListItem matches the stored bytes, so the escaped text that is shown finds nothing.
    EXPECT_EQ(m_pDlg->FindListItem(m_pDlg->m_listDevice, strName, 0), 0);
    EXPECT_EQ(m_pDlg->FindListItem(m_pDlg->m_listDevice, "caf\\xE9.ts", 0), -1);
}

TEST_F(ListingsTest, RefusedReceiverListingResetsAndReports)
{
    std::filesystem::create_directory(m_disk / "Movies");
    MakeFile(m_disk / "Movies" / "a.ts", 10);
    Connect();
    ASSERT_EQ(m_pLink->ChangeDir("/Movies"), RL_OK);
    // Two rows: ".." and "a.ts".
    ASSERT_EQ(m_pDlg->RefreshDeviceList("/Movies", 1, 0), 1);
    ASSERT_EQ(m_pDlg->m_listDevice->RowCount(), 2);

    // With the emulator refusing opcode 'J' the next listing fails; ClearCalls drops earlier
    // traffic so the count below sees only this refresh.
    m_pEmulator->RefuseOpcode('J');
    m_pEmulator->ClearCalls();
    // -2 marks a listing the receiver refused: the rows are cleared, but the path field keeps the
    // last folder that listed.
    EXPECT_EQ(m_pDlg->RefreshDeviceList("/elsewhere", 1, 0), -2);
    EXPECT_EQ(m_pDlg->m_listDevice->RowCount(), 0);
    EXPECT_EQ(Field(m_pDlg->m_editDevicePath), "/Movies");
    ASSERT_FALSE(StatusLines().empty());
    EXPECT_EQ(StatusLines().back(), "Get directory list failed : /elsewhere");
    // Counts recorded control messages with request 0xFF and request type 0x40; exactly one must
    // go out for the failed listing.
    int nResets = 0;
    for (const EmuCall& call : m_pEmulator->Calls())
        nResets += call.kind == EmuCall::ControlMsg && call.request == 0xFF &&
                   call.requestType == 0x40;
    EXPECT_EQ(nResets, 1);
}

// Transfer workers refresh the panes from their own thread.
TEST_F(ListingsTest, RefreshFromAnotherThreadRunsOnTheUserInterfaceThread)
{
    MakeFile(m_host / "copied", 10);
    std::atomic<int> nResult{0};
    // The worker's call has its work done on the user interface thread, so the main thread must
    // serve events here; nResult stays 0 until the call returns, since success gives 1.
    std::thread worker([&] { nResult = m_pDlg->RefreshHostList(m_host.string(), 1, 0); });
    EXPECT_TRUE(ServeEventsUntil([&] { return nResult.load() != 0; }));
    // The join comes only after the wait, once the result shows the call has returned.
    worker.join();
    EXPECT_EQ(nResult.load(), 1);
    EXPECT_EQ(Names(m_pDlg->m_listHost), (Strings{"..", "copied"}));
}

TEST_F(ListingsTest, DeviceRefreshWithoutReceiverChangesNothing)
{
    m_pDlg->SetDevicePath("/kept");
    m_pDlg->m_listDevice->SetRows({PaneRow{"x", false, 1}});
    // With no receiver connected the refresh returns -1 and leaves both the path field and the
    // rows as they were.
    EXPECT_EQ(m_pDlg->RefreshDeviceList("/other", 1, 0), -1);
    EXPECT_EQ(Field(m_pDlg->m_editDevicePath), "/kept");
    EXPECT_EQ(m_pDlg->m_listDevice->RowCount(), 1);
}

// Ten thousand entries on each side fill their panes quickly: the panes are
// virtual, so listing costs the gathering and the sort, not the control.
TEST_F(ListingsTest, TenThousandEntriesListQuickly)
{
    for (int i = 0; i < 10000; ++i)
        std::ofstream(m_disk / ("entry " + std::to_string(i) + ".ts")).close();
    Connect();
    m_pEmulator->SetRecordData(false);
    // The link's share alone (the emulated bus and its folder reading).
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(m_pLink->GetDirList(), RL_OK);
    const auto link = std::chrono::steady_clock::now() - start;
    // RecordProperty writes the duration into the test report, so the link's share can be read
    // apart from the pane's.
    RecordProperty("link_listing_us",
                   std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(link).count()));
    start = std::chrono::steady_clock::now();
    ASSERT_EQ(m_pDlg->RefreshDeviceList("/", 1, 0), 1);
    const auto device = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(m_pDlg->m_listDevice->RowCount(), 10000);

    start = std::chrono::steady_clock::now();
    m_pDlg->RefreshHostList(m_disk.string(), 1, 0);
    const auto host = std::chrono::steady_clock::now() - start;
    // 10001 rows: the 10000 files plus the ".." the host pane adds below "/"; the receiver's root
    // listing adds no "..", so it shows 10000.
    EXPECT_EQ(m_pDlg->m_listHost->RowCount(), 10001);
    // These hold microseconds, as the property names say; the bounds below are checked in
    // milliseconds.
    const auto nDeviceMs = std::chrono::duration_cast<std::chrono::microseconds>(device).count();
    const auto nHostMs = std::chrono::duration_cast<std::chrono::microseconds>(host).count();
    RecordProperty("device_listing_us", std::to_string(nDeviceMs));
    RecordProperty("host_listing_us", std::to_string(nHostMs));
    // Generous bounds for a loaded machine and a debug build.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(device).count(), 2000);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(host).count(), 2000);
}

}  // namespace
