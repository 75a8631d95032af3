/*
 * Converts receiver name bytes between CP949, Windows-1252 or UTF-8 and the PC's UTF-8 through
 * iconv, using per-thread handles that are cached and reset to their initial state on each fetch.
 * Decoding walks the input one character at a time in ForEachChar, which asks iconv for exactly
 * one UTF-32LE code point and, for the two code pages, re-encodes it to check that the bytes
 * round-trip. Decode, Shown and IsValidUtf8 are all built on that walk. Encoding converts a whole
 * run in one iconv call through EncodeText. ParseShown splits the escaped form into literal bytes
 * and text runs that it encodes.
 */
#include "ReceiverCharset.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "AsciiText.h"

namespace
{

// Maps the enum to iconv's names; a value outside the three cases also falls through to UTF-8.
const char* IconvName(EReceiverCharset eCharset)
{
    switch (eCharset)
    {
    case EReceiverCharset::Cp949:
        return "CP949";
    case EReceiverCharset::Cp1252:
        return "CP1252";
    case EReceiverCharset::Utf8:
        break;
    }
    return "UTF-8";
}

// The number of enum values, used as the size of the handle arrays and as the bound in
// ReceiverCharsetFromNumber.
constexpr size_t kCharsets = 3;
// The (iconv_t)-1 that iconv_open returns on failure, reused to mean "not opened yet", so a failed
// open is tried again on the next use.
const iconv_t kNoHandle = reinterpret_cast<iconv_t>(-1);

// The conversion handles of one thread, opened at their first use (an iconv
// handle carries conversion state and may not be shared between threads).
class CThreadHandles {
public:
    CThreadHandles() { m_decoders.fill(kNoHandle), m_encoders.fill(kNoHandle); }
    ~CThreadHandles()
    {
        for (iconv_t cd : m_decoders)
            if (cd != kNoHandle)
                ::iconv_close(cd);
        for (iconv_t cd : m_encoders)
            if (cd != kNoHandle)
                ::iconv_close(cd);
    }
    CThreadHandles(const CThreadHandles&) = delete;
    CThreadHandles& operator=(const CThreadHandles&) = delete;

    // Receiver bytes to UTF-32LE code points.
    iconv_t Decoder(EReceiverCharset eCharset) { return Open(m_decoders, eCharset, "UTF-32LE", IconvName(eCharset)); }
    // UTF-8 to receiver bytes.
    iconv_t Encoder(EReceiverCharset eCharset) { return Open(m_encoders, eCharset, IconvName(eCharset), "UTF-8"); }

private:
    static iconv_t Open(std::array<iconv_t, kCharsets>& handles, EReceiverCharset eCharset, const char* pTo,
                        const char* pFrom)
    {
        // The modulo keeps any enum value inside the array: values 0 to 2 map to their own slot,
        // and a stray 3 would wrap to slot 0.
        iconv_t& cd = handles[static_cast<size_t>(eCharset) % kCharsets];
        if (cd == kNoHandle)
            cd = ::iconv_open(pTo, pFrom);
        else
            ::iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        return cd;
    }

    std::array<iconv_t, kCharsets> m_decoders;
    std::array<iconv_t, kCharsets> m_encoders;
};

CThreadHandles& Handles()
{
    // One cache per thread; its destructor closes that thread's open handles when the thread ends.
    thread_local CThreadHandles handles;
    return handles;
}

// The code point's range picks a length of 1 to 4 bytes. For example, U+00E9 is below 0x800, so it
// gives 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
void AppendUtf8(std::string& strOut, uint32_t nCode)
{
    if (nCode < 0x80)
        strOut += static_cast<char>(nCode);
    else if (nCode < 0x800)
    {
        strOut += static_cast<char>(0xC0 | (nCode >> 6));
        strOut += static_cast<char>(0x80 | (nCode & 0x3F));
    }
    else if (nCode < 0x10000)
    {
        strOut += static_cast<char>(0xE0 | (nCode >> 12));
        strOut += static_cast<char>(0x80 | ((nCode >> 6) & 0x3F));
        strOut += static_cast<char>(0x80 | (nCode & 0x3F));
    }
    else
    {
        strOut += static_cast<char>(0xF0 | (nCode >> 18));
        strOut += static_cast<char>(0x80 | ((nCode >> 12) & 0x3F));
        strOut += static_cast<char>(0x80 | ((nCode >> 6) & 0x3F));
        strOut += static_cast<char>(0x80 | (nCode & 0x3F));
    }
}

// Writes one byte as \x and two upper-case hex digits; for example, byte 0xC3 becomes \xC3.
void AppendEscape(std::string& strOut, unsigned char c)
{
    static const char kHex[] = "0123456789ABCDEF";
    strOut += "\\x";
    strOut += kHex[c >> 4];
    strOut += kHex[c & 0x0F];
}

// One character of the input: its code point and how many bytes it took, or
// nLength 1 and bValid false for a byte that does not begin a character.
struct DecodedChar {
    uint32_t nCode = 0;
    // The defaults describe an undecodable single byte, which is what ForEachChar reports when
    // iconv yields no character.
    size_t nLength = 1;
    bool bValid = false;
};

// UTF-8 text in a receiver set; false when a character has no place in it.
bool EncodeText(EReceiverCharset eCharset, std::string_view text, std::string& strOut)
{
    strOut.clear();
    iconv_t cd = Handles().Encoder(eCharset);
    if (cd == kNoHandle)
        return false;
    // No character of these sets takes more bytes than its UTF-8 form.
    std::vector<char> buffer(text.size() + 4);
    char* pIn = const_cast<char*>(text.data());
    size_t nInLeft = text.size();
    char* pOut = buffer.data();
    size_t nOutLeft = buffer.size();
    // Leftover input without an error also counts as failure, so strOut is only filled from a
    // complete conversion.
    if (::iconv(cd, &pIn, &nInLeft, &pOut, &nOutLeft) == size_t(-1) || nInLeft != 0)
    {
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        return false;
    }
    // The bytes written are the buffer size minus the space iconv left unused.
    strOut.assign(buffer.data(), buffer.size() - nOutLeft);
    return true;
}

// Walks bytes one character at a time (a four-byte output buffer takes
// exactly one UTF-32 code point per call).
template <typename Fn>
void ForEachChar(EReceiverCharset eCharset, std::string_view bytes, Fn&& fn)
{
    // Fetched once per walk, already reset. If the handle could not be opened, every byte is
    // reported as an invalid one-byte character.
    iconv_t cd = Handles().Decoder(eCharset);
    while (!bytes.empty())
    {
        DecodedChar ch;
        if (cd != kNoHandle)
        {
            char* pIn = const_cast<char*>(bytes.data());
            size_t nInLeft = bytes.size();
            // Four bytes hold one UTF-32LE unit, so iconv must stop for lack of room after the
            // first character.
            unsigned char out[4] = {};
            char* pOut = reinterpret_cast<char*>(out);
            size_t nOutLeft = sizeof out;
            const size_t nResult = ::iconv(cd, &pIn, &nInLeft, &pOut, &nOutLeft);
            const size_t nUsed = bytes.size() - nInLeft;
            // A full output buffer holds exactly the first character, whatever
            // iconv then found beyond it.
            if (nOutLeft == 0 && nUsed > 0)
            {
                // Assembles the little-endian unit; for example, bytes 41 00 00 00 give 0x41.
                ch.nCode = uint32_t(out[0]) | uint32_t(out[1]) << 8 | uint32_t(out[2]) << 16 | uint32_t(out[3]) << 24;
                ch.nLength = nUsed;
                ch.bValid = true;
            }
            // Any error, including the expected stop for a full buffer, leaves iconv's state
            // unknown, so the handle is reset before the next character.
            if (nResult == size_t(-1))
                ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // A character counts only as the bytes it encodes back to: iconv
            // may take in more than the character (a following pair it
            // drops), or decode a pair to a character the set writes
            // otherwise, and a name must come back as it was.
            if (ch.bValid && eCharset != EReceiverCharset::Utf8)
            {
                std::string strText, strBack;
                AppendUtf8(strText, ch.nCode);
                ch.bValid = EncodeText(eCharset, strText, strBack) && !strBack.empty() &&
                            bytes.substr(0, strBack.size()) == strBack;
                // On a mismatch only one byte is consumed and reported invalid, so the walk
                // resumes at the very next byte.
                ch.nLength = ch.bValid ? strBack.size() : 1;
            }
        }
        // Each step passes at least one byte and removes it, so the loop always advances and ends.
        fn(bytes.substr(0, ch.nLength), ch);
        bytes.remove_prefix(ch.nLength);
    }
}

// True for C0 controls below 0x20, DEL, and the C1 range 0x80 to 0x9F.
bool IsControl(uint32_t nCode) { return nCode < 0x20 || nCode == 0x7F || (nCode >= 0x80 && nCode < 0xA0); }

}  // namespace

EReceiverCharset DefaultReceiverCharset(bool bKoreanInterface)
{
    return bKoreanInterface ? EReceiverCharset::Cp949 : EReceiverCharset::Cp1252;
}

// Accepts only 0, 1 and 2; for example, -1 or 3 return false and leave eOut unchanged.
bool ReceiverCharsetFromNumber(int nValue, EReceiverCharset& eOut)
{
    if (nValue < 0 || nValue >= static_cast<int>(kCharsets))
        return false;
    eOut = static_cast<EReceiverCharset>(nValue);
    return true;
}

bool ParseReceiverCharset(std::string_view strName, EReceiverCharset& eOut)
{
    // ASCII-only lowercasing, so "UTF-8", "Utf8" and "utf8" all match. eOut is left untouched when
    // no name matches.
    std::string strLower(strName);
    for (char& c : strLower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (strLower == "cp949" || strLower == "euc-kr" || strLower == "uhc")
        eOut = EReceiverCharset::Cp949;
    else if (strLower == "cp1252" || strLower == "windows-1252")
        eOut = EReceiverCharset::Cp1252;
    else if (strLower == "utf-8" || strLower == "utf8")
        eOut = EReceiverCharset::Utf8;
    else
        return false;
    return true;
}

const char* ReceiverCharsetName(EReceiverCharset eCharset)
{
    switch (eCharset)
    {
    case EReceiverCharset::Cp949:
        return "cp949";
    case EReceiverCharset::Cp1252:
        return "cp1252";
    case EReceiverCharset::Utf8:
        break;
    }
    return "utf-8";
}

// The walk continues past an invalid byte; a single invalid byte anywhere makes the result false.
bool IsValidUtf8(std::string_view bytes)
{
    bool bValid = true;
    ForEachChar(EReceiverCharset::Utf8, bytes, [&](std::string_view, const DecodedChar& ch) { bValid &= ch.bValid; });
    return bValid;
}

bool CNameCodec::Decode(std::string_view bytes, std::string& strOut) const
{
    strOut.clear();
    bool bValid = true;
    // Invalid bytes are skipped rather than escaped, so on false strOut holds only the characters
    // that did decode.
    ForEachChar(m_eCharset, bytes, [&](std::string_view, const DecodedChar& ch) {
        bValid &= ch.bValid;
        if (ch.bValid)
            AppendUtf8(strOut, ch.nCode);
    });
    return bValid;
}

std::string CNameCodec::Shown(std::string_view bytes, bool bEscapeAll) const
{
    std::string strOut;
    // Reserves room for half as much again as the input; escapes can still make the string grow
    // past it.
    strOut.reserve(bytes.size() + bytes.size() / 2);
    ForEachChar(m_eCharset, bytes, [&](std::string_view charBytes, const DecodedChar& ch) {
        // In escaping mode a backslash is doubled, so ParseShown cannot take it for the start of
        // \xNN; for example, the bytes a\b show as a\\b.
        if (ch.bValid && bEscapeAll && ch.nCode == '\\')
            strOut += "\\\\";
        else if (ch.bValid && !(bEscapeAll && IsControl(ch.nCode)))
            AppendUtf8(strOut, ch.nCode);
        else
            for (char c : charBytes)
                AppendEscape(strOut, static_cast<unsigned char>(c));
    });
    return strOut;
}

bool CNameCodec::Encode(std::string_view text, std::string& strOut) const
{
    strOut.clear();
    // A UTF-8 target, or input that is not valid UTF-8, is copied unchanged and always succeeds.
    if (m_eCharset == EReceiverCharset::Utf8 || !IsValidUtf8(text))
    {
        strOut.assign(text);
        return true;
    }
    return EncodeText(m_eCharset, text, strOut);
}

bool CNameCodec::ParseShown(std::string_view shown, std::string& strOut) const
{
    strOut.clear();
    std::string strRun;
    std::string strEncoded;
    // Encodes the pending run of literal text. Escaped bytes never pass through iconv, so they
    // reach strOut exactly as written.
    auto flush = [&] {
        if (strRun.empty())
            return true;
        if (!Encode(strRun, strEncoded))
            return false;
        strOut += strEncoded;
        strRun.clear();
        return true;
    };
    // A lone backslash, or a \x without two hex digits after it (for example a trailing \xC), is
    // kept as literal text.
    for (size_t i = 0; i < shown.size(); ++i)
    {
        const char c = shown[i];
        if (c == '\\' && i + 1 < shown.size() && shown[i + 1] == '\\')
        {
            if (!flush())
                return false;
            strOut += '\\';
            ++i;
        }
        else if (c == '\\' && i + 3 < shown.size() && shown[i + 1] == 'x' && HexDigitValue(shown[i + 2]) >= 0 &&
                 HexDigitValue(shown[i + 3]) >= 0)
        {
            if (!flush())
                return false;
            // Two hex digits give one raw byte whatever the character set; for example, \xC3
            // yields 0xC3.
            strOut += static_cast<char>(HexDigitValue(shown[i + 2]) << 4 | HexDigitValue(shown[i + 3]));
            i += 3;
        }
        else
            strRun += c;
    }
    // The last run of text is encoded after the loop ends.
    return flush();
}

// When decoding fails, the raw bytes are returned, not the partial decode.
std::string CNameCodec::PcName(std::string_view bytes) const
{
    std::string strName;
    if (Decode(bytes, strName))
        return strName;
    return std::string(bytes);
}
