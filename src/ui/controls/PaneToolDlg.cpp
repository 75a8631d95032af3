/*
 * Serves as the common base of the two pane toolbars: it creates their four picture buttons and
 * routes four consecutive command ids, from a button or from the Tool menu, to the pane's pure
 * virtual handlers. Subclasses call the ask-name and confirm helpers first and act only when these
 * return true. Every key event aimed at the toolbar is swallowed.
 */
#include "PaneToolDlg.h"

#include "Catalogue.h"
#include "DialogSupport.h"
#include "HostPath.h"
#include "MakeDirDlg.h"
#include "MessageBox.h"
#include "PaneList.h"
#include "PictureButton.h"
#include "RenameDlg.h"
#include "TextConv.h"

CPaneToolDlg::CPaneToolDlg(wxWindow* pParent, int nDialogId, int nFirstCommand)
    : wxPanel(pParent, nDialogId, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL),
      m_nFirstCommand(nFirstCommand)
{
    // The range is inclusive, so exactly the four ids from nFirstCommand up are routed to
    // OnCommand.
    Bind(wxEVT_BUTTON, &CPaneToolDlg::OnCommand, this, nFirstCommand, nFirstCommand + 3);
    Bind(wxEVT_MENU, &CPaneToolDlg::OnCommand, this, nFirstCommand, nFirstCommand + 3);
    m_apButtons = CreatePaneToolButtons(this, nFirstCommand);

    // The toolbar never takes keys: they belong to the panes and the window.
    auto swallow = [](wxKeyEvent&) {};
    Bind(wxEVT_CHAR_HOOK, swallow);
    Bind(wxEVT_KEY_DOWN, swallow);
    Bind(wxEVT_CHAR, swallow);
}

void CPaneToolDlg::OnCommand(wxCommandEvent& event)
{
    // Example: the host toolbar starts at 9008, so IDC_HOST_DELETE (9010) gives 2 and calls
    // OnDelete.
    switch (event.GetId() - m_nFirstCommand)
    {
    case 0: OnNewFolder(); break;
    case 1: OnRename(); break;
    case 2: OnDelete(); break;
    case 3: OnRefresh(); break;
    default: event.Skip(); break;
    }
}

bool CPaneToolDlg::AskNewFolderName(const std::string& strFolder, std::string& strName,
                                    const CNameCodec* pReceiverCodec)
{
    // The same depth rule as the transfers: "/" characters in the folder text.
    if (IsFolderTooDeep(strFolder))
    {
        ShowDialogMessage(this, MSG_TOO_DEEP);
        return false;
    }
    CMakeDirDlg dlg;
    dlg.m_pReceiverCodec = pReceiverCodec;
    // On Cancel, false is returned and strName is left as it was.
    if (dlg.DoModal() != wxID_OK)
        return false;
    strName = dlg.m_strName;
    return true;
}

bool CPaneToolDlg::AskNewName(const PaneRow* pRow, std::string& strCurrent, std::string& strNew,
                              const CNameCodec* pReceiverCodec)
{
    if (pRow == nullptr)
    {
        ShowDialogMessage(this, MSG_SELECT_ITEM);
        return false;
    }
    CRenameDlg dlg;
    dlg.m_pReceiverCodec = pReceiverCodec;
    dlg.m_strCurrentName = pRow->strName;
    if (dlg.DoModal() != wxID_OK)
        return false;
    strCurrent = dlg.m_strCurrentName;
    strNew = dlg.m_strNewName;
    return true;
}

bool CPaneToolDlg::ConfirmDelete(const CPaneList* pList)
{
    if (pList == nullptr)
        return false;
    // The loop returns at the first selected row not starting with "."; for a selection of ".."
    // and "a.txt", the one question names "a.txt".
    for (long nRow : pList->SelectedRows())
    {
        const std::string& strName = pList->RowName(nRow);
        // Names with a leading full stop (".." among them) are left alone.
        if (strName.starts_with('.'))
            continue;
        // The question is owned by the top-level window, not by the toolbar panel.
        wxWindow* pOwner = wxGetTopLevelParent(this);
        return ShowMessageBox(MSG_CONFIRM_DELETE, ToUtf8(pList->DisplayName(nRow)), wxYES_NO | wxICON_QUESTION,
                              pOwner) == wxYES;
    }
    return false;
}
