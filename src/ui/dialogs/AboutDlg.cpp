#include "AboutDlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/display.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "Catalogue.h"
#include "DialogSupport.h"
#include "Pictures.h"
#include "ReceiverLink.h"
#include "StbDlg.h"
#include "TextConv.h"

namespace
{

// The work area of the display the dialog opens on (its parent's, else the
// main window's, else the first display).
wxRect AboutWorkArea(wxWindow* pParent)
{
    wxWindow* pWindow = pParent != nullptr ? pParent : g_pMainDlg;
    int nDisplay = pWindow != nullptr ? wxDisplay::GetFromWindow(pWindow) : wxNOT_FOUND;
    if (nDisplay == wxNOT_FOUND)
        nDisplay = 0;
    return wxDisplay(static_cast<unsigned>(nDisplay)).GetClientArea();
}

}  // namespace

CAboutDlg::CAboutDlg(wxWindow* pParent)
    : wxDialog(pParent, IDD_ABOUT, ToDisplay(MSG_ABOUT_TITLE))
{
    // The 32-pixel picture of the program's icon.
    m_bitmapIcon = new wxStaticBitmap(this, wxID_ANY, GetPicture(EPicture::AppIcon, wxSize(32, 32)));
    m_bitmapIcon->SetPosition(DialogRect(this, 8, 9, 0, 0).GetPosition());
    // The version text takes the room it needs; the OK button and the
    // dialog's width follow it when it is wider than the usual 87 units.
    m_staticText = new wxStaticText(this, IDC_ABOUT_TEXT, ToDisplay(MSG_ABOUT_TEXT),
                                    DialogRect(this, 33, 11, 0, 0).GetPosition());
    const wxRect rcOkUsual = DialogRect(this, 124, 8, 47, 14);
    const int nGap = ConvertDialogToPixels(wxSize(4, 0)).x;
    const wxSize sizeUsual = ConvertDialogToPixels(wxSize(179, 77));
    // The dialog fits on the screen: a text too wide for the display's work
    // area (beside the OK button and the margins) wraps, and the size
    // labels move below a text that has grown taller.
    const wxRect rcArea = AboutWorkArea(pParent);
    const int nFrame = GetSize().x - GetClientSize().x;
    const int nTextMax = rcArea.width - nFrame - m_staticText->GetPosition().x - 3 * nGap -
                         rcOkUsual.width;
    if (nTextMax > 0 && m_staticText->GetSize().x > nTextMax)
    {
        m_staticText->Wrap(nTextMax);
        // A word longer than the whole line is cut at the line's end.
        if (m_staticText->GetSize().x > nTextMax)
            m_staticText->SetSize(nTextMax, m_staticText->GetSize().y);
    }
    const int nTextRight = m_staticText->GetRect().GetRight();
    wxRect rcOk = rcOkUsual;
    rcOk.x = std::max(rcOkUsual.x, nTextRight + nGap);
    m_btnOk = new wxButton(this, wxID_OK, ToDisplay(MSG_BTN_OK));
    m_btnOk->SetSize(rcOk);
    m_btnOk->SetDefault();
    wxRect rcTotal = DialogRect(this, 9, 49, 102, 8);
    wxRect rcFree = DialogRect(this, 9, 62, 102, 8);
    const int nBelowText = m_staticText->GetRect().GetBottom() + nGap - rcTotal.y;
    if (nBelowText > 0)
    {
        rcTotal.y += nBelowText;
        rcFree.y += nBelowText;
    }
    m_staticTotal = new wxStaticText(this, IDC_ABOUT_TOTAL, "Total Size : ", wxDefaultPosition,
                                     wxDefaultSize, wxST_NO_AUTORESIZE);
    m_staticTotal->SetSize(rcTotal);
    m_staticFree = new wxStaticText(this, IDC_ABOUT_FREE, "Free Size : ", wxDefaultPosition,
                                    wxDefaultSize, wxST_NO_AUTORESIZE);
    m_staticFree->SetSize(rcFree);
    SetClientSize(sizeUsual.x + rcOk.x - rcOkUsual.x, sizeUsual.y + std::max(nBelowText, 0));
    // Never larger than the work area, whatever the texts.
    const wxSize size = GetSize();
    if (size.x > rcArea.width || size.y > rcArea.height)
        SetSize(std::min(size.x, rcArea.width), std::min(size.y, rcArea.height));
    CentreOnParent();
    SetEscapeId(wxID_OK);

    ShowDiskSizes();
}

void CAboutDlg::ShowDiskSizes()
{
    if (g_pReceiver == nullptr || g_pReceiver->m_hDevice == nullptr)
        return;
    DiskInfo info{};
    if (g_pReceiver->GetDiskInfo(&info) < 0)
    {
        g_pReceiver->Reset();
        if (g_pMainDlg != nullptr)
            g_pMainDlg->AddStatusMessage(MSG_DISK_INFO_FAILED, 0);
        return;
    }
    // The status bar's unit rule; each label keeps its plain text when the
    // size is below 1 KB.
    const std::string strFree = CStbDlg::DiskSpaceText(MSG_FREE_SIZE_LABEL, DiskFreeBytes(info));
    if (!strFree.empty())
        m_staticFree->SetLabel(ToDisplay(strFree));
    const std::string strTotal =
        CStbDlg::DiskSpaceText(MSG_TOTAL_SIZE_LABEL, DiskTotalBytes(info));
    if (!strTotal.empty())
        m_staticTotal->SetLabel(ToDisplay(strTotal));
}
