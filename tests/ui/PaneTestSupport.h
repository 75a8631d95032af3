// Fixtures of the main window tests: ShownMainWindowTest, the window alone;
// ReceiverWindowTest, a window the test opens over the emulated receiver;
// PaneTest, for the pane listing and navigation tests, adds a host folder and
// a receiver disk in temporary folders, and on demand the link connected to
// the emulated receiver serving that disk.
#pragma once

#include "UiTestSupport.h"

#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <unistd.h>
#include <vector>

#include "AppSettings.h"
#include "Catalogue.h"
#include "CommandIds.h"
#include "EmulatedReceiver.h"
#include "ReceiverLink.h"
#include "main/StbDlg.h"

// The main window in English, shown; the catalogue is English again after
// the test.
class ShownMainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_nLanguage = LANGUAGE_ENGLISH;
        BuildCatalogue();
        m_pDlg = new CStbDlg();
        m_pDlg->Show();
        ServeEvents();
    }

    void TearDown() override
    {
        m_pDlg->Close(true);
        wxTheApp->ProcessIdle();  // deletes the destroyed window
        g_nLanguage = LANGUAGE_ENGLISH;
        BuildCatalogue();
    }

    // Resizes the frame and waits (up to nWaitMs, for a size the window may
    // refuse) until the panel has taken the new size.
    void ResizeTo(const wxSize& size, int nWaitMs = 5000)
    {
        const wxSize before = m_pDlg->m_panel->GetClientSize();
        m_pDlg->SetSize(size);
        ServeEventsUntil([&] { return m_pDlg->m_panel->GetClientSize() != before; }, nWaitMs);
        ServeEvents();
    }

    CStbDlg* m_pDlg = nullptr;
};

// A main window over the emulated receiver serving a folder below m_root,
// a new temporary folder named after the test; the window's receiver is
// m_link, not yet connected. English texts, status lines shown. The test
// prepares the folder, then calls ServeDisk and OpenWindow.
class ReceiverWindowTest : public ::testing::Test {
protected:
    explicit ReceiverWindowTest(std::string strFolderPrefix) : m_strFolderPrefix(std::move(strFolderPrefix)) {}

    void SetUp() override
    {
        g_nLanguage = LANGUAGE_ENGLISH;
        g_bShowStatus = 1;
        BuildCatalogue();
        m_root = std::filesystem::temp_directory_path() /
                 (m_strFolderPrefix + "-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_root);
    }

    void TearDown() override
    {
        CloseWindow();
        m_link.Close();
        g_pReceiver = nullptr;
        m_pEmu.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }

    // The emulated receiver serving disk, reached through m_link.
    void ServeDisk(const std::filesystem::path& disk)
    {
        m_pEmu = std::make_unique<CEmulatedReceiver>(disk.string());
        m_pEmu->Install();
        g_pReceiver = &m_link;
    }

    // A start of the program: the window built (from pMemory when given)
    // and shown.
    void OpenWindow(const WindowMemory* pMemory = nullptr)
    {
        m_pDlg = new CStbDlg(pMemory);
        m_pDlg->Show();
        ServeEvents();
    }

    void CloseWindow()
    {
        if (m_pDlg != nullptr)
        {
            m_pDlg->Close(true);
            wxTheApp->ProcessIdle();
            m_pDlg = nullptr;
        }
    }

    // Sends a menu command to the window as the menu would.
    void Command(int nCommand)
    {
        wxCommandEvent event(wxEVT_MENU, WxCommandId(nCommand));
        event.SetEventObject(m_pDlg);
        m_pDlg->GetEventHandler()->ProcessEvent(event);
    }

    // Connects and checks that it worked; the poll timer is stopped so that
    // the tests drive every poll themselves.
    void ConnectOk()
    {
        Command(IDM_CONNECT);
        ASSERT_NE(m_link.m_hDevice, nullptr);
        m_pDlg->m_timerPoll.Stop();
    }

    std::vector<std::string> StatusLines() const
    {
        std::vector<std::string> vecLines;
        for (unsigned i = 0; i < m_pDlg->m_listStatus->GetCount(); ++i)
            vecLines.push_back(m_pDlg->m_listStatus->GetString(i).utf8_string());
        return vecLines;
    }

    std::filesystem::path m_root;
    std::unique_ptr<CEmulatedReceiver> m_pEmu;
    CReceiverLink m_link;
    CStbDlg* m_pDlg = nullptr;

private:
    std::string m_strFolderPrefix;
};

class PaneTest : public ShownMainWindowTest {
protected:
    void SetUp() override
    {
        g_bShowStatus = 1;
        g_bHostSortAscending = 0;
        g_bDeviceSortAscending = 0;
        g_bDeviceItemEditable = 0;
        const std::string strTag = std::to_string(getpid()) + "-" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_host = std::filesystem::temp_directory_path() / ("quorvane-host-" + strTag);
        m_disk = std::filesystem::temp_directory_path() / ("quorvane-disk-" + strTag);
        std::filesystem::remove_all(m_host);
        std::filesystem::remove_all(m_disk);
        std::filesystem::create_directories(m_host);
        std::filesystem::create_directories(m_disk);
        ShownMainWindowTest::SetUp();
    }

    void TearDown() override
    {
        // Closing the window ends the connection through the link.
        ShownMainWindowTest::TearDown();
        g_pReceiver = nullptr;
        m_pLink.reset();
        m_pEmulator.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_host, ec);
        std::filesystem::remove_all(m_disk, ec);
    }

    // Connects the link to the emulated receiver serving m_disk, at "/".
    void Connect()
    {
        m_pEmulator = std::make_unique<CEmulatedReceiver>(m_disk.string());
        m_pEmulator->Install();
        m_pLink = std::make_unique<CReceiverLink>();
        g_pReceiver = m_pLink.get();
        ASSERT_EQ(m_pLink->InitVeltraSTB(1, 0, 0), RL_OK);
        ASSERT_EQ(m_pLink->StartComm(), RL_OK);
        ASSERT_EQ(m_pLink->ChangeDir("/"), RL_OK);
    }

    // A file of nSize bytes (sparse, so gigabytes cost nothing).
    static void MakeFile(const std::filesystem::path& path, uint64_t nSize)
    {
        std::ofstream(path).close();
        std::filesystem::resize_file(path, nSize);
    }

    static std::vector<std::string> Names(const CPaneList* pList)
    {
        std::vector<std::string> vecNames;
        for (const PaneRow& row : pList->Rows())
            vecNames.push_back(row.strName);
        return vecNames;
    }

    // The texts the control shows in a column.
    static std::vector<std::string> Texts(CPaneList* pList, int nColumn)
    {
        std::vector<std::string> vecTexts;
        for (long i = 0; i < pList->GetItemCount(); ++i)
            vecTexts.push_back(pList->GetItemText(i, nColumn).utf8_string());
        return vecTexts;
    }

    // Selects only the first row named strName; returns its index.
    static long SelectOnly(CPaneList* pList, const std::string& strName)
    {
        pList->ClearSelection();
        for (long i = 0; i < pList->RowCount(); ++i)
        {
            if (pList->RowName(i) == strName)
            {
                pList->SelectRow(i);
                return i;
            }
        }
        ADD_FAILURE() << "no row " << strName;
        return -1;
    }

    std::vector<std::string> StatusLines() const
    {
        std::vector<std::string> vecLines;
        for (unsigned i = 0; i < m_pDlg->m_listStatus->GetCount(); ++i)
            vecLines.push_back(m_pDlg->m_listStatus->GetString(i).utf8_string());
        return vecLines;
    }

    std::string Field(const wxTextCtrl* pField) const { return pField->GetValue().utf8_string(); }

    std::filesystem::path m_host;
    std::filesystem::path m_disk;
    std::unique_ptr<CEmulatedReceiver> m_pEmulator;
    std::unique_ptr<CReceiverLink> m_pLink;
};
