// What every front end does around one file, so that no copy in either
// direction can lose or half-write the user's data:
//
// - A receiver file is received into a private temporary folder beside its
//   destination and moved into place only when complete, never over an
//   existing file unless asked.
// - A PC file replacing a receiver file is sent under a temporary name in the
//   same receiver folder; only when it is complete is the old file deleted
//   and the new one renamed into place.
//
// Results are the link's RL_ codes: RL_OK, or a negative code.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include "ReceiverNames.h"

class CReceiverLink;


// A private folder inside one PC folder that receives files until each is
// complete. Made at the first use; removed, with anything left in it, by
// Remove() or the destructor.
class CReceiveFolder {
public:
    explicit CReceiveFolder(std::string strDestination);
    ~CReceiveFolder();
    CReceiveFolder(const CReceiveFolder&) = delete;
    CReceiveFolder& operator=(const CReceiveFolder&) = delete;

    // The folder's path, or "" when it cannot be made (errno tells why).
    const std::string& Path();
    void Remove();

private:
    std::string m_strDestination;
    std::string m_strPath;
};

// Removes the receive folders that an ended process of ours left in
// strFolder: names of the pattern above, owned by this user, whose process
// is no longer a running Quorvane program. Returns how many were removed.
int RemoveStaleReceiveFolders(const std::string& strFolder);

// Receives the receiver file strRemote into the PC file strDest. The link
// holds the listing of strRemote's folder, which gives the file's size; a
// name it lists twice is refused (RL_ERR_AMBIGUOUS), as is a receiver name
// that cannot be a PC file name or a destination that names no entry
// (RL_ERR_BAD_NAME). strDest's name may differ from the receiver's (the
// name decoded from the receiver's character set). An existing strDest is
// replaced only with bReplace (else RL_ERR_LOCAL_EXISTS), and never when it
// is a folder. folder is the receive folder of strDest's folder.
int ReceiveFileSafely(CReceiverLink& link, CReceiveFolder& folder, const std::string& strRemote,
                      const std::string& strDest, bool bReplace);

// The entries of a receiver folder as the caller knows them: exact name
// bytes -> is a folder. SendFileSafely keeps it up to date.
using ReceiverFolderNames = std::unordered_map<std::string, bool>;

// Asked when the receiver has no room for the new copy beside the old one:
// true lets the old file be deleted before the new one is sent.
using AskDeleteFirst = std::function<bool(const std::string& strRemote)>;

// Result of SendFileSafely when the user declined the delete-first question.
constexpr int kSendDeclined = 0;

// Sends the PC file strLocal as strName in the receiver folder strFolder.
// Only regular files are sent (RL_ERR_NOT_REGULAR otherwise), and opening
// one never blocks. A new name is sent directly and removed again on any
// failure. An existing file of that name (in names) is replaced without ever
// being lost: see above; a folder of that name is never touched
// (RL_ERR_LOCAL_EXISTS). Returns RL_OK, kSendDeclined or a negative code.
int SendFileSafely(CReceiverLink& link, const std::string& strLocal, const std::string& strFolder,
                   const std::string& strName, ReceiverFolderNames& names,
                   const AskDeleteFirst& askDeleteFirst);

// The temporary receiver name used while replacing strName: at most 59
// bytes, never one of names.
std::string TemporarySendName(const std::string& strName, const ReceiverFolderNames& names);
