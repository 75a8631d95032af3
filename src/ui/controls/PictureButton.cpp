/*
 * Draws a push button from pictures and tracks a press by hand. A left press captures the mouse,
 * motion updates whether the pointer is inside, and release ends the press; a click follows only
 * if the release happened inside. The painted picture follows from the enabled state plus
 * m_bTracking and m_bInside. Tooltip text comes from a callback, fetched on mouse enter, on enable
 * changes and on GTK's query-tooltip signal, which is connected in the constructor and
 * disconnected in the destructor. CreatePaneToolButtons builds the four toolbar buttons.
 */
#include "PictureButton.h"

#include <wx/dcbuffer.h>
#include <wx/event.h>

#include <string>

#include <gtk/gtk.h>

#include "Catalogue.h"

namespace
{

// GTK asks the widget for its tooltip just before it shows one: the text is
// brought up to date, and GTK's own handler, which runs next, shows it.
gboolean OnQueryTooltip(GtkWidget* /*pWidget*/, gint /*x*/, gint /*y*/, gboolean /*bKeyboard*/,
                        GtkTooltip* /*pTooltip*/, gpointer pButton)
{
    static_cast<CPictureButton*>(pButton)->RefreshToolTip();
    return FALSE;
}

}  // namespace

CPictureButton::CPictureButton(wxWindow* pParent, wxWindowID nId, const wxRect& rc, EPicture eUp,
                               EPicture ePressed, std::optional<EPicture> eDisabled)
    : wxWindow(pParent, nId, rc.GetPosition(), rc.GetSize(), wxBORDER_NONE),
      m_eUp(eUp),
      m_ePressed(ePressed)
{
    // This style is required by wxAutoBufferedPaintDC, and OnPaint fills the whole background
    // itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetPictures(eUp, ePressed, eDisabled);
    Bind(wxEVT_PAINT, &CPictureButton::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CPictureButton::OnLeftDown, this);
    // GTK reports the second press of a quick double click as a double
    // click; it is still a press of the button.
    Bind(wxEVT_LEFT_DCLICK, &CPictureButton::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CPictureButton::OnLeftUp, this);
    Bind(wxEVT_MOTION, &CPictureButton::OnMotion, this);
    Bind(wxEVT_ENTER_WINDOW, &CPictureButton::OnEnter, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CPictureButton::OnCaptureLost, this);
    // The id is kept so that the destructor disconnects from the same widget; 0 means no
    // connection was made.
    m_nQueryTooltipHandler = g_signal_connect(GetConnectWidget(), "query-tooltip",
                                              G_CALLBACK(OnQueryTooltip), this);
}

CPictureButton::~CPictureButton()
{
    if (m_nQueryTooltipHandler != 0)
        g_signal_handler_disconnect(GetConnectWidget(), m_nQueryTooltipHandler);
}

void CPictureButton::SetPictures(EPicture eUp, EPicture ePressed, std::optional<EPicture> eDisabled)
{
    m_eUp = eUp;
    m_ePressed = ePressed;
    m_eDisabled = eDisabled;
    m_bmpUp = GetPicture(eUp);
    m_bmpPressed = GetPicture(ePressed);
    // Without a disabled picture this bundle is invalid, and OnPaint then falls back to the up
    // picture.
    m_bmpDisabled = eDisabled ? GetPicture(*eDisabled) : wxBitmapBundle();
    Refresh();
}

void CPictureButton::SetToolTipSource(std::function<wxString()> fnText)
{
    m_fnToolTip = std::move(fnText);
    RefreshToolTip();
}

void CPictureButton::RefreshToolTip()
{
    if (!m_fnToolTip)
        return;
    // Only a changed text is handed to GTK: a new text makes GTK ask for the
    // tooltip once more.
    const wxString text = m_fnToolTip();
    // The first time, no tooltip exists yet, so it is set even if the text is empty.
    if (GetToolTip() == nullptr || GetToolTipText() != text)
        SetToolTip(text);
}

EPicture CPictureButton::GetShownPicture() const
{
    // IsThisEnabled ignores the parent's state, while Click checks IsEnabled; under a disabled
    // parent the button looks normal but sends no click.
    if (!IsThisEnabled())
        return m_eDisabled.value_or(m_eUp);
    return m_bTracking && m_bInside ? m_ePressed : m_eUp;
}

void CPictureButton::Click()
{
    if (!IsEnabled())
        return;
    wxCommandEvent event(wxEVT_BUTTON, GetId());
    event.SetEventObject(this);
    // A command event travels up to the parent, where the toolbar's OnCommand takes it.
    ProcessWindowEvent(event);
}

wxSize CPictureButton::DoGetBestClientSize() const
{
    return PictureSize(m_eUp);
}

void CPictureButton::DoEnable(bool bEnable)
{
    wxWindow::DoEnable(bEnable);
    // Disabling mid-press releases the capture, so the later release cannot produce a click.
    if (!bEnable && m_bTracking)
        EndPress();
    // A disabled button gets no mouse-enter to refresh its tooltip with.
    RefreshToolTip();
    Refresh();
}

void CPictureButton::OnPaint(wxPaintEvent& /*event*/)
{
    wxAutoBufferedPaintDC dc(this);
    // The parent's colour fills what the picture does not cover.
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    const wxBitmapBundle* pBundle = &m_bmpUp;
    if (!IsThisEnabled())
    {
        if (m_bmpDisabled.IsOk())
            pBundle = &m_bmpDisabled;
    }
    else if (m_bTracking && m_bInside)
    {
        pBundle = &m_bmpPressed;
    }
    if (pBundle->IsOk())
        dc.DrawBitmap(pBundle->GetBitmapFor(this), 0, 0, true);
}

void CPictureButton::OnLeftDown(wxMouseEvent& /*event*/)
{
    // A double-click event during a press would otherwise restart the tracking.
    if (m_bTracking)
        return;
    m_bTracking = true;
    m_bInside = true;
    // With the capture held, the release arrives here even when it happens outside the button.
    if (!HasCapture())
        CaptureMouse();
    Refresh();
}

void CPictureButton::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    if (!m_bTracking)
        return;
    const bool bInside = wxRect(GetClientSize()).Contains(event.GetPosition());
    if (bInside != m_bInside)
    {
        m_bInside = bInside;
        Refresh();
    }
}

void CPictureButton::OnLeftUp(wxMouseEvent& event)
{
    if (!m_bTracking)
        return;
    const bool bClick = wxRect(GetClientSize()).Contains(event.GetPosition());
    // The press state is cleared and the capture released before the click, so the handler runs
    // with the button back in its up state.
    EndPress();
    if (bClick)
        Click();
}

void CPictureButton::OnEnter(wxMouseEvent& event)
{
    event.Skip();
    RefreshToolTip();
}

void CPictureButton::OnCaptureLost(wxMouseCaptureLostEvent& /*event*/)
{
    // Another window took the mouse: the press is abandoned without a click.
    m_bTracking = false;
    // There is no ReleaseMouse here, because the capture is already gone.
    m_bInside = false;
    Refresh();
}

void CPictureButton::EndPress()
{
    m_bTracking = false;
    m_bInside = false;
    if (HasCapture())
        ReleaseMouse();
    Refresh();
}

std::array<CPictureButton*, 4> CreatePaneToolButtons(wxWindow* pParent, int nFirstId)
{
    struct PaneButton {
        EPicture eUp;
        EPicture ePressed;
        std::optional<EPicture> eDisabled;
        const std::string* pTip;
        bool bEnabled;
    };
    const PaneButton aButtons[4] = {
        {EPicture::NewFolderUp, EPicture::NewFolderPressed, std::nullopt, &MSG_TIP_NEW_FOLDER, true},
        {EPicture::RenameUp, EPicture::RenamePressed, EPicture::RenameGrey, &MSG_TIP_RENAME, false},
        {EPicture::DeleteUp, EPicture::DeletePressed, EPicture::DeleteGrey, &MSG_TIP_DELETE, false},
        {EPicture::RefreshUp, EPicture::RefreshPressed, std::nullopt, &MSG_TIP_REFRESH, true},
    };
    std::array<CPictureButton*, 4> apButtons{};
    for (int i = 0; i < 4; ++i)
    {
        const PaneButton& button = aButtons[i];
        // Button i sits at y = 2 + 32 * i, so the 30-pixel buttons leave a 2-pixel gap; delete (i
        // = 2) spans y = 66 to 96.
        apButtons[i] = new CPictureButton(pParent, nFirstId + i, wxRect(0, 2 + 32 * i, 40, 30),
                                          button.eUp, button.ePressed, button.eDisabled);
        const std::string* pTip = button.pTip;
        // The lambda dereferences the catalogue string on every call, so it returns whatever text
        // that string holds at that moment.
        apButtons[i]->SetToolTipSource([pTip] { return wxString::FromUTF8(*pTip); });
        if (!button.bEnabled)
            apButtons[i]->Enable(false);
    }
    return apButtons;
}
