/*
 * Runs the progress dialog on the user-interface thread and gives workers two calls that only
 * queue events to it. A queued file event shows the file's name and starts its direction's timer,
 * whose ticks turn the link's done and size figures into the bar through TransferPercent until the
 * position leaves 0..99. A separate job timer redraws the whole-job line, bar and title. Cancel
 * raises both stop flags and ends the modal loop; otherwise the worker's queued OK ends it.
 */
#include "TransferDlg.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cmath>

#include "Catalogue.h"
#include "ReceiverLink.h"
#include "TextConv.h"
#include "TransferRate.h"

// Written by Cancel on the user-interface thread and read by workers between files, hence atomic.
std::atomic<int> g_bCancelTransfer{0};

wxDEFINE_EVENT(EVT_TRANSFER_DOWNLOAD_FILE, wxThreadEvent);
wxDEFINE_EVENT(EVT_TRANSFER_UPLOAD_FILE, wxThreadEvent);

namespace
{

// Text of the file line before the first notification.
const char kInitialText[] = "Up/Download";

}  // namespace

int TransferPercent(double fDone, double fSize)
{
    // The negated test also turns a NaN size into -1, since any comparison with NaN is false.
    if (!(fSize > 0.0))
        return -1;
    // Truncation reaches 100 only when every byte is done: 2047 of 2048 gives 99 and 512 of 2048
    // gives 25. Results go up to 1000, and OnTimerTick cuts them to 100.
    const double fPercent = std::trunc(fDone * 100.0 / fSize);
    if (fPercent < -1.0)
        return -1;
    if (fPercent > 1000.0)
        return 1000;
    return static_cast<int>(fPercent);
}

// The dialog owns each timer under its own id, so all three deliver wxEVT_TIMER here and OnTimer
// tells them apart by id.
CTransferDlg::CTransferDlg(wxWindow* pParent, int nDirection, CJobProgress* pJob)
    : wxDialog(pParent, IDD_TRANSFER, ToDisplay(MSG_TRANSFER_TITLE), wxDefaultPosition,
               wxDefaultSize, wxCAPTION),
      m_nDirection(nDirection),
      m_timerDownload(this, TIMER_DOWNLOAD),
      m_timerUpload(this, TIMER_UPLOAD),
      m_timerJob(this, TIMER_JOB),
      m_pJob(pJob)
{
    auto place = [this](wxWindow* pWindow, int x, int y, int w, int h) {
        pWindow->SetSize(wxRect(ConvertDialogToPixels(wxPoint(x, y)),
                                ConvertDialogToPixels(wxSize(w, h))));
    };
    m_staticText = new wxStaticText(this, IDC_TRANSFER_TEXT, kInitialText, wxDefaultPosition,
                                    wxDefaultSize, wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_MIDDLE);
    place(m_staticText, 7, 7, 201, 11);
    m_progress = new wxGauge(this, IDC_TRANSFER_PROGRESS, 100, wxDefaultPosition, wxDefaultSize,
                             wxGA_HORIZONTAL | wxGA_SMOOTH);
    place(m_progress, 8, 25, 200, 14);
    m_progress->SetValue(0);
    m_btnCancel = new wxButton(this, wxID_CANCEL, ToDisplay(MSG_BTN_CANCEL));
    place(m_btnCancel, 80, 42, 50, 14);
    // The whole job, under the file's controls.
    m_staticJob = new wxStaticText(this, IDC_TRANSFER_JOB_TEXT, wxEmptyString, wxDefaultPosition,
                                   wxDefaultSize, wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    place(m_staticJob, 7, 61, 201, 11);
    m_progressJob = new wxGauge(this, IDC_TRANSFER_JOB_PROGRESS, 100, wxDefaultPosition, wxDefaultSize,
                                wxGA_HORIZONTAL | wxGA_SMOOTH);
    place(m_progressJob, 8, 75, 200, 14);
    m_progressJob->SetValue(0);
    SetClientSize(ConvertDialogToPixels(wxSize(215, 96)));
    SetEscapeId(wxID_CANCEL);
    if (pParent != nullptr)
        CentreOnParent();

    Bind(EVT_TRANSFER_UPLOAD_FILE, &CTransferDlg::OnFileEvent, this);
    Bind(EVT_TRANSFER_DOWNLOAD_FILE, &CTransferDlg::OnFileEvent, this);
    Bind(wxEVT_TIMER, &CTransferDlg::OnTimer, this);
    Bind(wxEVT_BUTTON, &CTransferDlg::OnOk, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CTransferDlg::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &CTransferDlg::OnClose, this);
    if (m_pJob != nullptr)
    {
        // The bar and line carry on from the job's earlier batches.
        OnJobTick();
        m_timerJob.Start(TRANSFER_JOB_PERIOD_MS);
    }
}

CTransferDlg::~CTransferDlg()
{
    m_timerDownload.Stop();
    m_timerUpload.Stop();
    m_timerJob.Stop();
}

int CTransferDlg::JobProgressValue() const { return m_progressJob->GetValue(); }

wxString CTransferDlg::JobText() const { return m_staticJob->GetLabel(); }

void CTransferDlg::OnJobTick()
{
    if (m_pJob == nullptr)
        return;
    // Passing the running file's counter lets the job figures count the part of the current file
    // already done; with no link it counts as 0.
    const double fFileDone = g_pReceiver != nullptr ? static_cast<double>(g_pReceiver->m_fDone.load()) : 0.0;
    const CJobProgress::Snapshot snap = m_pJob->Read(fFileDone);
    const double fRate = m_pJob->SampleRate(snap.nBytesDone);
    const RateLineTexts texts{MSG_RATE_OF, MSG_RATE_LEFT, MSG_RATE_FILE};
    const wxString line = ToDisplay(JobProgressLine(snap, fRate, texts));
    if (m_staticJob->GetLabel() != line)
        m_staticJob->SetLabel(line);
    // Unknown totals give -1, an empty bar and the bare title; 42 gives the title "42% " followed
    // by MSG_TRANSFER_TITLE.
    const int nPercent = snap.bTotalsKnown ? JobPercent(snap.nBytesDone, snap.nTotalBytes) : -1;
    m_progressJob->SetValue(nPercent < 0 ? 0 : nPercent);
    // The percentage in the title shows in the task bar.
    const wxString title = nPercent < 0 ? ToDisplay(MSG_TRANSFER_TITLE)
                                        : wxString::Format("%d%% ", nPercent) + ToDisplay(MSG_TRANSFER_TITLE);
    if (GetTitle() != title)
        SetTitle(title);
}

wxTimer& CTransferDlg::TimerFor(int nTimerId)
{
    return nTimerId == TIMER_DOWNLOAD ? m_timerDownload : m_timerUpload;
}

bool CTransferDlg::IsTimerRunning(int nTimerId) const
{
    return (nTimerId == TIMER_DOWNLOAD ? m_timerDownload : m_timerUpload).IsRunning();
}

int CTransferDlg::ProgressValue() const { return m_progress->GetValue(); }

wxString CTransferDlg::FileText() const { return m_staticText->GetLabel(); }

void CTransferDlg::OnFileNotification(int nTimerId, int nNameLength, const wxString& name)
{
    // An empty name changes nothing: no timer starts and the label stays. Start on a running timer
    // restarts its period.
    if (nNameLength == 0)
        return;
    TimerFor(nTimerId).Start(TRANSFER_TIMER_PERIOD_MS);
    const std::string& strLabel = nTimerId == TIMER_DOWNLOAD ? MSG_DOWNLOADING : MSG_UPLOADING;
    m_staticText->SetLabel(ToDisplay(strLabel) + " " + name);
}

void CTransferDlg::QueueFileNotification(int nDirection, const std::string& strName)
{
    std::lock_guard<std::mutex> lock(m_mutexPending);
    m_nPendingTimer = nDirection == TRANSFER_DIRECTION_UPLOAD ? TIMER_UPLOAD : TIMER_DOWNLOAD;
    m_strPendingName = strName;
    // Only the first call while an event waits queues one; later calls just replace the name and
    // direction, so files A then B announced before the event runs show only B.
    if (m_bNotificationQueued)
        return;
    m_bNotificationQueued = true;
    wxThreadEvent event(nDirection == TRANSFER_DIRECTION_UPLOAD ? EVT_TRANSFER_UPLOAD_FILE
                                                                : EVT_TRANSFER_DOWNLOAD_FILE);
    // wxQueueEvent takes ownership of the clone. The event's type does not matter to the handler,
    // which reads the direction from m_nPendingTimer.
    wxQueueEvent(this, event.Clone());
}

void CTransferDlg::OnFileEvent(wxThreadEvent& /*event*/)
{
    int nTimer = 0;
    std::string strName;
    {
        std::lock_guard<std::mutex> lock(m_mutexPending);
        // Clearing the flag under the lock lets a notification made after this point queue a fresh
        // event; the swap leaves the pending name empty.
        m_bNotificationQueued = false;
        nTimer = m_nPendingTimer;
        strName.swap(m_strPendingName);
    }
    OnFileNotification(nTimer, static_cast<int>(strName.size()), ToDisplay(strName));
}

void CTransferDlg::OnTimerTick(int nTimerId)
{
    if (nTimerId != TIMER_DOWNLOAD && nTimerId != TIMER_UPLOAD)
        return;
    double fDone = 0.0;
    double fSize = 0.0;
    if (g_pReceiver != nullptr)
    {
        fDone = g_pReceiver->m_fDone;
        // Download sends a PC file, so its size is the local one; Upload uses the receiver's size.
        fSize = nTimerId == TIMER_DOWNLOAD ? g_pReceiver->m_fLocalSize : g_pReceiver->m_fRemoteSize;
    }
    const int nPercent = TransferPercent(fDone, fSize);
    // An empty file has no percentage: the bar shows 0.
    m_progress->SetValue(nPercent < 0 ? 0 : std::min(nPercent, 100));
    // Once the file is complete (100) or has no size, the timer stops until the next file
    // notification starts it again.
    if (nPercent < 0 || nPercent > 99)
        TimerFor(nTimerId).Stop();
}

void CTransferDlg::OnTimer(wxTimerEvent& event)
{
    if (event.GetId() == TIMER_JOB)
    {
        OnJobTick();
        return;
    }
    OnTimerTick(event.GetId());
    event.Skip();
}

void CTransferDlg::OnOk(wxCommandEvent& /*event*/)
{
    // The worker's OK command may arrive after Cancel has closed the dialog.
    if (IsModal())
        EndModal(wxID_OK);
}

void CTransferDlg::OnCancel(wxCommandEvent& /*event*/)
{
    // m_bStop is the link's stop flag and g_bCancelTransfer the job's, which the worker tests
    // before each file.
    if (g_pReceiver != nullptr)
        g_pReceiver->m_bStop = 1;
    TimerFor(m_nDirection == TRANSFER_DIRECTION_UPLOAD ? TIMER_UPLOAD : TIMER_DOWNLOAD).Stop();
    m_timerJob.Stop();
    g_bCancelTransfer = 1;
    if (IsModal())
        EndModal(wxID_CANCEL);
}

void CTransferDlg::OnClose(wxCloseEvent& event)
{
    // No close box: the dialog ends by its worker or by Cancel only.
    if (event.CanVeto())
        event.Veto();
}

void NotifyTransferFile(CTransferDlg* pDlg, int nDirection, const std::string& strName)
{
    if (pDlg != nullptr)
        pDlg->QueueFileNotification(nDirection, strName);
}

void CloseTransferDlg(CTransferDlg* pDlg)
{
    if (pDlg == nullptr)
        return;
    // Posting a button event instead of calling EndModal makes the close run on the user-interface
    // thread through OnOk, which ignores it when Cancel has already ended the dialog.
    wxCommandEvent event(wxEVT_BUTTON, wxID_OK);
    event.SetEventObject(pDlg);
    wxQueueEvent(pDlg, event.Clone());
}
