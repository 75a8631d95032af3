/*
 * Checks receiver entry names before they are joined into paths or used as PC names, recognises
 * the private receive-folder pattern, and looks names up in the link's listing. IsSafeLocalName
 * combines IsReceiverEntryName, a backslash test and ReceiveFolderPid. FindListedEntry reads the
 * listing the link holds at the time of the call, so the caller must list the folder first.
 */
#include "ReceiverNames.h"

#include "ReceiverLink.h"

bool IsDotName(std::string_view strName) { return strName == "." || strName == ".."; }

bool IsReceiverEntryName(std::string_view strName)
{
    return !strName.empty() && !IsDotName(strName) && strName.find('/') == std::string_view::npos &&
           strName.find('\0') == std::string_view::npos;
}

bool IsSafeLocalName(std::string_view strName)
{
    return IsReceiverEntryName(strName) && strName.find('\\') == std::string_view::npos &&
           ReceiveFolderPid(strName) < 0;
}

bool IsProtectedReceiverEntry(std::string_view strFolder, std::string_view strName)
{
    std::string strFull(strFolder);
    // The slash is added only when it is missing, so folder "/" with name "x" gives "/x", not
    // "//x".
    if (!strFull.ends_with('/'))
        strFull += '/';
    strFull += strName;
    // Both the path and the name are prefix-tested, and the tests are case-sensitive. Folder "/"
    // with name "MP3" gives "/MP3" and matches; folder "/MP3" with "MP3 old" matches too; name
    // "mp3" does not.
    return (strFull.starts_with("/MP3") && strName.starts_with("MP3")) ||
           (strFull.starts_with("/Image") && strName.starts_with("Image"));
}

long ReceiveFolderPid(std::string_view strName)
{
    const std::string_view strPrefix = kReceiveFolderPrefix;
    if (strName.substr(0, strPrefix.size()) != strPrefix)
        return -1;
    const std::string_view strRest = strName.substr(strPrefix.size());
    const size_t nDash = strRest.find('-');
    // Needs 1 to 10 characters before the first dash and exactly 6 after it; for example,
    // ".quorvane-123-abcdef" leaves "123-abcdef", where the dash is at 3 and 10-3-1 = 6, giving
    // 123.
    if (nDash == 0 || nDash == std::string_view::npos || nDash > 10 || strRest.size() - nDash - 1 != 6)
        return -1;
    long nPid = 0;
    for (char c : strRest.substr(0, nDash))
    {
        if (c < '0' || c > '9')
            return -1;
        nPid = nPid * 10 + (c - '0');
    }
    return nPid;
}

ListedEntry FindListedEntry(const CReceiverLink& link, std::string_view strName)
{
    ListedEntry found;
    const DirEntry* pEntries = link.Entries();
    const uint32_t nCount = link.ListedCount();
    for (uint32_t i = 0; i < nCount; ++i)
    {
        if (EntryName(pEntries[i]) != strName)
            continue;
        // A second match resets the size and index and returns Ambiguous at once, so neither copy
        // is chosen.
        if (found.kind != ListedEntry::Missing)
        {
            found = ListedEntry{};
            found.kind = ListedEntry::Ambiguous;
            return found;
        }
        found.kind = EntryIsFolder(pEntries[i]) ? ListedEntry::Folder : ListedEntry::File;
        found.nSize = found.kind == ListedEntry::File ? EntrySize(pEntries[i]) : 0;
        found.nIndex = i;
    }
    return found;
}
