/*
 * Picks the starting receiver character set from the machine-wide settings, falling back to a
 * default chosen from the stored language.
 */
#include "CharsetSetting.h"

#include "SettingsStore.h"

EReceiverCharset SavedReceiverCharset()
{
    EReceiverCharset eCharset{};
    // A stored number outside 0 to 2 fails here and falls through to the language rule.
    if (ReceiverCharsetFromNumber(ReadSettingDword(HKEY_LOCAL_MACHINE, SETTINGS_SUBKEY, SETTING_RECEIVER_CHARSET),
                                  eCharset))
        return eCharset;
    constexpr int kKorean = 2;
    return DefaultReceiverCharset(ReadSettingDword(HKEY_LOCAL_MACHINE, SETTINGS_SUBKEY, SETTING_LANGUAGE) == kKorean);
}
