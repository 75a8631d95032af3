// Scripting the transfer jobs' questions in tests.
//
// wxExpectModal<CConfirmDlg>(answer) answers one overwrite question with
// CONFIRM_YES, CONFIRM_NO, CONFIRM_YES_TO_ALL or CONFIRM_NO_TO_ALL and can
// record the question.
// Under TRANSFER_TEST_DIALOG (or a CTransferTestHook) the progress dialog is
// let through and runs for real, so a batch's worker transfers while its
// questions are answered by the script; each progress dialog shown is
// counted.
#pragma once

#include "UiTestSupport.h"

#include <wx/listbox.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "AppSettings.h"
#include "Catalogue.h"
#include "ConfirmDlg.h"
#include "EmulatedReceiver.h"
#include "ReceiverLink.h"
#include "StbDlg.h"
#include "TextConv.h"
#include "TransferDlg.h"

template <>
class wxExpectModal<CConfirmDlg> : public wxExpectModalBase<CConfirmDlg> {
public:
    explicit wxExpectModal(int nAnswer, std::shared_ptr<std::vector<std::string>> pAsked = {})
        : m_nAnswer(nAnswer), m_pAsked(std::move(pAsked))
    {
    }

protected:
    int OnInvoked(CConfirmDlg* pDlg) const override
    {
        if (m_pAsked)
            m_pAsked->push_back(pDlg->m_strMessage);
        pDlg->m_nResult = m_nAnswer;
        return m_nAnswer == CONFIRM_NO || m_nAnswer == CONFIRM_NO_TO_ALL ? wxID_CANCEL : wxID_OK;
    }
    wxString GetDefaultDescription() const override { return "CConfirmDlg"; }

private:
    int m_nAnswer;
    std::shared_ptr<std::vector<std::string>> m_pAsked;
};

// Progress dialogs shown under the hook, and the one showing now.
struct TransferDialogsSeen {
    int nShown = 0;
    CTransferDlg* pCurrent = nullptr;
};
inline TransferDialogsSeen g_transferDialogsSeen;

class CTransferTestHook : public CTestModalHook {
public:
    CTransferTestHook(const char* file = nullptr, int line = 0, const char* func = nullptr)
        : CTestModalHook(file, line, func)
    {
    }

protected:
    int Enter(wxDialog* pDlg) override
    {
        if (auto pTransfer = dynamic_cast<CTransferDlg*>(pDlg))
        {
            ++g_transferDialogsSeen.nShown;
            g_transferDialogsSeen.pCurrent = pTransfer;
            return wxID_NONE;  // shown for real
        }
        return CTestModalHook::Enter(pDlg);
    }
    void Exit(wxDialog* pDlg) override
    {
        if (pDlg == g_transferDialogsSeen.pCurrent)
            g_transferDialogsSeen.pCurrent = nullptr;
        CTestModalHook::Exit(pDlg);
    }
};

#define TRANSFER_TEST_DIALOG(codeToRun, ...)                                  \
    {                                                                         \
        CTransferTestHook wx_hook(__FILE__, __LINE__, __func__);              \
        wxCALL_FOR_EACH(WX_TEST_IMPL_ADD_EXPECTATION, __VA_ARGS__)            \
        codeToRun;                                                            \
        wx_hook.CheckUnmetExpectations();                                     \
    }

// Runs code with the progress dialog let through and no question expected.
#define TRANSFER_TEST_NO_QUESTION(codeToRun)                                  \
    {                                                                         \
        CTransferTestHook wx_hook(__FILE__, __LINE__, __func__);              \
        codeToRun;                                                            \
    }

// Whole files of the PC folder and the receiver's disk (named in a namespace
// so that a test with helpers of the same names can include this header).
namespace transfertest
{

// Writes the file, making the folders above it.
inline void WriteBytes(const std::filesystem::path& path, const std::string& strBytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << strBytes;
}

// The file's bytes ("" when it cannot be read).
inline std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace transfertest

// A connected main window over an emulated receiver: the PC folder m_host
// and the receiver's disk m_device, below a temporary m_root named after the
// test. English texts, status lines shown.
class CTransferWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_nLanguage = LANGUAGE_ENGLISH;
        BuildCatalogue();
        g_bShowStatus = 1;
        m_root = std::filesystem::temp_directory_path() /
                 ("quorvane-xfer-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_root);
        m_host = m_root / "pc";
        m_device = m_root / "receiver";
        std::filesystem::create_directories(m_host);
        std::filesystem::create_directories(m_device);
        m_pEmulator = std::make_unique<CEmulatedReceiver>(m_device.string());
        m_pEmulator->SetRecordData(false);
        m_pEmulator->Install();
        g_pReceiver = &m_link;
        ASSERT_EQ(m_link.InitVeltraSTB(1, 0, 0), RL_OK);
        ASSERT_EQ(m_link.StartComm(), RL_OK);
        m_pMain = new CStbDlg();
        m_pMain->Show();
        ServeEvents();
        g_transferDialogsSeen = TransferDialogsSeen{};
    }

    void TearDown() override
    {
        m_pMain->Close(true);
        wxTheApp->ProcessIdle();
        m_link.Close();
        g_pReceiver = nullptr;
        m_pEmulator.reset();
        // Give back every permission a test took away, then remove the lot.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_root))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add);
        std::filesystem::remove_all(m_root);
    }

    // Lists both panes: the host folder given, the receiver folder strDevice.
    void ShowPanes(const std::filesystem::path& host, const std::string& strDevice = "/")
    {
        m_pMain->RefreshHostList(host.string(), 1, 0);
        ASSERT_EQ(m_link.ChangeDir(strDevice), RL_OK);
        ASSERT_EQ(m_pMain->RefreshDeviceList(strDevice, 1, 0), 1);
    }

    // Selects the named rows of a pane (every row with no names).
    static void Select(CPaneList* pList, const std::vector<std::string>& vecNames)
    {
        pList->ClearSelection();
        for (long nRow = 0; nRow < pList->RowCount(); ++nRow)
        {
            const std::string& strName = pList->RowName(nRow);
            if (vecNames.empty() || std::find(vecNames.begin(), vecNames.end(), strName) != vecNames.end())
                pList->SelectRow(nRow);
        }
    }

    // The status list's lines.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> vecLines;
        for (unsigned i = 0; i < m_pMain->m_listStatus->GetCount(); ++i)
            vecLines.push_back(m_pMain->m_listStatus->GetString(i).utf8_string());
        return vecLines;
    }

    std::filesystem::path m_root, m_host, m_device;
    std::unique_ptr<CEmulatedReceiver> m_pEmulator;
    CReceiverLink m_link;
    CStbDlg* m_pMain = nullptr;
};
