// CStbDlg: the window's keys, the Tool menu's pane commands and the centre
// buttons between the panes.
#include "StbDlg.h"

#include <wx/accel.h>
#include <wx/event.h>

#include <sys/stat.h>

#include "../CommandIds.h"
#include "../TextConv.h"
#include "../MessageBox.h"
#include "Catalogue.h"
#include "DeviceToolDlg.h"
#include "GoToFolderDlg.h"
#include "HostPath.h"
#include "HostToolDlg.h"
#include "PictureButton.h"
#include "Places.h"
#include "ReceiverLink.h"
#include "ReceiverPath.h"

namespace
{

// Tool menu commands and the pane toolbar commands they stand for.
struct ToolForward {
    int nMenuId;
    int nToolId;
    bool bHost;
};
constexpr ToolForward kToolForwards[] = {
    {IDM_HOST_NEW_FOLDER, IDC_HOST_NEW_FOLDER, true},
    {IDM_HOST_RENAME, IDC_HOST_RENAME, true},
    {IDM_HOST_DELETE, IDC_HOST_DELETE, true},
    {IDM_HOST_REFRESH, IDC_HOST_REFRESH, true},
    {IDM_DEVICE_NEW_FOLDER, IDC_DEVICE_NEW_FOLDER, false},
    {IDM_DEVICE_RENAME, IDC_DEVICE_RENAME, false},
    {IDM_DEVICE_DELETE, IDC_DEVICE_DELETE, false},
    {IDM_DEVICE_REFRESH, IDC_DEVICE_REFRESH, false},
};

// The keys of the panes: one table for the key handling and for the
// accelerator texts of the menus. An action is a pane command
// (CStbDlg::PANE_CMD_..., PANE_CMD_OPEN standing for the double-click) or
// one of the two keys' own actions below. The first key of a command is the
// one its menu items show.
enum : int {
    KEY_GO_UP = CStbDlg::PANE_CMD_COUNT,
    KEY_SELECT_ALL,
};
struct PaneKey {
    int nKeyCode;
    int nModifiers;  // exactly these wxMOD_ flags
    int nAction;
};
constexpr PaneKey kPaneKeys[] = {
    {WXK_RETURN, wxMOD_NONE, CStbDlg::PANE_CMD_OPEN},
    {WXK_NUMPAD_ENTER, wxMOD_NONE, CStbDlg::PANE_CMD_OPEN},
    {WXK_BACK, wxMOD_NONE, KEY_GO_UP},
    {WXK_UP, wxMOD_ALT, KEY_GO_UP},
    {WXK_F2, wxMOD_NONE, CStbDlg::PANE_CMD_RENAME},
    {WXK_F7, wxMOD_NONE, CStbDlg::PANE_CMD_NEW_FOLDER},
    {WXK_DELETE, wxMOD_NONE, CStbDlg::PANE_CMD_DELETE},
    {WXK_NUMPAD_DELETE, wxMOD_NONE, CStbDlg::PANE_CMD_DELETE},
    {WXK_F8, wxMOD_NONE, CStbDlg::PANE_CMD_DELETE},
    {'A', wxMOD_CONTROL, KEY_SELECT_ALL},
    {WXK_F5, wxMOD_NONE, CStbDlg::PANE_CMD_REFRESH},
    {'R', wxMOD_CONTROL, CStbDlg::PANE_CMD_REFRESH},
    {'L', wxMOD_CONTROL, CStbDlg::PANE_CMD_GOTO},
};

const PaneKey* FindPaneKey(int nKeyCode, int nModifiers)
{
    for (const PaneKey& key : kPaneKeys)
    {
        if (key.nKeyCode == nKeyCode && key.nModifiers == nModifiers)
            return &key;
    }
    return nullptr;
}

// The first key of a pane command in the table, or null.
const PaneKey* FirstKeyOf(int nAction)
{
    for (const PaneKey& key : kPaneKeys)
    {
        if (key.nAction == nAction)
            return &key;
    }
    return nullptr;
}

// True for a key that a menu shows (and so acts as an accelerator).
bool IsShownKey(const PaneKey& key)
{
    return FirstKeyOf(key.nAction) == &key;
}

// Menu bar commands and the pane commands whose keys they show.
struct MenuKey {
    int nMenuId;
    int nAction;
};
constexpr MenuKey kMenuKeys[] = {
    {IDM_HOST_NEW_FOLDER, CStbDlg::PANE_CMD_NEW_FOLDER},
    {IDM_HOST_RENAME, CStbDlg::PANE_CMD_RENAME},
    {IDM_HOST_DELETE, CStbDlg::PANE_CMD_DELETE},
    {IDM_HOST_REFRESH, CStbDlg::PANE_CMD_REFRESH},
    {IDM_DEVICE_NEW_FOLDER, CStbDlg::PANE_CMD_NEW_FOLDER},
    {IDM_DEVICE_RENAME, CStbDlg::PANE_CMD_RENAME},
    {IDM_DEVICE_DELETE, CStbDlg::PANE_CMD_DELETE},
    {IDM_DEVICE_REFRESH, CStbDlg::PANE_CMD_REFRESH},
};

int AccelFlags(int nModifiers)
{
    int nFlags = wxACCEL_NORMAL;
    if (nModifiers & wxMOD_CONTROL)
        nFlags |= wxACCEL_CTRL;
    if (nModifiers & wxMOD_ALT)
        nFlags |= wxACCEL_ALT;
    if (nModifiers & wxMOD_SHIFT)
        nFlags |= wxACCEL_SHIFT;
    return nFlags;
}

bool IsFolderOnDisk(const std::string& strPath)
{
    struct stat st {};
    return !strPath.empty() && ::stat(strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Selects row nRow alone and makes it the row the arrow keys move from.
void PutKeyCursor(CPaneList* pList, long nRow)
{
    if (nRow < 0 || nRow >= pList->RowCount())
        return;
    pList->ClearSelection();
    pList->SelectRow(nRow);
    pList->FocusRow(nRow);
}

// True when pFocus is pWindow or one of its descendants: a list control
// gives the focus to its inner row window.
bool IsWithin(const wxWindow* pFocus, const wxWindow* pWindow)
{
    if (pWindow == nullptr)
        return false;
    for (const wxWindow* p = pFocus; p != nullptr; p = p->GetParent())
    {
        if (p == pWindow)
            return true;
        if (p->IsTopLevel())
            break;
    }
    return false;
}

}  // namespace

void CStbDlg::InitKeyboard()
{
    // Every key-down of any child reaches the frame here first (unless a
    // toolbar, which swallows its keys, got it before).
    Bind(wxEVT_CHAR_HOOK, &CStbDlg::OnCharHook, this);
    InitContextMenus();

    for (const ToolForward& fwd : kToolForwards)
    {
        Bind(
            wxEVT_MENU,
            [this, fwd](wxCommandEvent&) { PostToolCommand(fwd.bHost, fwd.nToolId); },
            WxCommandId(fwd.nMenuId));
    }

    // The centre buttons: Upload (receiver to PC) above, Download (PC to
    // receiver) below. A click is the menu command of the same name, posted
    // so that the button has let go of the mouse before a job starts.
    const MainLayout l = ComputeMainLayout(m_rcClient.width, m_rcClient.height, true);
    struct Centre {
        wxWindow** ppButton;
        int nId;
        int nMenuId;
        EPicture eUp;
        EPicture ePressed;
        const wxRect* pRect;
    };
    const Centre aCentre[] = {
        {&m_btnUpload, IDC_BTN_UPLOAD, IDM_UPLOAD, EPicture::UploadUp, EPicture::UploadPressed,
         &l.rcUpload},
        {&m_btnDownload, IDC_BTN_DOWNLOAD, IDM_DOWNLOAD, EPicture::DownloadUp,
         EPicture::DownloadPressed, &l.rcDownload},
    };
    for (const Centre& centre : aCentre)
    {
        if (*centre.ppButton != nullptr)
            continue;
        auto pButton =
            new CPictureButton(m_panel, centre.nId, *centre.pRect, centre.eUp, centre.ePressed);
        const int nId = centre.nId;
        pButton->SetToolTipSource([nId] { return CentreButtonTip(nId); });
        const int nMenuId = centre.nMenuId;
        pButton->Bind(wxEVT_BUTTON, [this, nMenuId](wxCommandEvent&) {
            auto pEvent = new wxCommandEvent(wxEVT_MENU, WxCommandId(nMenuId));
            pEvent->SetEventObject(this);
            QueueEvent(pEvent);
        });
        *centre.ppButton = pButton;
    }
}

void CStbDlg::OnCharHook(wxKeyEvent& event)
{
    // The key was sent to the window that has the keyboard focus.
    wxWindow* pFocus = wxDynamicCast(event.GetEventObject(), wxWindow);
    if (pFocus == nullptr)
        pFocus = wxWindow::FindFocus();
    if (!HandleKeyDown(event.GetKeyCode(), event.GetModifiers(), pFocus))
        event.Skip();
}

bool CStbDlg::HandleKeyDown(int nKeyCode, int nModifiers, wxWindow* pFocus)
{
    const bool bHost = IsWithin(pFocus, m_listHost);
    const bool bInPane = bHost || IsWithin(pFocus, m_listDevice);
    // Enter and Escape never reach a button or the window's default
    // handling, and Delete never a control, whatever the modifiers.
    const bool bAlwaysConsumed = nKeyCode == WXK_RETURN || nKeyCode == WXK_NUMPAD_ENTER ||
                                 nKeyCode == WXK_ESCAPE || nKeyCode == WXK_DELETE ||
                                 nKeyCode == WXK_NUMPAD_DELETE;
    const PaneKey* pKey = FindPaneKey(nKeyCode, nModifiers);
    if (pKey == nullptr)
        return bAlwaysConsumed;
    if (!bInPane)
    {
        // The keys the menus show are menu accelerators too, one for each
        // pane: outside the panes they must not pick a pane by themselves.
        return bAlwaysConsumed || IsShownKey(*pKey);
    }
    switch (pKey->nAction)
    {
    case PANE_CMD_OPEN:
        // A double-click on the pane, once the key has been handled: a
        // folder is entered, a file is copied to the other side.
        CallAfter([this, bHost] {
            CPaneList* pList = bHost ? m_listHost : m_listDevice;
            const std::string strBefore = bHost ? GetHostPath() : GetDevicePath();
            bHost ? OnHostListDblClk() : OnDeviceListDblClk();
            // In a new folder the keys go on from its first row.
            const std::string strAfter = bHost ? GetHostPath() : GetDevicePath();
            if (strAfter != strBefore && pList->FirstSelectedRow() == -1 && pList->RowCount() > 0)
                PutKeyCursor(pList, 0);
        });
        break;
    case KEY_GO_UP:
        GoUp(bHost);
        break;
    case KEY_SELECT_ALL:
        SelectAllRows(bHost);
        break;
    case PANE_CMD_DELETE:
        OnDeleteKey(pFocus);
        break;
    default:
        RunPaneCommand(bHost, pKey->nAction);
        break;
    }
    return true;
}

void CStbDlg::OnDeleteKey(wxWindow* pFocus)
{
    const bool bHost = IsWithin(pFocus, m_listHost);
    if (!bHost && !IsWithin(pFocus, m_listDevice))
        return;
    const CPaneList* pList = bHost ? m_listHost : m_listDevice;
    // Row 0 is ".." (or, at a root, the first entry): then the key does
    // nothing, whatever else is selected.
    if (pList->FirstSelectedRow() <= 0)
        return;
    // The pane toolbar's Delete asks the one question before it deletes,
    // as it does for its button and the Tool menu. The rules are judged on
    // the selection the key acts on (the keys may have moved it since the
    // last click); the receiver's protected folders are never deleted.
    RunPaneCommand(bHost, PANE_CMD_DELETE);
}

void CStbDlg::GoUp(bool bHost)
{
    if (bHost)
    {
        const std::string strFolder = GetHostPath();
        if (IsHostRoot(strFolder))
            return;
        const std::string strParent = HostParentPath(strFolder);
        if (!IsFolderOnDisk(strParent))
            return;
        SetHostItemEditable(false);
        RefreshHostList(strParent, 1, 0);
        const int nRow = FindListItem(m_listHost, LastPathComponent(strFolder), 1);
        PutKeyCursor(m_listHost, nRow != -1 ? nRow : 0);
        return;
    }
    if (g_pReceiver == nullptr || g_pReceiver->m_hDevice == nullptr)
        return;
    const std::string strFolder = GetDevicePath();
    if (strFolder.empty() || IsReceiverRoot(strFolder))
        return;
    const std::string strParent = ReceiverParentPath(strFolder);
    if (g_pReceiver->ChangeDir(strParent) < 0)
    {
        g_pReceiver->Reset();
        AddStatusMessage(MSG_CHANGE_DIR_FAILED + " : " + DeviceText(strParent), 0);
        return;
    }
    SetDeviceItemEditable(false);
    if (RefreshDeviceList(strParent, 1, 0) < 0)
        return;
    // The name's own bytes, as the receiver lists them.
    const std::string strLeft = strFolder.substr(strFolder.find_last_of('/') + 1);
    long nRow = 0;
    for (long i = 0; i < m_listDevice->RowCount(); ++i)
    {
        if (m_listDevice->IsRowFolder(i) && m_listDevice->RowName(i) == strLeft)
        {
            nRow = i;
            break;
        }
    }
    PutKeyCursor(m_listDevice, nRow);
}

void CStbDlg::SelectAllRows(bool bHost)
{
    CPaneList* pList = bHost ? m_listHost : m_listDevice;
    pList->ClearSelection();
    for (long i = 0; i < pList->RowCount(); ++i)
    {
        if (!(pList->IsRowFolder(i) && pList->RowName(i) == ".."))
            pList->SelectRow(i);
    }
}

void CStbDlg::GoToFolder(bool bHost)
{
    if (!IsPaneCommandEnabled(bHost, PANE_CMD_GOTO))
        return;
    const CNameCodec codec = ReceiverCodec();
    CGoToFolderDlg dlg(this);
    // A receiver path is offered in the form that gives its bytes back.
    dlg.m_strPath = bHost ? GetHostPath() : codec.Shown(GetDevicePath(), true);
    if (dlg.DoModal() != wxID_OK || dlg.m_strPath.empty())
        return;

    if (bHost)
    {
        const std::string strFolder =
            CGoToFolderDlg::ResolveHostFolder(dlg.m_strPath, GetHostPath(), HomeFolder());
        if (strFolder.empty() || !IsFolderOnDisk(strFolder))
        {
            ShowMessageBox(MSG_GOTO_NO_FOLDER + " : " + (strFolder.empty() ? dlg.m_strPath : strFolder),
                           std::string(), wxOK | wxICON_WARNING, this);
            return;
        }
        SetHostItemEditable(false);
        RefreshHostList(strFolder, 1, 0);
        if (m_listHost->RowCount() > 0)
            PutKeyCursor(m_listHost, 0);
        return;
    }

    if (g_pReceiver == nullptr || g_pReceiver->m_hDevice == nullptr)
        return;
    const std::string strShown = CGoToFolderDlg::ResolveReceiverFolder(dlg.m_strPath);
    if (strShown.empty())
    {
        ShowMessageBox(MSG_GOTO_NOT_ABSOLUTE + " : " + dlg.m_strPath, std::string(),
                       wxOK | wxICON_WARNING, this);
        return;
    }
    std::string strTarget;
    if (!codec.ParseShown(strShown, strTarget))
    {
        ShowMessageBox(MSG_NAME_NOT_REPRESENTABLE + " : " + strShown, std::string(),
                       wxOK | wxICON_WARNING, this);
        return;
    }
    const std::string strOld = GetDevicePath();
    if (g_pReceiver->ChangeDir(strTarget) < 0)
    {
        g_pReceiver->Reset();
        AddStatusMessage(MSG_CHANGE_DIR_FAILED + " : " + DeviceText(strTarget), 0);
        // The receiver's folder is the pane's again, so that the commands
        // that follow work where the pane shows.
        if (g_pReceiver->ChangeDir(strOld) < 0)
            g_pReceiver->Reset();
        ShowMessageBox(MSG_GOTO_NO_FOLDER + " : " + strShown, std::string(), wxOK | wxICON_WARNING,
                       this);
        return;
    }
    SetDeviceItemEditable(false);
    if (RefreshDeviceList(strTarget, 1, 0) < 0)
    {
        // The failed listing was reported; the pane goes back to its folder.
        if (g_pReceiver->ChangeDir(strOld) >= 0)
            RefreshDeviceList(strOld, 1, 0);
        else
            g_pReceiver->Reset();
        return;
    }
    if (m_listDevice->RowCount() > 0)
        PutKeyCursor(m_listDevice, 0);
}

void CStbDlg::PostToolCommand(bool bHost, int nToolId)
{
    wxWindow* pTool = bHost ? m_dlgHostTool : m_dlgDeviceTool;
    if (pTool == nullptr)
        return;
    // Posted, not sent: the menu or the question closes before the command
    // runs.
    wxCommandEvent event(wxEVT_BUTTON, nToolId);
    event.SetEventObject(pTool);
    wxPostEvent(pTool, event);
}

wxString CStbDlg::CentreButtonTip(int nId)
{
    switch (nId)
    {
    case IDC_BTN_UPLOAD:
        return ToDisplay(MSG_TIP_UPLOAD);
    case IDC_BTN_DOWNLOAD:
        return ToDisplay(MSG_TIP_DOWNLOAD);
    default:
        return wxString();
    }
}

wxString CStbDlg::PaneCommandKeyText(int nPaneCommand)
{
    const PaneKey* pKey = FirstKeyOf(nPaneCommand);
    if (pKey == nullptr)
        return wxString();
    return wxAcceleratorEntry(AccelFlags(pKey->nModifiers), pKey->nKeyCode).ToRawString();
}

wxString CStbDlg::MenuItemCaption(int nMenuId, const std::string& strText)
{
    std::string strCaption = strText;
    if (nMenuId == IDM_DOWNLOAD)
    {
        // The Tool menu holds "Device(&D)" and "Download(&D)": with one
        // mnemonic for two entries the key could not choose Download. The
        // menu gives Download "W" (doWnload) in every language; the
        // catalogue's text stays as it is.
        const size_t nPos = strCaption.rfind("&D");
        if (nPos != std::string::npos)
            strCaption[nPos + 1] = 'W';
    }
    wxString caption = wxString::FromUTF8(strCaption);
    for (const MenuKey& menuKey : kMenuKeys)
    {
        if (menuKey.nMenuId == nMenuId)
        {
            caption << '\t' << PaneCommandKeyText(menuKey.nAction);
            break;
        }
    }
    return caption;
}
