// Following and planning a transfer job: the count before the first batch,
// the job's line and bar in the progress dialog, room on the destination,
// NO TO ALL and the summary line.
#include "TransferTestSupport.h"

#include <wx/listbox.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "AppSettings.h"
#include "Catalogue.h"
#include "EmulatedReceiver.h"
#include "ReceiverLink.h"
#include "StbDlg.h"
#include "TransferJob.h"
#include "TransferRate.h"
#include "TransferRules.h"

namespace fs = std::filesystem;

namespace
{

using transfertest::ReadBytes;
using transfertest::WriteBytes;

// A small tree with what the walk leaves out: a dot folder, a name over 59
// bytes (file and folder) and a folder below the depth limit. Counted: 5
// files of 1000 + 200 + 30 + 4 + 3 (".dot" files are copied) bytes.
void MakeCountTree(const fs::path& root)
{
    WriteBytes(root / "top.bin", std::string(1000, 'a'));
    WriteBytes(root / ".dotfile", "dot");
    WriteBytes(root / "tree" / "x.bin", std::string(200, 'x'));
    WriteBytes(root / "tree" / "sub" / "y.bin", std::string(30, 'y'));
    WriteBytes(root / "tree" / "sub" / "z", "zzzz");
    WriteBytes(root / "tree" / ".hidden" / "no", std::string(7000, 'n'));
    WriteBytes(root / "tree" / (std::string(60, 'L') + ".bin"), std::string(9000, 'l'));
    WriteBytes(root / "tree" / std::string(60, 'D') / "no", std::string(9000, 'd'));
    // Ten more levels below "tree": copied into the receiver's root, the walk
    // enters the tenth name below the root at most, so "l11" and what it
    // holds are left out.
    fs::path deep = root / "tree";
    for (int i = 2; i <= 11; ++i)
        deep /= "l" + std::to_string(i);
    WriteBytes(deep / "deep.bin", std::string(50000, 'q'));
}
constexpr uint64_t kCountFiles = 5;
constexpr uint64_t kCountBytes = 1000 + 3 + 200 + 30 + 4;

class TransferFollowTest : public CTransferWindowTest {
protected:
    void TearDown() override
    {
        SetJobClockForTest({});
        CTransferWindowTest::TearDown();
    }



    // Names of the link's current listing, sorted.
    std::vector<std::string> LinkListing() const
    {
        std::vector<std::string> vec;
        for (uint32_t i = 0; i < m_link.ListedCount(); ++i)
            vec.push_back(EntryName(m_link.Entries()[i]));
        std::sort(vec.begin(), vec.end());
        return vec;
    }
};

// ------------------------------------------------------------ the count

TEST_F(TransferFollowTest, CountOfATreeLeavesOutWhatTheWalkSkipsBothWays)
{
    MakeCountTree(m_host / "src");
    MakeCountTree(m_device);
    WriteBytes(m_device / "other" / "o", "o");

    // Download: the PC tree, from the host pane's selection.
    ShowPanes(m_host / "src");
    Select(m_pMain->m_listHost, {"top.bin", ".dotfile", "tree"});
    uint64_t nFiles = 0, nBytes = 0;
    ASSERT_TRUE(CountDownloadTotals(m_pMain, nFiles, nBytes));
    EXPECT_EQ(nFiles, kCountFiles);
    EXPECT_EQ(nBytes, kCountBytes);

    // Upload: the receiver tree, listed folder by folder; the receiver, its
    // listing and both panes end where they started.
    fs::create_directories(m_host / "dst");
    ShowPanes(m_host / "dst", "/");
    Select(m_pMain->m_listDevice, {"top.bin", ".dotfile", "tree"});
    const std::vector<std::string> vecBefore = LinkListing();
    const std::string strHostBefore = m_pMain->GetHostPath();
    const size_t nRowsBefore = m_pMain->m_listDevice->Rows().size();
    nFiles = nBytes = 0;
    ASSERT_EQ(CountUploadTotals(m_pMain, nFiles, nBytes), EUploadCount::Counted);
    EXPECT_EQ(nFiles, kCountFiles);
    EXPECT_EQ(nBytes, kCountBytes);
    EXPECT_EQ(LinkListing(), vecBefore);
    EXPECT_EQ(m_pMain->GetDevicePath(), "/");
    EXPECT_EQ(m_pMain->GetHostPath(), strHostBefore);
    EXPECT_EQ(m_pMain->m_listDevice->Rows().size(), nRowsBefore);
    EXPECT_EQ(m_pMain->m_listDevice->SelectedRows().size(), 3u);

    // The job then copies from the starting folder as if no count had run.
    TRANSFER_TEST_NO_QUESTION(m_pMain->OnUpload());
    EXPECT_EQ(ReadBytes(m_host / "dst" / "tree" / "sub" / "y.bin"), std::string(30, 'y'));
    EXPECT_EQ(ReadBytes(m_host / "dst" / "top.bin"), std::string(1000, 'a'));
    EXPECT_EQ(m_pMain->GetDevicePath(), "/");
}

TEST_F(TransferFollowTest, AFolderTheReceiverWillNotEnterEndsTheCountButNotTheJob)
{
    WriteBytes(m_device / "b" / "f2", "22");
    WriteBytes(m_device / "z" / "f1", "11");
    WriteBytes(m_device / "top", "t");
    ShowPanes(m_host);
    Select(m_pMain->m_listDevice, {"b", "z", "top"});
    // "z" is gone since the pane was listed: the receiver will not enter it.
    fs::remove_all(m_device / "z");

    uint64_t nFiles = 0, nBytes = 0;
    EXPECT_EQ(CountUploadTotals(m_pMain, nFiles, nBytes), EUploadCount::Failed);
    EXPECT_EQ(m_pMain->GetDevicePath(), "/");
    EXPECT_EQ(LinkListing(), (std::vector<std::string>{"b", "top"}));

    // The job runs as it would without the count, and ends its level at "z".
    TRANSFER_TEST_NO_QUESTION(m_pMain->OnUpload());
    EXPECT_EQ(ReadBytes(m_host / "b" / "f2"), "22");
    const std::vector<std::string> vecLines = Lines();
    EXPECT_NE(std::find(vecLines.begin(), vecLines.end(), MSG_CHANGE_DIR_FAILED + " : /z"), vecLines.end());

    // A receiver that cannot be taken back to the starting folder: the job
    // copies nothing and says why.
    fs::remove_all(m_host / "b");
    ShowPanes(m_host);
    Select(m_pMain->m_listDevice, {"b", "top"});
    m_pEmulator->RefuseOpcode('V');
    EXPECT_EQ(CountUploadTotals(m_pMain, nFiles, nBytes), EUploadCount::Lost);
    m_pMain->m_listStatus->Clear();
    TRANSFER_TEST_NO_QUESTION(m_pMain->OnUpload());
    m_pEmulator->RefuseOpcode('V', 0);
    EXPECT_EQ(Lines(), std::vector<std::string>{MSG_CHANGE_DIR_FAILED + " : /"});
    EXPECT_FALSE(fs::exists(m_host / "b"));
    EXPECT_FALSE(fs::exists(m_host / "top"));
}

// ------------------------------------------------------------ room on the destination

TEST_F(TransferFollowTest, ADownloadThatWillNotFitIsAskedAboutAndNoCopiesNothing)
{
    WriteBytes(m_host / "big" / "r1.ts", std::string(6000, '1'));
    WriteBytes(m_host / "big" / "r2.ts", std::string(6000, '2'));
    ShowPanes(m_host);
    Select(m_pMain->m_listHost, {"big"});
    m_pEmulator->SetDiskSpace(10000, 50000);
    auto pShown = std::make_shared<ShownMessageBox>();

    TRANSFER_TEST_DIALOG(m_pMain->OnDownload(), CExpectMessageBox(wxID_NO, pShown));
    EXPECT_EQ(pShown->nCount, 1);
    EXPECT_EQ(pShown->message.utf8_string(),
              "The selection needs 12.0 kB; the receiver has 10.0 kB free. Copy anyway?");
    EXPECT_TRUE(pShown->nStyle & wxYES_NO);
    EXPECT_FALSE(fs::exists(m_device / "big"));
    EXPECT_EQ(g_transferDialogsSeen.nShown, 0);

    // Yes copies as before (the emulator's figure is only a figure).
    TRANSFER_TEST_DIALOG(m_pMain->OnDownload(), CExpectMessageBox(wxID_YES, pShown));
    EXPECT_EQ(ReadBytes(m_device / "big" / "r2.ts"), std::string(6000, '2'));

    // Enough room: no question.
    m_pEmulator->SetDiskSpace(1000000, 5000000);
    fs::remove_all(m_device / "big");
    ShowPanes(m_host);
    Select(m_pMain->m_listHost, {"big"});
    TRANSFER_TEST_NO_QUESTION(m_pMain->OnDownload());
    EXPECT_EQ(ReadBytes(m_device / "big" / "r1.ts"), std::string(6000, '1'));
}

// ------------------------------------------------------------ NO TO ALL

TEST_F(TransferFollowTest, NoToAllSkipsEveryLaterConflictOfTheJobFilesAndFolders)
{
    // Download of a.ts, b.ts, folder F (existing, with an existing file and a
    // new one) and c.ts; everything but F/new.ts and d.ts exists.
    for (const char* psz : {"a.ts", "b.ts", "c.ts", "d.ts", "F/old.ts", "F/new.ts"})
        WriteBytes(m_host / "src" / psz, std::string("new ") + psz);
    for (const char* psz : {"a.ts", "b.ts", "c.ts", "F/old.ts"})
        WriteBytes(m_device / psz, std::string("old ") + psz);
    ShowPanes(m_host / "src");
    Select(m_pMain->m_listHost, {"a.ts", "b.ts", "c.ts", "d.ts", "F"});
    auto pAsked = std::make_shared<std::vector<std::string>>();

    TRANSFER_TEST_DIALOG(m_pMain->OnDownload(),
                         wxExpectModal<CConfirmDlg>(CONFIRM_NO_TO_ALL, pAsked));
    // The folder comes first in the pane: its question is the only one.
    ASSERT_EQ(pAsked->size(), 1u);
    EXPECT_EQ(pAsked->front(), OverwriteQuestion("F"));
    for (const char* psz : {"a.ts", "b.ts", "c.ts", "F/old.ts"})
        EXPECT_EQ(ReadBytes(m_device / psz), std::string("old ") + psz) << psz;
    EXPECT_EQ(ReadBytes(m_device / "F" / "new.ts"), "new F/new.ts");
    EXPECT_EQ(ReadBytes(m_device / "d.ts"), "new d.ts");
    EXPECT_EQ(Lines().back().rfind("Transfer done: 2 copied, 4 skipped, 0 failed, 20 B in ", 0), 0u)
        << Lines().back();

    // The next job asks again; a folder question answered NO TO ALL covers
    // the files asked after it.
    ShowPanes(m_host / "src");
    Select(m_pMain->m_listHost, {"F", "a.ts"});
    pAsked->clear();
    TRANSFER_TEST_DIALOG(m_pMain->OnDownload(),
                         wxExpectModal<CConfirmDlg>(CONFIRM_NO_TO_ALL, pAsked));
    ASSERT_EQ(pAsked->size(), 1u);
    EXPECT_EQ(ReadBytes(m_device / "a.ts"), "old a.ts");
}

TEST_F(TransferFollowTest, NoToAllInAnUploadLeavesExistingPcFilesAndFolders)
{
    for (const char* psz : {"a", "b", "D/x", "D/y"})
        WriteBytes(m_device / psz, std::string("rx ") + psz);
    for (const char* psz : {"a", "b", "D/x"})
        WriteBytes(m_host / psz, std::string("pc ") + psz);
    ShowPanes(m_host);
    Select(m_pMain->m_listDevice, {"D", "a", "b"});
    auto pAsked = std::make_shared<std::vector<std::string>>();

    TRANSFER_TEST_DIALOG(m_pMain->OnUpload(), wxExpectModal<CConfirmDlg>(CONFIRM_NO_TO_ALL, pAsked));
    ASSERT_EQ(pAsked->size(), 1u);
    for (const char* psz : {"a", "b", "D/x"})
        EXPECT_EQ(ReadBytes(m_host / psz), std::string("pc ") + psz) << psz;
    EXPECT_EQ(ReadBytes(m_host / "D" / "y"), "rx D/y");
}

// ------------------------------------------------------------ the summary

TEST_F(TransferFollowTest, AJobEndsWithOneSummaryLineInEachLanguage)
{
    WriteBytes(m_host / "s" / "one", std::string(1500, '1'));
    WriteBytes(m_host / "s" / "two", std::string(500, '2'));
    // A controllable clock: ten seconds pass for every reading.
    auto pNow = std::make_shared<double>(0.0);
    SetJobClockForTest([pNow] { return *pNow += 10.0; });

    const struct {
        int nLanguage;
        const char* pszLine;
    } cases[] = {
        {LANGUAGE_ENGLISH, "Transfer done: 2 copied, 0 skipped, 0 failed, 2.0 kB in "},
        {LANGUAGE_GERMAN, "Übertragung beendet: 2 kopiert, 0 übersprungen, 0 fehlgeschlagen, 2.0 kB in "},
        {LANGUAGE_KOREAN, "전송 완료: 2개 복사, 0개 건너뜀, 0개 실패, 2.0 kB, "},
    };
    for (const auto& c : cases)
    {
        g_nLanguage = c.nLanguage;
        BuildCatalogue();
        fs::remove_all(m_device / "s");
        ShowPanes(m_host);
        Select(m_pMain->m_listHost, {"s"});
        TRANSFER_TEST_NO_QUESTION(m_pMain->OnDownload());
        const std::string strLast = Lines().back();
        EXPECT_EQ(strLast.rfind(c.pszLine, 0), 0u) << strLast;
        // Time and average speed come from the job's clock.
        EXPECT_NE(strLast.find("B/s)"), std::string::npos) << strLast;
    }
}

// ------------------------------------------------------------ the dialog's job line

TEST_F(TransferFollowTest, JobLineAndBarFollowAControlledClockInEachLanguage)
{
    auto pNow = std::make_shared<double>(100.0);
    CJobProgress job([pNow] { return *pNow; });
    job.SetTotals(12, 4000000000ULL);
    job.Report(CJobProgress::EOutcome::Copied, 1000000000ULL);
    job.Report(CJobProgress::EOutcome::Skipped, 200000000ULL);
    job.BeginFile(2000000000ULL);

    const struct {
        int nLanguage;
        const char* pszTitle;
        const char* pszLine;
    } cases[] = {
        {LANGUAGE_ENGLISH, "42% Transfer",
         "1.7 GB of 4.0 GB \xC2\xB7 100.0 MB/s \xC2\xB7 0:23 left \xC2\xB7 file 3 of 12"},
        {LANGUAGE_GERMAN, "42% ",
         "1.7 GB von 4.0 GB \xC2\xB7 100.0 MB/s \xC2\xB7 noch 0:23 \xC2\xB7 Datei 3 von 12"},
        {LANGUAGE_KOREAN, "42% ",
         "1.7 GB / 4.0 GB \xC2\xB7 100.0 MB/s \xC2\xB7 0:23 남음 \xC2\xB7 파일 3/12"},
    };
    for (const auto& c : cases)
    {
        g_nLanguage = c.nLanguage;
        BuildCatalogue();
        *pNow = 100.0;
        m_link.m_fDone = 100000000.0f;
        CTransferDlg dlg(m_pMain, TRANSFER_DIRECTION_DOWNLOAD, &job);
        EXPECT_EQ(dlg.JobProgressValue(), 32);  // carried over: 1.3 of 4 GB
        // Two seconds at 100 MB/s.
        *pNow = 102.0;
        m_link.m_fDone = 300000000.0f;
        dlg.OnJobTick();
        *pNow = 104.0;
        m_link.m_fDone = 500000000.0f;
        dlg.OnJobTick();
        EXPECT_EQ(dlg.JobText().utf8_string(), c.pszLine);
        EXPECT_EQ(dlg.JobProgressValue(), 42);
        EXPECT_EQ(dlg.GetTitle().utf8_string().rfind(c.pszTitle, 0), 0u) << dlg.GetTitle();
        // The file's own bar and text are as they were.
        EXPECT_EQ(dlg.FileText(), "Up/Download");
        EXPECT_EQ(dlg.ProgressValue(), 0);
        dlg.Destroy();
        job.SampleRate(0);  // the next case measures anew
    }
}

TEST_F(TransferFollowTest, WithoutTotalsTheLineShowsTheFileAndItsTimeLeft)
{
    auto pNow = std::make_shared<double>(0.0);
    CJobProgress job([pNow] { return *pNow; });
    job.BeginFile(1000000);
    m_link.m_fDone = 0.0f;
    CTransferDlg dlg(m_pMain, TRANSFER_DIRECTION_UPLOAD, &job);
    *pNow = 1.0;
    m_link.m_fDone = 250000.0f;
    dlg.OnJobTick();
    EXPECT_EQ(dlg.JobText().utf8_string(), "250.0 kB of 1.0 MB \xC2\xB7 250.0 kB/s \xC2\xB7 0:03 left");
    EXPECT_EQ(dlg.JobProgressValue(), 0);
    EXPECT_EQ(dlg.GetTitle().utf8_string(), MSG_TRANSFER_TITLE);
    // A counter far beyond the file (and any integer) changes nothing unsafe.
    m_link.m_fDone = 3e38f;
    *pNow = 2.0;
    dlg.OnJobTick();
    EXPECT_EQ(dlg.JobText().utf8_string().rfind("1.0 MB of 1.0 MB", 0), 0u) << dlg.JobText();
    dlg.Destroy();
}

}  // namespace
