/*
 * Loads and saves the program's settings and the main window's remembered layout in the settings
 * store under SETTINGS_SUBKEY of HKEY_LOCAL_MACHINE. LoadAppSettings reads g_nLanguage,
 * g_bShowStatus and g_nReceiverCharset and writes a default back for each one that is missing.
 * SaveAppSettings writes all three back. The window memory is read through ReadStoredDword and
 * ReadStoredString, which check the stored type and never write. SaveWindowMemory stores it as one
 * batch of values.
 */
#include "AppSettings.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "Catalogue.h"
#include "SettingsStore.h"

// Start values until LoadAppSettings runs: status messages shown, receiver character set 1.
int g_bShowStatus = 1;
int g_nReceiverCharset = 1;

namespace
{

// Returns the stored dword. When ReadSettingDword gives a negative number, it stores nDefault and
// returns that instead, so a stored -3 is replaced while a stored 0 is kept.
int ReadOrDefault(const char* pName, int nDefault)
{
    const int nValue = ReadSettingDword(HKEY_LOCAL_MACHINE, SETTINGS_SUBKEY, pName);
    if (nValue >= 0)
        return nValue;
    WriteSettingDword(HKEY_LOCAL_MACHINE, SETTINGS_SUBKEY, pName, nDefault);
    return nDefault;
}

// A stored dword, any number (negative ones too: a place left of the
// screen or a bar moved up); nothing when it is missing or not a dword.
std::optional<int> ReadStoredDword(const char* pName)
{
    std::uint32_t nType = 0;
    std::vector<unsigned char> vecData;
    if (!ReadSettingValue(HKEY_LOCAL_MACHINE, SETTINGS_SUBKEY, pName, nType, vecData) ||
        nType != REG_DWORD || vecData.size() != 4)
        return std::nullopt;
    // Assembles the four bytes low byte first: 10 00 00 00 gives 16, and FF FF FF FF gives
    // 0xFFFFFFFF, which the cast returns as -1.
    std::uint32_t nValue = 0;
    for (std::size_t i = 0; i < 4; ++i)
        nValue |= static_cast<std::uint32_t>(vecData[i]) << (8 * i);
    return static_cast<std::int32_t>(nValue);
}

// A stored string's bytes (without its terminator); empty when it is missing
// or not a string.
std::string ReadStoredString(const char* pName)
{
    std::uint32_t nType = 0;
    std::vector<unsigned char> vecData;
    if (!ReadSettingValue(HKEY_LOCAL_MACHINE, SETTINGS_SUBKEY, pName, nType, vecData) ||
        nType != REG_SZ)
        return {};
    std::string str(vecData.begin(), vecData.end());
    // The terminator, and anything a hand-edited value has after it.
    if (const std::size_t nEnd = str.find('\0'); nEnd != std::string::npos)
        str.resize(nEnd);
    return str;
}

}  // namespace

void LoadAppSettings()
{
    // The language is read first because the character set default below depends on it. It is kept
    // as read, so a stored 7 stays 7 and acts as English wherever it is normalised.
    g_nLanguage = ReadOrDefault(SETTING_LANGUAGE, LANGUAGE_ENGLISH);
    g_bShowStatus = ReadOrDefault(SETTING_SHOW_STATUS, 1);
    // Only the three known sets are taken; anything else is the first-start
    // choice for the language, written back.
    const int nCharset = ReadSettingDword(HKEY_LOCAL_MACHINE, SETTINGS_SUBKEY, SETTING_RECEIVER_CHARSET);
    // For example, a stored 2 is kept. A stored 3, or a missing value, with g_nLanguage 2 becomes
    // 0, and 0 is written back.
    if (nCharset >= 0 && nCharset <= 2)
        g_nReceiverCharset = nCharset;
    else
    {
        g_nReceiverCharset = DefaultReceiverCharsetFor(g_nLanguage);
        WriteSettingDword(HKEY_LOCAL_MACHINE, SETTINGS_SUBKEY, SETTING_RECEIVER_CHARSET, g_nReceiverCharset);
    }
}

// Unknown language indices such as 7 also get 1.
int DefaultReceiverCharsetFor(int nLanguage)
{
    // 0 CP949 for a Korean interface, 1 Windows-1252 for any other.
    return nLanguage == LANGUAGE_KOREAN ? 0 : 1;
}

// The globals are written unchecked, so an out-of-range language or character set is stored as it
// is and is sorted out by the next LoadAppSettings.
void SaveAppSettings()
{
    WriteSettingDword(HKEY_LOCAL_MACHINE, SETTINGS_SUBKEY, SETTING_LANGUAGE, g_nLanguage);
    WriteSettingDword(HKEY_LOCAL_MACHINE, SETTINGS_SUBKEY, SETTING_SHOW_STATUS, g_bShowStatus);
    WriteSettingDword(HKEY_LOCAL_MACHINE, SETTINGS_SUBKEY, SETTING_RECEIVER_CHARSET, g_nReceiverCharset);
}

WindowMemory LoadWindowMemory()
{
    WindowMemory memory;
    const std::optional<int> nX = ReadStoredDword(SETTING_WINDOW_LEFT);
    const std::optional<int> nY = ReadStoredDword(SETTING_WINDOW_TOP);
    const std::optional<int> nWidth = ReadStoredDword(SETTING_WINDOW_WIDTH);
    const std::optional<int> nHeight = ReadStoredDword(SETTING_WINDOW_HEIGHT);
    // The position may be negative. A width or height of 0 or less, or any of the four values
    // missing, leaves bHasPlace false and all four fields at 0.
    if (nX && nY && nWidth && nHeight && *nWidth > 0 && *nHeight > 0)
    {
        memory.bHasPlace = true;
        memory.nX = *nX;
        memory.nY = *nY;
        memory.nWidth = *nWidth;
        memory.nHeight = *nHeight;
    }
    // A missing or wrongly typed value gives 0 here: not maximised, and splitters at the places
    // the layout gives them.
    memory.bMaximized = ReadStoredDword(SETTING_WINDOW_MAXIMIZED).value_or(0) != 0;
    memory.nCentreSplitter = ReadStoredDword(SETTING_CENTRE_SPLITTER).value_or(0);
    memory.nStatusSplitter = ReadStoredDword(SETTING_STATUS_SPLITTER).value_or(0);
    // A stored empty string and a missing one both read as empty.
    memory.strHostFolder = ReadStoredString(SETTING_HOST_FOLDER);
    memory.strDeviceFolder = ReadStoredString(SETTING_DEVICE_FOLDER);
    return memory;
}

void SaveWindowMemory(const WindowMemory& memory)
{
    // Each SettingValue carries either a dword or a string; the part it does not use is 0 or
    // empty.
    auto dword = [](const char* pName, int nValue) {
        return SettingValue{pName, REG_DWORD, nValue, {}};
    };
    auto text = [](const char* pName, const std::string& str) {
        return SettingValue{pName, REG_SZ, 0, str};
    };
    std::vector<SettingValue> vecValues;
    // While the window is maximised, the four place values stay out of the batch, so the place
    // stored before it (the size from before maximising) remains.
    if (memory.bHasPlace && !memory.bMaximized)
    {
        vecValues.push_back(dword(SETTING_WINDOW_LEFT, memory.nX));
        vecValues.push_back(dword(SETTING_WINDOW_TOP, memory.nY));
        vecValues.push_back(dword(SETTING_WINDOW_WIDTH, memory.nWidth));
        vecValues.push_back(dword(SETTING_WINDOW_HEIGHT, memory.nHeight));
    }
    // Written every time, 0 when not maximised, so an earlier 1 does not linger.
    vecValues.push_back(dword(SETTING_WINDOW_MAXIMIZED, memory.bMaximized ? 1 : 0));
    vecValues.push_back(dword(SETTING_CENTRE_SPLITTER, memory.nCentreSplitter));
    vecValues.push_back(dword(SETTING_STATUS_SPLITTER, memory.nStatusSplitter));
    // An empty folder is left out of the batch, so the folder stored earlier is kept rather than
    // cleared.
    if (!memory.strHostFolder.empty())
        vecValues.push_back(text(SETTING_HOST_FOLDER, memory.strHostFolder));
    if (!memory.strDeviceFolder.empty())
        vecValues.push_back(text(SETTING_DEVICE_FOLDER, memory.strDeviceFolder));
    // Every value goes to the store in this single WriteSettingValues call.
    WriteSettingValues(HKEY_LOCAL_MACHINE, SETTINGS_SUBKEY, vecValues);
}
