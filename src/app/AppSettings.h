// The persisted settings of Quorvane and their start-up and exit rules.
//
// "Language" (g_nLanguage, default 0), "ShowStatus" (g_bShowStatus,
// default 1) and "ReceiverCharset" (g_nReceiverCharset, default 0 (CP949)
// for a Korean interface, else 1 (Windows-1252)) live as dwords under SETTINGS_SUBKEY of HKEY_LOCAL_MACHINE in the
// settings store. A value that cannot be read or reads negative counts as
// missing: it takes its default, which is written back at once. Failures of
// the store never stop the program.
#pragma once

#include <string>

// Non-zero: status messages are added to the status list. 1 at start.
extern int g_bShowStatus;

// The receiver's character set for entry names, an EReceiverCharset number
// (0 CP949, 1 Windows-1252, 2 UTF-8). A stored number outside these counts
// as missing.
extern int g_nReceiverCharset;

// The first-start character set for an interface language.
int DefaultReceiverCharsetFor(int nLanguage);

// Reads the settings into g_nLanguage, g_bShowStatus and g_nReceiverCharset,
// writing the default of every missing one.
void LoadAppSettings();

// Writes the settings from g_nLanguage, g_bShowStatus and g_nReceiverCharset.
void SaveAppSettings();

// What the main window remembers between runs, stored beside the settings
// above as values of their own (a file without them loads as before, and
// reading them writes nothing): the window's place and size, whether it was
// maximised, how far the splitter bars stood from where the layout puts
// them, and the last folder of each pane. A part that was not stored keeps
// the value below and its flag false.
struct WindowMemory {
    // The window's position and its inside size (the client area below the
    // menu bar; the desktop's frame is not counted).
    bool bHasPlace = false;  // nX, nY, nWidth, nHeight were stored (sizes above 0)
    int nX = 0;
    int nY = 0;
    int nWidth = 0;
    int nHeight = 0;
    bool bMaximized = false;
    // Pixels the upright bars stand right of (both move as one), and the
    // status bar below, the places the layout gives them.
    int nCentreSplitter = 0;
    int nStatusSplitter = 0;
    std::string strHostFolder;    // PC folder, empty when not stored
    std::string strDeviceFolder;  // receiver folder, empty when not stored
};

// Value names of the window memory.
constexpr const char* SETTING_WINDOW_LEFT = "WindowLeft";
constexpr const char* SETTING_WINDOW_TOP = "WindowTop";
constexpr const char* SETTING_WINDOW_WIDTH = "WindowWidth";
constexpr const char* SETTING_WINDOW_HEIGHT = "WindowHeight";
constexpr const char* SETTING_WINDOW_MAXIMIZED = "WindowMaximized";
constexpr const char* SETTING_CENTRE_SPLITTER = "CentreSplitter";
constexpr const char* SETTING_STATUS_SPLITTER = "StatusSplitter";
constexpr const char* SETTING_HOST_FOLDER = "HostFolder";
constexpr const char* SETTING_DEVICE_FOLDER = "DeviceFolder";

// Reads the window memory; values that are missing or of another type are
// left out. Never writes.
WindowMemory LoadWindowMemory();

// Stores the window memory in one write. The place is stored only when
// bHasPlace, and a maximised window keeps the place stored before (its
// size before it was maximised); an empty folder keeps the one stored.
void SaveWindowMemory(const WindowMemory& memory);
