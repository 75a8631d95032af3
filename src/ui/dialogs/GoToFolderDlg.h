// CGoToFolderDlg: asks for a folder to show in a pane (Ctrl+L).
//
// The caller sets m_strPath (the pane's folder, as text) before DoModal; the
// field starts with it, all selected, so typing replaces it. On OK
// m_strPath holds the entered text, trimmed; Cancel leaves it unchanged.
// Whether the folder exists is for the caller to find out: the dialog only
// asks. The helpers below turn the entered text into a folder path.
#pragma once

#include <wx/dialog.h>

#include <string>

class wxButton;
class wxStaticText;
class wxTextCtrl;

enum : int {
    IDD_GOTO_FOLDER = 190,
    IDC_GOTO_PATH = 1040,
    IDC_GOTO_LABEL = 1041,
};

class CGoToFolderDlg : public wxDialog {
public:
    explicit CGoToFolderDlg(wxWindow* pParent = nullptr);

    // Shows the dialog modally; wxID_OK or wxID_CANCEL.
    int DoModal() { return ShowModal(); }

    bool TransferDataToWindow() override;

    // A PC folder for entered text, as a user of a Linux desktop expects:
    // "~" and "~/x" below strHome, "~name" below that user's home, an
    // absolute path as it is, anything else relative to strBase; then "."
    // and ".." resolved by the text and no "/" at the end (except the root
    // itself). Empty when the text is empty or names an unknown user.
    static std::string ResolveHostFolder(const std::string& strEntered, const std::string& strBase,
                                         const std::string& strHome);
    // A receiver folder for entered text: only an absolute path (starting
    // with "/") is one; doubled "/", "." and ".." are resolved by the text
    // (never above the root) and no "/" ends it except the root itself.
    // Empty when the text is not absolute.
    static std::string ResolveReceiverFolder(const std::string& strEntered);

    // The entered text (UTF-8).
    std::string m_strPath;

    wxStaticText* m_staticLabel = nullptr;  // IDC_GOTO_LABEL
    wxTextCtrl* m_editPath = nullptr;       // IDC_GOTO_PATH
    wxButton* m_btnOk = nullptr;
    wxButton* m_btnCancel = nullptr;

private:
    void OnOK(wxCommandEvent& event);
};
