#include "PreferenceDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>

#include "AppSettings.h"
#include "Catalogue.h"
#include "DialogSupport.h"
#include "StbDlg.h"
#include "TextConv.h"

CPreferenceDlg::CPreferenceDlg(wxWindow* pParent)
    : wxDialog(pParent, IDD_PREFERENCE, ToDisplay(MSG_PREFERENCE_TITLE))
{
    m_staticLanguage = new wxStaticText(this, IDC_PREF_LANGUAGE_LABEL,
                                        ToDisplay(MSG_LANGUAGE_LABEL), wxDefaultPosition,
                                        wxDefaultSize, wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
    m_staticLanguage->SetSize(DialogRect(this, 7, 9, 100, 8));
    // The item index is the language number: 0 English, 1 German, 2 Korean.
    m_comboLanguage = new wxChoice(this, IDC_PREF_LANGUAGE);
    for (const std::string* pName : {&MSG_LANG_ENGLISH, &MSG_LANG_GERMAN, &MSG_LANG_KOREAN})
        m_comboLanguage->Append(ToDisplay(*pName));
    // A stored number outside 0-2 selects nothing.
    if (g_nLanguage >= 0 && g_nLanguage < static_cast<int>(m_comboLanguage->GetCount()))
        m_comboLanguage->SetSelection(g_nLanguage);
    const wxRect rcCombo = DialogRect(this, 111, 7, 140, 12);
    m_comboLanguage->SetSize(rcCombo.x, rcCombo.y, rcCombo.width, wxDefaultCoord);
    // The receiver's character set, under the language; the item index is
    // the set's number: 0 CP949, 1 Windows-1252, 2 UTF-8.
    m_staticCharset = new wxStaticText(this, IDC_PREF_CHARSET_LABEL, ToDisplay(MSG_RECEIVER_CHARSET_LABEL),
                                       wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
    m_staticCharset->SetSize(DialogRect(this, 7, 27, 100, 8));
    m_comboCharset = new wxChoice(this, IDC_PREF_CHARSET);
    for (const std::string* pName : {&MSG_CHARSET_CP949, &MSG_CHARSET_CP1252, &MSG_CHARSET_UTF8})
        m_comboCharset->Append(ToDisplay(*pName));
    m_comboCharset->SetSelection(static_cast<int>(ReceiverCodec().Charset()));
    const wxRect rcCharset = DialogRect(this, 111, 25, 140, 12);
    m_comboCharset->SetSize(rcCharset.x, rcCharset.y, rcCharset.width, wxDefaultCoord);
    m_checkShowStatus = new wxCheckBox(this, IDC_PREF_SHOW_STATUS,
                                       ToDisplay(MSG_SHOW_STATUS_LABEL));
    m_checkShowStatus->SetSize(DialogRect(this, 23, 46, 200, 10));
    m_checkShowStatus->SetValue(g_bShowStatus != 0);
    m_btnOk = new wxButton(this, wxID_OK, ToDisplay(MSG_BTN_OK));
    m_btnOk->SetSize(DialogRect(this, 64, 66, 50, 14));
    m_btnOk->SetDefault();
    m_btnCancel = new wxButton(this, wxID_CANCEL, ToDisplay(MSG_BTN_CANCEL));
    m_btnCancel->SetSize(DialogRect(this, 144, 66, 50, 14));
    SetClientSize(ConvertDialogToPixels(wxSize(258, 87)));
    CentreOnParent();

    Bind(wxEVT_BUTTON, &CPreferenceDlg::OnOK, this, wxID_OK);
}

void CPreferenceDlg::ApplySettings()
{
    // No selection (a stored language outside 0-2) gives -1, which acts as
    // English everywhere.
    g_nLanguage = m_comboLanguage->GetSelection();
    BuildCatalogue();
    if (g_pMainDlg != nullptr)
    {
        g_pMainDlg->UpdateColumnCaptions();
        // The new menu bar is exactly the language's menu, every item
        // enabled, also those that were greyed before.
        g_pMainDlg->LoadMainMenu();
        g_pMainDlg->SetTitle(ToDisplay(MSG_APP_TITLE));
    }
    g_bShowStatus = m_checkShowStatus->GetValue() ? 1 : 0;

    // A new character set shows the receiver's names anew at once. The
    // folder's bytes are read while the path field still shows them in the
    // old set.
    const int nCharset = m_comboCharset->GetSelection();
    if (nCharset != wxNOT_FOUND && nCharset != g_nReceiverCharset)
    {
        const std::string strDevicePath = g_pMainDlg != nullptr ? g_pMainDlg->GetDevicePath() : std::string();
        g_nReceiverCharset = nCharset;
        if (g_pMainDlg != nullptr)
        {
            g_pMainDlg->SetDevicePath(strDevicePath);
            g_pMainDlg->RefreshDeviceList(strDevicePath, 1, 0);
        }
    }
}

void CPreferenceDlg::OnOK(wxCommandEvent& /*event*/)
{
    ApplySettings();
    EndDialog(wxID_OK);
}
