#include "SafeCopy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "HostPath.h"
#include "ReceiverLink.h"
#include "ReceiverPath.h"
#include "ReceiverNames.h"

namespace
{

std::string LastComponent(const std::string& strPath)
{
    const size_t nSlash = strPath.find_last_of('/');
    return nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
}

// Removes the plain entries of a private folder (it never holds folders),
// then the folder itself.
void RemoveFolderAndFiles(const std::string& strPath)
{
    if (DIR* pDir = ::opendir(strPath.c_str()))
    {
        while (const struct dirent* pEnt = ::readdir(pDir))
        {
            if (!IsDotName(pEnt->d_name))
                ::unlinkat(::dirfd(pDir), pEnt->d_name, 0);
        }
        ::closedir(pDir);
    }
    ::rmdir(strPath.c_str());
}

// Moves a complete file into place. Without bReplace an existing
// destination is never replaced, not even one that appeared meanwhile.
bool PlaceFile(const std::string& strFrom, const std::string& strTo, bool bReplace)
{
    if (bReplace)
        return ::rename(strFrom.c_str(), strTo.c_str()) == 0;
    if (::renameat2(AT_FDCWD, strFrom.c_str(), AT_FDCWD, strTo.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    // A file system without the flag: a hard link refuses an existing name too.
    if (::link(strFrom.c_str(), strTo.c_str()) != 0)
        return false;
    ::unlink(strFrom.c_str());
    return true;
}

bool SyncFile(const std::string& strPath)
{
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool bOk = ::fsync(fd) == 0;
    ::close(fd);
    return bOk;
}

// Results of a transfer that failed before the receiver opened anything, so
// that there is no receiver file to close.
bool FailedBeforeOpenFile(int nResult)
{
    return nResult == RL_ERR_LOCAL_OPEN || nResult == RL_ERR_LOCAL_SIZE || nResult == RL_ERR_BAD_MODE ||
           nResult == RL_ERR_PATH_TOO_LONG || nResult == RL_ERR_NO_HANDLE || nResult == RL_ERR_NOT_LISTED ||
           nResult == RL_ERR_AMBIGUOUS || nResult == RL_ERR_NOT_REGULAR;
}

// A process id that is a running program of ours (any of its front ends).
bool IsLiveQuorvane(long nPid)
{
    std::ifstream comm("/proc/" + std::to_string(nPid) + "/comm");
    std::string strName;
    if (!std::getline(comm, strName))
        return false;
    return strName.rfind("quorvane", 0) == 0;
}

}  // namespace

// ------------------------------------------------------------ receive folder

CReceiveFolder::CReceiveFolder(std::string strDestination) : m_strDestination(std::move(strDestination)) {}

CReceiveFolder::~CReceiveFolder() { Remove(); }

const std::string& CReceiveFolder::Path()
{
    if (m_strPath.empty())
    {
        std::string strTemplate =
            JoinHostPath(m_strDestination, kReceiveFolderPrefix + std::to_string(::getpid()) + "-XXXXXX");
        if (::mkdtemp(strTemplate.data()) != nullptr)
            m_strPath = strTemplate;
    }
    return m_strPath;
}

void CReceiveFolder::Remove()
{
    if (!m_strPath.empty())
        RemoveFolderAndFiles(m_strPath);
    m_strPath.clear();
}

int RemoveStaleReceiveFolders(const std::string& strFolder)
{
    int nRemoved = 0;
    DIR* pDir = ::opendir(strFolder.c_str());
    if (pDir == nullptr)
        return 0;
    std::vector<std::string> vecStale;
    while (const struct dirent* pEnt = ::readdir(pDir))
    {
        const std::string strName = pEnt->d_name;
        const long nPid = ReceiveFolderPid(strName);
        if (nPid < 0)
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(pDir), pEnt->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::getuid())
            continue;
        if (nPid == ::getpid() || IsLiveQuorvane(nPid))
            continue;
        vecStale.push_back(JoinHostPath(strFolder, strName));
    }
    ::closedir(pDir);
    for (const std::string& strPath : vecStale)
    {
        RemoveFolderAndFiles(strPath);
        nRemoved += ::access(strPath.c_str(), F_OK) != 0 ? 1 : 0;
    }
    return nRemoved;
}

// ------------------------------------------------------------ receive

int ReceiveFileSafely(CReceiverLink& link, CReceiveFolder& folder, const std::string& strRemote,
                      const std::string& strDest, bool bReplace)
{
    // The receiver's name bytes name the temporary copy in our private
    // folder; the destination may carry another name (the decoded one,
    // which the caller has checked), but it is always one entry.
    const std::string strName = LastComponent(strRemote);
    if (!IsSafeLocalName(strName) || !IsReceiverEntryName(LastComponent(strDest)))
        return RL_ERR_BAD_NAME;
    const ListedEntry entry = FindListedEntry(link, strName);
    if (entry.kind == ListedEntry::Ambiguous)
        return RL_ERR_AMBIGUOUS;
    if (entry.kind != ListedEntry::File)
        return RL_ERR_NOT_LISTED;

    struct stat st {};
    if (::lstat(strDest.c_str(), &st) == 0)
    {
        // A folder in the way is never replaced by a file.
        if (S_ISDIR(st.st_mode) || !bReplace)
            return RL_ERR_LOCAL_EXISTS;
    }
    if (folder.Path().empty())
        return RL_ERR_LOCAL_OPEN;
    // The link finds the file's size in its listing by the local file's name,
    // so the temporary copy keeps the receiver's name bytes, whatever the
    // destination is called.
    const std::string strTemp = JoinHostPath(folder.Path(), strName);
    ::unlink(strTemp.c_str());

    const int nResult = link.RecvFile(strTemp, strRemote);
    if (nResult < 0)
    {
        if (!FailedBeforeOpenFile(nResult))
            link.AbortFile();
        ::unlink(strTemp.c_str());
        return nResult;
    }
    if (!SyncFile(strTemp) || !PlaceFile(strTemp, strDest, bReplace))
    {
        const int nError = errno;
        ::unlink(strTemp.c_str());
        return nError == EEXIST ? RL_ERR_LOCAL_EXISTS : RL_ERR_LOCAL_WRITE;
    }
    return RL_OK;
}

// ------------------------------------------------------------ send

std::string TemporarySendName(const std::string& strName, const ReceiverFolderNames& names)
{
    for (unsigned n = 0;; ++n)
    {
        const std::string strPrefix = ".qv" + (n ? std::to_string(n) : std::string()) + "~";
        std::string strTemp = strPrefix + strName.substr(0, kMaxReceiverName - strPrefix.size());
        if (names.count(strTemp) == 0)
            return strTemp;
    }
}

namespace
{

// Sends strLocal as strRemote; a failed send leaves nothing under that name.
int SendRemovingPartial(CReceiverLink& link, const std::string& strLocal, const std::string& strRemote)
{
    const int nResult = link.SendFile(strLocal, strRemote);
    if (nResult >= 0)
        return nResult;
    if (!FailedBeforeOpenFile(nResult))
    {
        // Whatever reached the receiver is incomplete: close and remove it.
        link.AbortFile();
        if (link.Delete(strRemote) < 0)
        {
            link.Reset();
            link.Delete(strRemote);
        }
    }
    return nResult;
}

// False only when the receiver says it lacks the room. When its figures
// cannot be read, the safe way is tried: it keeps the old copy whatever
// happens, and a full disk only makes the new copy fail.
bool HasRoomForBoth(CReceiverLink& link, uint64_t nSize)
{
    DiskInfo info{};
    if (link.GetDiskInfo(&info) < 0)
    {
        link.Reset();
        return true;
    }
    // Some room beyond the file itself for the receiver's own bookkeeping.
    constexpr uint64_t kSlack = 1u << 20;
    return DiskFreeBytes(info) >= nSize + kSlack;
}

// After a failed Delete or Rename at the end of a replacement, what the
// receiver did is unknown (a status can be lost after the command was
// carried out). Its listing decides: the new copy is completed when the old
// file is gone, removed when the old one is still there, and left alone
// when nothing can be known. A receiver that will not rename gets the file
// again under its own name. Returns RL_OK or nFailure.
int FinishReplacement(CReceiverLink& link, const std::string& strLocal, const std::string& strFolder,
                      const std::string& strName, const std::string& strTempName, ReceiverFolderNames& names,
                      int nFailure)
{
    link.Reset();
    if (link.ChangeDir(strFolder) < 0 || link.GetDirList() < 0)
    {
        link.Reset();
        names[strTempName] = false;
        return nFailure;
    }
    const ListedEntry old = FindListedEntry(link, strName);
    const ListedEntry temp = FindListedEntry(link, strTempName);
    if (temp.kind == ListedEntry::Missing && old.kind == ListedEntry::File)
    {
        // The rename was carried out; only its status was lost.
        names[strName] = false;
        return RL_OK;
    }
    if (temp.kind != ListedEntry::File)
        return nFailure;
    if (old.kind == ListedEntry::Missing)
    {
        names.erase(strName);
        const std::string strTemp = JoinReceiverPath(strFolder, strTempName);
        const std::string strRemote = JoinReceiverPath(strFolder, strName);
        if (link.Rename(strTemp, strRemote) >= 0)
        {
            names[strName] = false;
            return RL_OK;
        }
        link.Reset();
        if (SendRemovingPartial(link, strLocal, strRemote) >= 0)
        {
            names[strName] = false;
            if (link.Delete(strTemp) < 0)
                link.Reset();
            return RL_OK;
        }
        link.Reset();
        names[strTempName] = false;  // the complete new copy keeps its temporary name
        return nFailure;
    }
    // The old file is still there: the replacement did not happen.
    if (link.Delete(JoinReceiverPath(strFolder, strTempName)) < 0)
    {
        link.Reset();
        names[strTempName] = false;
    }
    return nFailure;
}

}  // namespace

int SendFileSafely(CReceiverLink& link, const std::string& strLocal, const std::string& strFolder,
                   const std::string& strName, ReceiverFolderNames& names, const AskDeleteFirst& askDeleteFirst)
{
    if (!IsReceiverEntryName(strName))
        return RL_ERR_BAD_NAME;
    // Only a regular file is sent; a FIFO or device node would never end.
    struct stat st {};
    if (::stat(strLocal.c_str(), &st) != 0)
        return RL_ERR_LOCAL_OPEN;
    if (!S_ISREG(st.st_mode))
        return RL_ERR_NOT_REGULAR;

    const std::string strRemote = JoinReceiverPath(strFolder, strName);
    const auto itOld = names.find(strName);
    if (itOld != names.end() && itOld->second)
        return RL_ERR_LOCAL_EXISTS;  // a receiver folder is never replaced
    if (itOld == names.end())
    {
        const int nResult = SendRemovingPartial(link, strLocal, strRemote);
        if (nResult >= 0)
            names[strName] = false;
        return nResult;
    }

    if (!HasRoomForBoth(link, uint64_t(st.st_size)))
    {
        if (!askDeleteFirst || !askDeleteFirst(strRemote))
            return kSendDeclined;
        // The user accepted that the old copy goes first.
        if (const int nDelete = link.Delete(strRemote); nDelete < 0)
        {
            link.Reset();
            return nDelete;
        }
        names.erase(strName);
        const int nResult = SendRemovingPartial(link, strLocal, strRemote);
        if (nResult >= 0)
            names[strName] = false;
        return nResult;
    }

    // The new copy arrives complete under a temporary name before the old
    // one is touched.
    const std::string strTempName = TemporarySendName(strName, names);
    const std::string strTemp = JoinReceiverPath(strFolder, strTempName);
    const int nResult = SendRemovingPartial(link, strLocal, strTemp);
    if (nResult < 0)
        return nResult;
    const int nDelete = link.Delete(strRemote);
    const int nRename = nDelete < 0 ? nDelete : link.Rename(strTemp, strRemote);
    if (nRename < 0)
        return FinishReplacement(link, strLocal, strFolder, strName, strTempName, names, nRename);
    names[strName] = false;
    return RL_OK;
}
