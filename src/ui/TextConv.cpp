/*
 * Converts between the program's byte strings and wx text. ToDisplay always decodes as UTF-8,
 * while receiver bytes go through a CNameCodec that is built from the current g_nReceiverCharset
 * setting on each call.
 */
#include "TextConv.h"

#include "AppSettings.h"

wxString ToDisplay(std::string_view bytes)
{
    const std::string strShown = CNameCodec(EReceiverCharset::Utf8).Shown(bytes);
    return wxString::FromUTF8(strShown.data(), strShown.size());
}

std::string ToUtf8(const wxString& text)
{
    const wxScopedCharBuffer buf = text.utf8_str();
    return std::string(buf.data(), buf.length());
}

CNameCodec ReceiverCodec()
{
    EReceiverCharset eCharset = EReceiverCharset::Cp1252;
    // A number that ReceiverCharsetFromNumber does not accept selects Cp1252.
    if (!ReceiverCharsetFromNumber(g_nReceiverCharset, eCharset))
        eCharset = EReceiverCharset::Cp1252;
    return CNameCodec(eCharset);
}

wxString DeviceToDisplay(std::string_view bytes)
{
    const std::string strShown = DeviceText(bytes);
    return wxString::FromUTF8(strShown.data(), strShown.size());
}

std::string DeviceText(std::string_view bytes)
{
    return ReceiverCodec().Shown(bytes);
}

std::string ReceiverBytesOf(const std::string& strPcName)
{
    std::string strBytes;
    // When the receiver's set cannot encode the name, the PC name's UTF-8 bytes are returned
    // unchanged.
    if (!ReceiverCodec().ReceiverName(strPcName, strBytes))
        return strPcName;
    return strBytes;
}
