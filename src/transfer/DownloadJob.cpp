// The Download job: copies the entries selected in the host pane (PC) into
// the device pane's receiver folder, whole folder trees included.
//
// Built like the Upload job: the walk on the user-interface thread, one
// worker per batch of consecutive files under the progress dialog, and the
// worker reaching the main window only through the user-interface thread.
// The receiver-side folder steps (make, enter, return) come before the
// PC-side ones, and the free-space display is refreshed after every level
// that is walked to its end. Each file goes through the safe-copy core, so a
// replaced receiver file is never lost to a failed send.
#include <mutex>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "HostPath.h"
#include "ReceiverLink.h"
#include "ReceiverPath.h"
#include "SafeCopy.h"
#include "StbDlg.h"
#include "TextConv.h"
#include "TransferDlg.h"
#include "TransferJob.h"
#include "TransferRules.h"
#include "UiThread.h"

namespace
{

// Sends the names of m_downloadBatch to the receiver folder. Returns 1 after
// the whole batch, 0 when stopped by a cancel.
int DownloadWorker(CStbDlg* pMain, CTransferDlg* pDlg)
{
    std::lock_guard<std::mutex> lock(g_csTransfer);
    bool bBatchYesToAll = false;
    const char cInnermost = InnermostFolderAnswer(g_strFolderAnswers);
    CStatusLines statusLines(pMain);
    const BatchView view = ReadBatchView(pMain, false);
    ReceiverFolderNames names = view.exactNames;

    for (const std::string& strName : pMain->m_downloadBatch)
    {
        if (g_bCancelTransfer)
            return 0;
        const std::string strLocal = JoinHostPath(view.strHostPath, strName);
        // The receiver gets the name in its character set; a name it cannot
        // hold is refused and nothing is sent. The 59-byte limit counts the
        // receiver's bytes (never more than the UTF-8 ones).
        std::string strRemoteName;
        if (!ReceiverCodec().ReceiverName(strName, strRemoteName))
        {
            statusLines.Add(PathStatusText(MSG_NAME_NOT_REPRESENTABLE, strLocal));
            ReportJobFile(CJobProgress::EOutcome::Failed, 0);
            continue;
        }
        if (IsTransferNameTooLong(strRemoteName) && ReportTooLongName(pMain, statusLines, strName))
        {
            ReportJobFile(CJobProgress::EOutcome::Failed, 0);
            continue;
        }
        const uint64_t nSize = LocalFileSize(strLocal);

        const EFileDecision eDecision = DownloadFileDecision(view.destination.Contains(strRemoteName), cInnermost,
                                                             bBatchYesToAll, g_bNoToAll != 0);
        if (!ConfirmFileDecision(eDecision, strName, bBatchYesToAll))
        {
            ReportJobFile(CJobProgress::EOutcome::Skipped, nSize);
            continue;
        }

        NotifyTransferFile(pDlg, TRANSFER_DIRECTION_DOWNLOAD, strName);
        if (g_bCancelTransfer)
            return 0;
        BeginJobFile(nSize);
        // The receiver's old file survives until the new copy is complete;
        // only when there is no room for both is the user asked whether it
        // may go first.
        const int nResult = SendFileSafely(*g_pReceiver, strLocal, view.strDevicePath, strRemoteName, names,
                                           [pMain](const std::string& strRemote) {
                                               return AskTransferQuestion(pMain, PathStatusText(MSG_NO_ROOM_FOR_BOTH, DeviceText(strRemote)));
                                           });
        if (nResult == kSendDeclined)
        {
            ReportJobFile(CJobProgress::EOutcome::Skipped, nSize);
            continue;
        }
        if (nResult < 0)
            statusLines.Add(FailedStatusText(MSG_DOWNLOAD_FAILED, strLocal, nResult));
        else
            statusLines.Add(PathStatusText(MSG_DOWNLOAD_SUCCESS, strLocal));
        ReportJobFile(nResult < 0 ? CJobProgress::EOutcome::Failed : CJobProgress::EOutcome::Copied, nSize);
    }

    RunOnUiThread([pMain] { pMain->RefreshDeviceList(pMain->GetDevicePath(), 1, 0); });
    CloseTransferDlg(pDlg);
    return 1;
}

}  // namespace

void CStbDlg::OnDownload()
{
    RunTransferJob(this, false, &CStbDlg::DownloadFolderLevel);
}

void CStbDlg::RunDownloadBatch()
{
    if (m_downloadBatch.empty())
    {
        RefreshDeviceList(GetDevicePath(), 1, 0);
        return;
    }
    const bool bRan = RunTransferBatch(this, TRANSFER_DIRECTION_DOWNLOAD,
                                       [this](CTransferDlg* pDlg) { DownloadWorker(this, pDlg); });
    if (!bRan)
        ShowTransferMessage(this, MSG_DOWNLOAD_THREAD_FAILED);
    m_downloadBatch.clear();
}

void CStbDlg::DownloadFolderLevel(bool bTakeAll)
{
    if (!WalkFolderLevel(this, m_listHost, bTakeAll, m_downloadBatch, &CStbDlg::DownloadFolder))
        return;
    RunDownloadBatch();
    ShowDiskInfo();
}

bool CStbDlg::DownloadFolder(const std::string& strFolder)
{
    // The files gathered before this folder go first.
    RunDownloadBatch();
    if (g_bCancelTransfer)
        return false;

    const std::string strDevice = GetDevicePath();
    const std::string strHost = GetHostPath();
    if (IsFolderTooDeep(strDevice))
    {
        AddStatusMessage(MSG_TOO_DEEP, 0);
        return true;
    }
    // The receiver folder is called by the name in the receiver's character
    // set; a name it cannot hold is left out with everything in it.
    std::string strRemoteFolder;
    if (!ReceiverCodec().ReceiverName(strFolder, strRemoteFolder))
    {
        AddStatusMessage(PathStatusText(MSG_NAME_NOT_REPRESENTABLE, JoinHostPath(strHost, strFolder)), 0);
        return true;
    }
    const std::string strDeviceSub = JoinReceiverPath(strDevice, strRemoteFolder);

    bool bPushed = false;
    if (FindListItem(m_listDevice, strRemoteFolder, 1) >= 0)
    {
        g_strFolderAnswers.push_back(DecideFolderAnswer(strFolder));
        bPushed = true;
    }
    else if (g_pReceiver->MakeDir(strDeviceSub) < 0)
    {
        g_pReceiver->Reset();
        AddStatusMessage(PathStatusText(MSG_MAKE_DIR_FAILED, DeviceText(strDeviceSub)), 0);
        return false;
    }

    if (g_pReceiver->ChangeDir(strDeviceSub) < 0)
    {
        g_pReceiver->Reset();
        AddStatusMessage(PathStatusText(MSG_CHANGE_DIR_FAILED, DeviceText(strDeviceSub)), 0);
        if (bPushed)
            g_strFolderAnswers.pop_back();
        return false;
    }
    // Without the folder's listing the device pane still names the parent:
    // nothing may be sent, or it would land (and replace files) there.
    if (RefreshDeviceList(strDeviceSub, 1, 0) >= 0)
    {
        RefreshHostList(JoinHostPath(strHost, strFolder), 1, 0);
        DownloadFolderLevel(true);
    }

    if (bPushed)
        g_strFolderAnswers.pop_back();
    if (g_pReceiver->ChangeDir(strDevice) < 0)
    {
        g_pReceiver->Reset();
        AddStatusMessage(PathStatusText(MSG_CHANGE_DIR_FAILED, DeviceText(strDevice)), 0);
        RefreshHostList(strHost, 1, 0);
        return false;
    }
    // Back in the parent, its listing is what the rest of its level is
    // decided and sent by: without it the walk stops here.
    const bool bListed = RefreshDeviceList(strDevice, 1, 0) >= 0;
    RefreshHostList(strHost, 1, 0);
    return bListed;
}
