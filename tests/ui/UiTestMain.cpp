// Runs the GUI tests inside a wx application without its main loop; each test
// serves events itself. wx assertions become test failures, and so does every
// warning or critical message GTK, GDK, GLib or Pango log during a test.
#include <gtest/gtest.h>

#include <glib.h>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include <X11/Xlib.h>

#include "UiTestSupport.h"

namespace
{

// Warnings and criticals logged through GLib (GTK's, GDK's, GObject's, ...)
// since they were last taken. GLib may log from its own threads.
std::mutex g_mutexGtkLog;
std::vector<std::string> g_vecGtkLog;

// Records a warning or critical and lets GLib print every message as usual.
GLogWriterOutput RecordingLogWriter(GLogLevelFlags eLevel, const GLogField* pFields, gsize nFields,
                                    gpointer pUserData)
{
    if ((eLevel & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) != 0)
    {
        std::string strDomain;
        std::string strMessage;
        for (gsize i = 0; i < nFields; ++i)
        {
            const std::string strKey = pFields[i].key;
            if (strKey != "GLIB_DOMAIN" && strKey != "MESSAGE")
                continue;
            std::string strValue =
                pFields[i].length < 0
                    ? std::string(static_cast<const char*>(pFields[i].value))
                    : std::string(static_cast<const char*>(pFields[i].value),
                                  static_cast<size_t>(pFields[i].length));
            (strKey == "MESSAGE" ? strMessage : strDomain) = std::move(strValue);
        }
        const char* pLevel = (eLevel & G_LOG_LEVEL_CRITICAL) != 0 ? "CRITICAL" : "WARNING";
        std::lock_guard<std::mutex> lock(g_mutexGtkLog);
        g_vecGtkLog.push_back((strDomain.empty() ? std::string() : strDomain + "-") + pLevel +
                              ": " + strMessage);
    }
    return g_log_writer_default(eLevel, pFields, nFields, pUserData);
}

// Fails the test that just ended when GLib logged a warning or critical
// during it (its fixture's set-up and tear-down included). Placed after the
// result printer, whose end-of-test line therefore comes after the failure.
class CGtkLogListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo& /*info*/) override { ReportGtkWarnings(); }
};

void AssertToFailure(const wxString& file, int line, const wxString& func, const wxString& cond,
                     const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_string().c_str(), line)
        << "wx assertion in " << func.utf8_string() << ": " << cond.utf8_string() << " "
        << msg.utf8_string();
}

// An X server started without -noreset (as xvfb-run starts it) resets when
// its last client leaves, and hangs up on clients that connect meanwhile; a
// test process starting right after another one can meet that. Connect with
// retries, and keep this connection open for the whole run so that the server
// cannot reset under GTK's own connection.
Display* HoldDisplay()
{
    for (int nTry = 0; nTry < 100; ++nTry)
    {
        if (Display* pDisplay = XOpenDisplay(nullptr))
            return pDisplay;
        usleep(50 * 1000);
    }
    return nullptr;
}

}  // namespace

std::vector<std::string> TakeGtkWarnings()
{
    std::lock_guard<std::mutex> lock(g_mutexGtkLog);
    return std::exchange(g_vecGtkLog, {});
}

void ReportGtkWarnings()
{
    for (const std::string& strMessage : TakeGtkWarnings())
        ADD_FAILURE() << "GTK logged " << strMessage;
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();

    // Never the user's own settings.
    const std::filesystem::path settingsDir =
        std::filesystem::temp_directory_path() / ("quorvane-ui-tests-" + std::to_string(getpid()));
    std::filesystem::create_directories(settingsDir);
    setenv("QUORVANE_SETTINGS", (settingsDir / "settings.reg").c_str(), 1);

    // Before GTK starts, so that its start-up is watched too.
    g_log_set_writer_func(RecordingLogWriter, nullptr, nullptr);
    ::testing::UnitTest::GetInstance()->listeners().Append(new CGtkLogListener);

    wxSetAssertHandler(AssertToFailure);
    // Start-up errors of wx and GTK go to stderr, not to a dialog.
    delete wxLog::SetActiveTarget(new wxLogStderr());
    wxApp::SetInstance(new wxApp);
    Display* pHeldDisplay = HoldDisplay();
    if (pHeldDisplay == nullptr || !wxEntryStart(argc, argv))
    {
        std::fprintf(stderr, "ui_tests: cannot open the display; run under xvfb-run\n");
        return 1;
    }
    int nResult = 1;
    if (wxTheApp->CallOnInit())
        nResult = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    XCloseDisplay(pHeldDisplay);
    std::error_code ec;
    std::filesystem::remove_all(settingsDir, ec);
    return nResult;
}
