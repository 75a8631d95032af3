// The pane commands: new folder, rename, delete and refresh on the PC pane
// (a temporary host folder) and on the receiver pane (the emulated receiver
// serving a temporary folder), with the dialogs' answers scripted.
#include "PaneTestSupport.h"
#include "UiTestSupport.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/listbox.h>
#include <wx/textctrl.h>

#include "AppSettings.h"
#include "Catalogue.h"
#include "DeviceToolDlg.h"
#include "EmulatedReceiver.h"
#include "HostToolDlg.h"
#include "MakeDirDlg.h"
#include "ReceiverLink.h"
#include "RenameDlg.h"
#include "main/StbDlg.h"

namespace fs = std::filesystem;

namespace
{

// Answers the Make Directory dialog with a name (or Cancel).
class CExpectMakeDir : public wxExpectModalBase<CMakeDirDlg, CExpectMakeDir> {
public:
    // nAnswer defaults to wxID_OK; tests pass wxID_CANCEL to check that a cancelled dialog makes
    // nothing and, in the depth tests, that the dialog was reached at all.
    explicit CExpectMakeDir(std::string strName, int nAnswer = wxID_OK)
        : m_strName(std::move(strName)), m_nAnswer(nAnswer)
    {
    }

protected:
    // Runs in place of the modal loop. It fills in the dialog's name field as if the user had
    // typed it, then returns the scripted button as the modal result.
    int OnInvoked(CMakeDirDlg* pDlg) const override
    {
        // The name is filled in even when the answer is Cancel, so the command has to check the
        // result rather than the field.
        pDlg->m_strName = m_strName;
        return m_nAnswer;
    }

private:
    // Name to hand back, kept byte for byte, including repeated spaces.
    std::string m_strName;
    int m_nAnswer;
};

// Answers the Rename dialog with a new name and records the current name it
// was given.
class CExpectRename : public wxExpectModalBase<CRenameDlg, CExpectRename> {
public:
    // pCurrent is shared with the test, which reads it after the dialog closes; OnInvoked is const
    // but can still write through the pointer.
    CExpectRename(std::string strNewName, std::shared_ptr<std::string> pCurrent)
        : m_strNewName(std::move(strNewName)), m_pCurrent(std::move(pCurrent))
    {
    }

protected:
    // Records the name the command offered before filling in the new one, so a test can see which
    // selected row the command picked.
    int OnInvoked(CRenameDlg* pDlg) const override
    {
        *m_pCurrent = pDlg->m_strCurrentName;
        pDlg->m_strNewName = m_strNewName;
        return wxID_OK;
    }

private:
    std::string m_strNewName;
    std::shared_ptr<std::string> m_pCurrent;
};

// Writes strText, or "data" by default, in binary mode so that ReadFile returns exactly these
// bytes.
void WriteFile(const fs::path& path, const std::string& strText = "data")
{
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before any check reads it.
    std::ofstream(path, std::ios::binary) << strText;
}

// Returns the whole file as one string; a missing file gives an empty string because the stream
// fails and yields no characters.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Index of a line in vecLines, or -1.
long LineIndex(const std::vector<std::string>& vecLines, const std::string& strLine)
{
    // Finds only the first match, so a line that appears twice is placed by its first occurrence;
    // the tests compare these indexes to check the order of the status lines.
    const auto it = std::find(vecLines.begin(), vecLines.end(), strLine);
    return it == vecLines.end() ? -1 : static_cast<long>(it - vecLines.begin());
}

// Fixture over PaneTest that also keeps the dialog's two tool panes and adds helpers for selecting
// rows, answering dialogs and counting receiver commands.
class PaneCommandsTest : public PaneTest {
protected:
    // The base SetUp must run first, because it creates m_pDlg, whose tool panes are read here.
    void SetUp() override
    {
        PaneTest::SetUp();
        // dynamic_cast gives nullptr if the pane is some other type; the assertions below then
        // stop the test before any command runs.
        m_pHostTool = dynamic_cast<CHostToolDlg*>(m_pDlg->m_dlgHostTool);
        m_pDeviceTool = dynamic_cast<CDeviceToolDlg*>(m_pDlg->m_dlgDeviceTool);
        ASSERT_NE(m_pHostTool, nullptr);
        ASSERT_NE(m_pDeviceTool, nullptr);
    }

    // g_bShowStatus is a global that one test sets to 0, so it is set back to 1 here; otherwise
    // later tests would run with status lines switched off.
    void TearDown() override
    {
        PaneTest::TearDown();
        g_bShowStatus = 1;
    }

    // Connects to the emulated receiver serving m_disk and shows strFolder.
    void ConnectAt(const std::string& strFolder)
    {
        // Connect comes from PaneTest; the folder is then changed on the receiver and shown in the
        // pane.
        Connect();
        ShowDeviceFolder(strFolder);
    }
    // The receiver's current directory is changed first and the pane is refreshed second, so the
    // listing comes from the folder just entered. Both steps must succeed: ChangeDir has to return
    // RL_OK and RefreshDeviceList has to return 1.
    void ShowDeviceFolder(const std::string& strFolder)
    {
        ASSERT_EQ(m_pLink->ChangeDir(strFolder), RL_OK);
        ASSERT_EQ(m_pDlg->RefreshDeviceList(strFolder, 1, 0), 1);
    }
    // The refresh result is not checked; the host tests check rows and files directly instead.
    void ShowHostFolder(const fs::path& folder) { m_pDlg->RefreshHostList(folder.string(), 1, 0); }

    // Selects the rows of these names only.
    static void Select(CPaneList* pList, const std::vector<std::string>& vecNames)
    {
        // Clearing first makes the selection exactly vecNames. Every row with a matching name is
        // selected, and a name with no row is reported but does not stop the test.
        pList->ClearSelection();
        for (const std::string& strName : vecNames)
        {
            bool bFound = false;
            for (long i = 0; i < pList->RowCount(); ++i)
            {
                if (pList->RowName(i) == strName)
                {
                    pList->SelectRow(i);
                    bFound = true;
                }
            }
            EXPECT_TRUE(bFound) << "no row " << strName;
        }
    }
    // Looks in the pane's rows, not its selection, so it shows whether the last listing after a
    // command still holds the entry.
    static bool HasRow(const CPaneList* pList, const std::string& strName)
    {
        const auto& rows = pList->Rows();
        return std::any_of(rows.begin(), rows.end(),
                           [&](const PaneRow& row) { return row.strName == strName; });
    }

    // Runs fn expecting exactly one message box; returns its text.
    template <class F>
    std::string MessageOf(F fn)
    {
        // Shared so the test can read what CExpectMessageBox recorded. The message box must also
        // carry the caption checked below; only the message text is returned.
        auto pShown = std::make_shared<ShownMessageBox>();
        wxTEST_DIALOG(fn(), CExpectMessageBox(wxID_OK, pShown));
        EXPECT_EQ(pShown->caption.utf8_string(), "Quorvane");
        return pShown->message.utf8_string();
    }

    // Runs a delete command, answering its one question with nAnswer;
    // returns what the question showed.
    template <class F>
    ShownMessageBox AnswerDelete(F fn, int nAnswer = wxID_YES)
    {
        // Returns a copy of the record: caption, message, style and nCount, the number of times
        // the box was shown. Callers use these to check the question.
        auto pShown = std::make_shared<ShownMessageBox>();
        wxTEST_DIALOG(fn(), CExpectMessageBox(nAnswer, pShown));
        return *pShown;
    }

    // Receiver command blocks with this opcode sent since the last ClearCalls.
    int CommandCount(char cOpcode) const
    {
        // Counts the 23-byte bulk writes whose byte at offset 15 equals cOpcode. Each comparison
        // adds 1 when true and 0 when false, so, for example, three matching writes among ten
        // calls give 3.
        int n = 0;
        for (const EmuCall& call : m_pEmulator->Calls())
            n += call.kind == EmuCall::BulkWrite && call.data.size() == 23 &&
                 call.data[15] == static_cast<uint8_t>(cOpcode);
        return n;
    }

    // Set by SetUp and owned by the dialog; the fixture only points at them.
    CHostToolDlg* m_pHostTool = nullptr;
    CDeviceToolDlg* m_pDeviceTool = nullptr;
};

// ---------------------------------------------------------------- PC pane

TEST_F(PaneCommandsTest, HostNewFolderThroughTheToolMenu)
{
    // The pane has to be listed first, so that the new row can be found afterwards.
    ShowHostFolder(m_host);
    wxCommandEvent menu(wxEVT_MENU, WxCommandId(IDM_HOST_NEW_FOLDER));
    // The menu posts the command to the host toolbar; serving the queue runs it.
    wxTEST_DIALOG((m_pDlg->GetEventHandler()->ProcessEvent(menu), ServeEvents()),
                  CExpectMakeDir("New  one"));
    // The two spaces are kept, which shows the name is used exactly as entered.
    EXPECT_TRUE(fs::is_directory(m_host / "New  one"));
    EXPECT_TRUE(HasRow(m_pDlg->m_listHost, "New  one"));
    // Cancel makes nothing.
    wxTEST_DIALOG(m_pHostTool->OnNewFolder(), CExpectMakeDir("other", wxID_CANCEL));
    EXPECT_FALSE(fs::exists(m_host / "other"));
}

// The paths are never created: SetHostPath only sets the pane's path, and the depth check counts
// its separators.
TEST_F(PaneCommandsTest, HostNewFolderDepthRule)
{
    // Nine "/" open the dialog, ten refuse before it.
    m_pDlg->SetHostPath("/a/b/c/d/e/f/g/h/i");
    // Cancel here proves the dialog opened; with ten separators, MessageOf instead expects a
    // message box and no dialog.
    wxTEST_DIALOG(m_pHostTool->OnNewFolder(), CExpectMakeDir("x", wxID_CANCEL));
    m_pDlg->SetHostPath("/a/b/c/d/e/f/g/h/i/j");
    EXPECT_EQ(MessageOf([&] { m_pHostTool->OnNewFolder(); }), "Further sub-directory is too deep");
}

// With b and c selected, only the first selected row, b, is renamed, and c is left as it was.
TEST_F(PaneCommandsTest, HostRenameFirstSelectedOnlyNeverReplacing)
{
    WriteFile(m_host / "a", "A");
    WriteFile(m_host / "b", "B");
    WriteFile(m_host / "c", "C");
    ShowHostFolder(m_host);
    Select(m_pDlg->m_listHost, {"b", "c"});
    auto pCurrent = std::make_shared<std::string>();
    // The recorded current name has to be "b", which confirms the command offered the first
    // selected row.
    wxTEST_DIALOG(m_pHostTool->OnRename(), CExpectRename("z", pCurrent));
    EXPECT_EQ(*pCurrent, "b");
    EXPECT_EQ(ReadFile(m_host / "z"), "B");
    EXPECT_FALSE(fs::exists(m_host / "b"));
    EXPECT_EQ(ReadFile(m_host / "c"), "C");
    EXPECT_TRUE(HasRow(m_pDlg->m_listHost, "z"));

    // A new name that exists leaves both entries as they were.
    Select(m_pDlg->m_listHost, {"a"});
    // Renaming a to the existing c must not overwrite c, and a has to keep its own content.
    wxTEST_DIALOG(m_pHostTool->OnRename(), CExpectRename("c", pCurrent));
    EXPECT_EQ(ReadFile(m_host / "a"), "A");
    EXPECT_EQ(ReadFile(m_host / "c"), "C");
}

// With nothing selected, both commands show the same message instead of opening a dialog.
TEST_F(PaneCommandsTest, HostRenameAndDeleteNeedASelection)
{
    ShowHostFolder(m_host);
    m_pDlg->m_listHost->ClearSelection();
    EXPECT_EQ(MessageOf([&] { m_pHostTool->OnRename(); }), "Select file or directory");
    EXPECT_EQ(MessageOf([&] { m_pHostTool->OnDelete(); }), "Select file or directory");
}

TEST_F(PaneCommandsTest, HostDeleteTreeInPostOrderWithoutFollowingLinks)
{
    // D holds f, S/g, and a link to a folder outside the tree.
    const fs::path sub = m_host / "sub";
    // Builds D with a file, a nested folder holding a file, and L, a link to a folder outside the
    // tree that has to survive.
    fs::create_directories(sub / "D" / "S");
    WriteFile(sub / "D" / "f");
    WriteFile(sub / "D" / "S" / "g");
    fs::create_directories(m_host / "outside");
    WriteFile(m_host / "outside" / "keep");
    fs::create_directory_symlink(m_host / "outside", sub / "D" / "L");
    WriteFile(sub / "ro");
    // Leaves only the owner-read bit set; the file is still expected to be deleted.
    fs::permissions(sub / "ro", fs::perms::owner_read);
    WriteFile(sub / ".profile");
    ShowHostFolder(sub);
    // ".." is skipped and ".profile" is expected to remain, so only D and ro are deleted. That is
    // why the question's caption is D.
    Select(m_pDlg->m_listHost, {"..", "D", "ro", ".profile"});

    // The delete button event goes through the host tool's own event handler, just as a click
    // would.
    wxCommandEvent del(wxEVT_BUTTON, IDC_HOST_DELETE);
    const ShownMessageBox shown =
        AnswerDelete([&] { m_pHostTool->GetEventHandler()->ProcessEvent(del); });
    EXPECT_EQ(shown.caption, "D") << "the first row that is deleted";

    const std::string strD = (sub / "D").string();
    // There has to be one status line per entry removed: f, S/g, L, S, D and ro. L counts as a
    // file, and .profile gives no line.
    const std::vector<std::string> vecLines = StatusLines();
    const long nF = LineIndex(vecLines, "Delete file : " + strD + "/f");
    const long nG = LineIndex(vecLines, "Delete file : " + strD + "/S/g");
    const long nL = LineIndex(vecLines, "Delete file : " + strD + "/L");
    const long nS = LineIndex(vecLines, "Delete direcotry : " + strD + "/S");
    const long nD = LineIndex(vecLines, "Delete direcotry : " + strD);
    const long nRo = LineIndex(vecLines, "Delete file : " + (sub / "ro").string());
    ASSERT_EQ(vecLines.size(), 6u) << ::testing::PrintToString(vecLines);
    for (long n : {nF, nG, nL, nS, nD, nRo})
        EXPECT_GE(n, 0) << ::testing::PrintToString(vecLines);
    // A folder's contents come before the folder itself: g before S, and S, f and L before D.
    EXPECT_LT(nG, nS);
    EXPECT_LT(nS, nD);
    EXPECT_LT(nF, nD);
    EXPECT_LT(nL, nD);
    // D comes before ro only because of pane order, so the check does not depend on the order the
    // walk happens to use.
    EXPECT_LT(nD, nRo);  // folders come first in the pane

    EXPECT_FALSE(fs::exists(sub / "D"));
    EXPECT_FALSE(fs::exists(sub / "ro"));  // read-only, deleted all the same
    EXPECT_TRUE(fs::exists(sub / ".profile"));
    EXPECT_TRUE(fs::exists(m_host / "outside" / "keep"));  // the link was not entered
    EXPECT_FALSE(HasRow(m_pDlg->m_listHost, "D"));
    EXPECT_TRUE(HasRow(m_pDlg->m_listHost, ".."));
}

TEST_F(PaneCommandsTest, HostDeleteWithStatusOffAndAVanishedFile)
{
    WriteFile(m_host / "gone");
    fs::create_directories(m_host / "T");
    WriteFile(m_host / "T" / "x");
    ShowHostFolder(m_host);
    fs::remove(m_host / "gone");  // removed outside the program since the listing

    Select(m_pDlg->m_listHost, {"gone"});
    AnswerDelete([&] { m_pHostTool->OnDelete(); });
    // Status lines are on here, yet the vanished file gives none, while its row still leaves the
    // pane.
    EXPECT_TRUE(StatusLines().empty());
    EXPECT_FALSE(HasRow(m_pDlg->m_listHost, "gone"));

    // TearDown sets this back to 1.
    g_bShowStatus = 0;
    Select(m_pDlg->m_listHost, {"T"});
    AnswerDelete([&] { m_pHostTool->OnDelete(); });
    EXPECT_FALSE(fs::exists(m_host / "T"));
    EXPECT_TRUE(StatusLines().empty());
}

// ---------------------------------------------------------- receiver pane

TEST_F(PaneCommandsTest, DeviceNewFolderAtRootAndInSubFolder)
{
    fs::create_directories(m_disk / "A");
    // ConnectAt lists the root, so a folder made now is created in m_disk itself.
    ConnectAt("/");
    wxTEST_DIALOG(m_pDeviceTool->OnNewFolder(), CExpectMakeDir("top"));
    EXPECT_TRUE(fs::is_directory(m_disk / "top"));
    EXPECT_TRUE(HasRow(m_pDlg->m_listDevice, "top"));

    ShowDeviceFolder("/A");
    // Clearing the call log makes CommandCount see only the menu-driven command below.
    m_pEmulator->ClearCalls();
    wxCommandEvent menu(wxEVT_MENU, WxCommandId(IDM_DEVICE_NEW_FOLDER));
    // Like the host menu, the receiver menu's command only runs once ServeEvents drains the event
    // queue.
    wxTEST_DIALOG((m_pDlg->GetEventHandler()->ProcessEvent(menu), ServeEvents()),
                  CExpectMakeDir("B"));
    EXPECT_TRUE(fs::is_directory(m_disk / "A" / "B"));
    EXPECT_TRUE(HasRow(m_pDlg->m_listDevice, "B"));
    EXPECT_EQ(CommandCount('L'), 1) << "the disk space is shown again";

    // The receiver refuses an existing name: reset and a status line.
    m_pEmulator->ClearCalls();
    // The second B is refused; the status line carries the full receiver path built from the
    // pane's path and the name.
    wxTEST_DIALOG(m_pDeviceTool->OnNewFolder(), CExpectMakeDir("B"));
    EXPECT_EQ(StatusLines().back(), "Make directory failed : /A/B");
}

TEST_F(PaneCommandsTest, DeviceNewFolderDepthRule)
{
    ConnectAt("/");
    // The same nine and ten separator limit as on the host side, this time applied to the receiver
    // pane's path.
    m_pDlg->SetDevicePath("/a/b/c/d/e/f/g/h/i");
    wxTEST_DIALOG(m_pDeviceTool->OnNewFolder(), CExpectMakeDir("x", wxID_CANCEL));
    m_pDlg->SetDevicePath("/a/b/c/d/e/f/g/h/i/j");
    EXPECT_EQ(MessageOf([&] { m_pDeviceTool->OnNewFolder(); }),
              "Further sub-directory is too deep");
}

TEST_F(PaneCommandsTest, DeviceRenameFirstSelectedOnly)
{
    fs::create_directories(m_disk / "W");
    WriteFile(m_disk / "W" / "one", "1");
    WriteFile(m_disk / "W" / "two", "2");
    ConnectAt("/W");
    // Only the first selected row, one, is renamed; two keeps its content.
    Select(m_pDlg->m_listDevice, {"one", "two"});
    auto pCurrent = std::make_shared<std::string>();
    wxTEST_DIALOG(m_pDeviceTool->OnRename(), CExpectRename("uno", pCurrent));
    EXPECT_EQ(*pCurrent, "one");
    EXPECT_EQ(ReadFile(m_disk / "W" / "uno"), "1");
    EXPECT_EQ(ReadFile(m_disk / "W" / "two"), "2");
    EXPECT_TRUE(HasRow(m_pDlg->m_listDevice, "uno"));

    m_pDlg->m_listDevice->ClearSelection();
    EXPECT_EQ(MessageOf([&] { m_pDeviceTool->OnRename(); }), "Select file or directory");

    // Refused by the receiver (the target exists): reset and both paths.
    Select(m_pDlg->m_listDevice, {"two"});
    // Renaming two to the existing uno is refused by the receiver, and the status line names both
    // paths.
    wxTEST_DIALOG(m_pDeviceTool->OnRename(), CExpectRename("uno", pCurrent));
    EXPECT_EQ(StatusLines().back(), "Rename failed : /W/two -> /W/uno");
}

TEST_F(PaneCommandsTest, DeviceDeleteNestedTreeDepthFirst)
{
    const fs::path w = m_disk / "W";
    fs::create_directories(w / "T" / "U" / "V");
    WriteFile(w / "T" / "f1");
    WriteFile(w / "T" / "U" / "f2");
    WriteFile(w / "T" / "U" / "V" / "f3");
    WriteFile(w / "x");
    WriteFile(w / ".keep");
    ConnectAt("/W");
    // ".." and ".keep" are selected but have to survive; T and x are the only ones deleted.
    Select(m_pDlg->m_listDevice, {"..", "T", "x", ".keep"});
    // Cleared after the connection, so the 'J' count below covers only the delete and the
    // relisting that follows it.
    m_pEmulator->ClearCalls();

    wxCommandEvent menu(wxEVT_MENU, WxCommandId(IDM_DEVICE_DELETE));
    // The comma operator posts the menu command and then serves the queue, so the question appears
    // inside AnswerDelete.
    AnswerDelete([&] { m_pDlg->GetEventHandler()->ProcessEvent(menu), ServeEvents(); });

    // The emulated receiver lists names in byte order: U before f1.
    const std::vector<std::string> vecExpected = {
        "Delete : /W/T/U/V/f3", "Delete : /W/T/U/V", "Delete : /W/T/U/f2", "Delete : /W/T/U",
        "Delete : /W/T/f1",     "Delete : /W/T",     "Delete : /W/x"};
    // Exact order: each folder's contents come before the folder itself, and the depth-first walk
    // finishes inside T before it reaches x.
    EXPECT_EQ(StatusLines(), vecExpected);
    EXPECT_FALSE(fs::exists(w / "T"));
    EXPECT_FALSE(fs::exists(w / "x"));
    EXPECT_TRUE(fs::exists(w / ".keep"));
    // Back in the folder the user was in, listed once at the end.
    EXPECT_EQ(m_pDlg->m_editDevicePath->GetValue().utf8_string(), "/W");
    EXPECT_EQ(m_pEmulator->CurrentDir(), "/W");
    // Four 'J' commands: one listing each for T, U and V during the walk, plus one final listing
    // for the pane.
    EXPECT_EQ(CommandCount('J'), 4) << "T, U and V, then the pane once";
    EXPECT_FALSE(HasRow(m_pDlg->m_listDevice, "T"));
    EXPECT_TRUE(HasRow(m_pDlg->m_listDevice, ".keep"));
}

// The toolbar offers Delete by the first selected row: a protected folder
// later in the selection is still never deleted, and the rest is.
TEST_F(PaneCommandsTest, DeviceDeleteLeavesTheProtectedFoldersWhereverTheyAreSelected)
{
    fs::create_directories(m_disk / "MP3" / "Jazz");
    WriteFile(m_disk / "MP3" / "Jazz" / "a.mp3");
    fs::create_directories(m_disk / "Image");
    WriteFile(m_disk / "Alpha");
    ConnectAt("/");
    // Alpha comes first in the selection, so the toolbar offers Delete; MP3 and Image later in the
    // selection still have to be kept.
    Select(m_pDlg->m_listDevice, {"Alpha", "MP3", "Image"});

    wxCommandEvent menu(wxEVT_MENU, WxCommandId(IDM_DEVICE_DELETE));
    AnswerDelete([&] { m_pDlg->GetEventHandler()->ProcessEvent(menu), ServeEvents(); });

    EXPECT_FALSE(fs::exists(m_disk / "Alpha"));
    // Both the nested file under MP3 and the Image folder survive the delete.
    EXPECT_TRUE(fs::exists(m_disk / "MP3" / "Jazz" / "a.mp3"));
    EXPECT_TRUE(fs::exists(m_disk / "Image"));
    const std::vector<std::string> vecLines = StatusLines();
    // A failure line for /MP3 is required; no line is checked for Image.
    EXPECT_NE(std::find(vecLines.begin(), vecLines.end(), MSG_DELETE_FAILED + " : /MP3"), vecLines.end());
}

TEST_F(PaneCommandsTest, DeviceDeleteNeverWalksTheDotEntriesOfAListing)
{
    // A receiver that lists "." and ".." inside every folder: walking them
    // would enter the folder itself again or delete its parent's content.
    fs::create_directories(m_disk / "W" / "T" / "U");
    WriteFile(m_disk / "W" / "T" / "U" / "g");
    WriteFile(m_disk / "W" / "keep");
    ConnectAt("/W");
    // Switched on after the pane was listed, so only the listings made during the delete walk
    // contain "." and "..".
    m_pEmulator->SetListDots(true);
    Select(m_pDlg->m_listDevice, {"T"});
    AnswerDelete([&] { m_pDeviceTool->OnDelete(); });
    // Exactly one line each for g, U and T. A walk into "." or ".." would add more lines, or would
    // delete keep.
    const std::vector<std::string> vecExpected = {"Delete : /W/T/U/g", "Delete : /W/T/U",
                                                  "Delete : /W/T"};
    EXPECT_EQ(StatusLines(), vecExpected);
    EXPECT_TRUE(fs::exists(m_disk / "W" / "keep"));
}

TEST_F(PaneCommandsTest, DeviceDeleteStopsAFolderAtARefusedFile)
{
    // Two trees of the same shape: the first run finds the call that deletes
    // U/g, the second fails exactly that call.
    for (const char* pTree : {"P", "Q"})
    {
        fs::create_directories(m_disk / pTree / "T" / "U");
        WriteFile(m_disk / pTree / "T" / "U" / "g");
        WriteFile(m_disk / pTree / "T" / "U" / "i");
        WriteFile(m_disk / pTree / "T" / "h");
    }
    ConnectAt("/P");
    Select(m_pDlg->m_listDevice, {"T"});
    // Cleared right before the delete, so positions in the call log count from the start of this
    // command.
    m_pEmulator->ClearCalls();
    AnswerDelete([&] { m_pDeviceTool->OnDelete(); });
    ASSERT_FALSE(fs::exists(m_disk / "P" / "T"));
    int nCall = 0;
    const std::vector<EmuCall> vecCalls = m_pEmulator->Calls();
    // Finds the first 'T' command block; the test takes it to be the one deleting U/g.
    for (size_t i = 0; i < vecCalls.size(); ++i)
    {
        if (vecCalls[i].kind == EmuCall::BulkWrite && vecCalls[i].data.size() == 23 &&
            vecCalls[i].data[15] == 'T')
        {
            // Stored as i + 1, so 0 stays free to mean not found; the same one-based count is
            // passed to FailCall.
            nCall = static_cast<int>(i) + 1;
            break;
        }
    }
    ASSERT_GT(nCall, 0);

    // Q is listed normally before the failure is armed, and clearing the status list leaves only
    // this run's lines.
    ShowDeviceFolder("/Q");
    m_pDlg->m_listStatus->Clear();
    Select(m_pDlg->m_listDevice, {"T"});
    m_pEmulator->ClearCalls();
    // The call log is cleared first so the count lines up with the first run, and then only the g
    // deletion is made to fail.
    m_pEmulator->FailCall(nCall);
    AnswerDelete([&] { m_pDeviceTool->OnDelete(); });

    // After g fails, the rest of U, including i and U itself, gets no line. h is still deleted,
    // and T fails because it is not empty.
    const std::vector<std::string> vecExpected = {"Delete failed : /Q/T/U/g", "Delete : /Q/T/h",
                                                  "Delete failed : /Q/T"};
    EXPECT_EQ(StatusLines(), vecExpected);
    EXPECT_TRUE(fs::exists(m_disk / "Q" / "T" / "U" / "g"));
    EXPECT_TRUE(fs::exists(m_disk / "Q" / "T" / "U" / "i")) << "the rest of U is left";
    EXPECT_FALSE(fs::exists(m_disk / "Q" / "T" / "h"));
    // The pane ends in /Q, and T stays listed because it still exists.
    EXPECT_EQ(m_pDlg->m_editDevicePath->GetValue().utf8_string(), "/Q");
    EXPECT_TRUE(HasRow(m_pDlg->m_listDevice, "T"));
}

TEST_F(PaneCommandsTest, DeviceCommandsWithoutConnectionReportFailures)
{
    // A fresh emulator and link are created, but Connect is never called, so the link is not
    // connected when the command runs.
    m_pEmulator = std::make_unique<CEmulatedReceiver>(m_disk.string());
    m_pEmulator->Install();
    m_pLink = std::make_unique<CReceiverLink>();
    // Commands reach the receiver through this global, so it has to point at the unconnected link.
    g_pReceiver = m_pLink.get();
    m_pDlg->SetDevicePath("/");
    wxTEST_DIALOG(m_pDeviceTool->OnNewFolder(), CExpectMakeDir("n"));
    // The failure line is built from the path "/" and the name; nothing is created on the disk.
    EXPECT_EQ(StatusLines().back(), "Make directory failed : /n");
    EXPECT_FALSE(fs::exists(m_disk / "n"));
}


// ------------------------------------------------------ safety of the commands

TEST_F(PaneCommandsTest, EveryDeleteCommandAsksOnceAndNoKeepsEverything)
{
    // The toolbar buttons and the Tool menu of both panes.
    fs::create_directories(m_host / "H" / "sub");
    WriteFile(m_host / "H" / "sub" / "f");
    fs::create_directories(m_disk / "R" / "sub");
    WriteFile(m_disk / "R" / "sub" / "f");
    ConnectAt("/");
    ShowHostFolder(m_host);
    // pszWhat labels the failure trace, fnDelete triggers one way in, and gone is the folder that
    // has to vanish on Yes.
    struct Case {
        const char* pszWhat;
        std::function<void()> fnDelete;
        fs::path gone;
    };
    // The event object is set to the tool pane before its own handler processes the event, the
    // same way a button click would arrive.
    auto button = [](wxWindow* pTool, int nId) {
        return [pTool, nId] {
            wxCommandEvent event(wxEVT_BUTTON, nId);
            event.SetEventObject(pTool);
            pTool->GetEventHandler()->ProcessEvent(event);
        };
    };
    // Menu commands are posted, so ServeEvents is needed to run them before the lambda returns.
    auto menu = [this](int nMenuId) {
        return [this, nMenuId] {
            wxCommandEvent event(wxEVT_MENU, WxCommandId(nMenuId));
            event.SetEventObject(m_pDlg);
            m_pDlg->GetEventHandler()->ProcessEvent(event);
            ServeEvents();
        };
    };
    const Case aCases[] = {
        {"host toolbar", button(m_pHostTool, IDC_HOST_DELETE), m_host / "H"},
        {"host Tool menu", menu(IDM_HOST_DELETE), m_host / "H"},
        {"device toolbar", button(m_pDeviceTool, IDC_DEVICE_DELETE), m_disk / "R"},
        {"device Tool menu", menu(IDM_DEVICE_DELETE), m_disk / "R"},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszWhat);
        // A folder directly under m_host means a host case; the device cases have their folder
        // directly under m_disk.
        const bool bHost = c.gone.parent_path() == m_host;
        CPaneList* pList = bHost ? m_pDlg->m_listHost : m_pDlg->m_listDevice;
        // The host selection includes "..", which has to be skipped, so the caption is still the
        // folder's name.
        auto reselect = [&] { bHost ? Select(pList, {"..", "H"}) : Select(pList, {"R"}); };

        reselect();
        // On No, the question has to have been shown exactly once, as a Yes/No box, and the tree
        // has to be untouched.
        ShownMessageBox shown = AnswerDelete(c.fnDelete, wxID_NO);
        EXPECT_EQ(shown.nCount, 1);
        EXPECT_EQ(shown.message.utf8_string(), "Selected file will be deleted. Continue?");
        EXPECT_EQ(shown.caption.utf8_string(), bHost ? "H" : "R");
        EXPECT_TRUE(shown.nStyle & wxYES_NO);
        EXPECT_TRUE(fs::exists(c.gone / "sub" / "f"));

        reselect();
        // On Yes, the question is again shown once and the folder is gone.
        shown = AnswerDelete(c.fnDelete, wxID_YES);
        EXPECT_EQ(shown.nCount, 1);
        EXPECT_FALSE(fs::exists(c.gone));
        // Made again for the next way in.
        fs::create_directories(c.gone / "sub");
        WriteFile(c.gone / "sub" / "f");
        bHost ? ShowHostFolder(m_host) : ShowDeviceFolder("/");
    }

    // Only the ".." row selected: nothing to delete, nothing asked.
    Select(m_pDlg->m_listHost, {".."});
    auto pShown = std::make_shared<ShownMessageBox>();
    // Optional lets the test pass when no box appears, and an nCount of 0 then proves nothing was
    // asked.
    wxTEST_DIALOG(m_pHostTool->OnDelete(), CExpectMessageBox(wxID_YES, pShown).Optional());
    EXPECT_EQ(pShown->nCount, 0);
}

TEST_F(PaneCommandsTest, DeviceDeleteResolvesEveryRowInTheStartingFolderAfterAFailedWayBack)
{
    // T holds an entry named like the file x beside it. The walk through T
    // sees an empty listing (a count of 0), so T cannot be removed and keeps
    // its x; then the way back out of T fails. Row x must still be /Q/x.
    for (const char* pTree : {"P", "Q"})
    {
        fs::create_directories(m_disk / pTree / "T");
        WriteFile(m_disk / pTree / "T" / "x", "inner");
        WriteFile(m_disk / pTree / "x", "outer");
    }
    // A run on P finds the call that changes back out of T.
    ConnectAt("/P");
    // Set after the pane was listed, so every listing made during the delete walk reports zero
    // entries.
    m_pEmulator->SetListCountOverride(0u);
    Select(m_pDlg->m_listDevice, {"T", "x"});
    m_pEmulator->ClearCalls();
    AnswerDelete([&] { m_pDeviceTool->OnDelete(); });
    ASSERT_FALSE(fs::exists(m_disk / "P" / "x"));
    int nCall = 0;
    int nChangeDirs = 0;
    const std::vector<EmuCall> vecCalls = m_pEmulator->Calls();
    // The loop stops at the first hit. The ++ only runs for 'V' blocks because && short-circuits,
    // so nCall ends up as the second 'V', the change back out of T.
    for (size_t i = 0; i < vecCalls.size() && nCall == 0; ++i)
    {
        if (vecCalls[i].kind == EmuCall::BulkWrite && vecCalls[i].data.size() == 23 &&
            vecCalls[i].data[15] == 'V' && ++nChangeDirs == 2)
            nCall = static_cast<int>(i) + 1;
    }
    ASSERT_GT(nCall, 0);

    // The override is lifted so that Q's pane listing is real, then restored before the delete.
    m_pEmulator->SetListCountOverride(std::nullopt);
    ShowDeviceFolder("/Q");
    m_pEmulator->SetListCountOverride(0u);
    m_pDlg->m_listStatus->Clear();
    Select(m_pDlg->m_listDevice, {"T", "x"});
    m_pEmulator->ClearCalls();
    m_pEmulator->FailCall(nCall);
    AnswerDelete([&] { m_pDeviceTool->OnDelete(); });

    // T cannot be removed, the way back fails and is reported with "/Q", and x is still resolved
    // in /Q, not inside T.
    const std::vector<std::string> vecExpected = {"Delete failed : /Q/T", "Change directory failed : /Q",
                                                  "Delete : /Q/x"};
    EXPECT_EQ(StatusLines(), vecExpected);
    // T's own x keeps its content, which shows the outer x's deletion did not land inside T.
    EXPECT_EQ(ReadFile(m_disk / "Q" / "T" / "x"), "inner");
    EXPECT_FALSE(fs::exists(m_disk / "Q" / "x"));
    // Back where the command started, on both sides.
    EXPECT_EQ(m_pDlg->GetDevicePath(), "/Q");
    EXPECT_EQ(m_pEmulator->CurrentDir(), "/Q");
}

TEST_F(PaneCommandsTest, DeviceRowsThatAreNotOneEntryAreRefusedByEveryCommand)
{
    // A faulty listing: an empty name and one holding "/" (which would name
    // W/a/b), beside a file x and the folder a.
    fs::create_directories(m_disk / "W" / "a" / "b");
    WriteFile(m_disk / "W" / "a" / "b" / "keep");
    WriteFile(m_disk / "W" / "x");
    ConnectAt("/W");
    // The pane's rows are replaced directly, so names the receiver could never list can be
    // selected.
    auto showFaultyRows = [this] {
        m_pDlg->m_listDevice->SetRows({PaneRow{"..", true, 0}, PaneRow{"", true, 0},
                                       PaneRow{"a/b", true, 0}, PaneRow{"a", true, 0},
                                       PaneRow{"x", false, 4}});
    };
    // Runs fn expecting the refusal's message box; returns its text.
    auto refusal = [this](const std::function<void()>& fn, bool bQuestionFirst) {
        auto pQuestion = std::make_shared<ShownMessageBox>();
        auto pShown = std::make_shared<ShownMessageBox>();
        if (bQuestionFirst)
        {
            wxTEST_DIALOG(fn(), CExpectMessageBox(wxID_YES, pQuestion),
                          CExpectMessageBox(wxID_OK, pShown));
        }
        else
        {
            wxTEST_DIALOG(fn(), CExpectMessageBox(wxID_OK, pShown));
        }
        EXPECT_EQ(pShown->nCount, 1);
        return pShown->message.utf8_string();
    };
    // strName is a copy of each literal in turn.
    for (const std::string strName : {"", "a/b"})
    {
        SCOPED_TRACE("row \"" + strName + "\"");
        const std::string strText = "Name is not a single entry, refused : \"" + strName + "\"";
        // Cleared per name, so the opcode check below covers all three commands for this name.
        m_pEmulator->ClearCalls();

        // Rows are set again before each command, so each one starts from the faulty listing
        // whatever the previous command left behind.
        showFaultyRows();
        Select(m_pDlg->m_listDevice, {strName});
        EXPECT_EQ(refusal([&] { m_pDeviceTool->OnDelete(); }, true), strText);
        // The refusal is also the last status line, not only shown in the box.
        EXPECT_EQ(LineIndex(StatusLines(), strText), static_cast<long>(StatusLines().size()) - 1);

        showFaultyRows();
        Select(m_pDlg->m_listDevice, {strName});
        EXPECT_EQ(refusal([&] { m_pDeviceTool->OnRename(); }, false), strText);

        showFaultyRows();
        Select(m_pDlg->m_listDevice, {strName});
        // A double click on the faulty row is refused without leaving /W.
        EXPECT_EQ(refusal([&] { m_pDlg->OnDeviceListDblClk(); }, false), strText);
        EXPECT_EQ(m_pDlg->GetDevicePath(), "/W");

        // No 'T', 'R' or 'V' command blocks reach the receiver for a refused row.
        for (char cOpcode : {'T', 'R', 'V'})
            EXPECT_EQ(CommandCount(cOpcode), 0) << cOpcode;
        EXPECT_TRUE(fs::exists(m_disk / "W" / "a" / "b" / "keep"));
        EXPECT_EQ(m_pEmulator->CurrentDir(), "/W");
    }

    // A new name that is not one entry either.
    showFaultyRows();
    Select(m_pDlg->m_listDevice, {"x"});
    auto pCurrent = std::make_shared<std::string>();
    auto pShown = std::make_shared<ShownMessageBox>();
    m_pEmulator->ClearCalls();
    // The rename dialog returns "..", which is refused only after the dialog closes, and no 'R'
    // command is sent.
    wxTEST_DIALOG(m_pDeviceTool->OnRename(), CExpectRename("..", pCurrent),
                  CExpectMessageBox(wxID_OK, pShown));
    EXPECT_EQ(pShown->message.utf8_string(), "Name is not a single entry, refused : \"..\"");
    EXPECT_EQ(CommandCount('R'), 0);
    EXPECT_TRUE(fs::exists(m_disk / "W" / "x"));

    // The ".." row still goes up.
    showFaultyRows();
    Select(m_pDlg->m_listDevice, {".."});
    // Only the refused names are blocked; ".." still moves both the pane and the receiver up to
    // the root.
    m_pDlg->OnDeviceListDblClk();
    EXPECT_EQ(m_pDlg->GetDevicePath(), "/");
    EXPECT_EQ(m_pEmulator->CurrentDir(), "/");
}

// A tmpfs mounted inside the folder being deleted (root only; skipped where
// mounting is not permitted). The mount is undone however the test ends.
TEST_F(PaneCommandsTest, HostDeleteLeavesAMountedFileSystemAndSaysSo)
{
    const fs::path stick = m_host / "D" / "stick";
    fs::create_directories(stick);
    WriteFile(m_host / "D" / "f");
    // The && short-circuits, so mount is only attempted when running as root, and a failed mount
    // skips the test.
    if (geteuid() != 0 || mount("tmpfs", stick.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "mounting is not permitted here";
    // Its destructor detaches the mount when the test body ends, including on a failed assertion
    // or an early return.
    struct CUnmount {
        fs::path path;
        ~CUnmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{stick};
    // Written after mounting, so the file lives in the tmpfs and not in the host folder.
    WriteFile(stick / "recording.ts", "precious");

    ShowHostFolder(m_host);
    Select(m_pDlg->m_listHost, {"D"});
    AnswerDelete([&] { m_pHostTool->OnDelete(); });

    // The file inside the mount survives, D's own file is deleted, and a status line names the
    // mount point.
    EXPECT_EQ(ReadFile(stick / "recording.ts"), "precious");
    EXPECT_FALSE(fs::exists(m_host / "D" / "f"));
    const std::vector<std::string> vecLines = StatusLines();
    EXPECT_GE(LineIndex(vecLines, "Not deleted, another file system is mounted here : " + stick.string()),
              0)
        << ::testing::PrintToString(vecLines);
    // D stays listed because the mount keeps it from being removed.
    EXPECT_TRUE(HasRow(m_pDlg->m_listHost, "D"));
}

}  // namespace
