// CStbDlg: the Upload and Download commands (the jobs are in src/transfer),
// and the clean end of a transfer when the program is asked to terminate.
#include "StbDlg.h"

#include <wx/app.h>

#include <atomic>
#include <csignal>

#include "../CommandIds.h"
#include "Catalogue.h"
#include "ReceiverLink.h"
#include "SafeCopy.h"
#include "TransferDlg.h"

namespace
{

// Set by the SIGTERM handler; read by the main window's termination timer.
std::atomic<int> s_bTerminateRequested{0};
static_assert(std::atomic<int>::is_always_lock_free, "written from a signal handler");

extern "C" void OnTerminateSignal(int /*nSignal*/)
{
    RequestTerminate();
}

}  // namespace

void RequestTerminate()
{
    // Only lock-free stores: this runs inside a signal handler. The running
    // transfer stops after its chunk; the worker then removes its partial
    // copy and closes the receiver file.
    s_bTerminateRequested = 1;
    g_bCancelTransfer = 1;
    if (CReceiverLink* pLink = g_pReceiver)
        pLink->m_bStop = 1;
}

void InstallTerminateHandler()
{
    struct sigaction sa {};
    sa.sa_handler = OnTerminateSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
}

bool TerminateRequested()
{
    return s_bTerminateRequested != 0;
}

void ClearTerminateRequest()
{
    s_bTerminateRequested = 0;
}

void CStbDlg::InitTransfer()
{
    // The menu items, the buttons between the panes and the double-clicks
    // on file rows (which send the menu commands) all arrive here.
    auto upload = [this](wxCommandEvent& /*event*/) { OnUpload(); };
    auto download = [this](wxCommandEvent& /*event*/) { OnDownload(); };
    Bind(wxEVT_MENU, upload, WxCommandId(IDM_UPLOAD));
    Bind(wxEVT_MENU, download, WxCommandId(IDM_DOWNLOAD));
    Bind(wxEVT_MENU, upload, IDC_BTN_UPLOAD);
    Bind(wxEVT_MENU, download, IDC_BTN_DOWNLOAD);
    Bind(wxEVT_BUTTON, upload, IDC_BTN_UPLOAD);
    Bind(wxEVT_BUTTON, download, IDC_BTN_DOWNLOAD);
}

void CStbDlg::InitTerminate()
{
    Bind(wxEVT_TIMER, &CStbDlg::OnTerminateTimer, this, TIMER_TERMINATE);
    m_timerTerminate.Start(TIMER_TERMINATE_PERIOD_MS);
    // Receive folders that an ended instance left in the start folder; the
    // pane, listed already, is listed again without them.
    if (RemoveStaleReceiveFolders(GetHostPath()) > 0)
        RefreshHostList(GetHostPath(), 1, 0);
}

void CStbDlg::OnTerminateTimer(wxTimerEvent& /*event*/)
{
    if (!TerminateRequested())
        return;
    if (m_bTransferRunning)
    {
        // The progress dialog ends as after its Cancel; the job then winds
        // down, and a later tick closes the window.
        for (wxWindow* pWindow : wxTopLevelWindows)
        {
            if (auto* pDlg = dynamic_cast<CTransferDlg*>(pWindow); pDlg != nullptr && pDlg->IsModal())
                pDlg->GetEventHandler()->AddPendingEvent(wxCommandEvent(wxEVT_BUTTON, wxID_CANCEL));
        }
        return;
    }
    m_timerTerminate.Stop();
    Close(true);
}
