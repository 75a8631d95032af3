// Drag and drop between the panes, and from the desktop onto a pane.
//
// A drag from a pane carries this program's own pane data (which pane it
// came from; the selection itself stays in the pane) and, from the host
// pane, the selected entries as a text/uri-list of file URIs so that the
// desktop's file manager can take them too. A receiver pane's drag carries
// only the pane data: its rows are no local files, and nothing outside the
// program may take them for paths.
//
// CPaneDropTarget sits on one pane. It accepts the pane data, and where it is
// told to, a text/uri-list of local files; what was dropped, and on which
// row, goes to the handler the pane's owner gives it.
#pragma once

#include <wx/dataobj.h>
#include <wx/dnd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class wxListCtrl;

enum class EPaneSide { Host, Device };

// One drop on a pane.
struct PaneDrop {
    EPaneSide eTarget = EPaneSide::Host;  // the pane dropped on
    bool bFromPane = false;               // a drag from one of this program's panes
    EPaneSide eSource = EPaneSide::Host;  // that pane, when bFromPane
    std::vector<std::string> vecPaths;    // otherwise: the local paths dropped, as bytes
    long nRow = -1;                       // the row under the pointer, or -1
    std::vector<std::string> vecNames;    // from a pane: the names of the rows dragged
};

// The formats: this program's pane data, and a list of URIs.
wxDataFormat PaneDataFormat();
wxDataFormat UriListFormat();

// A data object of one format that keeps its bytes as they are.
class CBytesDataObject : public wxDataObjectSimple {
public:
    explicit CBytesDataObject(const wxDataFormat& format, std::string strBytes = {});
    const std::string& Bytes() const { return m_strBytes; }

    using wxDataObjectSimple::GetDataHere;
    using wxDataObjectSimple::GetDataSize;
    using wxDataObjectSimple::SetData;
    size_t GetDataSize() const override;
    bool GetDataHere(void* pBuf) const override;
    bool SetData(size_t nLen, const void* pBuf) override;

private:
    std::string m_strBytes;
};

// The pane data of a drag from eSide, for this process.
std::string PaneDataBytes(EPaneSide eSide);
// Reads pane data: false when it is not this process's (a drag from another
// program or another run).
bool ParsePaneData(const std::string& strBytes, EPaneSide& eSide);
// A text/uri-list of file URIs for the paths, one per line, CR LF ended.
std::string UriListBytes(const std::vector<std::string>& vecPaths);
// The local paths of a text/uri-list, in order: lines may end in CR LF or
// LF; comment lines ("#"), non-file URIs and URIs that are not local files
// are left out.
std::vector<std::string> ParseUriList(const std::string& strBytes);

// What a drag from a pane carries: the pane data, and for the host pane the
// URI list of vecPaths.
std::unique_ptr<wxDataObject> MakePaneDragData(EPaneSide eSide, const std::vector<std::string>& vecPaths);

class CPaneDropTarget : public wxDropTarget {
public:
    // Whether the pane takes a drop of pane data (bPaneData) or of files;
    // asked while the pointer moves over the pane.
    using AcceptFn = std::function<bool(bool bPaneData)>;
    using DropFn = std::function<void(const PaneDrop&)>;

    // pList is the pane (the coordinates of a drop are those of its rows).
    CPaneDropTarget(wxListCtrl* pList, EPaneSide eSide, AcceptFn fnAccept, DropFn fnDrop);

    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult eDefault) override;
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult eDefault) override;

    // Hands what the data object received last to the drop handler, as a
    // drop at (x, y); wxDragNone when it held nothing the pane takes.
    // OnData calls it once the data has arrived.
    wxDragResult DeliverDrop(wxCoord x, wxCoord y);

private:
    wxListCtrl* m_pList;
    EPaneSide m_eSide;
    AcceptFn m_fnAccept;
    DropFn m_fnDrop;
    // Owned by the wxDropTarget base (its data object).
    wxDataObjectComposite* m_pComposite;
    CBytesDataObject* m_pPaneData;
    CBytesDataObject* m_pUriList;
};
