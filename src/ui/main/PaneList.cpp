/*
 * Keeps a pane's rows in its own vector and serves them to a virtual report control on demand, so
 * the control holds only a row count. SetRows and InsertRow change the vector, reset the item
 * count and refit the columns: the Size column is measured from the rows and its caption, and the
 * Name column gets the rest of the inside width, refitted again on size and idle events. Selection
 * and focus live in the control's item states and are addressed by row index.
 */
#include "PaneList.h"

#include <wx/imaglist.h>
#include <wx/settings.h>

#include <algorithm>
#include <array>
#include <utility>

#include "../Pictures.h"
#include "../TextConv.h"

namespace
{

// RowName returns this by reference for a missing row, so it must outlive every call; a
// namespace-scope object does.
const std::string g_strNoName;

}  // namespace

CPaneList::CPaneList(wxWindow* pParent, wxWindowID nId)
    : wxListCtrl(pParent, nId, wxDefaultPosition, wxDefaultSize,
                 wxLC_REPORT | wxLC_VIRTUAL | wxBORDER_THEME)
{
    // Assign, unlike Set, gives the control ownership of the image list, which it deletes with
    // itself.
    AssignImageList(CreatePaneImageList(), wxIMAGE_LIST_SMALL);
    Bind(wxEVT_SIZE, &CPaneList::OnSize, this);
    Bind(wxEVT_IDLE, &CPaneList::OnIdle, this);
}

void CPaneList::OnSize(wxSizeEvent& event)
{
    // Skip lets the control's own size handling run before the columns are refitted to the new
    // width.
    event.Skip();
    FitNameColumn();
}

void CPaneList::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    FitNameColumn();
}

int CPaneList::SizeColumnWidth() const
{
    // The sizes are digits and "KB": the width of each digit, measured once,
    // finds the widest text without measuring every row (a folder may hold
    // many thousands); that text is then measured whole.
    std::array<int, 10> aDigit{};
    for (int i = 0; i < 10; ++i)
        aDigit[static_cast<size_t>(i)] = GetTextExtent(wxString(static_cast<char>('0' + i))).x;
    int nWidest = 0;
    const PaneRow* pWidest = nullptr;
    for (const PaneRow& row : m_vecRows)
    {
        if (row.bFolder)
            continue;
        int nWidth = 0;
        for (char c : SizeText(row))
            nWidth += c >= '0' && c <= '9' ? aDigit[static_cast<size_t>(c - '0')] : 0;
        // The null test takes the first file row even when its estimate is 0; folder rows never
        // count, so a pane of folders is sized by the caption alone.
        if (pWidest == nullptr || nWidth > nWidest)
        {
            nWidest = nWidth;
            pWidest = &row;
        }
    }
    int nNeeded = 0;
    if (pWidest != nullptr)
    {
        const wxString text = wxString::FromUTF8(SizeText(*pWidest));
        const int nDigits = nWidest + GetTextExtent("KB").x;
        // The wider of the whole text as measured and the digit sum plus "KB" is taken, plus the
        // cell margin; a widest "12KB" needs at least width("1") + width("2") + width("KB") + 8.
        nNeeded = std::max(GetTextExtent(text).x, nDigits) + PANE_CELL_MARGIN;
    }
    // The header draws its caption in the GUI font, which may differ from
    // the rows' font.
    if (GetColumnCount() > PANE_COL_SIZE)
    {
        wxListItem item;
        item.SetMask(wxLIST_MASK_TEXT);
        GetColumn(PANE_COL_SIZE, item);
        const wxFont fontHeader = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
        int nCaption = 0;
        // Measured once in the header font and once in the rows' font, keeping the wider, since
        // either font may be the larger.
        GetTextExtent(item.GetText(), &nCaption, nullptr, nullptr, nullptr, &fontHeader);
        nCaption = std::max(nCaption, GetTextExtent(item.GetText()).x);
        nNeeded = std::max(nNeeded, nCaption + PANE_CAPTION_MARGIN);
    }
    // Never 0, so FitNameColumn, which reads 0 as not yet measured, always proceeds after
    // FitColumns.
    return std::max(nNeeded, 1);
}

void CPaneList::FitColumns()
{
    if (GetColumnCount() <= PANE_COL_SIZE)
        return;
    m_nSizeColumnWidth = SizeColumnWidth();
    FitNameColumn();
}

void CPaneList::FitNameColumn()
{
    if (m_bFitting || m_nSizeColumnWidth <= 0 || GetColumnCount() <= PANE_COL_SIZE)
        return;
    // Setting a width can show or hide a scroll bar, which changes the inside
    // width and comes back here as a size event: the next idle time fits
    // the width it leaves.
    m_bFitting = true;
    // Widths are set only when they differ, so an idle pass that finds them right changes nothing.
    if (GetColumnWidth(PANE_COL_SIZE) != m_nSizeColumnWidth)
        SetColumnWidth(PANE_COL_SIZE, m_nSizeColumnWidth);
    // A 500-pixel inside width with a 70-pixel Size column gives the Name column 430; a narrower
    // pane still leaves it 1.
    const int nName = std::max(GetClientSize().x - m_nSizeColumnWidth, 1);
    if (GetColumnWidth(PANE_COL_NAME) != nName)
        SetColumnWidth(PANE_COL_NAME, nName);
    m_bFitting = false;
}

void CPaneList::ShowSortOrder(bool bBySize, bool bAscending)
{
    if (GetColumnCount() <= PANE_COL_SIZE)
        return;
    const int nColumn = bBySize ? PANE_COL_SIZE : PANE_COL_NAME;
    if (GetSortIndicator() != nColumn || IsAscendingSortIndicator() != bAscending)
        ShowSortIndicator(nColumn, bAscending);
}

void CPaneList::SetRows(std::vector<PaneRow> vecRows)
{
    // Selection and focus belong to the previous rows.
    ClearSelection();
    if (const long nFocus = FocusedRow(); nFocus != -1)
        SetItemState(nFocus, 0, wxLIST_STATE_FOCUSED);
    m_vecRows = std::move(vecRows);
    // The virtual control learns only the count here; text and images come later through
    // OnGetItemText and OnGetItemImage.
    SetItemCount(RowCount());
    if (!m_vecRows.empty())
        EnsureVisible(0);
    FitColumns();
    Refresh();
}

void CPaneList::ClearRows()
{
    SetRows({});
}

long CPaneList::InsertRow(long nIndex, PaneRow row)
{
    ClearSelection();
    if (nIndex < 0 || nIndex > RowCount())
        nIndex = RowCount();
    // Every row from nIndex on moves one index down, which is why selection was cleared first:
    // inserting at 2 among 5 rows makes old row 2 row 3.
    m_vecRows.insert(m_vecRows.begin() + nIndex, std::move(row));
    SetItemCount(RowCount());
    FitColumns();
    Refresh();
    return nIndex;
}

const PaneRow* CPaneList::Row(long nIndex) const
{
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_vecRows.size())
        return nullptr;
    return &m_vecRows[static_cast<size_t>(nIndex)];
}

const std::string& CPaneList::RowName(long nIndex) const
{
    const PaneRow* pRow = Row(nIndex);
    return pRow != nullptr ? pRow->strName : g_strNoName;
}

bool CPaneList::IsRowFolder(long nIndex) const
{
    const PaneRow* pRow = Row(nIndex);
    return pRow != nullptr && pRow->bFolder;
}

uint64_t CPaneList::RowSize(long nIndex) const
{
    const PaneRow* pRow = Row(nIndex);
    return pRow != nullptr && !pRow->bFolder ? pRow->nSize : 0;
}

std::vector<long> CPaneList::SelectedRows() const
{
    std::vector<long> vecRows;
    long nRow = -1;
    while ((nRow = GetNextItem(nRow, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1)
        vecRows.push_back(nRow);
    return vecRows;
}

long CPaneList::FirstSelectedRow() const
{
    return GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

bool CPaneList::IsRowSelected(long nIndex) const
{
    if (Row(nIndex) == nullptr)
        return false;
    return GetItemState(nIndex, wxLIST_STATE_SELECTED) != 0;
}

void CPaneList::SelectRow(long nIndex, bool bSelect)
{
    if (Row(nIndex) == nullptr)
        return;
    SetItemState(nIndex, bSelect ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
}

void CPaneList::ClearSelection()
{
    // SelectedRows collects the indices first, so clearing their states does not disturb the walk
    // through the control.
    for (long nRow : SelectedRows())
        SetItemState(nRow, 0, wxLIST_STATE_SELECTED);
}

void CPaneList::FocusRow(long nIndex)
{
    if (Row(nIndex) == nullptr)
        return;
    SetItemState(nIndex, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
    EnsureVisible(nIndex);
}

long CPaneList::FocusedRow() const
{
    return GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
}

std::string CPaneList::SizeText(const PaneRow& row)
{
    if (row.bFolder)
        return " ";
    // Integer division rounds down and 0 becomes 1: 500 and 1536 bytes both show "1KB", 2048 shows
    // "2KB".
    const uint64_t nKb = row.nSize / 1024;
    return std::to_string(nKb == 0 ? 1 : nKb) + "KB";
}

wxString CPaneList::DisplayName(long nIndex) const
{
    const PaneRow* pRow = Row(nIndex);
    if (pRow == nullptr)
        return wxString();
    return m_bReceiverNames ? DeviceToDisplay(pRow->strName) : ToDisplay(pRow->strName);
}

wxString CPaneList::OnGetItemText(long nItem, long nColumn) const
{
    const PaneRow* pRow = Row(nItem);
    if (pRow == nullptr)
        return wxString();
    if (nColumn == PANE_COL_NAME)
        return DisplayName(nItem);
    if (nColumn == PANE_COL_SIZE)
        return wxString::FromUTF8(SizeText(*pRow));
    return wxString();
}

int CPaneList::OnGetItemImage(long nItem) const
{
    const PaneRow* pRow = Row(nItem);
    if (pRow == nullptr)
        return -1;
    return pRow->bFolder ? PANE_IMAGE_FOLDER : PANE_IMAGE_FILE;
}
