// Which receiver entry names may be used, and how: the one place that decides
// whether a name the receiver listed may be joined into a receiver path or
// become a PC file name, and whether a listing names an entry unambiguously.
//
// Every front end (window, command-line tool, mount) asks here; nothing else
// joins a listed name into a path without these checks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CReceiverLink;

// Longest entry name in receiver bytes: a directory entry holds 59 and a NUL.
constexpr size_t kMaxReceiverName = 59;

// "." and "..", which listings may carry and walks skip.
bool IsDotName(std::string_view strName);

// A listed name that is one entry of its folder and may be joined into a
// receiver path: not empty, not "." or "..", no "/" and no NUL.
bool IsReceiverEntryName(std::string_view strName);

// A receiver name that may become one entry of a PC folder: a receiver entry
// name that also holds no "\" (which other systems read as a separator),
// and not the name of a private receive folder, which is ours alone.
bool IsSafeLocalName(std::string_view strName);

// The receiver's own MP3 and Image folders at the root, and every entry
// named like them below them, are never renamed or deleted, by any front
// end. The comparisons are exact: "mp3" is an ordinary name. strFolder is
// the receiver folder holding the entry named strName.
bool IsProtectedReceiverEntry(std::string_view strFolder, std::string_view strName);

// Name pattern of the private receive folders: ".quorvane-<pid>-XXXXXX".
constexpr const char* kReceiveFolderPrefix = ".quorvane-";
// The pid in a name of that pattern, or -1 when the name is not one.
long ReceiveFolderPid(std::string_view strName);

// The name is longer than the receiver stores.
inline bool IsReceiverNameTooLong(std::string_view strName) { return strName.size() > kMaxReceiverName; }

// One entry of the link's current listing, looked up by its exact bytes.
struct ListedEntry {
    enum Kind { Missing, File, Folder, Ambiguous };
    Kind kind = Missing;  // Ambiguous: the listing holds the name more than once
    uint64_t nSize = 0;   // File only
    uint32_t nIndex = 0;  // its row in the listing (File and Folder)
};
ListedEntry FindListedEntry(const CReceiverLink& link, std::string_view strName);
