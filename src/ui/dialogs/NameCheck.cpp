/*
 * Trims entry names of surrounding white space, sorts a trimmed name into the empty,
 * forbidden-character or byte-length case, and builds the too-long message from the same limit.
 */
#include "NameCheck.h"

#include "Catalogue.h"

std::string TrimName(std::string_view strName)
{
    constexpr std::string_view kBlanks = " \t\r\n\v\f";
    const size_t nFirst = strName.find_first_not_of(kBlanks);
    if (nFirst == std::string_view::npos)
        return std::string();
    const size_t nLast = strName.find_last_not_of(kBlanks);
    // nLast is searched only after nFirst proved a non-blank byte exists, so nLast >= nFirst; for
    // "  ab " nFirst is 2, nLast 3 and the result "ab".
    return std::string(strName.substr(nFirst, nLast - nFirst + 1));
}

ENameCheck CheckName(std::string_view strTrimmed)
{
    return CheckName(strTrimmed, strTrimmed.size());
}

ENameCheck CheckName(std::string_view strTrimmed, size_t nStoredBytes)
{
    if (strTrimmed.empty())
        return ENameCheck::Empty;
    if (strTrimmed.find_first_of(kForbiddenNameChars) != std::string_view::npos)
        return ENameCheck::InvalidChar;
    // The length rule uses nStoredBytes, not the view's size, so a receiver name is judged by its
    // encoded bytes; the one-argument form passes the view's own size.
    if (nStoredBytes > kMaxEntryNameBytes)
        return ENameCheck::TooLong;
    return ENameCheck::Ok;
}

std::string NameTooLongText(const std::string& strName)
{
    return strName + " " + MSG_NAME_TOO_LONG + " " + std::to_string(kMaxEntryNameBytes);
}
