// The Upload job: copies the entries selected in the device pane (receiver)
// into the host pane's folder (PC), whole folder trees included.
//
// The walk runs on the user-interface thread; each run of consecutive files
// of one folder is a batch received by a worker thread under the progress
// dialog. The worker never touches a window: it reads the panes and paths,
// refreshes the host pane, reports and asks through the user-interface thread
// (RunOnUiThread), waiting for each.
//
// A file is never received straight into its destination: the safe-copy
// core receives it into a private temporary folder inside the destination
// folder and moves only a complete copy into place. A failed or cancelled
// receive leaves the user's existing file as it was.
#include <wx/textctrl.h>

#include <mutex>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "HostFileOps.h"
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

// Receives the names of m_uploadBatch into the host folder. Returns 1 after
// the whole batch, 0 when stopped by a cancel.
int UploadWorker(CStbDlg* pMain, CTransferDlg* pDlg)
{
    std::lock_guard<std::mutex> lock(g_csTransfer);
    bool bBatchYesToAll = false;
    const char cInnermost = InnermostFolderAnswer(g_strFolderAnswers);
    CStatusLines statusLines(pMain);
    const BatchView view = ReadBatchView(pMain, true);
    CReceiveFolder receiveFolder(view.strHostPath);

    for (const std::string& strName : pMain->m_uploadBatch)
    {
        if (g_bCancelTransfer)
            return 0;
        const std::string strRemote = JoinReceiverPath(view.strDevicePath, strName);
        if (ReportTooLongName(pMain, statusLines, strName))
        {
            ReportJobFile(CJobProgress::EOutcome::Failed, 0);
            continue;
        }
        // A receiver name is one entry of the PC folder, never a path.
        if (!IsSafeLocalName(strName))
        {
            statusLines.Add(PathStatusText(MSG_UPLOAD_FAILED, DeviceText(strRemote)));
            ReportJobFile(CJobProgress::EOutcome::Failed, 0);
            continue;
        }
        const uint64_t nSize = ListedReceiverSize(strName);
        // The PC file is called by the name decoded from the receiver's
        // character set (the receiver's bytes when they do not decode).
        const std::string strPcName = ReceiverCodec().PcName(strName);
        const std::string strLocal = JoinHostPath(view.strHostPath, strPcName);

        // The pane may be older than the folder: an entry on the disk counts
        // as well, so nothing is replaced without the question.
        const bool bExists = view.destination.Contains(strPcName) || HostEntryExists(strLocal);
        const EFileDecision eDecision =
            UploadFileDecision(bExists, g_bFolderYesToAll != 0, cInnermost, bBatchYesToAll, g_bNoToAll != 0);
        if (!ConfirmFileDecision(eDecision, strPcName, bBatchYesToAll))
        {
            ReportJobFile(CJobProgress::EOutcome::Skipped, nSize);
            continue;
        }

        NotifyTransferFile(pDlg, TRANSFER_DIRECTION_UPLOAD, strPcName);
        if (g_bCancelTransfer)
            return 0;
        BeginJobFile(nSize);
        // The question was asked (or not needed) for what was there; a file
        // that appeared since is not replaced.
        const int nResult = ReceiveFileSafely(*g_pReceiver, receiveFolder, strRemote, strLocal, bExists);
        if (nResult == RL_ERR_AMBIGUOUS)
            statusLines.Add(PathStatusText(MSG_NAME_AMBIGUOUS, DeviceText(strRemote)));
        if (nResult < 0)
            statusLines.Add(FailedStatusText(MSG_UPLOAD_FAILED, strLocal, nResult));
        else
            statusLines.Add(PathStatusText(MSG_UPLOAD_SUCCESS, strLocal));
        ReportJobFile(nResult < 0 ? CJobProgress::EOutcome::Failed : CJobProgress::EOutcome::Copied, nSize);
    }

    receiveFolder.Remove();
    RunOnUiThread([pMain] { pMain->RefreshHostList(pMain->GetHostPath(), 1, 0); });
    CloseTransferDlg(pDlg);
    return 1;
}

}  // namespace

void CStbDlg::OnUpload()
{
    RunTransferJob(this, true, &CStbDlg::UploadFolderLevel);
}

void CStbDlg::RunUploadBatch()
{
    if (m_uploadBatch.empty())
    {
        RefreshHostList(GetHostPath(), 1, 0);
        return;
    }
    const bool bRan = RunTransferBatch(this, TRANSFER_DIRECTION_UPLOAD,
                                       [this](CTransferDlg* pDlg) { UploadWorker(this, pDlg); });
    if (!bRan)
        ShowTransferMessage(this, MSG_UPLOAD_THREAD_FAILED);
    m_uploadBatch.clear();
}

void CStbDlg::UploadFolderLevel(bool bTakeAll)
{
    if (!WalkFolderLevel(this, m_listDevice, bTakeAll, m_uploadBatch, &CStbDlg::UploadFolder))
        return;
    RunUploadBatch();
}

bool CStbDlg::UploadFolder(const std::string& strFolder)
{
    // The files gathered before this folder go first.
    RunUploadBatch();
    if (g_bCancelTransfer)
        return false;

    const std::string strDevice = GetDevicePath();
    const std::string strHost = GetHostPath();
    if (IsFolderTooDeep(strDevice))
    {
        AddStatusMessage(MSG_TOO_DEEP, 0);
        return true;
    }
    const std::string strDeviceSub = JoinReceiverPath(strDevice, strFolder);
    // A receiver name that is not a single PC entry is never made a path;
    // the PC folder is called by the decoded name.
    const std::string strPcFolder = ReceiverCodec().PcName(strFolder);
    if (!IsSafeLocalName(strFolder) || !IsSafeLocalName(strPcFolder))
    {
        AddStatusMessage(PathStatusText(MSG_UPLOAD_FAILED, DeviceText(strDeviceSub)), 0);
        return true;
    }
    const std::string strHostSub = JoinHostPath(strHost, strPcFolder);

    // The PC folder exists (by its exact name): the answer decides about the
    // files inside. Otherwise it is made; a failure shows up as failed files.
    bool bPushed = false;
    if (IsHostFolder(strHostSub))
    {
        g_strFolderAnswers.push_back(DecideFolderAnswer(strPcFolder));
        bPushed = true;
    }
    else
    {
        MakeHostFolder(strHostSub);
    }
    RefreshHostList(strHostSub, 1, 0);

    if (g_pReceiver->ChangeDir(strDeviceSub) < 0)
    {
        g_pReceiver->Reset();
        AddStatusMessage(PathStatusText(MSG_CHANGE_DIR_FAILED, DeviceText(strDeviceSub)), 0);
        if (bPushed)
            g_strFolderAnswers.pop_back();
        RefreshHostList(strHost, 1, 0);
        return false;
    }
    // Without this folder's listing there is nothing to copy from it: the
    // level ends here, and the walk goes back out.
    const bool bListed = RefreshDeviceList(strDeviceSub, 1, 0) >= 0;
    if (bListed)
        UploadFolderLevel(true);

    if (bPushed)
        g_strFolderAnswers.pop_back();
    RefreshHostList(strHost, 1, 0);
    if (g_pReceiver->ChangeDir(strDevice) < 0)
    {
        g_pReceiver->Reset();
        AddStatusMessage(PathStatusText(MSG_CHANGE_DIR_FAILED, DeviceText(strDevice)), 0);
        return false;
    }
    // Back in the parent, its listing is what the rest of its level is
    // received by: without it the walk stops here.
    return RefreshDeviceList(strDevice, 1, 0) >= 0;
}
