// Receiver names in the receiver's character set in the window: the device
// pane, Download and Upload through the emulated receiver, the name checks
// of New Folder, the Preference choice and the setting.
#include "PaneTestSupport.h"
#include "TransferTestSupport.h"

#include <wx/choice.h>

#include <type_traits>

#include "DeviceToolDlg.h"
#include "MakeDirDlg.h"
#include "RenameDlg.h"
#include "PreferenceDlg.h"
#include "SettingsStore.h"

namespace fs = std::filesystem;

namespace
{

const std::string kNewsUtf8 = "\xEB\x89\xB4\xEC\x8A\xA4 \xED\x8A\xB9\xEB\xB3\xB4.ts";  // 뉴스 특보.ts
const std::string kNewsCp949 = "\xB4\xBA\xBD\xBA \xC6\xAF\xBA\xB8.ts";
const std::string kMuellUtf8 = "M\xC3\xBCll.ts";
const std::string kMuell1252 = "M\xFCll.ts";

using transfertest::ReadBytes;

class ReceiverCharsetUiTest : public PaneTest {
protected:
    void TearDown() override
    {
        PaneTest::TearDown();
        // Runs after the base teardown has closed the window, and puts back the charset value 1
        // because the tests below change this global and it outlives each test.
        g_nReceiverCharset = 1;
    }
    // Lists the host folder host and the receiver's root in the two panes. ChangeDir resets the
    // link's current folder first, so a case that ran before cannot leave the device listing
    // elsewhere.
    void ShowBoth(const fs::path& host)
    {
        m_pDlg->RefreshHostList(host.string(), 1, 0);
        ASSERT_EQ(m_pLink->ChangeDir("/"), RL_OK);
        ASSERT_EQ(m_pDlg->RefreshDeviceList("/", 1, 0), 1);
    }
    // Only an exact match of a whole status line counts, so the expected line must carry both the
    // message and the full path.
    bool HasStatusLine(const std::string& strLine) const
    {
        const std::vector<std::string> vecLines = StatusLines();
        return std::find(vecLines.begin(), vecLines.end(), strLine) != vecLines.end();
    }
};

TEST_F(ReceiverCharsetUiTest, DevicePaneShowsNamesDecodedAndRelistsWhenTheSetChanges)
{
    // The file is written straight onto the emulated disk under the receiver's own bytes, as the
    // receiver would hold it.
    std::ofstream(m_disk / kNewsCp949) << "news";
    g_nReceiverCharset = static_cast<int>(EReceiverCharset::Cp949);
    Connect();
    ASSERT_EQ(m_pDlg->RefreshDeviceList("/", 1, 0), 1);
    EXPECT_EQ(Texts(m_pDlg->m_listDevice, PANE_COL_NAME), std::vector<std::string>{kNewsUtf8});

    // UTF-8 chosen in Preference: the pane is listed again at once, the
    // bytes that do not decode escaped; the row keeps the receiver's bytes.
    CPreferenceDlg dlg;
    // The combo's index equals the EReceiverCharset value: index 0 is shown as CP949 here, and the
    // Utf8 value set as a selection is read back as the stored setting 2.
    ASSERT_EQ(dlg.m_comboCharset->GetCount(), 3u);
    EXPECT_EQ(dlg.m_comboCharset->GetSelection(), 0);
    EXPECT_EQ(dlg.m_comboCharset->GetString(0).utf8_string(), MSG_CHARSET_CP949);
    dlg.m_comboCharset->SetSelection(static_cast<int>(EReceiverCharset::Utf8));
    dlg.ApplySettings();
    EXPECT_EQ(g_nReceiverCharset, 2);
    EXPECT_EQ(Texts(m_pDlg->m_listDevice, PANE_COL_NAME),
              std::vector<std::string>{"\\xB4\\xBA\\xBD\\xBA \xC6\xAF\\xBA\\xB8.ts"});
    EXPECT_EQ(Names(m_pDlg->m_listDevice), std::vector<std::string>{kNewsCp949});
}

// Here Download copies a host file onto the receiver's disk and Upload copies it back to the host.
// Each case checks both directions in one charset.
TEST_F(ReceiverCharsetUiTest, DownloadSendsReceiverBytesAndUploadBringsTheUtf8NameBack)
{
    struct Case {
        EReceiverCharset eCharset;
        std::string strPc;
        std::string strReceiver;
    };
    Connect();
    for (const Case& c : {Case{EReceiverCharset::Cp949, kNewsUtf8, kNewsCp949},
                          Case{EReceiverCharset::Cp1252, kMuellUtf8, kMuell1252}})
    {
        SCOPED_TRACE(c.strPc);
        g_nReceiverCharset = static_cast<int>(c.eCharset);
        // The folder names carry the charset's number, so each case starts in empty folders of its
        // own.
        const fs::path out = m_host / ("out" + std::to_string(static_cast<int>(c.eCharset)));
        const fs::path back = m_host / ("back" + std::to_string(static_cast<int>(c.eCharset)));
        fs::create_directories(out);
        fs::create_directories(back);
        std::ofstream(out / c.strPc, std::ios::binary) << "recording " << c.strPc;

        ShowBoth(out);
        SelectOnly(m_pDlg->m_listHost, c.strPc);
        TRANSFER_TEST_NO_QUESTION(m_pDlg->OnDownload());
        EXPECT_EQ(ReadBytes(m_disk / c.strReceiver), "recording " + c.strPc);
        EXPECT_FALSE(fs::exists(m_disk / c.strPc));
        // SelectOnly adds a test failure when no row has the name, so this line checks that the
        // device pane lists the new file under the receiver's bytes.
        SelectOnly(m_pDlg->m_listDevice, c.strReceiver);

        ShowBoth(back);
        SelectOnly(m_pDlg->m_listDevice, c.strReceiver);
        TRANSFER_TEST_NO_QUESTION(m_pDlg->OnUpload());
        EXPECT_EQ(ReadBytes(back / c.strPc), "recording " + c.strPc);
        std::vector<std::string> vecBack;
        for (const auto& e : fs::directory_iterator(back))
            vecBack.push_back(e.path().filename().string());
        // The back folder holds exactly the one UTF-8 name, so no second copy arrived under the
        // receiver's bytes.
        EXPECT_EQ(vecBack, std::vector<std::string>{c.strPc});
    }
}

TEST_F(ReceiverCharsetUiTest, ANameTheSetCannotHoldIsRefusedAndTheBatchGoesOn)
{
    g_nReceiverCharset = static_cast<int>(EReceiverCharset::Cp1252);
    std::ofstream(m_host / kNewsUtf8) << "k";
    std::ofstream(m_host / "z.ts") << "z";
    Connect();
    ShowBoth(m_host);
    // Selects every row but "..", so the batch holds the Korean file and z.ts. Windows-1252 cannot
    // hold the Korean name, so only that file is refused and z.ts is still copied.
    m_pDlg->m_listHost->ClearSelection();
    for (long i = 0; i < m_pDlg->m_listHost->RowCount(); ++i)
        if (m_pDlg->m_listHost->RowName(i) != "..")
            m_pDlg->m_listHost->SelectRow(i);
    TRANSFER_TEST_NO_QUESTION(m_pDlg->OnDownload());
    std::vector<std::string> vecDisk;
    for (const auto& e : fs::directory_iterator(m_disk))
        vecDisk.push_back(e.path().filename().string());
    EXPECT_EQ(vecDisk, std::vector<std::string>{"z.ts"});
    EXPECT_TRUE(HasStatusLine(MSG_NAME_NOT_REPRESENTABLE + " : " + (m_host / kNewsUtf8).string()))
        << ::testing::PrintToString(StatusLines());
}

TEST_F(ReceiverCharsetUiTest, NewFolderNamesAreCheckedInTheReceiversBytes)
{
    // 29 such characters take 58 bytes in CP949 and 87 in UTF-8. The accepted case shows the limit
    // is not counted in UTF-8 bytes. A 30th character (60 bytes) is refused, as are the same 29
    // characters when there is no codec.
    std::string str29;
    for (int i = 0; i < 29; ++i)
        str29 += "\xEA\xB0\x80";  // 가: two bytes in CP949, three in UTF-8
    const CNameCodec cp949(EReceiverCharset::Cp949);
    const CNameCodec cp1252(EReceiverCharset::Cp1252);
    struct Case {
        const CNameCodec* pCodec;
        std::string strTyped;
        bool bAccepted;
    };
    for (const Case& c : {Case{&cp949, str29, true}, Case{&cp949, str29 + "\xEA\xB0\x80", false},
                          Case{&cp1252, kNewsUtf8, false}, Case{nullptr, str29, false}})
    {
        SCOPED_TRACE(c.strTyped);
        CMakeDirDlg dlg(m_pDlg);
        dlg.m_pReceiverCodec = c.pCodec;
        dlg.Show();
        dlg.m_editName->ChangeValue(wxString::FromUTF8(c.strTyped));
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        // The shared pointer lets the message box expectation record the shown text, which the
        // check below reads after the dialog has run.
        auto pShown = std::make_shared<ShownMessageBox>();
        if (c.bAccepted)
            dlg.GetEventHandler()->ProcessEvent(ok);
        else
            wxTEST_DIALOG(dlg.GetEventHandler()->ProcessEvent(ok), CExpectMessageBox(wxID_OK, pShown));
        // An accepted name closes the dialog; a refused one leaves it shown after the message box.
        EXPECT_EQ(!dlg.IsShown(), c.bAccepted);
        // Only the case with the unrepresentable name checks the message text; the cases refused
        // for length check only that the dialog stays open.
        if (c.pCodec == &cp1252) {
            EXPECT_EQ(pShown->message.utf8_string(), MSG_NAME_NOT_REPRESENTABLE + " : " + kNewsUtf8);
        }
    }
}

// Answers the Make Directory or Rename dialog with a typed (UTF-8) name.
template <typename Dlg>
class CExpectTypedName : public wxExpectModalBase<Dlg, CExpectTypedName<Dlg>> {
public:
    explicit CExpectTypedName(std::string strTyped) : m_strTyped(std::move(strTyped)) {}

protected:
    // The if constexpr keeps the member that only the other dialog type has from being compiled
    // for this type. Returning wxID_OK lets the caller go on as if the user had confirmed.
    int OnInvoked(Dlg* pDlg) const override
    {
        if constexpr (std::is_same_v<Dlg, CMakeDirDlg>)
            pDlg->m_strName = m_strTyped;
        else
            pDlg->m_strNewName = m_strTyped;
        return wxID_OK;
    }

private:
    std::string m_strTyped;
};

TEST_F(ReceiverCharsetUiTest, DeviceNewFolderAndRenameUseTheReceiversBytes)
{
    g_nReceiverCharset = static_cast<int>(EReceiverCharset::Cp949);
    std::ofstream(m_disk / "old.ts") << "x";
    Connect();
    ASSERT_EQ(m_pDlg->RefreshDeviceList("/", 1, 0), 1);
    // The window's device tool is checked to be a CDeviceToolDlg before its handlers are called
    // directly.
    auto* pTool = dynamic_cast<CDeviceToolDlg*>(m_pDlg->m_dlgDeviceTool);
    ASSERT_NE(pTool, nullptr);

    wxTEST_DIALOG(pTool->OnNewFolder(), CExpectTypedName<CMakeDirDlg>(kNewsUtf8));
    EXPECT_TRUE(fs::is_directory(m_disk / kNewsCp949));
    SelectOnly(m_pDlg->m_listDevice, "old.ts");
    wxTEST_DIALOG(pTool->OnRename(), CExpectTypedName<CRenameDlg>("\xEA\xB0\x80.ts"));  // 가.ts
    // The renamed file appears under the receiver's two-byte form of the typed name, not under its
    // UTF-8 bytes.
    EXPECT_TRUE(fs::is_regular_file(m_disk / "\xB0\xA1.ts"));
    EXPECT_FALSE(fs::exists(m_disk / "old.ts"));

    // A name Windows-1252 cannot hold: refused with its name, nothing made.
    g_nReceiverCharset = static_cast<int>(EReceiverCharset::Cp1252);
    // The call log is cleared here, so the check below sees only what the refused New Folder sent
    // to the receiver.
    m_pEmulator->ClearCalls();
    auto pShown = std::make_shared<ShownMessageBox>();
    wxTEST_DIALOG(pTool->OnNewFolder(), CExpectTypedName<CMakeDirDlg>("\xEA\xB0\x80"),
                  CExpectMessageBox(wxID_OK, pShown));
    EXPECT_EQ(pShown->message.utf8_string(), MSG_NAME_NOT_REPRESENTABLE + " : \xEA\xB0\x80");
    EXPECT_TRUE(m_pEmulator->Calls().empty());
}

TEST_F(ReceiverCharsetUiTest, TheSettingIsAThirdValueWithAFirstStartRule)
{
    const std::string strPath = getenv("QUORVANE_SETTINGS");
    auto write = [&](const std::string& strValues) {
        // Writes a registry-export style file to the path the program reads its settings from,
        // replacing whatever a previous case wrote.
        std::ofstream(strPath) << "Windows Registry Editor Version 5.00\n\n"
                                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltra Digital\\STBUSB]\n"
                               << strValues;
    };
    struct Case {
        const char* pValues;
        int nCharset;
    };
    // With no ReceiverCharset value, Language 2 gives 0 and Language 1 or no values at all give 1.
    // A stored 2 is kept, while the out-of-range 7 falls back to the value the language gives (0
    // for Language 2).
    for (const Case& c : {Case{"\"Language\"=dword:00000002\n\"ShowStatus\"=dword:00000001\n", 0},
                          Case{"\"Language\"=dword:00000001\n", 1}, Case{"", 1},
                          Case{"\"Language\"=dword:00000002\n\"ReceiverCharset\"=dword:00000002\n", 2},
                          Case{"\"Language\"=dword:00000002\n\"ReceiverCharset\"=dword:00000007\n", 0}})
    {
        SCOPED_TRACE(c.pValues);
        write(c.pValues);
        LoadAppSettings();
        EXPECT_EQ(g_nReceiverCharset, c.nCharset);
        // After loading, the stored setting equals the chosen value, including the defaulted and
        // replaced cases.
        EXPECT_EQ(ReadSettingDword(HKEY_LOCAL_MACHINE, SETTINGS_SUBKEY, SETTING_RECEIVER_CHARSET), c.nCharset);
    }
    g_nReceiverCharset = 2;
    SaveAppSettings();
    EXPECT_EQ(ReadSettingDword(HKEY_LOCAL_MACHINE, SETTINGS_SUBKEY, SETTING_RECEIVER_CHARSET), 2);
    // Removes the file and resets the globals that LoadAppSettings set from the last case, so
    // later tests start from English with status lines shown.
    fs::remove(strPath);
    g_nLanguage = LANGUAGE_ENGLISH;
    g_bShowStatus = 1;
}

}  // namespace
