// Receiver entry names in the receiver's own character set.
//
// The receiver stores names as byte strings in the code page of the PC that
// wrote them (and writes its own recordings' names the same way). The PC
// side of Quorvane works in UTF-8. This codec turns receiver bytes into
// UTF-8 text for display and for the PC name of an Upload, and PC names into
// receiver bytes for Download, New Folder and Rename. It is built on the C
// library's iconv and keeps no state beside per-thread conversion handles, so
// every front end and every thread may use it.
#pragma once

#include <string>
#include <string_view>

// The character sets a receiver's names may be in. The numbers are the ones
// kept in the settings file.
enum class EReceiverCharset : int {
    Cp949 = 0,   // Korean (Unified Hangul Code, a superset of EUC-KR)
    Cp1252 = 1,  // Western European (Windows-1252)
    Utf8 = 2,
};

// The first-start rule: CP949 for a Korean interface, else Windows-1252.
EReceiverCharset DefaultReceiverCharset(bool bKoreanInterface);

// A stored number as a character set; false for a number that names none.
bool ReceiverCharsetFromNumber(int nValue, EReceiverCharset& eOut);

// "cp949", "cp1252" or "utf-8" (case-insensitive; "utf8", "windows-1252" and
// "euc-kr" are taken as well) as a character set; false for anything else.
bool ParseReceiverCharset(std::string_view strName, EReceiverCharset& eOut);

// The short name used on the command line: "cp949", "cp1252", "utf-8".
const char* ReceiverCharsetName(EReceiverCharset eCharset);

class CNameCodec {
public:
    explicit CNameCodec(EReceiverCharset eCharset = EReceiverCharset::Utf8) : m_eCharset(eCharset) {}
    EReceiverCharset Charset() const { return m_eCharset; }

    // Receiver bytes to UTF-8. False (strOut unspecified) when some bytes
    // do not decode in the character set.
    bool Decode(std::string_view bytes, std::string& strOut) const;

    // The shown form of receiver bytes: decoded text, with every byte that
    // does not decode written as \xNN (upper-case hex). With bEscapeAll also
    // a backslash is written as \\ and control characters as the \xNN of
    // their bytes, which makes the form unambiguous, so that ParseShown
    // gives the original bytes back (the command line's form).
    std::string Shown(std::string_view bytes, bool bEscapeAll = false) const;

    // UTF-8 PC text to receiver bytes. False when a character cannot be
    // held by the character set (strOut unspecified). A PC name that is not
    // valid UTF-8 is already a byte name: it is kept as it is.
    bool Encode(std::string_view text, std::string& strOut) const;

    // The inverse of Shown(bytes, true): \xNN is the byte NN, \\ a
    // backslash, any other text is encoded. False when a character cannot
    // be held by the character set.
    bool ParseShown(std::string_view shown, std::string& strOut) const;

    // The PC file name an Upload gives a receiver name: the decoded name,
    // or, when it does not decode, the original bytes (which a download
    // sends back unchanged).
    std::string PcName(std::string_view bytes) const;

    // The receiver bytes a Download gives a PC name (see Encode); false when
    // a character cannot be held.
    bool ReceiverName(std::string_view pcName, std::string& strOut) const { return Encode(pcName, strOut); }

private:
    EReceiverCharset m_eCharset;
};

// Whether bytes are valid UTF-8 (no overlong forms, surrogates or values
// beyond U+10FFFF).
bool IsValidUtf8(std::string_view bytes);
