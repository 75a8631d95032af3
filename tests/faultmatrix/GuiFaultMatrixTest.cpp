// The fault matrix of the Upload and Download jobs through the main window:
// a folder tree copied under each fault, in both emulator modes, with the
// progress dialog running for real and every question answered by a hook.
#include "TransferTestSupport.h"

#include <wx/listbox.h>
#include <wx/msgdlg.h>

#include "AppSettings.h"
#include "Catalogue.h"
#include "FaultMatrix.h"
#include "StbDlg.h"

namespace {

using namespace faultmatrix;

// Lets the progress dialog run, answers every overwrite question YES and
// every message box NO (the safe answer), and fails the test on any other
// dialog instead of showing it (which would wait for a click forever).
class CMatrixHook : public wxModalDialogHook {
public:
    CMatrixHook() { Register(); }
    ~CMatrixHook() override { Unregister(); }
    std::vector<std::string> m_vecQuestions;
    std::vector<std::string> m_vecBoxes;

protected:
    int Enter(wxDialog* pDlg) override {
        if (auto* pTransfer = dynamic_cast<CTransferDlg*>(pDlg)) {
            ++g_transferDialogsSeen.nShown;
            g_transferDialogsSeen.pCurrent = pTransfer;
            return wxID_NONE;  // shown for real
        }
        if (auto* pConfirm = dynamic_cast<CConfirmDlg*>(pDlg)) {
            m_vecQuestions.push_back(pConfirm->m_strMessage);
            pConfirm->m_nResult = CONFIRM_YES;
            return wxID_OK;
        }
        if (auto* pBox = dynamic_cast<wxMessageDialog*>(pDlg)) {
            m_vecBoxes.push_back(pBox->GetMessage().utf8_string());
            return wxID_NO;
        }
        ADD_FAILURE() << "unexpected dialog " << pDlg->GetClassInfo()->GetClassName();
        return wxID_CANCEL;
    }
    void Exit(wxDialog* pDlg) override {
        if (pDlg == g_transferDialogsSeen.pCurrent) g_transferDialogsSeen.pCurrent = nullptr;
    }
};

class GuiFaultMatrix : public CMatrixTest {
protected:
    struct Job {
        bool bUpload = true;
        Snapshot pc, receiver;
        std::vector<std::string> vecSelect;  // rows of the source pane
        Expected expected;
        Snapshot copied;  // the destination's entries once the job is complete
    };

    void SetUp() override {
        g_nLanguage = LANGUAGE_ENGLISH;
        BuildCatalogue();
        g_bShowStatus = 1;
        m_root = TestRoot("qv-fmgui-");
        fs::remove_all(m_root);
        g_pReceiver = &m_link;
        m_pMain = new CStbDlg();
        m_pMain->Show();
        ServeEvents();
    }

    void TearDown() override {
        m_pMain->Close(true);
        wxTheApp->ProcessIdle();
        EndRuns();
        g_pReceiver = nullptr;
    }

    std::vector<std::string> Lines() const {
        std::vector<std::string> vec;
        for (unsigned i = 0; i < m_pMain->m_listStatus->GetCount(); ++i)
            vec.push_back(m_pMain->m_listStatus->GetString(i).utf8_string());
        return vec;
    }

    static void Select(CPaneList* pList, const std::vector<std::string>& vecNames) {
        pList->ClearSelection();
        for (long nRow = 0; nRow < pList->RowCount(); ++nRow)
            if (std::find(vecNames.begin(), vecNames.end(), pList->RowName(nRow)) != vecNames.end())
                pList->SelectRow(nRow);
    }

    // The destination file that a "... success : <PC path>" line names.
    fs::path Destination(const Job& job, const std::string& strHostPath, std::string& strRel) const {
        strRel = fs::relative(fs::path(strHostPath), Pc()).string();
        return job.bUpload ? Pc(strRel) : Rx(strRel);
    }

    // A status line that reports a failure: it begins with one of the
    // catalogue's failure texts (a summary that counts failures does not).
    static bool IsFailureLine(const std::string& strLine) {
        for (const std::string* pText : {&MSG_UPLOAD_FAILED, &MSG_DOWNLOAD_FAILED, &MSG_LIST_FAILED,
                                         &MSG_CHANGE_DIR_FAILED, &MSG_MAKE_DIR_FAILED, &MSG_DISK_INFO_FAILED,
                                         &MSG_RECEIVER_LOST, &MSG_NAME_AMBIGUOUS}) {
            if (strLine.rfind(*pText, 0) == 0) return true;
        }
        return false;
    }

    CleanRun RunOnce(const Job& job, const Fault* pFault) {
        CleanRun clean;
        m_link.Close();
        m_pEmu.reset();
        m_pEmu = StartRun(m_root, job.pc, job.receiver, GetParam().bStrict, pFault == nullptr, 1000000000000ULL, 2000000000000ULL);
        m_pEmu->Install();
        EXPECT_EQ(m_link.InitVeltraSTB(1, 0, 0), RL_OK);
        EXPECT_EQ(m_link.StartComm(), RL_OK);
        m_pMain->m_listStatus->Clear();
        m_pMain->RefreshHostList(Pc().string(), 1, 0);
        EXPECT_EQ(m_link.ChangeDir("/"), RL_OK);
        EXPECT_EQ(m_pMain->RefreshDeviceList("/", 1, 0), 1);
        Select(job.bUpload ? m_pMain->m_listDevice : m_pMain->m_listHost, job.vecSelect);
        if (::testing::Test::HasFailure()) return clean;
        const Snapshot pcBefore = Snap(Pc());
        const Snapshot receiverBefore = Snap(Rx());

        m_pEmu->ClearCalls();
        if (pFault) pFault->Arm(*m_pEmu);
        {
            CMatrixHook hook;
            if (job.bUpload) m_pMain->OnUpload();
            else m_pMain->OnDownload();
            ServeEvents();
        }
        clean.nCalls = m_pEmu->TransactionCount();
        clean.setOpcodes = OpcodesSent(m_pEmu->Calls());
        Disarm(*m_pEmu);
        EXPECT_FALSE(m_pMain->m_bTransferRunning) << "the job did not end";

        // Every file reported as copied is complete.
        const std::vector<std::string> vecLines = Lines();
        const std::string strSuccess = std::string(job.bUpload ? MSG_UPLOAD_SUCCESS : MSG_DOWNLOAD_SUCCESS) + " : ";
        bool bFailureShown = false;
        for (const std::string& strLine : vecLines) {
            bFailureShown = bFailureShown || IsFailureLine(strLine);
            if (strLine.rfind(strSuccess, 0) != 0) continue;
            std::string strRel;
            const fs::path dest = Destination(job, strLine.substr(strSuccess.size()), strRel);
            auto it = job.copied.find(strRel);
            if (it == job.copied.end()) {
                ADD_FAILURE() << "success reported for an unknown file: " << strLine;
                continue;
            }
            EXPECT_TRUE(fs::is_regular_file(dest) && ReadBytes(dest) == it->second)
                << "\"" << strLine << "\" but the copy holds "
                << (fs::exists(dest) ? Describe(ReadBytes(dest)) : std::string("nothing"));
        }
        // A job that did not copy everything says so in the status list.
        const fs::path destRoot = job.bUpload ? Pc() : Rx();
        bool bComplete = true;
        for (const auto& [strRel, strBytes] : job.copied) {
            const fs::path path = destRoot / strRel;
            bComplete = bComplete && (strBytes == kFolder ? fs::is_directory(path)
                                                          : fs::is_regular_file(path) && ReadBytes(path) == strBytes);
        }
        if (!pFault) {
            EXPECT_TRUE(bComplete) << "the clean run did not copy everything";
            EXPECT_FALSE(bFailureShown) << "the clean run reported a failure";
        } else {
            EXPECT_TRUE(bComplete || bFailureShown) << "an incomplete copy without a failure line";
        }
        CheckPcFolder(pcBefore, Snap(Pc()), job.expected);
        CheckReceiverFolder(receiverBefore, Snap(Rx()), job.expected);
        CheckRecovers(*m_pEmu, m_link, Rx(), pFault && pFault->kind == EFaultKind::Unplug);
        return clean;
    }

    void RunMatrix(const Job& job) {
        RunFaultMatrix(GetParam().kind, [&](const Fault* pFault) { return RunOnce(job, pFault); });
    }

    CStbDlg* m_pMain = nullptr;
};

// A receiver tree of two levels, several chunks per file, into a PC folder
// holding a file of its own.
TEST_P(GuiFaultMatrix, UploadTree) {
    Job job;
    job.bUpload = true;
    const Snapshot tree = {{"T", kFolder},
                           {"T/a.bin", Pattern(1300, 20)},
                           {"T/b.bin", Pattern(600, 21)},
                           {"T/sub", kFolder},
                           {"T/sub/c.bin", Pattern(700, 22)}};
    job.receiver = tree;
    job.pc = {{"mine.txt", "mine"}};
    job.vecSelect = {"T"};
    job.copied = tree;
    job.expected.pcNew = tree;
    RunMatrix(job);
}

// A PC tree of two levels into a receiver folder that exists and holds an
// older copy of one file (replaced after the YES answers) beside a file of
// the receiver's own.
TEST_P(GuiFaultMatrix, DownloadTree) {
    Job job;
    job.bUpload = false;
    const Snapshot tree = {{"T", kFolder},
                           {"T/a.bin", Pattern(9000, 23)},
                           {"T/n.bin", Pattern(300, 24)},
                           {"T/sub", kFolder},
                           {"T/sub/c.bin", Pattern(5000, 25)}};
    job.pc = tree;
    job.receiver = {{"T", kFolder}, {"T/a.bin", Pattern(400, 26)}, {"keep.bin", Pattern(100, 27)}};
    job.vecSelect = {"T"};
    job.copied = tree;
    job.expected.receiverReplaced = {{"T/a.bin", tree.at("T/a.bin")}};
    for (const auto& entry : tree) job.expected.setReceiverNew.insert(entry.first);
    RunMatrix(job);
}

INSTANTIATE_TEST_SUITE_P(Faults, GuiFaultMatrix, ::testing::ValuesIn(AllParams()), ParamName);

}  // namespace
