// The receiver's character set a front end without a window starts with.
#pragma once

#include "ReceiverCharset.h"

// The window's setting when the settings file has one, else the window's
// first-start rule for the language stored there (CP949 for Korean, else
// Windows-1252). The settings file is only read.
EReceiverCharset SavedReceiverCharset();
