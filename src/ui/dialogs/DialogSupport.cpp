#include "DialogSupport.h"

#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/msgdlg.h>
#include <wx/window.h>

#include <algorithm>

#include "Catalogue.h"
#include "NameCheck.h"
#include "StbDlg.h"
#include "TextConv.h"

// Centres every modal dialog on the main window just before it shows. Test
// hooks that answer a dialog without showing it come first and leave it
// alone. A message box has no window yet when the hook runs: it is made
// transient for its owner (MessageBoxOwner), and the desktop centres it there.
int CDialogPlacement::Enter(wxDialog* pDialog)
{
    wxWindow* pAnchor = DialogAnchor(pDialog->GetParent());
    if (pAnchor == nullptr || pAnchor == pDialog || dynamic_cast<wxMessageDialogBase*>(pDialog))
        return wxID_NONE;
    const wxRect rcAnchor = pAnchor->GetScreenRect();
    const wxSize size = pDialog->GetSize();
    wxPoint pt(rcAnchor.x + (rcAnchor.width - size.x) / 2, rcAnchor.y + (rcAnchor.height - size.y) / 2);
    // Kept on the anchor's display, title bar first.
    const int nDisplay = wxDisplay::GetFromWindow(pAnchor);
    const wxRect rcArea = wxDisplay(nDisplay == wxNOT_FOUND ? 0u : static_cast<unsigned>(nDisplay)).GetClientArea();
    pt.x = std::max(std::min(pt.x, rcArea.GetRight() + 1 - size.x), rcArea.x);
    pt.y = std::max(std::min(pt.y, rcArea.GetBottom() + 1 - size.y), rcArea.y);
    pDialog->Move(pt);
    return wxID_NONE;
}

wxWindow* DialogAnchor(wxWindow* pOwner)
{
    if (g_pMainDlg != nullptr && g_pMainDlg->IsShown())
        return g_pMainDlg;
    return pOwner != nullptr ? wxGetTopLevelParent(pOwner) : nullptr;
}

wxWindow* MessageBoxOwner(wxWindow* pOwner)
{
    if (pOwner != nullptr)
        return pOwner;
    return g_pMainDlg;
}

wxRect DialogRect(wxWindow* pDialog, int x, int y, int w, int h)
{
    const wxPoint pos = pDialog->ConvertDialogToPixels(wxPoint(x, y));
    const wxSize size = pDialog->ConvertDialogToPixels(wxSize(w, h));
    return wxRect(pos, size);
}

void ShowDialogMessage(wxWindow* pOwner, const std::string& strText)
{
    wxMessageBox(ToDisplay(strText), ToDisplay(MSG_APP_TITLE), wxOK, MessageBoxOwner(pOwner));
}

bool AcceptEnteredName(wxWindow* pOwner, const wxString& entered, std::string& strMember,
                       const std::string& strEmptyText, const CNameCodec* pReceiverCodec)
{
    strMember = TrimName(ToUtf8(entered));
    std::string strStored = strMember;
    if (pReceiverCodec != nullptr && !pReceiverCodec->ReceiverName(strMember, strStored))
    {
        ShowDialogMessage(pOwner, MSG_NAME_NOT_REPRESENTABLE + " : " + strMember);
        return false;
    }
    switch (CheckName(strMember, strStored.size()))
    {
    case ENameCheck::Ok:
        return true;
    case ENameCheck::Empty:
        ShowDialogMessage(pOwner, strEmptyText);
        return false;
    case ENameCheck::InvalidChar:
        ShowDialogMessage(pOwner, MSG_INVALID_NAME_CHAR);
        return false;
    case ENameCheck::TooLong:
        ShowDialogMessage(pOwner, NameTooLongText(strMember));
        return false;
    }
    return false;
}
