/*
 * Maintains and draws the owner-drawn list of places. Each combo item has a DriveItem record at
 * the same index in m_vecItems, and every draw and measure call finds that record through Item.
 * FillDrives empties both lists and re-adds each place through AddDrive, which appends the text,
 * stores the record and widens the popup. wxOwnerDrawnComboBox calls OnDrawBackground to fill the
 * row with the ColoursFor background, then OnDrawItem draws the level-indented picture (grey when
 * the control is disabled) and the text over it.
 */
#include "DriveCombo.h"

#include <wx/dc.h>
#include <wx/settings.h>

#include <algorithm>
#include <utility>

#include "../TextConv.h"

// Every kind of place has its picture in the strip.
static_assert(int{PLACE_IMAGE_DESKTOP} == int{DRIVE_PICTURE_DESKTOP} &&
              int{PLACE_IMAGE_HARD_DISK} == int{DRIVE_PICTURE_HARD_DISK} &&
              int{PLACE_IMAGE_REMOVABLE} == int{DRIVE_PICTURE_REMOVABLE} &&
              int{PLACE_IMAGE_OPTICAL} == int{DRIVE_PICTURE_OPTICAL} &&
              int{PLACE_IMAGE_NETWORK} == int{DRIVE_PICTURE_NETWORK} &&
              int{PLACE_IMAGE_VIDEOS} == int{DRIVE_PICTURE_VIDEOS} &&
              int{PLACE_IMAGE_MUSIC} == int{DRIVE_PICTURE_MUSIC} &&
              int{PLACE_IMAGE_PICTURES} == int{DRIVE_PICTURE_PICTURES} &&
              int{PLACE_IMAGE_DOWNLOADS} == int{DRIVE_PICTURE_DOWNLOADS} &&
              int{PLACE_IMAGE_BOOKMARK} == int{DRIVE_PICTURE_BOOKMARK});

namespace
{

// Space between a picture and its text, and around the text.
constexpr int kTextGap = 2;

}  // namespace

CDriveCombo::CDriveCombo(wxWindow* pParent, wxWindowID nId, const wxPoint& pos,
                         const wxSize& size)
    : wxOwnerDrawnComboBox(pParent, nId, wxEmptyString, pos, size, 0, nullptr,
                           wxCB_READONLY | wxTAB_TRAVERSAL)
{
    // The bitmaps are built once here, before any item can be drawn. Create returns at once if
    // they already exist.
    m_pictures.Create();
}

void CDriveCombo::FillDrives(const std::string& strMountsFile, const std::string& strSysBlock,
                             const std::string& strHome, const std::string& strConfigHome)
{
    // Clearing first keeps the records in step with the items. The new list has no selection, so
    // GetSelectedPath returns "" until the user picks an item.
    ClearDrives();
    for (DriveItem& item : ListPlaces(strMountsFile, strSysBlock, strHome, strConfigHome))
        AddDrive(std::move(item));
}

int CDriveCombo::AddDrive(DriveItem item)
{
    const int nIndex = Append(ToDisplay(item.strText));
    // Items and records stay in step: the list is never sorted, and items are
    // only added here.
    m_vecItems.resize(static_cast<size_t>(nIndex) + 1);
    m_vecItems[static_cast<size_t>(nIndex)] = std::move(item);
    // Each addition re-measures every item, so the popup width always fits the longest text so
    // far.
    UpdatePopupWidth();
    return nIndex;
}

void CDriveCombo::ClearDrives()
{
    Clear();
    m_vecItems.clear();
}

std::string CDriveCombo::GetSelectedPath() const
{
    // With no selection, GetSelection gives wxNOT_FOUND (-1); Item turns that into null, and this
    // method then returns an empty path.
    const DriveItem* pItem = Item(GetSelection());
    return pItem != nullptr ? pItem->strPath : std::string();
}

const DriveItem* CDriveCombo::Item(int n) const
{
    // Both bounds are checked, so an index that the combo has but the records lack, or the
    // reverse, still yields null.
    if (n < 0 || static_cast<size_t>(n) >= m_vecItems.size() ||
        static_cast<unsigned>(n) >= GetCount())
        return nullptr;
    return &m_vecItems[static_cast<size_t>(n)];
}

CDriveCombo::ItemColours CDriveCombo::ColoursFor(bool bSelected, bool bDisabled)
{
    ItemColours colours;
    const wxColour windowText = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    if (bSelected)
    {
        colours.back = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
        // For black window text (0,0,0), a selected row's text becomes white (255,255,255).
        colours.text = wxColour(static_cast<unsigned char>(255 - windowText.Red()),
                                static_cast<unsigned char>(255 - windowText.Green()),
                                static_cast<unsigned char>(255 - windowText.Blue()));
    }
    else
    {
        colours.back = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
        colours.text = windowText;
    }
    // The disabled colour replaces the text colour even on the selected row, while that row keeps
    // the highlight background.
    if (bDisabled)
        colours.text = wxSystemSettings::GetColour(wxSYS_COLOUR_INACTIVECAPTIONTEXT);
    return colours;
}

void CDriveCombo::OnDrawBackground(wxDC& dc, const wxRect& rect, int /*nItem*/, int nFlags) const
{
    // The closed control's field: PrepareBackground sets the clipping to the
    // field; the fill below replaces its colours.
    if ((nFlags & wxODCB_PAINTING_CONTROL) != 0)
        PrepareBackground(dc, rect, 0);
    const ItemColours colours =
        ColoursFor((nFlags & wxODCB_PAINTING_SELECTED) != 0, !IsEnabled());
    // A transparent pen leaves the whole rect to the brush, so no outline is drawn.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colours.back));
    dc.DrawRectangle(rect);
}

void CDriveCombo::OnDrawItem(wxDC& dc, const wxRect& rect, int nItem, int nFlags) const
{
    const DriveItem* pItem = Item(nItem);
    if (pItem == nullptr)
        return;
    const bool bDisabled = !IsEnabled();
    const ItemColours colours = ColoursFor((nFlags & wxODCB_PAINTING_SELECTED) != 0, bDisabled);

    // The picture's left edge is (level - 1) pictures in; level 1 starts at
    // the item's left edge.
    const int nIndent = std::max(pItem->nLevel, 1) * DRIVE_LEVEL_INDENT;
    // At level 2 the picture starts 18 pixels in and the text at 36 + kTextGap = 38; a level below
    // 1 is drawn as level 1. Normal and Grey return an empty bitmap for a bad index, and then no
    // picture is drawn.
    const wxBitmap& bmp = bDisabled ? m_pictures.Grey(pItem->nImage)
                                    : m_pictures.Normal(pItem->nImage);
    if (bmp.IsOk())
        dc.DrawBitmap(bmp, rect.x + nIndent - DRIVE_LEVEL_INDENT,
                      rect.y + std::max(0, (rect.height - DRIVE_PICTURE_SIZE) / 2), true);

    const wxString text = GetString(static_cast<unsigned>(nItem));
    // The text is drawn transparently over the background that OnDrawBackground has already
    // filled.
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(colours.text);
    const int nTextHeight = dc.GetCharHeight();
    dc.DrawText(text, rect.x + nIndent + kTextGap,
                rect.y + std::max(0, (rect.height - nTextHeight) / 2));
}

wxCoord CDriveCombo::OnMeasureItem(size_t /*nItem*/) const
{
    // Row height is the larger of two values: the picture plus one pixel above and below, or the
    // text plus kTextGap on each side. A character height of 15 gives 19 when the picture is small
    // enough.
    return std::max(DRIVE_PICTURE_SIZE + 2, GetCharHeight() + 2 * kTextGap);
}

wxCoord CDriveCombo::OnMeasureItemWidth(size_t nItem) const
{
    const DriveItem* pItem = Item(static_cast<int>(nItem));
    // The indent includes the picture's width, since one level's indent equals one picture. An
    // item without a record is measured as level 1.
    const int nIndent = pItem != nullptr ? std::max(pItem->nLevel, 1) * DRIVE_LEVEL_INDENT
                                         : DRIVE_LEVEL_INDENT;
    return nIndent + 2 * kTextGap + GetTextExtent(GetString(static_cast<unsigned>(nItem))).x;
}

void CDriveCombo::UpdatePopupWidth()
{
    // The closed control is narrow; the list opens as wide as its longest
    // item needs.
    int nWidth = 0;
    for (unsigned n = 0; n < GetCount(); ++n)
        nWidth = std::max(nWidth, OnMeasureItemWidth(n));
    // The vertical scroll bar's width is added so that a scrolling list still has room for the
    // longest text, plus 8 more pixels. For example, 200 + 15 + 8 gives 223.
    SetPopupMinWidth(nWidth + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this) + 8);
}
