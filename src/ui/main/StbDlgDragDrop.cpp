// CStbDlg: drag and drop between the panes, and files dropped from the
// desktop's file manager onto the receiver pane. Every drop runs the usual
// Upload or Download job on the panes' selections; nothing here copies.
#include "StbDlg.h"

#include <wx/dnd.h>

#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "Catalogue.h"
#include "HostPath.h"
#include "PaneDropTarget.h"
#include "ReceiverLink.h"
#include "ReceiverPath.h"
#include "TextConv.h"
#include "TransferDlg.h"
#include "TransferRate.h"
#include "TransferRules.h"

namespace
{

// Dropped PC entries that share one folder.
struct DropGroup {
    std::string strFolder;
    std::vector<std::string> vecNames;
};

// The dropped paths that name existing entries, by their folder, in the
// order the folders first appear. The root itself has no folder to be
// selected in and is left out, as are repeats.
std::vector<DropGroup> GroupDroppedPaths(const std::vector<std::string>& vecPaths)
{
    std::vector<DropGroup> vecGroups;
    for (std::string strPath : vecPaths)
    {
        while (strPath.size() > 1 && strPath.back() == '/')
            strPath.pop_back();
        struct stat st {};
        if (strPath.empty() || strPath.front() != '/' || IsHostRoot(strPath) || ::lstat(strPath.c_str(), &st) != 0)
            continue;
        const std::string strFolder = HostParentPath(strPath);
        const std::string strName = LastPathComponent(strPath);
        if (strName.empty() || strName == "." || strName == "..")
            continue;
        auto it = std::find_if(vecGroups.begin(), vecGroups.end(),
                               [&](const DropGroup& group) { return group.strFolder == strFolder; });
        if (it == vecGroups.end())
            it = vecGroups.insert(vecGroups.end(), DropGroup{strFolder, {}});
        if (std::find(it->vecNames.begin(), it->vecNames.end(), strName) == it->vecNames.end())
            it->vecNames.push_back(strName);
    }
    return vecGroups;
}

// Selects exactly the rows with these names (by their bytes); the first of
// them becomes the focused row. Returns how many were selected.
size_t SelectNamedRows(CPaneList* pList, const std::vector<std::string>& vecNames)
{
    pList->ClearSelection();
    size_t nSelected = 0;
    for (long nRow = 0; nRow < pList->RowCount(); ++nRow)
    {
        const std::string& strName = pList->RowName(nRow);
        if (strName == ".." || std::find(vecNames.begin(), vecNames.end(), strName) == vecNames.end())
            continue;
        if (nSelected++ == 0)
            pList->FocusRow(nRow);
        pList->SelectRow(nRow);
    }
    return nSelected;
}

bool IsConnected()
{
    return g_pReceiver != nullptr && g_pReceiver->m_hDevice != nullptr;
}

}  // namespace

void CStbDlg::InitDragDrop()
{
    const std::pair<CPaneList*, EPaneSide> aPanes[] = {{m_listHost, EPaneSide::Host},
                                                       {m_listDevice, EPaneSide::Device}};
    for (const auto& [pList, eSide] : aPanes)
    {
        const bool bHost = eSide == EPaneSide::Host;
        pList->Bind(wxEVT_LIST_BEGIN_DRAG, [this, bHost](wxListEvent& /*event*/) { OnPaneBeginDrag(bHost); });
        auto accept = [this, eSide = eSide](bool bPaneData) { return AcceptsPaneDrop(eSide, bPaneData); };
        auto drop = [this](const PaneDrop& dropped) {
            if (m_eDragSource)
            {
                // A drop of this window's own drag: carried out when the drag
                // has ended (OnPaneBeginDrag), outside the toolkit's drag.
                m_pendingDrop = dropped;
                return;
            }
            // Pane data outside a drag of this window is stale; files from
            // the desktop are copied once the drop has been answered.
            if (!dropped.bFromPane)
                CallAfter([this, dropped] { OnPaneDrop(dropped); });
        };
        // The pane owns its drop target.
        pList->SetDropTarget(new CPaneDropTarget(pList, eSide, accept, drop));
    }
}

bool CStbDlg::AcceptsPaneDrop(EPaneSide eTarget, bool bPaneData) const
{
    if (bPaneData)
        return m_eDragSource.has_value() && *m_eDragSource != eTarget;
    return eTarget == EPaneSide::Device;
}

void CStbDlg::OnPaneBeginDrag(bool bHost)
{
    if (m_bTransferRunning || m_eDragSource)
        return;
    CPaneList* pList = bHost ? m_listHost : m_listDevice;
    std::vector<std::string> vecNames;
    std::vector<std::string> vecPaths;
    for (long nRow : pList->SelectedRows())
    {
        const std::string& strName = pList->RowName(nRow);
        if (strName == "..")
            continue;
        vecNames.push_back(strName);
        if (bHost)
            vecPaths.push_back(JoinHostPath(GetHostPath(), strName));
    }
    if (vecNames.empty())
        return;

    const EPaneSide eSide = bHost ? EPaneSide::Host : EPaneSide::Device;
    std::unique_ptr<wxDataObject> pData = MakePaneDragData(eSide, vecPaths);
    wxDropSource source(*pData, pList);
    m_eDragSource = eSide;
    m_pendingDrop.reset();
    source.DoDragDrop(wxDrag_CopyOnly);
    m_eDragSource.reset();
    if (!m_pendingDrop)
        return;
    PaneDrop drop = std::move(*m_pendingDrop);
    m_pendingDrop.reset();
    drop.vecNames = std::move(vecNames);
    CallAfter([this, drop] { OnPaneDrop(drop); });
}

void CStbDlg::OnPaneDrop(const PaneDrop& drop)
{
    // A pane's own selection dropped onto itself, and files on the host pane
    // (which copies from the receiver only), do nothing.
    if (drop.bFromPane ? drop.eSource == drop.eTarget : drop.eTarget != EPaneSide::Device)
        return;
    if (m_bTransferRunning)
    {
        AddStatusMessage(MSG_DROP_BUSY, 1);
        return;
    }
    if (!IsConnected())
    {
        AddStatusMessage(MSG_DROP_NOT_CONNECTED, 1);
        return;
    }
    std::vector<DropGroup> vecGroups;
    if (!drop.bFromPane)
    {
        vecGroups = GroupDroppedPaths(drop.vecPaths);
        if (vecGroups.empty())
        {
            AddStatusMessage(MSG_DROP_NO_FILES, 1);
            return;
        }
    }

    // Dropped on a folder row (not ".."): the copy goes into that folder,
    // and afterwards the pane shows the folder it showed before the drop.
    const bool bToDevice = drop.eTarget == EPaneSide::Device;
    CPaneList* pTarget = bToDevice ? m_listDevice : m_listHost;
    const std::string strBefore = bToDevice ? GetDevicePath() : GetHostPath();
    bool bEntered = false;
    if (drop.nRow >= 0 && pTarget->IsRowFolder(drop.nRow) && pTarget->RowName(drop.nRow) != "..")
    {
        const std::string& strName = pTarget->RowName(drop.nRow);
        if (bToDevice)
        {
            const std::string strSub = JoinReceiverPath(strBefore, strName);
            if (g_pReceiver->ChangeDir(strSub) < 0)
            {
                g_pReceiver->Reset();
                AddStatusMessage(PathStatusText(MSG_CHANGE_DIR_FAILED, DeviceText(strSub)), 0);
                return;
            }
            if (RefreshDeviceList(strSub, 1, 0) < 0)
            {
                // Nothing may be sent by the old listing: back where it was.
                if (g_pReceiver->ChangeDir(strBefore) >= 0)
                    RefreshDeviceList(strBefore, 1, 0);
                return;
            }
        }
        else
        {
            RefreshHostList(JoinHostPath(strBefore, strName), 1, 0);
        }
        bEntered = true;
    }

    if (drop.bFromPane)
    {
        // The dragged rows, in case the pane's selection moved meanwhile.
        CPaneList* pSource = bToDevice ? m_listHost : m_listDevice;
        if (!drop.vecNames.empty())
            SelectNamedRows(pSource, drop.vecNames);
        if (bToDevice)
            OnDownload();
        else
            OnUpload();
    }
    else
    {
        if (vecGroups.size() > 1)
            AddStatusMessage(FillTemplate(MSG_DROP_SEVERAL_FOLDERS, {std::to_string(vecGroups.size())}), 0);
        // One usual Download per PC folder; the host pane is left at the
        // last folder, with its dropped entries selected.
        for (const DropGroup& group : vecGroups)
        {
            RefreshHostList(group.strFolder, 1, 0);
            if (SelectNamedRows(m_listHost, group.vecNames) == 0)
                continue;
            OnDownload();
            if (g_bCancelTransfer || !IsConnected())
                break;
        }
    }

    if (!bEntered)
        return;
    if (!bToDevice)
    {
        RefreshHostList(strBefore, 1, 0);
        return;
    }
    if (!IsConnected())
        return;
    if (g_pReceiver->ChangeDir(strBefore) < 0)
    {
        g_pReceiver->Reset();
        AddStatusMessage(PathStatusText(MSG_CHANGE_DIR_FAILED, DeviceText(strBefore)), 0);
        return;
    }
    RefreshDeviceList(strBefore, 1, 0);
}
