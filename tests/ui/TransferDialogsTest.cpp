// The progress dialog and the overwrite question on their own, and the
// decisions of the transfer jobs.
#include "TransferTestSupport.h"

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <thread>

#include "Catalogue.h"
#include "ReceiverLink.h"
#include "TransferRules.h"

namespace
{

// Each test starts in English with a fresh catalogue and routes the global receiver to m_link, so
// the dialogs read their figures and stop flag from a link the test controls; TearDown undoes
// both, so a test that switched language or receiver leaves neither behind.
class TransferDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_nLanguage = LANGUAGE_ENGLISH;
        BuildCatalogue();
        // The previous global receiver is kept so TearDown can put it back; without that, later
        // tests would reach a link that no longer exists once this fixture is destroyed.
        m_pOldReceiver = g_pReceiver;
        g_pReceiver = &m_link;
        // The cancel test sets this flag to 1, and other tests expect it to be 0, so it is cleared
        // both before and after each test.
        g_bCancelTransfer = 0;
    }
    void TearDown() override
    {
        g_pReceiver = m_pOldReceiver;
        g_bCancelTransfer = 0;
        // Tests here call BuildCatalogue with German or Korean, so TearDown rebuilds English to
        // keep foreign texts out of later tests.
        BuildCatalogue(LANGUAGE_ENGLISH);
    }

    // Both sizes are written on every call. The case table sets the unused one to 7, so a wrong
    // choice between local and remote size would show in the bar.
    void SetFigures(float fDone, float fLocal, float fRemote)
    {
        m_link.m_fDone = fDone;
        m_link.m_fLocalSize = fLocal;
        m_link.m_fRemoteSize = fRemote;
    }

    CReceiverLink m_link;  // never connected: only its progress figures and stop flag
    CReceiverLink* m_pOldReceiver = nullptr;
};

// The title and the Cancel label follow the catalogue in both languages. The file text
// "Up/Download" is the same in both, so it does not follow the language.
TEST_F(TransferDialogsTest, ProgressDialogStartsEmptyWithCatalogueTextsAndNoCloseBox)
{
    for (int nLanguage : {LANGUAGE_ENGLISH, LANGUAGE_GERMAN})
    {
        BuildCatalogue(nLanguage);
        CTransferDlg dlg(nullptr, TRANSFER_DIRECTION_UPLOAD);
        EXPECT_EQ(dlg.GetTitle().utf8_string(), MSG_TRANSFER_TITLE);
        EXPECT_EQ(wxWindow::FindWindowById(wxID_CANCEL, &dlg)->GetLabel().utf8_string(),
                  MSG_BTN_CANCEL);
        EXPECT_EQ(dlg.FileText(), "Up/Download");
        EXPECT_EQ(dlg.ProgressValue(), 0);
        EXPECT_FALSE(dlg.HasFlag(wxCLOSE_BOX));
        EXPECT_FALSE(dlg.HasFlag(wxSYSTEM_MENU));
        EXPECT_FALSE(dlg.IsTimerRunning(TIMER_UPLOAD));
        // A close request (there is no close box) is refused.
        EXPECT_FALSE(dlg.Close(false));
    }
}

TEST_F(TransferDialogsTest, FileNotificationStartsTheTimerAndTicksMoveTheBar)
{
    struct TickCase {
        int nDirection;
        float fDone, fLocal, fRemote;
        int nExpectedBar;
        bool bRunningAfter;
    };
    // Worked bar values: 250 of 1000 gives 25. 999 of 1000 gives 99.9, which ends as 99. When done
    // equals the size, the bar shows 100 and the timer stops. A zero size gives 0 and also stops
    // the timer.
    const TickCase aCases[] = {
        // Download reads the local size, Upload the receiver's.
        {TRANSFER_DIRECTION_DOWNLOAD, 250, 1000, 7, 25, true},
        {TRANSFER_DIRECTION_UPLOAD, 250, 7, 1000, 25, true},
        {TRANSFER_DIRECTION_UPLOAD, 999, 7, 1000, 99, true},   // truncated, not rounded
        {TRANSFER_DIRECTION_UPLOAD, 1000, 7, 1000, 100, false},  // done: timer stops
        {TRANSFER_DIRECTION_DOWNLOAD, 0, 0, 0, 0, false},      // empty file: 0, timer stops
    };
    for (const TickCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << "done " << c.fDone << " direction " << c.nDirection);
        CTransferDlg dlg(nullptr, c.nDirection);
        // The timer id follows the direction. The tick reads the size that belongs to that
        // direction.
        const int nTimer = c.nDirection == TRANSFER_DIRECTION_UPLOAD ? TIMER_UPLOAD : TIMER_DOWNLOAD;
        dlg.OnFileNotification(nTimer, 8, "film.mpg");
        EXPECT_TRUE(dlg.IsTimerRunning(nTimer));
        EXPECT_EQ(dlg.FileText().utf8_string(),
                  (c.nDirection == TRANSFER_DIRECTION_UPLOAD ? std::string("Uploading   : ")
                                                             : std::string("Downloading : ")) +
                      "film.mpg");
        SetFigures(c.fDone, c.fLocal, c.fRemote);
        dlg.OnTimerTick(nTimer);
        EXPECT_EQ(dlg.ProgressValue(), c.nExpectedBar);
        EXPECT_EQ(dlg.IsTimerRunning(nTimer), c.bRunningAfter);
    }
    // A notification without a name changes nothing.
    CTransferDlg dlg(nullptr, TRANSFER_DIRECTION_UPLOAD);
    dlg.OnFileNotification(TIMER_UPLOAD, 0, "x");
    EXPECT_FALSE(dlg.IsTimerRunning(TIMER_UPLOAD));
    EXPECT_EQ(dlg.FileText(), "Up/Download");
}

TEST_F(TransferDialogsTest, CancelButtonAndEscSetBothStopFlagsAndStopTheDirectionsTimer)
{
    for (bool bEsc : {false, true})
    {
        for (int nDirection : {TRANSFER_DIRECTION_UPLOAD, TRANSFER_DIRECTION_DOWNLOAD})
        {
            SCOPED_TRACE(testing::Message() << (bEsc ? "Esc" : "button") << " " << nDirection);
            g_bCancelTransfer = 0;
            m_link.m_bStop = 0;
            CTransferDlg dlg(nullptr, nDirection);
            const int nTimer =
                nDirection == TRANSFER_DIRECTION_UPLOAD ? TIMER_UPLOAD : TIMER_DOWNLOAD;
            const int nOther = nTimer == TIMER_UPLOAD ? TIMER_DOWNLOAD : TIMER_UPLOAD;
            // CallAfter runs the body only once ShowModal's event loop is running. This lets the
            // notifications and the key or click reach a dialog that is already modal.
            dlg.CallAfter([&dlg, bEsc, nTimer, nOther] {
                dlg.OnFileNotification(nTimer, 1, "a");
                dlg.OnFileNotification(nOther, 1, "a");
                if (bEsc)
                {
                    // wxEVT_CHAR_HOOK reaches the top-level dialog before any child control.
                    // Sending it straight to the dialog's handler tests the dialog's own Escape
                    // handling.
                    wxKeyEvent key(wxEVT_CHAR_HOOK);
                    key.m_keyCode = WXK_ESCAPE;
                    key.SetEventObject(&dlg);
                    dlg.GetEventHandler()->ProcessEvent(key);
                }
                else
                {
                    wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
                    click.SetEventObject(wxWindow::FindWindowById(wxID_CANCEL, &dlg));
                    dlg.GetEventHandler()->ProcessEvent(click);
                }
            });
            EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
            EXPECT_EQ(g_bCancelTransfer.load(), 1);
            EXPECT_EQ(m_link.m_bStop.load(), 1);
            EXPECT_FALSE(dlg.IsTimerRunning(nTimer));
            // Both timers were started, but only the one for the dialog's direction is stopped by
            // cancelling.
            EXPECT_TRUE(dlg.IsTimerRunning(nOther));
        }
    }
}

TEST_F(TransferDialogsTest, WorkerNotificationsReachTheDialogAndItsOkClosesIt)
{
    CTransferDlg dlg(nullptr, TRANSFER_DIRECTION_DOWNLOAD);
    std::thread worker;
    // The worker thread is started from inside the modal loop and is joined only after ShowModal
    // returns. Its two calls therefore come from a thread other than the GUI thread while the
    // dialog is modal.
    dlg.CallAfter([&] {
        worker = std::thread([&dlg] {
            NotifyTransferFile(&dlg, TRANSFER_DIRECTION_DOWNLOAD, "Spielfilm \xC3\xA4.ts");
            CloseTransferDlg(&dlg);
        });
    });
    EXPECT_EQ(dlg.ShowModal(), wxID_OK);
    worker.join();
    EXPECT_EQ(dlg.FileText().utf8_string(), "Downloading : Spielfilm \xC3\xA4.ts");
    // Ending the dialog with OK leaves the download timer running. Only the stop paths tested
    // above end it.
    EXPECT_TRUE(dlg.IsTimerRunning(TIMER_DOWNLOAD));
    EXPECT_EQ(g_bCancelTransfer.load(), 0);
    // An OK command after the dialog has ended is dropped without harm.
    CloseTransferDlg(&dlg);
    // Serving events lets whatever the late CloseTransferDlg queued be handled now, while dlg
    // still exists.
    ServeEvents();
}

TEST_F(TransferDialogsTest, ConfirmDialogTextsAndItsFourAnswers)
{
    struct AnswerCase {
        int nButton;
        int nModal;
        int nResult;
    };
    // The four buttons end the modal loop with only two codes, OK or Cancel. m_nResult is what
    // keeps YES TO ALL apart from YES and NO TO ALL apart from NO.
    for (const AnswerCase& c : {AnswerCase{wxID_OK, wxID_OK, CONFIRM_YES},
                                AnswerCase{wxID_CANCEL, wxID_CANCEL, CONFIRM_NO},
                                AnswerCase{IDC_CONFIRM_YES_TO_ALL, wxID_OK, CONFIRM_YES_TO_ALL},
                                AnswerCase{IDC_CONFIRM_NO_TO_ALL, wxID_CANCEL, CONFIRM_NO_TO_ALL}})
    {
        CConfirmDlg dlg;
        // The name is a non-ASCII UTF-8 string. The expected label below is that name followed by
        // the English text, byte for byte.
        dlg.m_strMessage = OverwriteQuestion("\xEC\x98\x81\xED\x99\x94.ts");
        dlg.CallAfter([&dlg, &c] {
            wxCommandEvent click(wxEVT_BUTTON, c.nButton);
            dlg.GetEventHandler()->ProcessEvent(click);
        });
        EXPECT_EQ(dlg.ShowModal(), c.nModal);
        EXPECT_EQ(dlg.m_nResult, c.nResult);
        EXPECT_EQ(dlg.m_staticText->GetLabel().utf8_string(),
                  "\xEC\x98\x81\xED\x99\x94.ts is alreay exist, overwrite ?");
        EXPECT_EQ(dlg.GetTitle().utf8_string(), "Confirm");
        EXPECT_EQ(dlg.m_btnYes->GetLabel(), "YES");
        EXPECT_EQ(dlg.m_btnNo->GetLabel(), "NO");
        EXPECT_EQ(dlg.m_btnYesToAll->GetLabel(), "YES TO ALL");
        EXPECT_EQ(dlg.m_btnNoToAll->GetLabel(), "NO TO ALL");
        EXPECT_FALSE(dlg.HasFlag(wxCLOSE_BOX));
    }
    // Ask() tells NO TO ALL apart from NO although both end as Cancel.
    {
        CConfirmDlg dlg;
        dlg.CallAfter([&dlg] {
            wxCommandEvent click(wxEVT_BUTTON, IDC_CONFIRM_NO_TO_ALL);
            dlg.GetEventHandler()->ProcessEvent(click);
        });
        EXPECT_EQ(dlg.Ask(), CONFIRM_NO_TO_ALL);
    }
    // Each caption is checked against a fixed UTF-8 literal after BuildCatalogue switches
    // language. The English caption is checked in the loop above.
    for (const auto& [nLanguage, pszCaption] :
         {std::pair{LANGUAGE_GERMAN, "Nein f\xC3\xBCr alle"}, std::pair{LANGUAGE_KOREAN, "\xEB\xAA\xA8\xEB\x91\x90 \xEC\x95\x84\xEB\x8B\x88\xEC\x98\xA4"}})
    {
        BuildCatalogue(nLanguage);
        CConfirmDlg dlg;
        EXPECT_EQ(dlg.m_btnNoToAll->GetLabel().utf8_string(), pszCaption);
    }
    // The name stays as it is; the text after it follows the language.
    BuildCatalogue(LANGUAGE_GERMAN);
    EXPECT_EQ(OverwriteQuestion("\xC3\xBC"), "\xC3\xBC " + MSG_ALREADY_EXISTS);
}

TEST_F(TransferDialogsTest, ConfirmDialogEnterAnswersYesAndEscNo)
{
    for (int nKey : {WXK_RETURN, WXK_ESCAPE})
    {
        CConfirmDlg dlg;
        dlg.m_strMessage = OverwriteQuestion("a.ts");
        // Yes is the default item, which is why Enter answers YES. Escape maps to Cancel and so to
        // NO.
        EXPECT_EQ(dlg.GetDefaultItem(), dlg.m_btnYes);
        bool bAborted = false;
        dlg.CallAfter([&dlg, &bAborted, nKey] {
            // A real key event needs the dialog mapped and active. Each wait has a limit, so the
            // test cannot hang if the window manager never gets there.
            ServeEventsUntil([&dlg] { return dlg.IsShownOnScreen(); }, 2000);
            // Without a window manager the keyboard follows the pointer:
            // bring the pointer over the dialog before the key goes out.
            wxUIActionSimulator sim;
            sim.MouseMove(dlg.ClientToScreen(dlg.GetClientRect().GetPosition() + wxPoint(5, 5)));
            ServeEventsUntil([&dlg] { return dlg.IsActive(); }, 2000);
            sim.Char(nKey);
            // A key that went elsewhere fails the test instead of hanging it.
            if (!ServeEventsUntil([&dlg] { return !dlg.IsModal(); }, 3000))
            {
                bAborted = true;
                // Ending with wxID_ABORT returns control to ShowModal, so the bAborted expectation
                // can report the failure.
                dlg.EndModal(wxID_ABORT);
            }
        });
        const int nModal = dlg.ShowModal();
        EXPECT_FALSE(bAborted) << "the key did not reach the dialog";
        EXPECT_EQ(nModal, nKey == WXK_RETURN ? wxID_OK : wxID_CANCEL);
        EXPECT_EQ(dlg.m_nResult, nKey == WXK_RETURN ? CONFIRM_YES : CONFIRM_NO);
    }
}

TEST(TransferRulesTest, FileDecisionsFollowTheFirstMatchingRow)
{
    using D = EFileDecision;
    struct Case {
        bool bExists, bFolderYesToAll;
        char cInnermost;
        bool bBatchYesToAll;
        D eUpload, eDownload;
    };
    // cInnermost 0 stands for no folder answer. DownloadFileDecision takes no folder YES TO ALL
    // argument, so bFolderYesToAll changes only the Upload column. For example, the row {true,
    // true, 0, false} gives Transfer for Upload but Ask for Download.
    const Case aCases[] = {
        {false, false, 'B', false, D::Transfer, D::Transfer},
        {true, true, 0, false, D::Transfer, D::Ask},  // folder YES TO ALL spares Upload only
        {true, true, 'B', false, D::Transfer, D::Skip},
        {true, false, 'A', false, D::Transfer, D::Transfer},
        {true, false, 'B', false, D::Skip, D::Skip},
        {true, false, 'B', true, D::Skip, D::Transfer},  // Download: batch flag comes first
        {true, false, 0, true, D::Transfer, D::Transfer},
        {true, false, 0, false, D::Ask, D::Ask},
    };
    for (const Case& c : aCases)
    {
        EXPECT_EQ(UploadFileDecision(c.bExists, c.bFolderYesToAll, c.cInnermost, c.bBatchYesToAll),
                  c.eUpload);
        EXPECT_EQ(DownloadFileDecision(c.bExists, c.cInnermost, c.bBatchYesToAll), c.eDownload);
    }
    // 'B' comes back whatever the flag, 'A' only when the flag is true, and 0 stays 0.
    EXPECT_EQ(FolderAnswerWithoutQuestion('B', true), 'B');
    EXPECT_EQ(FolderAnswerWithoutQuestion('A', true), 'A');
    EXPECT_EQ(FolderAnswerWithoutQuestion('A', false), 0);  // an outer YES does not spare the question
    EXPECT_EQ(FolderAnswerWithoutQuestion(0, false), 0);
    // InnermostFolderAnswer returns the last character, so "AB" gives 'B'. An empty string gives
    // 0.
    EXPECT_EQ(InnermostFolderAnswer("AB"), 'B');
    EXPECT_EQ(InnermostFolderAnswer(""), 0);
}

TEST(TransferRulesTest, NamesThatAreNotOnePcEntryAndTooLongNames)
{
    // The rejected names are empty, "." or "..", or contain a forward or backward slash.
    for (const char* pBad : {"", ".", "..", "a/b", "..\\x", "/", "\\"})
        EXPECT_FALSE(IsSafeLocalName(pBad)) << pBad;
    // The explicit length of 3 keeps the embedded NUL. A plain literal would stop at it and test
    // only "a".
    EXPECT_FALSE(IsSafeLocalName(std::string("a\0b", 3)));
    // The accepted names show that a leading dot, "...", a space and bytes that are not valid
    // UTF-8 are all allowed.
    for (const char* pGood : {"a", ".hidden", "...", "a b.ts", "\xFF\xFE"})
        EXPECT_TRUE(IsSafeLocalName(pGood)) << pGood;

    g_nLanguage = LANGUAGE_ENGLISH;
    BuildCatalogue();
    // The limit sits between 59 and 60 bytes: 59 passes and 60 is too long.
    EXPECT_FALSE(IsTransferNameTooLong(std::string(59, 'x')));
    EXPECT_TRUE(IsTransferNameTooLong(std::string(60, 'x')));
    // The expected text is matched verbatim, including the two spaces before 59.
    EXPECT_EQ(TooLongText("n"), "n File name is too long. Max length is  59");
}

}  // namespace
