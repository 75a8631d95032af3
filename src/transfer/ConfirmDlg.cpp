/*
 * Builds and runs the four-answer overwrite question. The constructor lays out the controls in
 * dialog units and binds each button to a handler that stores its answer in m_nResult and ends the
 * modal loop with wxID_OK or wxID_CANCEL. ShowModal calls TransferDataToWindow, which loads
 * m_strMessage and resets the answer to NO, so m_strMessage must be set before Ask. Ask turns the
 * end code and m_nResult into one answer, and AskOverwrite asks with a fresh dialog on the
 * user-interface thread.
 */
#include "ConfirmDlg.h"

#include <wx/button.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "Catalogue.h"
#include "TextConv.h"
#include "UiThread.h"

std::string OverwriteQuestion(const std::string& strName)
{
    // The name comes first unchanged: a name "a.ts" gives "a.ts", a blank, then
    // MSG_ALREADY_EXISTS.
    return strName + " " + MSG_ALREADY_EXISTS;
}

CConfirmDlg::CConfirmDlg(wxWindow* pParent)
    : wxDialog(pParent, IDD_CONFIRM, ToDisplay(MSG_CONFIRM_TITLE), wxDefaultPosition,
               wxDefaultSize, wxCAPTION)
{
    // The font is set before any placement because ConvertDialogToPixels measures dialog units by
    // the window's font; without Verdana the default font stays.
    wxFont font(wxFontInfo(9).FaceName("Verdana"));
    if (font.IsOk())
        SetFont(font);
    auto place = [this](wxWindow* pWindow, int x, int y, int w, int h) {
        pWindow->SetSize(wxRect(ConvertDialogToPixels(wxPoint(x, y)),
                                ConvertDialogToPixels(wxSize(w, h))));
    };
    auto pBox = new wxStaticBox(this, wxID_ANY, wxEmptyString);
    // The fourth button (NO TO ALL) widens the question by one button.
    place(pBox, 4, 0, 174, 23);
    m_staticText = new wxStaticText(this, IDC_CONFIRM_TEXT, wxEmptyString, wxDefaultPosition,
                                    wxDefaultSize,
                                    wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE |
                                        wxST_ELLIPSIZE_MIDDLE);
    place(m_staticText, 7, 9, 168, 8);
    m_btnYes = new wxButton(this, wxID_OK, ToDisplay(MSG_BTN_YES));
    place(m_btnYes, 4, 28, 41, 12);
    m_btnNo = new wxButton(this, wxID_CANCEL, ToDisplay(MSG_BTN_NO));
    place(m_btnNo, 48, 28, 41, 12);
    m_btnYesToAll = new wxButton(this, IDC_CONFIRM_YES_TO_ALL, ToDisplay(MSG_BTN_YES_TO_ALL));
    place(m_btnYesToAll, 92, 28, 41, 12);
    m_btnNoToAll = new wxButton(this, IDC_CONFIRM_NO_TO_ALL, ToDisplay(MSG_BTN_NO_TO_ALL));
    place(m_btnNoToAll, 136, 28, 41, 12);
    SetClientSize(ConvertDialogToPixels(wxSize(181, 45)));
    m_btnYes->SetDefault();
    m_btnYes->SetFocus();
    // Esc clicks the wxID_CANCEL button, so it runs OnNo and answers NO.
    SetAffirmativeId(wxID_OK);
    SetEscapeId(wxID_CANCEL);
    Centre();

    Bind(wxEVT_BUTTON, &CConfirmDlg::OnYes, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CConfirmDlg::OnNo, this, wxID_CANCEL);
    Bind(wxEVT_BUTTON, &CConfirmDlg::OnYesToAll, this, IDC_CONFIRM_YES_TO_ALL);
    Bind(wxEVT_BUTTON, &CConfirmDlg::OnNoToAll, this, IDC_CONFIRM_NO_TO_ALL);
    Bind(wxEVT_CLOSE_WINDOW, &CConfirmDlg::OnClose, this);
}

bool CConfirmDlg::TransferDataToWindow()
{
    m_staticText->SetLabel(ToDisplay(m_strMessage));
    m_staticText->SetToolTip(ToDisplay(m_strMessage));
    m_nResult = CONFIRM_NO;
    return true;
}

int CConfirmDlg::Ask()
{
    const int nEnd = ShowModal();
    if (nEnd == wxID_OK)
        return m_nResult;
    // A cancel end keeps only NO TO ALL: m_nResult 3 gives CONFIRM_NO_TO_ALL, while any other
    // value, as with an end not made by a button, gives CONFIRM_NO.
    return m_nResult == CONFIRM_NO_TO_ALL ? CONFIRM_NO_TO_ALL : CONFIRM_NO;
}

void CConfirmDlg::OnYes(wxCommandEvent& /*event*/)
{
    m_nResult = CONFIRM_YES;
    EndDialog(wxID_OK);
}

void CConfirmDlg::OnNo(wxCommandEvent& /*event*/)
{
    m_nResult = CONFIRM_NO;
    EndDialog(wxID_CANCEL);
}

void CConfirmDlg::OnYesToAll(wxCommandEvent& /*event*/)
{
    m_nResult = CONFIRM_YES_TO_ALL;
    EndDialog(wxID_OK);
}

void CConfirmDlg::OnNoToAll(wxCommandEvent& /*event*/)
{
    m_nResult = CONFIRM_NO_TO_ALL;
    EndDialog(wxID_CANCEL);
}

void CConfirmDlg::OnClose(wxCloseEvent& event)
{
    // No close box; a close request from elsewhere changes nothing.
    if (event.CanVeto())
        event.Veto();
}

int AskOverwrite(const std::string& strName)
{
    return RunOnUiThread([&strName] {
        CConfirmDlg dlg;
        dlg.m_strMessage = OverwriteQuestion(strName);
        return dlg.Ask();
    });
}
