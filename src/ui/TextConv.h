// Conversions between the program's byte strings and wx's text.
//
// Catalogue texts and host names are UTF-8. Receiver names are byte strings
// in the receiver's character set (the Preference setting): they are shown
// decoded, with every byte that does not decode written as \xNN, and every
// operation keeps using the original bytes.
#pragma once

#include <wx/string.h>

#include <string>
#include <string_view>

#include "ReceiverCharset.h"

// UTF-8 bytes as text: valid sequences as their characters, every other
// byte as the four characters \xNN (upper-case hex).
wxString ToDisplay(std::string_view bytes);

// wx text back to UTF-8 bytes.
std::string ToUtf8(const wxString& text);

// The codec of the receiver's character set now chosen.
CNameCodec ReceiverCodec();

// Receiver name or path bytes as text, decoded in the receiver's set.
wxString DeviceToDisplay(std::string_view bytes);

// The same as UTF-8, for texts put together before they are shown (status
// lines, questions).
std::string DeviceText(std::string_view bytes);

// A PC name's bytes on the receiver; the PC name itself when the receiver's
// set cannot hold it (whoever sends it refuses it then).
std::string ReceiverBytesOf(const std::string& strPcName);
