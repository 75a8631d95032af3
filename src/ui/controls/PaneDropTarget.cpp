/*
 * Builds and reads the data that pane drags carry: a pane-data string holding this process's id
 * and the source pane's word, and for host-pane drags a text/uri-list of the dragged paths.
 * MakePaneDragData puts both into one composite, with the pane data preferred. CPaneDropTarget
 * registers a composite of the same two formats, with the pane data preferred again. While the
 * pointer moves, it answers from the offered format and the accept callback. On the drop it
 * fetches the bytes, and DeliverDrop parses the received format into a PaneDrop, adds the row
 * under the pointer and hands the PaneDrop to the drop callback.
 */
#include "PaneDropTarget.h"

#include <wx/listctrl.h>

#include <cstring>
#include <utility>

#include <unistd.h>

#include "Places.h"

namespace
{

constexpr char kHostWord[] = "host";
constexpr char kDeviceWord[] = "device";

}  // namespace

wxDataFormat PaneDataFormat()
{
    // Source and target each build this format anew, and they recognise each other only through
    // this shared string.
    return wxDataFormat("application/x-quorvane-pane");
}

wxDataFormat UriListFormat()
{
    return wxDataFormat("text/uri-list");
}

CBytesDataObject::CBytesDataObject(const wxDataFormat& format, std::string strBytes)
    : wxDataObjectSimple(format), m_strBytes(std::move(strBytes))
{
}

size_t CBytesDataObject::GetDataSize() const
{
    return m_strBytes.size();
}

// The caller's buffer holds GetDataSize bytes; with no bytes, nothing is copied and the buffer is
// not touched, yet the call still succeeds.
bool CBytesDataObject::GetDataHere(void* pBuf) const
{
    if (!m_strBytes.empty())
        std::memcpy(pBuf, m_strBytes.data(), m_strBytes.size());
    return true;
}

bool CBytesDataObject::SetData(size_t nLen, const void* pBuf)
{
    // The bytes are kept exactly as received, trailing NUL included; the parsers below strip it.
    m_strBytes.assign(static_cast<const char*>(pBuf), nLen);
    return true;
}

std::string PaneDataBytes(EPaneSide eSide)
{
    // For example, process 4321 dragging from the host pane gives "4321 host", with no terminating
    // NUL.
    return std::to_string(getpid()) + " " + (eSide == EPaneSide::Host ? kHostWord : kDeviceWord);
}

bool ParsePaneData(const std::string& strBytes, EPaneSide& eSide)
{
    // Some toolkits hand over a trailing NUL with the bytes.
    const std::string strData = strBytes.substr(0, strBytes.find('\0'));
    // A drag from another run carries another id and fails here. "4321 " with nothing after it
    // passes this test but fails below, because the empty word matches neither pane.
    const std::string strPrefix = std::to_string(getpid()) + " ";
    if (strData.compare(0, strPrefix.size(), strPrefix) != 0)
        return false;
    const std::string strWord = strData.substr(strPrefix.size());
    if (strWord == kHostWord)
        eSide = EPaneSide::Host;
    else if (strWord == kDeviceWord)
        eSide = EPaneSide::Device;
    else
        return false;
    return true;
}

std::string UriListBytes(const std::vector<std::string>& vecPaths)
{
    std::string strList;
    for (const std::string& strPath : vecPaths)
        strList += PathToFileUri(strPath) + "\r\n";
    return strList;
}

std::vector<std::string> ParseUriList(const std::string& strBytes)
{
    std::vector<std::string> vecPaths;
    size_t nStart = 0;
    while (nStart < strBytes.size())
    {
        size_t nEnd = strBytes.find('\n', nStart);
        if (nEnd == std::string::npos)
            nEnd = strBytes.size();
        std::string strLine = strBytes.substr(nStart, nEnd - nStart);
        nStart = nEnd + 1;
        // The list may end in a NUL; a line ends in CR LF or LF.
        strLine = strLine.substr(0, strLine.find('\0'));
        if (!strLine.empty() && strLine.back() == '\r')
            strLine.pop_back();
        std::string strPath;
        if (strLine.empty() || strLine.front() == '#' || !FileUriToPath(strLine, strPath))
            continue;
        vecPaths.push_back(std::move(strPath));
    }
    return vecPaths;
}

std::unique_ptr<wxDataObject> MakePaneDragData(EPaneSide eSide, const std::vector<std::string>& vecPaths)
{
    auto pData = std::make_unique<wxDataObjectComposite>();
    // The pane data first: a pane of this program prefers it to the paths.
    pData->Add(new CBytesDataObject(PaneDataFormat(), PaneDataBytes(eSide)), true);
    if (eSide == EPaneSide::Host)
        pData->Add(new CBytesDataObject(UriListFormat(), UriListBytes(vecPaths)));
    return pData;
}

CPaneDropTarget::CPaneDropTarget(wxListCtrl* pList, EPaneSide eSide, AcceptFn fnAccept, DropFn fnDrop)
    : m_pList(pList),
      m_eSide(eSide),
      m_fnAccept(std::move(fnAccept)),
      m_fnDrop(std::move(fnDrop)),
      m_pComposite(new wxDataObjectComposite),
      m_pPaneData(new CBytesDataObject(PaneDataFormat())),
      m_pUriList(new CBytesDataObject(UriListFormat()))
{
    // These two objects are kept as raw pointers only so that their bytes can be read after
    // GetData fills them.
    m_pComposite->Add(m_pPaneData, true);
    m_pComposite->Add(m_pUriList);
    SetDataObject(m_pComposite);
    SetDefaultAction(wxDragCopy);
}

wxDragResult CPaneDropTarget::OnDragOver(wxCoord /*x*/, wxCoord /*y*/, wxDragResult /*eDefault*/)
{
    // Only the formats are known while the pointer moves; the data comes
    // with the drop.
    const wxDataFormat format = GetMatchingPair();
    bool bTakes = false;
    // With no accept callback, both known formats are taken; any other format is refused.
    if (format == PaneDataFormat())
        bTakes = !m_fnAccept || m_fnAccept(true);
    else if (format == UriListFormat())
        bTakes = !m_fnAccept || m_fnAccept(false);
    return bTakes ? wxDragCopy : wxDragNone;
}

wxDragResult CPaneDropTarget::OnData(wxCoord x, wxCoord y, wxDragResult /*eDefault*/)
{
    // GetData fills the composite's object of the format that matched; this composite then reports
    // that format as received.
    if (!GetData())
        return wxDragNone;
    return DeliverDrop(x, y);
}

wxDragResult CPaneDropTarget::DeliverDrop(wxCoord x, wxCoord y)
{
    PaneDrop drop;
    drop.eTarget = m_eSide;
    const wxDataFormat format = m_pComposite->GetReceivedFormat();
    if (format == PaneDataFormat())
    {
        if (!ParsePaneData(m_pPaneData->Bytes(), drop.eSource))
            return wxDragNone;
        drop.bFromPane = true;
    }
    else if (format == UriListFormat())
    {
        drop.vecPaths = ParseUriList(m_pUriList->Bytes());
        // A URI-list drop is checked against the accept callback once more here; a pane-data drop
        // is not checked again.
        if (m_fnAccept && !m_fnAccept(false))
            return wxDragNone;
    }
    else
    {
        return wxDragNone;
    }
    int nFlags = 0;
    const long nRow = m_pList != nullptr ? m_pList->HitTest(wxPoint(x, y), nFlags) : -1;
    // A drop below the last row, or beside the rows, gives -1.
    drop.nRow = (nFlags & wxLIST_HITTEST_ONITEM) != 0 ? nRow : -1;
    if (m_fnDrop)
        m_fnDrop(drop);
    // Copy is reported even when no drop handler is set.
    return wxDragCopy;
}
