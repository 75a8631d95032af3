// Helpers shared by the small dialogs: placing controls in dialog units, the
// program's message box, and the name check run when OK is pressed.
#pragma once

#include <wx/gdicmn.h>
#include <wx/modalhook.h>

#include <string>

class CNameCodec;

class wxWindow;
class wxString;

// A rectangle given in dialog units (x, y, width, height), in pixels for the
// dialog's font.
wxRect DialogRect(wxWindow* pDialog, int x, int y, int w, int h);

// Every modal dialog and message box of the program opens over the main
// window: it is transient for it and centred on it (kept on the main
// window's display), whatever parent it was made with. One hook on every
// modal show does this, so no dialog has to; the main window owns it, and
// it is active from its construction to its destruction.
class CDialogPlacement : public wxModalDialogHook {
public:
    CDialogPlacement() { Register(); }

protected:
    int Enter(wxDialog* pDialog) override;
    void Exit(wxDialog* /*pDialog*/) override {}
};

// Where a dialog made for pOwner is centred: the main window while it is
// shown, else pOwner's top-level window (null: none).
wxWindow* DialogAnchor(wxWindow* pOwner);

// The owner of a message box asked for pOwner: pOwner itself, or without
// one the main window while it exists, so that the box is transient for it.
wxWindow* MessageBoxOwner(wxWindow* pOwner);

// A message box owned by pOwner: OK button only, the program's name as
// caption.
void ShowDialogMessage(wxWindow* pOwner, const std::string& strText);

// The check behind OK of Make Directory and Rename: strMember takes the
// entered text trimmed; an empty name shows strEmptyText, a forbidden
// character MSG_INVALID_NAME_CHAR, more than kMaxEntryNameBytes bytes the
// too-long text, each in a message box owned by pOwner. True when the name
// passes. With pReceiverCodec the name is a receiver's: a character its set
// cannot hold is refused (MSG_NAME_NOT_REPRESENTABLE), and the limit counts
// its bytes in that set.
bool AcceptEnteredName(wxWindow* pOwner, const wxString& entered, std::string& strMember,
                       const std::string& strEmptyText, const CNameCodec* pReceiverCodec = nullptr);
