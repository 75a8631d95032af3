#include "DeviceToolDlg.h"

#include <vector>

#include "Catalogue.h"
#include "DialogSupport.h"
#include "HostPath.h"
#include "NameCheck.h"
#include "ReceiverLink.h"
#include "ReceiverNames.h"
#include "ReceiverPath.h"
#include "StbDlg.h"
#include "TextConv.h"

CDeviceToolDlg::CDeviceToolDlg(wxWindow* pParent) : CPaneToolDlg(pParent, IDD_DEVICE_TOOL, IDC_DEVICE_NEW_FOLDER) {}

std::string CDeviceToolDlg::DeviceFolder() const
{
    return g_pMainDlg->GetDevicePath();
}

void CDeviceToolDlg::SetDeviceFolderText(const std::string& strFolder)
{
    g_pMainDlg->SetDevicePath(strFolder);
}

void CDeviceToolDlg::ReportFailure(const std::string& strText, const std::string& strPath)
{
    g_pReceiver->Reset();
    g_pMainDlg->AddStatusMessage(strText + " : " + DeviceText(strPath), 0);
}

std::string CDeviceToolDlg::NotOneEntryText(const std::string& strName)
{
    // Quoted, so that an empty name shows as one.
    return MSG_NOT_ONE_ENTRY + " : \"" + DeviceText(strName) + "\"";
}

bool CDeviceToolDlg::EncodeTypedName(const CNameCodec& codec, const std::string& strTyped, std::string& strBytes)
{
    // The dialog has checked the name in this set already; a refusal here
    // only guards against a change of the set meanwhile.
    if (codec.ReceiverName(strTyped, strBytes))
        return true;
    const std::string strText = MSG_NAME_NOT_REPRESENTABLE + " : " + strTyped;
    g_pMainDlg->AddStatusMessage(strText, 0);
    ShowDialogMessage(g_pMainDlg, strText);
    return false;
}

bool CDeviceToolDlg::AcceptEntryName(const std::string& strName, bool bAskedFor)
{
    if (IsReceiverEntryName(strName))
        return true;
    const std::string strText = NotOneEntryText(strName);
    g_pMainDlg->AddStatusMessage(strText, 0);
    if (bAskedFor)
        ShowDialogMessage(g_pMainDlg, strText);
    return false;
}

void CDeviceToolDlg::OnNewFolder()
{
    if (g_pMainDlg == nullptr || g_pReceiver == nullptr)
        return;
    const std::string strFolder = DeviceFolder();
    // The name is typed in UTF-8 and made in the receiver's character set.
    const CNameCodec codec = ReceiverCodec();
    std::string strTyped;
    std::string strName;
    if (!AskNewFolderName(strFolder, strTyped, &codec) || !EncodeTypedName(codec, strTyped, strName) ||
        !AcceptEntryName(strName, true))
        return;
    // Whether the name exists already is the receiver's to say.
    const std::string strPath = JoinReceiverPath(strFolder, strName);
    if (g_pReceiver->MakeDir(strPath) < 0)
    {
        ReportFailure(MSG_MAKE_DIR_FAILED, strPath);
        return;
    }
    OnRefresh();
    g_pMainDlg->ShowDiskInfo();
}

void CDeviceToolDlg::OnRename()
{
    if (g_pMainDlg == nullptr || g_pReceiver == nullptr)
        return;
    const PaneRow* pRow =
        g_pMainDlg->m_listDevice->Row(g_pMainDlg->m_listDevice->FirstSelectedRow());
    const std::string strFolder = DeviceFolder();
    // A row whose name is not one entry (a faulty listing) is never joined
    // into a path, and neither is a new name "." or "..".
    if (pRow != nullptr && !AcceptEntryName(pRow->strName, true))
        return;
    const CNameCodec codec = ReceiverCodec();
    std::string strCurrentName;
    std::string strTyped;
    std::string strNewName;
    if (!AskNewName(pRow, strCurrentName, strTyped, &codec) || !EncodeTypedName(codec, strTyped, strNewName) ||
        !AcceptEntryName(strNewName, true))
        return;
    const std::string strOld = JoinReceiverPath(strFolder, strCurrentName);
    const std::string strNew = JoinReceiverPath(strFolder, strNewName);
    if (g_pReceiver->Rename(strOld, strNew) < 0)
    {
        ReportFailure(MSG_RENAME_FAILED, strOld + " -> " + strNew);
        return;
    }
    OnRefresh();
}

void CDeviceToolDlg::OnDelete()
{
    if (g_pMainDlg == nullptr || g_pReceiver == nullptr)
        return;
    if (!ConfirmDelete(g_pMainDlg->m_listDevice))
        return;
    // Every row is an entry of the folder shown now. The tree walks move the
    // receiver and the path field, and a failed way back leaves them in an
    // emptied sub-folder: the rows are never resolved against that.
    const std::string strFolder = DeviceFolder();
    // The pane is not refilled before the end, so the indices stay valid.
    for (long nIndex : g_pMainDlg->m_listDevice->SelectedRows())
        DeleteEntry(nIndex, strFolder);
    // One more try to get back before the pane is listed again.
    if (DeviceFolder() != strFolder)
    {
        if (g_pReceiver->ChangeDir(strFolder) < 0)
            ReportFailure(MSG_CHANGE_DIR_FAILED, strFolder);
        else
            SetDeviceFolderText(strFolder);
    }
    OnRefresh();
}

void CDeviceToolDlg::OnRefresh()
{
    if (g_pMainDlg == nullptr)
        return;
    g_pMainDlg->RefreshDeviceList(DeviceFolder(), 1, 0);
}

void CDeviceToolDlg::DeleteEntry(long nIndex, const std::string& strFolder)
{
    const PaneRow* pRow = g_pMainDlg->m_listDevice->Row(nIndex);
    // A leading full stop keeps ".." (and hidden entries) from being deleted.
    if (pRow == nullptr || pRow->strName.starts_with('.'))
        return;
    const std::string strName = pRow->strName;
    // An empty name or one holding "/" would name another entry, or the
    // folder itself.
    if (!AcceptEntryName(strName, true))
        return;
    if (strName.size() > kMaxEntryNameBytes)
    {
        const std::string strText = NameTooLongText(DeviceText(strName));
        g_pMainDlg->AddStatusMessage(strText, 0);
        ShowDialogMessage(g_pMainDlg, strText);
        return;
    }
    const std::string strPath = JoinReceiverPath(strFolder, strName);
    // The toolbar offers Delete by the first selected row; the receiver's own
    // folders are never deleted, wherever they are in the selection.
    if (IsProtectedReceiverEntry(strFolder, strName))
    {
        g_pMainDlg->AddStatusMessage(MSG_DELETE_FAILED + " : " + DeviceText(strPath), 0);
        return;
    }
    if (pRow->bFolder)
    {
        DeleteFolderTree(strPath);
        // Back to the folder the user was in; the tree walk left the receiver
        // and the path box elsewhere.
        const std::string strBack = ReceiverParentPath(strPath);
        if (g_pReceiver->ChangeDir(strBack) < 0)
            ReportFailure(MSG_CHANGE_DIR_FAILED, strBack);
        else
            SetDeviceFolderText(strBack);
        return;
    }
    if (g_pReceiver->Delete(strPath) < 0)
        ReportFailure(MSG_DELETE_FAILED, strPath);
    else
        g_pMainDlg->AddStatusMessage(MSG_DELETED + " : " + DeviceText(strPath), 0);
}

void CDeviceToolDlg::DeleteFolderTree(const std::string& strFolder)
{
    if (g_pReceiver->ChangeDir(strFolder) < 0)
    {
        ReportFailure(MSG_CHANGE_DIR_FAILED, strFolder);
        return;
    }
    if (g_pReceiver->GetDirList() < 0)
    {
        ReportFailure(MSG_LIST_FAILED, strFolder);
        return;
    }
    SetDeviceFolderText(strFolder);
    // A copy of its own: every nested call replaces the link's listing.
    const DirEntry* pEntries = g_pReceiver->Entries();
    const std::vector<DirEntry> vecEntries(
        pEntries, pEntries == nullptr ? pEntries : pEntries + g_pReceiver->m_nListCount);
    for (const DirEntry& entry : vecEntries)
    {
        const std::string strName = EntryName(entry);
        // A receiver that lists its "." and ".." entries must not have the
        // folder itself or its parent deleted through them.
        if (IsDotName(strName))
            continue;
        // Nor may any other name that is not one entry (empty, or holding
        // "/") reach a path; the folder then stays, as it is not empty.
        if (!AcceptEntryName(strName, false))
            continue;
        const std::string strPath = JoinReceiverPath(strFolder, strName);
        if (EntryIsFolder(entry))
        {
            DeleteFolderTree(strPath);
            continue;
        }
        if (g_pReceiver->Delete(strPath) < 0)
        {
            // The folder cannot be emptied now: leave the rest of it.
            ReportFailure(MSG_DELETE_FAILED, strPath);
            return;
        }
        g_pMainDlg->AddStatusMessage(MSG_DELETED + " : " + DeviceText(strPath), 0);
    }
    if (g_pReceiver->Delete(strFolder) < 0)
        ReportFailure(MSG_DELETE_FAILED, strFolder);
    else
        g_pMainDlg->AddStatusMessage(MSG_DELETED + " : " + DeviceText(strFolder), 0);
}
