// CPaneList: one file pane of the main window.
//
// A virtual report list: the control draws from the pane's own row vector,
// which the listing code fills in one go with SetRows. That keeps listing a
// folder of many thousand entries fast (no window call per row). Each row
// keeps the entry's original name bytes, its kind and its size; the shown
// text is only a rendering of the bytes (invalid UTF-8 shown as \xNN), and
// every operation works on the bytes.
//
// Rows are addressed by index, 0 first, in the order shown. Several rows may
// be selected at once, as in any list.
#pragma once

#include <wx/listctrl.h>

#include <cstdint>
#include <string>
#include <vector>

// Small-icon images of both panes.
enum : int {
    PANE_IMAGE_FOLDER = 0,
    PANE_IMAGE_FILE = 1,
};

// Columns of both panes. The widths are the columns' first widths; the pane
// fits them to its width and rows (CPaneList::FitColumns).
enum : int {
    PANE_COL_NAME = 0,
    PANE_COL_SIZE = 1,
};
constexpr int PANE_COL_NAME_WIDTH = 240;
constexpr int PANE_COL_SIZE_WIDTH = 60;
// A cell's text is drawn whole only when it is this much narrower than its
// column (the list's own margins); a caption needs room for the header's
// margins and the sort arrow besides.
constexpr int PANE_CELL_MARGIN = 8;
constexpr int PANE_CAPTION_MARGIN = 28;

// One row of a pane.
struct PaneRow {
    std::string strName;   // the entry's name bytes as the file system or receiver gave them
    bool bFolder = false;  // shown with image 0 (folder) or 1 (file)
    uint64_t nSize = 0;    // size in bytes; not shown for folders
};

class CPaneList : public wxListCtrl {
public:
    CPaneList(wxWindow* pParent, wxWindowID nId);

    // Replaces all rows; the control shows them at once, scrolled to the top,
    // with nothing selected.
    void SetRows(std::vector<PaneRow> vecRows);
    // Removes all rows.
    void ClearRows();
    // Inserts one row before nIndex (at the end when nIndex is past it);
    // returns the row's index. Selection is cleared. For whole listings use
    // SetRows: this moves every row after nIndex.
    long InsertRow(long nIndex, PaneRow row);

    // Rows.
    const std::vector<PaneRow>& Rows() const { return m_vecRows; }
    long RowCount() const { return static_cast<long>(m_vecRows.size()); }
    // The row at nIndex, or null when there is none.
    const PaneRow* Row(long nIndex) const;
    // The row's name bytes ("" when there is no such row).
    const std::string& RowName(long nIndex) const;
    // True when the row is a folder (image 0); false also when there is no row.
    bool IsRowFolder(long nIndex) const;
    // The row's size in bytes (0 for folders and when there is no row).
    uint64_t RowSize(long nIndex) const;

    // Selection. Selected rows in ascending index order; the first selected
    // row (the first in index order), or -1 when none is selected.
    std::vector<long> SelectedRows() const;
    long FirstSelectedRow() const;
    bool IsRowSelected(long nIndex) const;
    // Selects or deselects one row (others keep their state).
    void SelectRow(long nIndex, bool bSelect = true);
    // Deselects every row.
    void ClearSelection();
    // Makes the row the focused (current) row and scrolls it into view.
    void FocusRow(long nIndex);
    // The focused row, or -1.
    long FocusedRow() const;

    // The text of a row's size column: " " for a folder, else the size in
    // whole kilobytes as "<K>KB", with 1 in place of 0.
    static std::string SizeText(const PaneRow& row);
    // The text shown in column 0 for a row: the name's bytes decoded (as
    // UTF-8, or for a receiver pane in the receiver's character set), with
    // every byte that does not decode as \xNN.
    wxString DisplayName(long nIndex) const;
    // Marks the pane as the receiver's: its names are receiver bytes.
    void SetReceiverNames(bool bReceiver) { m_bReceiverNames = bReceiver; }

    // Column widths: the Size column as wide as its widest value (or its
    // caption) needs in the pane's font, the Name column what the pane's
    // inside width leaves (a vertical scroll bar, while one takes room, is
    // not inside). Done on every change of its rows, and the Name column
    // again whenever the inside width has changed (on a size event or, as a
    // scroll bar that comes or goes does not always send one, when the pane
    // is next idle); call it again after a caption or the font changed. No
    // width goes below 1.
    void FitColumns();
    // The width the Size column needs for the rows now held and its caption.
    int SizeColumnWidth() const;
    // Shows the order of the last listing in the header: an arrow in the
    // Size column's header (bBySize) or the Name column's, up for ascending.
    void ShowSortOrder(bool bBySize, bool bAscending);

protected:
    wxString OnGetItemText(long nItem, long nColumn) const override;
    int OnGetItemImage(long nItem) const override;

private:
    void OnSize(wxSizeEvent& event);
    void OnIdle(wxIdleEvent& event);
    // Sets the widths: the Size column's as last measured, the Name column
    // the rest of the inside width.
    void FitNameColumn();

    std::vector<PaneRow> m_vecRows;
    bool m_bReceiverNames = false;
    bool m_bFitting = false;     // FitNameColumn is running (its own size changes)
    int m_nSizeColumnWidth = 0;  // the Size column's width as last measured (0: not yet)
};
