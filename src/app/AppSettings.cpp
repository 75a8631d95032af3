#include "AppSettings.h"

#include "Catalogue.h"
#include "SettingsStore.h"

int g_bShowStatus = 1;
int g_nReceiverCharset = 1;

namespace
{

int ReadOrDefault(const char* pName, int nDefault)
{
    const int nValue = ReadSettingDword(HKEY_LOCAL_MACHINE, SETTINGS_SUBKEY, pName);
    if (nValue >= 0)
        return nValue;
    WriteSettingDword(HKEY_LOCAL_MACHINE, SETTINGS_SUBKEY, pName, nDefault);
    return nDefault;
}

}  // namespace

void LoadAppSettings()
{
    g_nLanguage = ReadOrDefault(SETTING_LANGUAGE, LANGUAGE_ENGLISH);
    g_bShowStatus = ReadOrDefault(SETTING_SHOW_STATUS, 1);
    // Only the three known sets are taken; anything else is the first-start
    // choice for the language, written back.
    const int nCharset = ReadSettingDword(HKEY_LOCAL_MACHINE, SETTINGS_SUBKEY, SETTING_RECEIVER_CHARSET);
    if (nCharset >= 0 && nCharset <= 2)
        g_nReceiverCharset = nCharset;
    else
    {
        g_nReceiverCharset = DefaultReceiverCharsetFor(g_nLanguage);
        WriteSettingDword(HKEY_LOCAL_MACHINE, SETTINGS_SUBKEY, SETTING_RECEIVER_CHARSET, g_nReceiverCharset);
    }
}

int DefaultReceiverCharsetFor(int nLanguage)
{
    // 0 CP949 for a Korean interface, 1 Windows-1252 for any other.
    return nLanguage == LANGUAGE_KOREAN ? 0 : 1;
}

void SaveAppSettings()
{
    WriteSettingDword(HKEY_LOCAL_MACHINE, SETTINGS_SUBKEY, SETTING_LANGUAGE, g_nLanguage);
    WriteSettingDword(HKEY_LOCAL_MACHINE, SETTINGS_SUBKEY, SETTING_SHOW_STATUS, g_bShowStatus);
    WriteSettingDword(HKEY_LOCAL_MACHINE, SETTINGS_SUBKEY, SETTING_RECEIVER_CHARSET, g_nReceiverCharset);
}
