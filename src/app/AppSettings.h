// The persisted settings of Quorvane and their start-up and exit rules.
//
// "Language" (g_nLanguage, default 0), "ShowStatus" (g_bShowStatus,
// default 1) and "ReceiverCharset" (g_nReceiverCharset, default 0 (CP949)
// for a Korean interface, else 1 (Windows-1252)) live as dwords under SETTINGS_SUBKEY of HKEY_LOCAL_MACHINE in the
// settings store. A value that cannot be read or reads negative counts as
// missing: it takes its default, which is written back at once. Failures of
// the store never stop the program.
#pragma once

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
