// CStbDlg: the panes' context menus, and the rules by which a pane's
// commands are offered on its keys and in its context menu.
#include "StbDlg.h"

#include <wx/menu.h>

#include "../CommandIds.h"
#include "../TextConv.h"
#include "Catalogue.h"
#include "DeviceToolDlg.h"
#include "HostToolDlg.h"
#include "ReceiverLink.h"

namespace
{

bool IsConnected()
{
    return g_pReceiver != nullptr && g_pReceiver->m_hDevice != nullptr;
}

}  // namespace

void CStbDlg::InitContextMenus()
{
    const std::pair<CPaneList*, bool> aPanes[] = {{m_listHost, true}, {m_listDevice, false}};
    for (const auto& [pList, bHost] : aPanes)
    {
        // The list hands its mouse events to its own handlers first, in the
        // coordinates of its row window. The menu pops up during the press,
        // as GTK's menus do. A second right-click at the same place soon
        // after the first comes as a double-click alone: it shows the menu
        // again all the same.
        auto onPress = [this, bHost](wxMouseEvent& event) {
            OnPaneRightDown(bHost, event.GetPosition());
            // At the pointer.
            ShowPaneContextMenu(bHost, wxDefaultPosition);
        };
        pList->Bind(wxEVT_RIGHT_DOWN, onPress);
        pList->Bind(wxEVT_RIGHT_DCLICK, onPress);
        // The menu key and Shift+F10.
        pList->Bind(wxEVT_CONTEXT_MENU, [this, bHost](wxContextMenuEvent&) {
            ShowPaneContextMenu(bHost, wxDefaultPosition);
        });
    }
}

void CStbDlg::OnPaneRightDown(bool bHost, const wxPoint& ptInList)
{
    CPaneList* pList = bHost ? m_listHost : m_listDevice;
    int nFlags = 0;
    const long nRow = pList->HitTest(ptInList, nFlags);
    if (nRow == wxNOT_FOUND || nRow >= pList->RowCount())
    {
        pList->ClearSelection();
    }
    else if (!pList->IsRowSelected(nRow))
    {
        pList->ClearSelection();
        pList->SelectRow(nRow);
        pList->FocusRow(nRow);
    }
    pList->SetFocus();
    // Rename and Delete on the toolbar and in the menu bar follow, as after
    // a click.
    bHost ? OnHostListClick() : OnDeviceListClick();
}

void CStbDlg::ShowPaneContextMenu(bool bHost, const wxPoint& ptInList)
{
    std::unique_ptr<wxMenu> pMenu = BuildPaneContextMenu(bHost);
    if (m_fnContextMenuShown)
    {
        m_fnContextMenuShown(*pMenu);
        return;
    }
    CPaneList* pList = bHost ? m_listHost : m_listDevice;
    pList->PopupMenu(pMenu.get(), ptInList);
}

std::unique_ptr<wxMenu> CStbDlg::BuildPaneContextMenu(bool bHost)
{
    struct Item {
        int nCommand;  // -1: a separator
        const std::string* pText;
    };
    const Item aItems[] = {
        {PANE_CMD_OPEN, &MSG_MENU_OPEN},
        {PANE_CMD_TRANSFER, bHost ? &MSG_TIP_DOWNLOAD : &MSG_TIP_UPLOAD},
        {-1, nullptr},
        {PANE_CMD_NEW_FOLDER, &MSG_TIP_NEW_FOLDER},
        {PANE_CMD_RENAME, &MSG_TIP_RENAME},
        {PANE_CMD_DELETE, &MSG_TIP_DELETE},
        {-1, nullptr},
        {PANE_CMD_REFRESH, &MSG_TIP_REFRESH},
        {PANE_CMD_GOTO, &MSG_MENU_GOTO},
    };
    auto pMenu = std::make_unique<wxMenu>();
    for (const Item& item : aItems)
    {
        if (item.nCommand < 0)
        {
            pMenu->AppendSeparator();
            continue;
        }
        // A "&" of the text is shown, not taken for a mnemonic.
        wxString caption = ToDisplay(*item.pText);
        caption.Replace("&", "&&");
        // Open is what Enter does on a folder.
        const wxString key =
            item.nCommand == PANE_CMD_OPEN ? wxString("Enter") : PaneCommandKeyText(item.nCommand);
        if (!key.empty())
            caption << '\t' << key;
        const int nId = IDM_PANE_CONTEXT + item.nCommand;
        pMenu->Append(nId, caption);
        pMenu->Enable(nId, IsPaneCommandEnabled(bHost, item.nCommand));
    }
    pMenu->Bind(
        wxEVT_MENU,
        [this, bHost](wxCommandEvent& event) { RunPaneCommand(bHost, event.GetId() - IDM_PANE_CONTEXT); },
        IDM_PANE_CONTEXT, IDM_PANE_CONTEXT + PANE_CMD_COUNT - 1);
    return pMenu;
}

bool CStbDlg::IsPaneCommandEnabled(bool bHost, int nPaneCommand) const
{
    const CPaneList* pList = bHost ? m_listHost : m_listDevice;
    if (pList == nullptr)
        return false;
    // The receiver pane has nothing to act on without a receiver.
    if (!bHost && !IsConnected())
        return false;
    const std::string strDeviceFolder = bHost ? std::string() : GetDevicePath();
    // The rule of a click: "."-names (".." among them) are never renamed or
    // deleted, nor the receiver's protected folders.
    auto editable = [&](long nRow) {
        const std::string& strName = pList->RowName(nRow);
        return bHost ? !strName.starts_with('.') : IsDeviceItemEditable(strDeviceFolder, strName);
    };
    const long nFirst = pList->FirstSelectedRow();
    switch (nPaneCommand)
    {
    case PANE_CMD_OPEN:
        return nFirst != -1 && pList->IsRowFolder(nFirst);
    case PANE_CMD_TRANSFER:
        if (!IsConnected() || m_bTransferRunning)
            return false;
        // A job copies the selected files and the selected folders except
        // "."-names.
        for (long nRow : pList->SelectedRows())
        {
            if (!pList->IsRowFolder(nRow) || !pList->RowName(nRow).starts_with('.'))
                return true;
        }
        return false;
    case PANE_CMD_NEW_FOLDER:
    case PANE_CMD_REFRESH:
    case PANE_CMD_GOTO:
        return true;
    case PANE_CMD_RENAME:
        return nFirst != -1 && editable(nFirst);
    case PANE_CMD_DELETE:
        if (nFirst == -1 || !editable(nFirst))
            return false;
        // The delete takes every selected row: none of them may be
        // protected ("."-names are skipped by the delete itself).
        for (long nRow : pList->SelectedRows())
        {
            if (!pList->RowName(nRow).starts_with('.') && !editable(nRow))
                return false;
        }
        return true;
    default:
        return false;
    }
}

void CStbDlg::RunPaneCommand(bool bHost, int nPaneCommand)
{
    if (!IsPaneCommandEnabled(bHost, nPaneCommand))
        return;
    switch (nPaneCommand)
    {
    case PANE_CMD_OPEN:
        CallAfter([this, bHost] { bHost ? OnHostListDblClk() : OnDeviceListDblClk(); });
        break;
    case PANE_CMD_TRANSFER: {
        // Download from the PC pane, Upload from the receiver pane, as the
        // menu command of that name.
        auto pEvent = new wxCommandEvent(wxEVT_MENU, WxCommandId(bHost ? IDM_DOWNLOAD : IDM_UPLOAD));
        pEvent->SetEventObject(this);
        QueueEvent(pEvent);
        break;
    }
    case PANE_CMD_NEW_FOLDER:
        PostToolCommand(bHost, bHost ? int{IDC_HOST_NEW_FOLDER} : int{IDC_DEVICE_NEW_FOLDER});
        break;
    case PANE_CMD_RENAME:
        PostToolCommand(bHost, bHost ? int{IDC_HOST_RENAME} : int{IDC_DEVICE_RENAME});
        break;
    case PANE_CMD_DELETE:
        PostToolCommand(bHost, bHost ? int{IDC_HOST_DELETE} : int{IDC_DEVICE_DELETE});
        break;
    case PANE_CMD_REFRESH:
        PostToolCommand(bHost, bHost ? int{IDC_HOST_REFRESH} : int{IDC_DEVICE_REFRESH});
        break;
    case PANE_CMD_GOTO:
        CallAfter([this, bHost] { GoToFolder(bHost); });
        break;
    default:
        break;
    }
}
