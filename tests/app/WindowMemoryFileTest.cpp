// The window memory in the settings file: it sits beside the program's own
// values without changing them, survives any folder bytes, and a file of an
// earlier version (without it) loads as before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "AppSettings.h"
#include "Catalogue.h"

namespace fs = std::filesystem;

namespace
{

const char kOldFile[] =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltra Digital\\STBUSB]\n"
    "\"Language\"=dword:00000001\n"
    "\"ShowStatus\"=dword:00000000\n"
    "\"ReceiverCharset\"=dword:00000002\n";

class WindowMemoryFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_file = fs::temp_directory_path() /
                 ("quorvane-memory-file-" + std::to_string(getpid()) + ".reg");
        fs::remove(m_file);
        setenv("QUORVANE_SETTINGS", m_file.c_str(), 1);
    }
    void TearDown() override { fs::remove(m_file); }

    std::string FileText() const
    {
        std::ifstream in(m_file);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    fs::path m_file;
};

TEST_F(WindowMemoryFileTest, FileOfAnEarlierVersionLoadsAsBefore)
{
    std::ofstream(m_file) << kOldFile;
    LoadAppSettings();
    EXPECT_EQ(g_nLanguage, 1);
    EXPECT_EQ(g_bShowStatus, 0);
    EXPECT_EQ(g_nReceiverCharset, 2);
    const WindowMemory memory = LoadWindowMemory();
    EXPECT_FALSE(memory.bHasPlace);
    EXPECT_FALSE(memory.bMaximized);
    EXPECT_EQ(memory.nCentreSplitter, 0);
    EXPECT_EQ(memory.nStatusSplitter, 0);
    EXPECT_EQ(memory.strHostFolder, "");
    EXPECT_EQ(memory.strDeviceFolder, "");
    EXPECT_EQ(FileText(), kOldFile) << "loading writes nothing";
}

TEST_F(WindowMemoryFileTest, SavedMemoryComesBackAndLeavesTheOtherValuesAlone)
{
    std::ofstream(m_file) << kOldFile;
    // Negative numbers (a place left of the first display, bars moved left
    // and up) and folder names with quotes, backslashes, line breaks and
    // bytes that are not UTF-8.
    WindowMemory saved;
    saved.bHasPlace = true;
    saved.nX = -1;
    saved.nY = -300;
    saved.nWidth = 1000;
    saved.nHeight = 740;
    saved.nCentreSplitter = -70;
    saved.nStatusSplitter = 25;
    saved.strHostFolder = "/home/u/say \"hi\" \\ \xff\xfe";
    saved.strDeviceFolder = "/Movies/two\nlines\r";
    SaveWindowMemory(saved);

    const WindowMemory loaded = LoadWindowMemory();
    EXPECT_TRUE(loaded.bHasPlace);
    EXPECT_EQ(loaded.nX, -1);
    EXPECT_EQ(loaded.nY, -300);
    EXPECT_EQ(loaded.nWidth, 1000);
    EXPECT_EQ(loaded.nHeight, 740);
    EXPECT_FALSE(loaded.bMaximized);
    EXPECT_EQ(loaded.nCentreSplitter, -70);
    EXPECT_EQ(loaded.nStatusSplitter, 25);
    EXPECT_EQ(loaded.strHostFolder, saved.strHostFolder);
    EXPECT_EQ(loaded.strDeviceFolder, saved.strDeviceFolder);

    // The program's own values keep their lines as they were.
    const std::string strText = FileText();
    EXPECT_EQ(strText.rfind(kOldFile, 0), 0u) << strText;
    LoadAppSettings();
    EXPECT_EQ(g_nLanguage, 1);
    EXPECT_EQ(g_bShowStatus, 0);
    EXPECT_EQ(g_nReceiverCharset, 2);

    // Maximised: the size it had before stays stored for the way back.
    WindowMemory maximised = saved;
    maximised.bMaximized = true;
    maximised.nWidth = 1280;
    maximised.nHeight = 1024;
    SaveWindowMemory(maximised);
    const WindowMemory reloaded = LoadWindowMemory();
    EXPECT_TRUE(reloaded.bMaximized);
    EXPECT_EQ(reloaded.nWidth, 1000);
    EXPECT_EQ(reloaded.nHeight, 740);
}

TEST_F(WindowMemoryFileTest, ValuesOfAnotherTypeOrIncompletePlaceAreLeftOut)
{
    std::ofstream(m_file) << kOldFile
                          << "\"WindowLeft\"=dword:00000010\n"
                             "\"WindowTop\"=dword:00000010\n"
                             "\"WindowWidth\"=dword:00000000\n"
                             "\"WindowHeight\"=dword:00000200\n"
                             "\"CentreSplitter\"=\"40\"\n"
                             "\"HostFolder\"=dword:00000001\n"
                             "\"DeviceFolder\"=\"/Movies\"\n";
    const WindowMemory memory = LoadWindowMemory();
    EXPECT_FALSE(memory.bHasPlace) << "a width of 0 is no place";
    EXPECT_EQ(memory.nCentreSplitter, 0);
    EXPECT_EQ(memory.strHostFolder, "");
    EXPECT_EQ(memory.strDeviceFolder, "/Movies");
}

}  // namespace
