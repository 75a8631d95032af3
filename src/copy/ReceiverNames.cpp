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
    return IsReceiverEntryName(strName) && strName.find('\\') == std::string_view::npos;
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
