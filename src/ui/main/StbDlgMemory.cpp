// CStbDlg: what the window remembers between runs — its place and size, the
// splitter bars, and the folder of each pane.
//
// The layout formulas still place every child; a remembered splitter
// position is a distance from the formulas' place, applied once at start as
// a drag to there would be, and, like a drag, given up at the next resize.
#include "StbDlg.h"

#include <wx/display.h>
#include <wx/listbox.h>
#include <wx/panel.h>

#include <algorithm>

#include "AppSettings.h"
#include "Catalogue.h"
#include "HostFileOps.h"
#include "ReceiverLink.h"
#include "ReceiverPath.h"
#include "TextConv.h"

namespace
{

// The middle of a bar's layout rectangle along its axis, as
// CSplitterBar::GetCentre measures the bar.
int LayoutCentre(const wxRect& rc, bool bFlat)
{
    return bFlat ? rc.y + rc.height / 2 : rc.x + rc.width / 2;
}

}  // namespace

WindowMemory CStbDlg::RememberWindow() const
{
    WindowMemory memory;
    memory.bMaximized = IsMaximized();
    // The inside size: the desktop adds its frame around it at every start,
    // so the outer size would grow by the frame from run to run.
    const wxPoint pt = GetPosition();
    const wxSize size = GetClientSize();
    if (size.x > 0 && size.y > 0)
    {
        memory.bHasPlace = true;
        memory.nX = pt.x;
        memory.nY = pt.y;
        memory.nWidth = size.x;
        memory.nHeight = size.y;
    }
    const MainLayout l = ComputeMainLayout(m_rcClient.width, m_rcClient.height, false);
    if (m_splitLeft != nullptr)
        memory.nCentreSplitter = m_splitLeft->GetCentre() - LayoutCentre(l.rcSplitLeft, false);
    if (m_splitStatus != nullptr)
        memory.nStatusSplitter = m_splitStatus->GetCentre() - LayoutCentre(l.rcSplitStatus, true);
    memory.strHostFolder = GetHostPath();
    // While connected the pane's folder; after a disconnect (the field is
    // empty then) the last one it showed.
    const std::string strDevice = GetDevicePath();
    memory.strDeviceFolder = !strDevice.empty() ? strDevice : m_strLastDevicePath;
    return memory;
}

wxRect CStbDlg::FitWindowRect(const wxRect& rcWanted, const wxRect& rcArea, const wxSize& sizeMin)
{
    wxRect rc = rcWanted;
    rc.width = std::max(std::min(rc.width, rcArea.width), sizeMin.x);
    rc.height = std::max(std::min(rc.height, rcArea.height), sizeMin.y);
    // Wholly inside; a window larger than the area keeps its top-left corner
    // (title bar and menu) on it.
    rc.x = std::max(std::min(rc.x, rcArea.x + rcArea.width - rc.width), rcArea.x);
    rc.y = std::max(std::min(rc.y, rcArea.y + rcArea.height - rc.height), rcArea.y);
    return rc;
}

void CStbDlg::RestorePlace(const WindowMemory& memory)
{
    if (!memory.bHasPlace)
        return;
    // The remembered inside size with what the window adds around it now
    // (the menu bar; the desktop's frame comes on top once it is shown).
    const wxSize sizeAround = GetSize() - GetClientSize();
    const wxRect rcWanted(memory.nX, memory.nY, memory.nWidth + sizeAround.x,
                          memory.nHeight + sizeAround.y);
    // The display that held the window's middle, else its corner, else the
    // first: a display that has gone since does not keep the window off
    // screen.
    int nDisplay = wxDisplay::GetFromPoint(
        wxPoint(rcWanted.x + rcWanted.width / 2, rcWanted.y + rcWanted.height / 2));
    if (nDisplay == wxNOT_FOUND)
        nDisplay = wxDisplay::GetFromPoint(rcWanted.GetTopLeft());
    if (nDisplay == wxNOT_FOUND)
        nDisplay = 0;
    const wxRect rcArea = wxDisplay(static_cast<unsigned>(nDisplay)).GetClientArea();
    SetSize(FitWindowRect(rcWanted, rcArea, GetMinSize()));
}

void CStbDlg::MoveSplittersBy(int nCentre, int nStatus)
{
    if (m_splitLeft != nullptr && nCentre != 0)
    {
        const int nFrom = m_splitLeft->GetCentre();
        const int nTo =
            std::clamp(nFrom + nCentre, m_splitLeft->GetMinimum(), m_splitLeft->GetMaximum());
        if (nTo != nFrom)
        {
            m_splitLeft->MoveCentreTo(nTo, 0);
            OnLeftSplitterMoved(nTo - nFrom);
        }
    }
    if (m_splitStatus != nullptr && m_listStatus != nullptr && nStatus != 0)
    {
        const int nFrom = m_splitStatus->GetCentre();
        // The status list gives up what the bar moves down; it keeps a pixel.
        const int nMaximum = std::min(m_splitStatus->GetMaximum(),
                                      nFrom + m_listStatus->GetSize().y - 1);
        const int nTo = std::clamp(nFrom + nStatus, m_splitStatus->GetMinimum(),
                                   std::max(nMaximum, m_splitStatus->GetMinimum()));
        if (nTo != nFrom)
        {
            m_splitStatus->MoveCentreTo(0, nTo);
            OnStatusSplitterMoved(nTo - nFrom);
        }
    }
}

void CStbDlg::RestoreDeviceFolder()
{
    std::string strFolder;
    strFolder.swap(m_strPendingDeviceFolder);
    if (!strFolder.starts_with('/') || IsReceiverRoot(strFolder))
        return;
    if (g_pReceiver == nullptr || g_pReceiver->m_hDevice == nullptr)
        return;
    if (g_pReceiver->ChangeDir(strFolder) < 0)
    {
        g_pReceiver->Reset();
        AddStatusMessage(MSG_CHANGE_DIR_FAILED + " : " + DeviceText(strFolder), 0);
        return;
    }
    if (RefreshDeviceList(strFolder, 1, 0) > 0)
        return;
    // The folder was entered but not listed (the listing has said so): back
    // to the root the pane showed.
    if (g_pReceiver->ChangeDir("/") >= 0)
        RefreshDeviceList("/", 1, 0);
}
