/*
 * Shows a one-field modal dialog for a folder path, and turns typed text into a normalised
 * absolute folder path for either the PC or the receiver. OnOK only stores the trimmed text and
 * closes the dialog. The caller then passes m_strPath to ResolveHostFolder or
 * ResolveReceiverFolder. Both resolvers trim again and resolve "." and ".." by the text alone,
 * through NormaliseAbsolute. Only the host resolver expands "~" forms, through the user database,
 * and neither one checks that the folder exists.
 */
#include "GoToFolderDlg.h"

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <pwd.h>
#include <unistd.h>

#include <string_view>
#include <vector>

#include "Catalogue.h"
#include "DialogSupport.h"
#include "TextConv.h"

namespace
{

// The result is a view into str, so the caller's string must outlive it; text that is all blanks
// gives an empty view.
std::string_view Trimmed(std::string_view str)
{
    constexpr std::string_view kBlanks = " \t\r\n\v\f";
    const size_t nFirst = str.find_first_not_of(kBlanks);
    if (nFirst == std::string_view::npos)
        return {};
    const size_t nLast = str.find_last_not_of(kBlanks);
    // For example, "  /a \n" gives nFirst 2 and nLast 3, so substr(2, 2) is "/a".
    return str.substr(nFirst, nLast - nFirst + 1);
}

// An absolute path with "." and empty components dropped and ".." taking
// the component before it away (at the root it stays at the root), by the
// text alone; "/" ends it only when it is the root.
std::string NormaliseAbsolute(std::string_view strPath)
{
    std::vector<std::string_view> vecParts;
    size_t nPos = 0;
    // The "<=" makes the last component, after the final "/", get visited too; nPos then passes
    // the size and ends the loop. Example: "/a/../b" yields parts "", "a", "..", "b", which leaves
    // ["b"] and returns "/b".
    while (nPos <= strPath.size())
    {
        size_t nEnd = strPath.find('/', nPos);
        if (nEnd == std::string_view::npos)
            nEnd = strPath.size();
        const std::string_view part = strPath.substr(nPos, nEnd - nPos);
        if (part == "..")
        {
            if (!vecParts.empty())
                vecParts.pop_back();
        }
        else if (!part.empty() && part != ".")
        {
            vecParts.push_back(part);
        }
        nPos = nEnd + 1;
    }
    if (vecParts.empty())
        return "/";
    std::string strOut;
    for (std::string_view part : vecParts)
    {
        strOut += '/';
        strOut += part;
    }
    return strOut;
}

// The home folder of the user strName; empty when there is no such user.
std::string HomeOfUser(const std::string& strName)
{
    // sysconf gives -1 when the system names no limit, and a 16384-byte buffer is used then.
    long nSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> vecBuffer(static_cast<size_t>(nSize > 0 ? nSize : 16384));
    struct passwd pw {};
    struct passwd* pResult = nullptr;
    if (::getpwnam_r(strName.c_str(), &pw, vecBuffer.data(), vecBuffer.size(), &pResult) != 0 ||
        pResult == nullptr || pResult->pw_dir == nullptr)
        return {};
    return pResult->pw_dir;
}

}  // namespace

CGoToFolderDlg::CGoToFolderDlg(wxWindow* pParent)
    : wxDialog(pParent, IDD_GOTO_FOLDER, ToDisplay(MSG_GOTO_TITLE))
{
    m_staticLabel = new wxStaticText(this, IDC_GOTO_LABEL, ToDisplay(MSG_GOTO_LABEL),
                                     wxDefaultPosition, wxDefaultSize,
                                     wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
    m_staticLabel->SetSize(DialogRect(this, 7, 11, 40, 8));
    m_editPath = new wxTextCtrl(this, IDC_GOTO_PATH, wxEmptyString, wxDefaultPosition,
                                wxDefaultSize, wxBORDER_THEME);
    m_editPath->SetSize(DialogRect(this, 50, 8, 200, 14));
    m_btnOk = new wxButton(this, wxID_OK, ToDisplay(MSG_BTN_OK));
    m_btnOk->SetSize(DialogRect(this, 146, 30, 50, 14));
    m_btnOk->SetDefault();
    m_btnCancel = new wxButton(this, wxID_CANCEL, ToDisplay(MSG_BTN_CANCEL));
    m_btnCancel->SetSize(DialogRect(this, 200, 30, 50, 14));
    SetClientSize(ConvertDialogToPixels(wxSize(258, 51)));
    CentreOnParent();
    m_editPath->SetFocus();

    Bind(wxEVT_BUTTON, &CGoToFolderDlg::OnOK, this, wxID_OK);
}

bool CGoToFolderDlg::TransferDataToWindow()
{
    m_editPath->ChangeValue(ToDisplay(m_strPath));
    m_editPath->SelectAll();
    return true;
}

void CGoToFolderDlg::OnOK(wxCommandEvent& /*event*/)
{
    m_strPath = std::string(Trimmed(ToUtf8(m_editPath->GetValue())));
    EndDialog(wxID_OK);
}

std::string CGoToFolderDlg::ResolveHostFolder(const std::string& strEntered,
                                              const std::string& strBase,
                                              const std::string& strHome)
{
    const std::string_view text = Trimmed(strEntered);
    if (text.empty())
        return {};
    if (text.front() == '~')
    {
        const size_t nSlash = text.find('/');
        // For "~bob/x", nSlash is 4 and strUser is "bob". A bare "~" or "~/x" gives an empty
        // strUser, which selects strHome.
        const std::string strUser(text.substr(1, nSlash == std::string_view::npos ? text.npos : nSlash - 1));
        const std::string strHomeDir = strUser.empty() ? strHome : HomeOfUser(strUser);
        if (strHomeDir.empty())
            return {};
        // rest keeps its leading "/", so the home and the rest join without adding one; an empty
        // strHome makes "~" resolve to empty.
        const std::string_view rest = nSlash == std::string_view::npos ? std::string_view() : text.substr(nSlash);
        return NormaliseAbsolute(strHomeDir + std::string(rest));
    }
    if (text.front() == '/')
        return NormaliseAbsolute(text);
    // A strBase ending in "/" gives a doubled slash here, which NormaliseAbsolute drops as an
    // empty component.
    return NormaliseAbsolute(strBase + "/" + std::string(text));
}

std::string CGoToFolderDlg::ResolveReceiverFolder(const std::string& strEntered)
{
    const std::string_view text = Trimmed(strEntered);
    // Receiver paths have no base folder, so relative text is refused rather than resolved.
    if (text.empty() || text.front() != '/')
        return {};
    return NormaliseAbsolute(text);
}
