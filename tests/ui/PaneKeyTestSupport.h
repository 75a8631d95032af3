// Fixture of the key, context menu and Go to folder tests: the pane fixture
// with a host folder and a receiver disk of known rows, real key presses on a
// focused pane, and dialog answers.
#pragma once

#include "PaneTestSupport.h"

#include <wx/eventfilter.h>
#include <wx/uiaction.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Answers a modal dialog of type Dlg with what fnAnswer does and returns.
template <typename Dlg>
class CAnswerDialog : public wxExpectModalBase<Dlg, CAnswerDialog<Dlg>> {
public:
    explicit CAnswerDialog(std::function<int(Dlg*)> fnAnswer) : m_fnAnswer(std::move(fnAnswer)) {}

protected:
    int OnInvoked(Dlg* pDlg) const override { return m_fnAnswer(pDlg); }

private:
    std::function<int(Dlg*)> m_fnAnswer;
};

// Records the command events that reach the watched windows and stops them
// there, so that the commands themselves do not run.
class CCommandRecorder : public wxEventFilter {
public:
    explicit CCommandRecorder(std::vector<wxWindow*> vecWatched) : m_vecWatched(std::move(vecWatched))
    {
        wxEvtHandler::AddFilter(this);
    }
    ~CCommandRecorder() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override
    {
        const wxEventType eType = event.GetEventType();
        if (eType != wxEVT_BUTTON && eType != wxEVT_MENU)
            return Event_Skip;
        for (wxWindow* pWindow : m_vecWatched)
        {
            if (event.GetEventObject() == pWindow)
            {
                m_vecSeen.push_back({pWindow, event.GetId()});
                return Event_Processed;
            }
        }
        return Event_Skip;
    }

    std::vector<std::pair<wxWindow*, int>> m_vecSeen;

private:
    std::vector<wxWindow*> m_vecWatched;
};

class PaneKeyTest : public PaneTest {
protected:
    // The window a pane's key press is sent to: the list's inner row window,
    // which has the focus when the user works in the list.
    static wxWindow* KeyTarget(wxWindow* pWindow)
    {
        const wxWindowList& children = pWindow->GetChildren();
        return children.empty() ? pWindow : children.front();
    }

    // Delivers a key-down as the window system does to the focused window
    // pFocus: as a char-hook event free to travel up to the frame. Returns
    // true when something consumed it.
    static bool PressKey(wxWindow* pFocus, int nKey, int nModifiers = wxMOD_NONE)
    {
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = nKey;
        key.m_controlDown = (nModifiers & wxMOD_CONTROL) != 0;
        key.m_altDown = (nModifiers & wxMOD_ALT) != 0;
        key.m_shiftDown = (nModifiers & wxMOD_SHIFT) != 0;
        key.SetEventObject(pFocus);
        key.ResumePropagation(wxEVENT_PROPAGATE_MAX);
        pFocus->GetEventHandler()->ProcessEvent(key);
        return !key.GetSkipped();
    }

    // Gives the pane the keyboard focus in the active main window, so that
    // real key presses reach it; false when the X server gives none.
    bool FocusPane(CPaneList* pList)
    {
        m_pDlg->Raise();
        pList->SetFocus();
        return ServeEventsUntil(
            [this, pList] {
                const wxWindow* pFocus = wxWindow::FindFocus();
                return m_pDlg->IsActive() && pFocus != nullptr &&
                       (pFocus == pList || pFocus->GetParent() == pList);
            },
            2000);
    }

    // Host folder with folder "dir" and files f1 .. f6, listed: rows
    // "..", dir, f1, f2, f3, f4, f5, f6.
    void ListHostFiles()
    {
        std::filesystem::create_directories(m_host / "dir");
        for (int i = 1; i <= 6; ++i)
            MakeFile(m_host / ("f" + std::to_string(i)), 10);
        m_pDlg->RefreshHostList(m_host.string(), 1, 0);
        ASSERT_EQ(Names(m_pDlg->m_listHost),
                  (std::vector<std::string>{"..", "dir", "f1", "f2", "f3", "f4", "f5", "f6"}));
    }

    // Receiver disk with folders Alpha, MP3 and music (holding a file) and
    // files a.ts, b.ts, c.ts, connected and listed at "/".
    void ListDeviceRoot()
    {
        std::filesystem::create_directories(m_disk / "Alpha");
        std::filesystem::create_directories(m_disk / "MP3");
        std::filesystem::create_directories(m_disk / "music");
        MakeFile(m_disk / "music" / "song.mp3", 100);
        for (const char* pszName : {"a.ts", "b.ts", "c.ts"})
            MakeFile(m_disk / pszName, 100);
        Connect();
        ASSERT_EQ(m_pDlg->RefreshDeviceList("/", 1, 0), 1);
        ASSERT_EQ(Names(m_pDlg->m_listDevice),
                  (std::vector<std::string>{"Alpha", "MP3", "music", "a.ts", "b.ts", "c.ts"}));
    }

    // Clicks the device row strName (selection and the click's rules).
    void ClickDeviceRow(const std::string& strName)
    {
        SelectOnly(m_pDlg->m_listDevice, strName);
        m_pDlg->OnDeviceListClick();
    }

    // The names of the selected rows.
    static std::vector<std::string> SelectedNames(const CPaneList* pList)
    {
        std::vector<std::string> vecNames;
        for (long nRow : pList->SelectedRows())
            vecNames.push_back(pList->RowName(nRow));
        return vecNames;
    }
};
