#include "TransferJob.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <atomic>
#include <clocale>
#include <cwctype>
#include <locale.h>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "Catalogue.h"
#include "ConfirmDlg.h"
#include "HostListing.h"
#include "HostPath.h"
#include "ReceiverLink.h"
#include "ReceiverPath.h"
#include "StbDlg.h"
#include "TextConv.h"
#include "TransferDlg.h"
#include "TransferRules.h"
#include "UiThread.h"

std::vector<GatheredEntry> GatherPaneEntries(CStbDlg* pMain, const CPaneList* pList, bool bTakeAll)
{
    std::vector<GatheredEntry> vecEntries;
    if (pList == nullptr)
        return vecEntries;
    std::vector<long> vecRows;
    if (bTakeAll)
    {
        for (long nRow = 0; nRow < static_cast<long>(pList->Rows().size()); ++nRow)
            vecRows.push_back(nRow);
    }
    else
    {
        vecRows = pList->SelectedRows();
    }
    for (long nRow : vecRows)
    {
        const PaneRow* pRow = pList->Row(nRow);
        if (pRow == nullptr)
            continue;
        if (pRow->bFolder)
        {
            if (!pRow->strName.empty() && pRow->strName[0] == '.')
                continue;
            // A PC folder's name is counted in the receiver's bytes.
            const bool bPcName = pMain != nullptr && pList == pMain->m_listHost;
            if (IsTransferNameTooLong(bPcName ? ReceiverBytesOf(pRow->strName) : pRow->strName))
            {
                ShowTransferMessage(pMain, TooLongText(bPcName ? pRow->strName : DeviceText(pRow->strName)));
                continue;
            }
        }
        vecEntries.push_back(GatheredEntry{pRow->strName, pRow->bFolder});
    }
    return vecEntries;
}

namespace
{

// The progress of the job that runs now; a job runs on the user-interface
// thread and one at a time (m_bTransferRunning).
std::shared_ptr<CJobProgress> s_pJobProgress;
CJobProgress::Clock s_jobClock;

// Free bytes of the destination, or false when they cannot be read.
bool DestinationFree(CStbDlg* pMain, bool bUpload, uint64_t& nFree)
{
    if (bUpload)
    {
        struct statvfs st {};
        if (::statvfs(pMain->GetHostPath().c_str(), &st) != 0)
            return false;
        const long double fFree = static_cast<long double>(st.f_bavail) * st.f_frsize;
        nFree = fFree >= 1.8e19L ? UINT64_MAX : static_cast<uint64_t>(fFree);
        return true;
    }
    DiskInfo info{};
    if (g_pReceiver->GetDiskInfo(&info) < 0)
    {
        g_pReceiver->Reset();
        return false;
    }
    nFree = DiskFreeBytes(info);
    return true;
}

}  // namespace

CJobProgress* CurrentJobProgress() { return s_pJobProgress.get(); }

void SetJobClockForTest(CJobProgress::Clock clock) { s_jobClock = std::move(clock); }

void ReportJobFile(CJobProgress::EOutcome eOutcome, uint64_t nBytes)
{
    if (CJobProgress* pJob = CurrentJobProgress())
        pJob->Report(eOutcome, nBytes);
}

void BeginJobFile(uint64_t nBytes)
{
    // The link sets its counter again when the file opens; until then the
    // last file's figure must not count for this one.
    if (g_pReceiver != nullptr)
        g_pReceiver->m_fDone = 0.0f;
    if (CJobProgress* pJob = CurrentJobProgress())
        pJob->BeginFile(nBytes);
}

uint64_t ListedReceiverSize(const std::string& strName)
{
    if (g_pReceiver == nullptr)
        return 0;
    const DirEntry* pEntries = g_pReceiver->Entries();
    const uint32_t nCount = g_pReceiver->ListedCount();
    for (uint32_t i = 0; pEntries != nullptr && i < nCount; ++i)
    {
        if (!EntryIsFolder(pEntries[i]) && EntryName(pEntries[i]) == strName)
            return EntrySize(pEntries[i]);
    }
    return 0;
}

uint64_t LocalFileSize(const std::string& strPath)
{
    struct stat st {};
    if (::stat(strPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return static_cast<uint64_t>(st.st_size);
}

void RunTransferJob(CStbDlg* pMain, bool bUpload, void (CStbDlg::*pfnLevel)(bool))
{
    if (pMain->m_bTransferRunning)
        return;
    pMain->m_bTransferRunning = true;
    ResetTransferJobState();
    // Receive folders that an ended instance left behind are removed before
    // the job can show or trip over them.
    RemoveStaleReceiveFolders(pMain->GetHostPath());

    auto pJob = std::make_shared<CJobProgress>(s_jobClock);
    s_pJobProgress = pJob;
    bool bGoOn = true;
    if (g_pReceiver != nullptr && g_pReceiver->m_hDevice != nullptr)
    {
        uint64_t nFiles = 0;
        uint64_t nBytes = 0;
        bool bCounted = false;
        if (bUpload)
        {
            const EUploadCount eCount = CountUploadTotals(pMain, nFiles, nBytes);
            bCounted = eCount == EUploadCount::Counted;
            // Where the receiver stands and what the link holds are not
            // known: nothing may be received by that listing.
            if (eCount == EUploadCount::Lost)
            {
                pMain->AddStatusMessage(PathStatusText(MSG_CHANGE_DIR_FAILED, DeviceText(pMain->GetDevicePath())), 0);
                bGoOn = false;
            }
        }
        else
        {
            bCounted = CountDownloadTotals(pMain, nFiles, nBytes);
        }
        if (bCounted)
        {
            pJob->SetTotals(nFiles, nBytes);
            uint64_t nFree = 0;
            if (nBytes > 0 && DestinationFree(pMain, bUpload, nFree) && nBytes > nFree)
            {
                const std::string strQuestion = FillTemplate(bUpload ? MSG_NO_ROOM_PC : MSG_NO_ROOM_RECEIVER,
                                                             {FormatBytes(nBytes), FormatBytes(nFree)});
                bGoOn = AskTransferQuestion(pMain, strQuestion);
            }
        }
    }
    if (bGoOn)
    {
        pJob->StartClock();
        (pMain->*pfnLevel)(false);
        const CJobProgress::Snapshot snap = pJob->Read(0.0);
        if (snap.FilesHandled() > 0)
            pMain->AddStatusMessage(FillTemplate(MSG_JOB_SUMMARY, JobSummaryFigures(snap)), 0);
    }
    s_pJobProgress.reset();
    pMain->m_bTransferRunning = false;
}

namespace
{

// The rules the walk applies to a row it would take, for the count.
// The limits count receiver bytes: a PC name (Download) is measured as the
// receiver will store it.
bool CountsAsFolder(const std::string& strName, bool bUpload)
{
    if (strName.empty() || strName[0] == '.' || IsTransferNameTooLong(bUpload ? strName : ReceiverBytesOf(strName)))
        return false;
    return !bUpload || IsSafeLocalName(strName);
}

bool CountsAsFile(const std::string& strName, bool bUpload)
{
    if (strName.empty() || IsTransferNameTooLong(bUpload ? strName : ReceiverBytesOf(strName)))
        return false;
    return !bUpload || IsSafeLocalName(strName);
}

struct TreeCount {
    uint64_t nFiles = 0;
    uint64_t nBytes = 0;
    void Add(uint64_t nSize)
    {
        ++nFiles;
        nBytes = nBytes + nSize < nBytes ? UINT64_MAX : nBytes + nSize;
    }
};

// One PC folder of a Download: strHost is what the walk lists, strDevice the
// receiver folder it would be copied into (for the depth limit).
bool CountHostFolder(const std::string& strHost, const std::string& strDevice, TreeCount& count)
{
    std::vector<HostEntry> vecEntries;
    if (!ListHostFolder(strHost, vecEntries))
        return false;
    for (const HostEntry& entry : vecEntries)
    {
        if (entry.strName == "." || entry.strName == "..")
            continue;
        if (!entry.bFolder)
        {
            if (CountsAsFile(entry.strName, false))
                count.Add(entry.nSize);
            continue;
        }
        if (!CountsAsFolder(entry.strName, false) || IsFolderTooDeep(strDevice))
            continue;
        if (!CountHostFolder(JoinHostPath(strHost, entry.strName), JoinReceiverPath(strDevice, entry.strName), count))
            return false;
    }
    return true;
}

// One receiver folder of an Upload, entered and listed by its path.
bool CountReceiverFolder(const std::string& strDevice, TreeCount& count)
{
    if (g_pReceiver->ChangeDir(strDevice) < 0 || g_pReceiver->GetDirList() < 0)
        return false;
    std::vector<std::string> vecFolders;
    const DirEntry* pEntries = g_pReceiver->Entries();
    const uint32_t nCount = g_pReceiver->ListedCount();
    for (uint32_t i = 0; pEntries != nullptr && i < nCount; ++i)
    {
        const std::string strName = EntryName(pEntries[i]);
        if (strName == "." || strName == "..")
            continue;
        if (!EntryIsFolder(pEntries[i]))
        {
            if (CountsAsFile(strName, true))
                count.Add(EntrySize(pEntries[i]));
        }
        else if (CountsAsFolder(strName, true) && !IsFolderTooDeep(strDevice))
        {
            vecFolders.push_back(strName);
        }
    }
    for (const std::string& strName : vecFolders)
    {
        if (!CountReceiverFolder(JoinReceiverPath(strDevice, strName), count))
            return false;
    }
    return true;
}

}  // namespace

bool CountDownloadTotals(CStbDlg* pMain, uint64_t& nFiles, uint64_t& nBytes)
{
    const std::string strHost = pMain->GetHostPath();
    const std::string strDevice = pMain->GetDevicePath();
    TreeCount count;
    for (long nRow : pMain->m_listHost->SelectedRows())
    {
        const PaneRow* pRow = pMain->m_listHost->Row(nRow);
        if (pRow == nullptr)
            continue;
        if (!pRow->bFolder)
        {
            if (CountsAsFile(pRow->strName, false))
                count.Add(pRow->nSize);
            continue;
        }
        if (!CountsAsFolder(pRow->strName, false) || IsFolderTooDeep(strDevice))
            continue;
        if (!CountHostFolder(JoinHostPath(strHost, pRow->strName), JoinReceiverPath(strDevice, pRow->strName), count))
            return false;
    }
    nFiles = count.nFiles;
    nBytes = count.nBytes;
    return true;
}

EUploadCount CountUploadTotals(CStbDlg* pMain, uint64_t& nFiles, uint64_t& nBytes)
{
    const std::string strDevice = pMain->GetDevicePath();
    TreeCount count;
    bool bEntered = false;
    bool bOk = true;
    for (long nRow : pMain->m_listDevice->SelectedRows())
    {
        const PaneRow* pRow = pMain->m_listDevice->Row(nRow);
        if (pRow == nullptr)
            continue;
        if (!pRow->bFolder)
        {
            if (CountsAsFile(pRow->strName, true))
                count.Add(pRow->nSize);
            continue;
        }
        if (!CountsAsFolder(pRow->strName, true) || IsFolderTooDeep(strDevice))
            continue;
        bEntered = true;
        if (!CountReceiverFolder(JoinReceiverPath(strDevice, pRow->strName), count))
        {
            bOk = false;
            break;
        }
    }
    // The walk receives by the link's listing of the starting folder: the
    // receiver goes back there and lists it again.
    if (bEntered)
    {
        if (!bOk)
            g_pReceiver->Reset();
        if (g_pReceiver->ChangeDir(strDevice) < 0 || g_pReceiver->GetDirList() < 0)
        {
            g_pReceiver->Reset();
            return EUploadCount::Lost;
        }
    }
    if (!bOk)
        return EUploadCount::Failed;
    nFiles = count.nFiles;
    nBytes = count.nBytes;
    return EUploadCount::Counted;
}

bool WalkFolderLevel(CStbDlg* pMain, const CPaneList* pList, bool bTakeAll,
                     std::vector<std::string>& vecBatch,
                     bool (CStbDlg::*pfnFolder)(const std::string&))
{
    if (g_pReceiver == nullptr || g_pReceiver->m_hDevice == nullptr)
        return false;
    vecBatch.clear();
    const std::vector<GatheredEntry> vecEntries = GatherPaneEntries(pMain, pList, bTakeAll);
    for (const GatheredEntry& entry : vecEntries)
    {
        if (g_bCancelTransfer)
            return false;
        if (!entry.bFolder)
        {
            vecBatch.push_back(entry.strName);
            continue;
        }
        if (!(pMain->*pfnFolder)(entry.strName))
            return false;
    }
    return true;
}

bool ReportTooLongName(CStbDlg* pMain, CStatusLines& statusLines, const std::string& strName)
{
    if (!IsTransferNameTooLong(strName))
        return false;
    statusLines.Add(TooLongText(strName));
    ShowTransferMessage(pMain, TooLongText(strName));
    return true;
}

bool ConfirmFileDecision(EFileDecision eDecision, const std::string& strName, bool& bBatchYesToAll)
{
    if (eDecision == EFileDecision::Skip)
        return false;
    if (eDecision == EFileDecision::Ask)
    {
        // A NO TO ALL given while this worker waited covers this file too.
        if (g_bNoToAll)
            return false;
        const int nAnswer = AskOverwrite(strName);
        if (nAnswer == CONFIRM_NO_TO_ALL)
            g_bNoToAll = 1;
        if (nAnswer == CONFIRM_NO || nAnswer == CONFIRM_NO_TO_ALL)
            return false;
        if (nAnswer == CONFIRM_YES_TO_ALL)
            bBatchYesToAll = true;
    }
    return true;
}

char DecideFolderAnswer(const std::string& strName)
{
    const char cAnswer =
        FolderAnswerWithoutQuestion(InnermostFolderAnswer(g_strFolderAnswers), g_bFolderYesToAll != 0,
                                    g_bNoToAll != 0);
    if (cAnswer != 0)
        return cAnswer;
    switch (AskOverwrite(strName))
    {
    case CONFIRM_YES_TO_ALL:
        g_bFolderYesToAll = 1;
        return 'A';
    case CONFIRM_YES:
        return 'A';
    case CONFIRM_NO_TO_ALL:
        g_bNoToAll = 1;
        return 'B';
    default:
        return 'B';
    }
}

namespace
{

// What the batch runner and its worker share. The worker's last act is to
// mark it done and wake the runner's wait loop, which may no longer exist by
// the time the wake-up runs: hence the shared state and the loop pointer that
// is set only while the loop runs.
struct BatchWait {
    std::atomic<bool> bDone{false};
    wxGUIEventLoop* pLoop = nullptr;  // user-interface thread only
};

}  // namespace

bool RunTransferBatch(CStbDlg* pMain, int nDirection, const std::function<void(CTransferDlg*)>& worker)
{
    CTransferDlg dlg(pMain, nDirection, CurrentJobProgress());
    // A new batch starts unstopped; from here on a Cancel stops it, even
    // while a file is still being opened.
    if (g_pReceiver != nullptr)
        g_pReceiver->m_bStop = 0;
    auto pWait = std::make_shared<BatchWait>();
    std::thread thread;
    try
    {
        thread = std::thread([&worker, &dlg, pWait] {
            worker(&dlg);
            pWait->bDone = true;
            PostToUiThread([pWait] {
                if (pWait->pLoop != nullptr && pWait->pLoop->IsRunning())
                    pWait->pLoop->Exit();
            });
        });
    }
    catch (const std::system_error&)
    {
        return false;
    }

    dlg.ShowModal();

    // After Cancel the worker may still ask for its last status line or pane
    // read; serve events (with every window disabled) until it has finished.
    if (!pWait->bDone)
    {
        wxWindowDisabler disabler;
        wxGUIEventLoop loop;
        pWait->pLoop = &loop;
        if (!pWait->bDone)
            loop.Run();
        pWait->pLoop = nullptr;
    }
    thread.join();
    // Status lines the worker queued are shown before the walk goes on.
    wxTheApp->ProcessPendingEvents();
    return true;
}

namespace
{

locale_t CaseLocale()
{
    static const locale_t loc = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return loc;
}

}  // namespace

std::string FoldNameCase(const std::string& strName)
{
    const wxString text = wxString::FromUTF8(strName.data(), strName.size());
    if (!strName.empty() && !text.empty())
    {
        std::wstring str = text.ToStdWstring();
        const locale_t loc = CaseLocale();
        for (wchar_t& c : str)
            c = loc != nullptr ? static_cast<wchar_t>(::towlower_l(static_cast<wint_t>(c), loc))
                               : static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
        // A prefix keeps folded UTF-8 names apart from raw byte names.
        return "u" + wxString(str).utf8_string();
    }
    std::string strFolded = "b" + strName;
    for (char& c : strFolded)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return strFolded;
}

CPaneNames::CPaneNames(const CPaneList* pList)
{
    if (pList == nullptr)
        return;
    for (const PaneRow& row : pList->Rows())
    {
        std::string strKey = FoldNameCase(row.strName);
        if (row.bFolder)
            m_setFolders.insert(strKey);
        m_setAll.insert(std::move(strKey));
    }
}

bool CPaneNames::Contains(const std::string& strName) const
{
    return m_setAll.count(FoldNameCase(strName)) != 0;
}

bool CPaneNames::ContainsFolder(const std::string& strName) const
{
    return m_setFolders.count(FoldNameCase(strName)) != 0;
}

BatchView ReadBatchView(CStbDlg* pMain, bool bUpload)
{
    return RunOnUiThread([pMain, bUpload] {
        BatchView view;
        view.strHostPath = pMain->GetHostPath();
        view.strDevicePath = pMain->GetDevicePath();
        const CPaneList* pList = bUpload ? pMain->m_listHost : pMain->m_listDevice;
        view.destination = CPaneNames(pList);
        for (const PaneRow& row : pList->Rows())
        {
            if (!IsDotName(row.strName))
                view.exactNames[row.strName] = row.bFolder;
        }
        return view;
    });
}

struct CStatusLines::Shared {
    std::mutex mutex;
    std::vector<std::string> vecLines;  // waiting to be shown
    bool bPosted = false;               // a call to show them is queued
};

CStatusLines::CStatusLines(CStbDlg* pMain) : m_pMain(pMain), m_pShared(std::make_shared<Shared>()) {}

void CStatusLines::Add(std::string strText)
{
    std::lock_guard<std::mutex> lock(m_pShared->mutex);
    m_pShared->vecLines.push_back(std::move(strText));
    if (m_pShared->bPosted)
        return;
    m_pShared->bPosted = true;
    PostToUiThread([pMain = m_pMain, pShared = m_pShared] {
        std::vector<std::string> vecLines;
        {
            std::lock_guard<std::mutex> lockShow(pShared->mutex);
            vecLines.swap(pShared->vecLines);
            pShared->bPosted = false;
        }
        for (const std::string& strLine : vecLines)
            pMain->AddStatusMessage(strLine, 0);
    });
}

void ShowTransferMessage(CStbDlg* pMain, const std::string& strText)
{
    RunOnUiThread([pMain, &strText] {
        wxMessageBox(ToDisplay(strText), ToDisplay(MSG_APP_TITLE), wxOK, pMain);
    });
}

bool AskTransferQuestion(CStbDlg* pMain, const std::string& strText)
{
    return RunOnUiThread([pMain, &strText] {
        return wxMessageBox(ToDisplay(strText), ToDisplay(MSG_APP_TITLE), wxYES_NO | wxNO_DEFAULT, pMain) == wxYES;
    });
}
