// The panes' right-click menus: what a right-click selects, the items and
// their enable rules on the menu a right-click really shows, and what the
// items do.
#include "PaneKeyTestSupport.h"

#include <wx/menu.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "../CommandIds.h"
#include "GoToFolderDlg.h"
#include "MakeDirDlg.h"
#include "RenameDlg.h"

namespace fs = std::filesystem;

namespace
{

// One item of a shown menu: its caption without the key, its key, and
// whether it could be chosen.
struct ShownItem {
    std::string strText;
    std::string strKey;
    bool bEnabled = false;
    bool operator==(const ShownItem&) const = default;
};

void PrintTo(const ShownItem& item, std::ostream* pOut)
{
    *pOut << "{" << item.strText << ", " << item.strKey << ", " << item.bEnabled << "}";
}

}  // namespace

class ContextMenuTest : public PaneKeyTest {
protected:
    void SetUp() override
    {
        PaneKeyTest::SetUp();
        // The menu a right-click would pop up comes here; an item id set in
        // m_nChoose is chosen in it as a click on that item does.
        m_pDlg->m_fnContextMenuShown = [this](wxMenu& menu) {
            ++m_nShown;
            m_vecItems.clear();
            for (const wxMenuItem* pItem : menu.GetMenuItems())
            {
                if (pItem->IsSeparator())
                    continue;
                m_vecItems.push_back({pItem->GetItemLabelText().utf8_string(),
                                      pItem->GetItemLabel().AfterFirst('\t').utf8_string(), pItem->IsEnabled()});
            }
            if (m_nChoose != 0)
                menu.SendEvent(m_nChoose);
        };
    }

    // A real right-click at row nRow of the pane (or below its last row
    // when nRow is -1); true once the menu was shown.
    bool RightClick(CPaneList* pList, long nRow)
    {
        wxPoint pt;
        if (nRow >= 0)
        {
            wxRect rc;
            pList->EnsureVisible(nRow);
            if (!pList->GetItemRect(nRow, rc))
                return false;
            pt = pList->ClientToScreen(wxPoint(rc.x + 20, rc.y + rc.height / 2));
        }
        else
        {
            const wxSize size = pList->GetClientSize();
            pt = pList->ClientToScreen(wxPoint(size.x / 2, size.y - 10));
        }
        const int nBefore = m_nShown;
        wxUIActionSimulator sim;
        sim.MouseMove(pt);
        ServeEvents();
        sim.MouseClick(wxMOUSE_BTN_RIGHT);
        return ServeEventsUntil([this, nBefore] { return m_nShown > nBefore; }, 3000);
    }

    static long Row(const CPaneList* pList, const std::string& strName)
    {
        for (long i = 0; i < pList->RowCount(); ++i)
        {
            if (pList->RowName(i) == strName)
                return i;
        }
        ADD_FAILURE() << "no row " << strName;
        return -1;
    }

    // The enabled states of Open, Upload/Download, New Folder, Rename,
    // Delete, Refresh and Go to folder, as "1" and "0".
    std::string Enabled() const
    {
        std::string str;
        for (const ShownItem& item : m_vecItems)
            str += item.bEnabled ? '1' : '0';
        return str;
    }

    int m_nShown = 0;
    int m_nChoose = 0;
    std::vector<ShownItem> m_vecItems;
};

TEST_F(ContextMenuTest, ItemsInOrderWithTheirKeysInTheCurrentLanguage)
{
    ListHostFiles();
    ListDeviceRoot();
    ASSERT_TRUE(RightClick(m_pDlg->m_listDevice, Row(m_pDlg->m_listDevice, "a.ts")));
    EXPECT_EQ(m_vecItems, (std::vector<ShownItem>{{"Open", "Enter", false},
                                                  {"Upload", "", true},
                                                  {"New Folder", "F7", true},
                                                  {"Rename", "F2", true},
                                                  {"Delete", "Delete", true},
                                                  {"Refresh", "F5", true},
                                                  {"Go to folder...", "Ctrl+L", true}}));
    g_nLanguage = LANGUAGE_GERMAN;
    BuildCatalogue();
    ASSERT_TRUE(RightClick(m_pDlg->m_listHost, Row(m_pDlg->m_listHost, "f1")));
    ASSERT_EQ(m_vecItems.size(), 7u);
    EXPECT_EQ(m_vecItems[0].strText, "Öffnen");
    EXPECT_EQ(m_vecItems[1].strText, "Download");
    EXPECT_EQ(m_vecItems[4].strText, "Löschen");
    EXPECT_EQ(m_vecItems[6].strText, "Gehe zu Ordner...");
}

// Each case: the selection before, the row right-clicked (null: empty
// space below the rows), the selection after and the enabled items in the
// order Open, Upload/Download, New Folder, Rename, Delete, Refresh, Go to.
TEST_F(ContextMenuTest, RightClickSelectsAndTheItemsFollowTheToolbarRules)
{
    ListHostFiles();
    CPaneList* pHost = m_pDlg->m_listHost;
    CPaneList* pDevice = m_pDlg->m_listDevice;
    struct Case {
        const char* pszWhat;
        bool bHost;
        std::vector<std::string> vecBefore;
        const char* pszClicked;
        std::vector<std::string> vecAfter;
        const char* pszEnabled;
    };
    const Case aDisconnected[] = {
        {"host file while disconnected: no Download", true, {"dir"}, "f1", {"f1"}, "0011111"},
        {"receiver pane while disconnected: nothing", false, {}, nullptr, {}, "0000000"},
    };
    const Case aConnected[] = {
        {"host file", true, {}, "f1", {"f1"}, "0111111"},
        {"host folder", true, {"f1"}, "dir", {"dir"}, "1111111"},
        {"host ..: opens, nothing to copy, rename or delete", true, {}, "..", {".."}, "1010011"},
        {"host empty space clears the selection", true, {"f1"}, nullptr, {}, "0010011"},
        {"host selected row keeps the selection", true, {"f2", "f5"}, "f5", {"f2", "f5"}, "0111111"},
        {"receiver file", false, {}, "a.ts", {"a.ts"}, "0111111"},
        {"receiver folder", false, {}, "Alpha", {"Alpha"}, "1111111"},
        {"receiver protected MP3", false, {"a.ts"}, "MP3", {"MP3"}, "1110011"},
        {"receiver MP3 in a kept selection: rename the first, delete nothing", false, {"Alpha", "MP3"},
         "Alpha", {"Alpha", "MP3"}, "1111011"},
        {"receiver empty space", false, {"a.ts"}, nullptr, {}, "0010011"},
    };
    auto run = [&](const Case& c) {
        SCOPED_TRACE(c.pszWhat);
        CPaneList* pList = c.bHost ? pHost : pDevice;
        pList->ClearSelection();
        for (const std::string& strName : c.vecBefore)
            pList->SelectRow(Row(pList, strName));
        ASSERT_TRUE(RightClick(pList, c.pszClicked != nullptr ? Row(pList, c.pszClicked) : -1));
        EXPECT_EQ(SelectedNames(pList), c.vecAfter);
        EXPECT_EQ(Enabled(), c.pszEnabled);
        // The toolbar's Rename follows the right-click as it does a click.
        wxWindow* pTool = c.bHost ? m_pDlg->m_dlgHostTool : m_pDlg->m_dlgDeviceTool;
        wxWindow* pRename = pTool->FindWindow(c.bHost ? 9009 : 9014);
        ASSERT_NE(pRename, nullptr);
        EXPECT_EQ(pRename->IsEnabled(), c.pszEnabled[3] == '1');
    };
    for (const Case& c : aDisconnected)
        run(c);
    ListDeviceRoot();
    for (const Case& c : aConnected)
        run(c);
}

// Choosing an item does what its toolbar button or the double-click does,
// with the same questions.
TEST_F(ContextMenuTest, ChosenItemsRunTheirCommands)
{
    ListHostFiles();
    ListDeviceRoot();
    CPaneList* pDevice = m_pDlg->m_listDevice;
    auto choose = [this](CPaneList* pList, const char* pszRow, int nCommand) {
        m_nChoose = CStbDlg::IDM_PANE_CONTEXT + nCommand;
        EXPECT_TRUE(RightClick(pList, pszRow != nullptr ? Row(pList, pszRow) : -1));
        m_nChoose = 0;
        ServeEvents();
    };

    choose(pDevice, "Alpha", CStbDlg::PANE_CMD_OPEN);
    EXPECT_EQ(m_pDlg->GetDevicePath(), "/Alpha");
    ASSERT_EQ(m_pLink->ChangeDir("/"), RL_OK);
    m_pDlg->RefreshDeviceList("/", 1, 0);

    wxTEST_DIALOG(choose(pDevice, "a.ts", CStbDlg::PANE_CMD_RENAME),
                  CAnswerDialog<CRenameDlg>([](CRenameDlg* pDlg) {
                      EXPECT_EQ(pDlg->m_strCurrentName, "a.ts");
                      pDlg->m_strNewName = "r.ts";
                      return int{wxID_OK};
                  }));
    EXPECT_TRUE(fs::exists(m_disk / "r.ts"));
    EXPECT_FALSE(fs::exists(m_disk / "a.ts"));

    auto pShown = std::make_shared<ShownMessageBox>();
    wxTEST_DIALOG(choose(pDevice, "b.ts", CStbDlg::PANE_CMD_DELETE), CExpectMessageBox(wxID_YES, pShown));
    EXPECT_EQ(pShown->caption, "b.ts");
    EXPECT_FALSE(fs::exists(m_disk / "b.ts"));

    wxTEST_DIALOG(choose(pDevice, nullptr, CStbDlg::PANE_CMD_NEW_FOLDER),
                  CAnswerDialog<CMakeDirDlg>([](CMakeDirDlg* pDlg) {
                      pDlg->m_strName = "made";
                      return int{wxID_OK};
                  }));
    EXPECT_TRUE(fs::is_directory(m_disk / "made"));

    MakeFile(m_disk / "late.ts", 1);
    choose(pDevice, nullptr, CStbDlg::PANE_CMD_REFRESH);
    EXPECT_NE(m_pDlg->FindListItem(pDevice, "late.ts", 0), -1);

    wxTEST_DIALOG(choose(pDevice, nullptr, CStbDlg::PANE_CMD_GOTO),
                  CAnswerDialog<CGoToFolderDlg>([](CGoToFolderDlg* pDlg) {
                      EXPECT_EQ(pDlg->m_strPath, "/");
                      pDlg->m_strPath = "/music";
                      return int{wxID_OK};
                  }));
    EXPECT_EQ(m_pDlg->GetDevicePath(), "/music");

    // Upload and Download are the menu commands of those names.
    CCommandRecorder recorder({m_pDlg});
    choose(pDevice, "song.mp3", CStbDlg::PANE_CMD_TRANSFER);
    choose(m_pDlg->m_listHost, "f1", CStbDlg::PANE_CMD_TRANSFER);
    EXPECT_EQ(recorder.m_vecSeen,
              (std::vector<std::pair<wxWindow*, int>>{{m_pDlg, WxCommandId(IDM_UPLOAD)},
                                                      {m_pDlg, WxCommandId(IDM_DOWNLOAD)}}));
}
