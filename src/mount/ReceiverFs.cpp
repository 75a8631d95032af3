/*
 * Presents the receiver, reached through CReceiverLink, as a file tree for the FUSE callbacks;
 * every public method holds m_mutex, so only one operation uses the link at a time. Paths are
 * resolved folder by folder against cached listings (m_mapFolders), which expire after listingAge
 * and are patched after each change the code makes. Reads stream through the receiver's single
 * open file, which one handle at a time owns (m_nStreamOwner), into a read-ahead buffer per
 * handle. Writes go into a private local spool file per handle, which Flush or Release sends as a
 * whole file. A bus failure resets or closes the link and forgets the cached state, and the next
 * operation connects again.
 */
#include "ReceiverFs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "HostPath.h"
#include "ReceiverConnect.h"
#include "ReceiverNames.h"
#include "ReceiverPath.h"
#include "SafeCopy.h"

// One open file, owned by m_mapHandles under nId. A write handle works on its spool only; a read
// handle streams from the receiver into vecBuf.
struct CReceiverFs::Handle {
    uint64_t nId = 0;
    std::string strRemote;  // receiver path
    std::string strFolder;  // receiver path of its folder
    std::string strName;    // receiver bytes of its name
    std::string strPcName;  // its name as shown
    bool bWrite = false;
    bool bRemoved = false;  // unlinked while being written: nothing is sent
    // Writing: the private local copy, and whether it changed since it was sent.
    int nSpool = -1;
    bool bDirty = false;
    // Reading: the file's size when opened, and the bytes last taken off the bus.
    uint64_t nSize = 0;
    std::vector<uint8_t> vecBuf;
    uint64_t nBufStart = 0;

    Handle() = default;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // The spool has no name in any folder, so closing it is what frees its data.
    ~Handle() {
        if (nSpool >= 0) ::close(nSpool);
    }
    // Gives 0 when there is no spool or fstat fails; this is the size shown for a file that is
    // being written.
    uint64_t SpoolSize() const {
        struct stat st {};
        return nSpool >= 0 && ::fstat(nSpool, &st) == 0 ? uint64_t(st.st_size) : 0;
    }
};

namespace {

// Failures of the bus or the receiver, after which the receiver is reset.
bool IsReceiverFailure(int nResult) {
    // The CBW and CSW error codes form one range, from RL_ERR_CBW_WRITE down to RL_ERR_CSW_READ.
    return nResult == RL_ERR_STATUS || nResult == RL_ERR_NO_HANDLE || nResult == RL_ERR_CONTROL ||
           (nResult <= RL_ERR_CBW_WRITE && nResult >= RL_ERR_CSW_READ);
}

// Loops over short writes and retries on EINTR; a write of 0 bytes stops it with false, so callers
// turn a zero errno into EIO.
bool WriteAllAt(int fd, const uint8_t* pBuf, size_t nLen, off_t nOffset) {
    size_t nDone = 0;
    while (nDone < nLen) {
        const ssize_t n = ::pwrite(fd, pBuf + nDone, nLen - nDone, nOffset + off_t(nDone));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        nDone += size_t(n);
    }
    return true;
}

// Empty parts are dropped: "/a//b/" gives {"a", "b"}, and "/" gives nothing, which Resolve takes
// as the root.
std::vector<std::string> SplitPcPath(const std::string& strPath) {
    std::vector<std::string> vecParts;
    size_t nStart = 0;
    while (nStart <= strPath.size()) {
        const size_t nSlash = strPath.find('/', nStart);
        const size_t nEnd = nSlash == std::string::npos ? strPath.size() : nSlash;
        if (nEnd > nStart) vecParts.push_back(strPath.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    return vecParts;
}

// Strictly below: "/a/b" is inside "/a", but "/ab" and "/a" itself are not; every path except "/"
// is inside "/".
bool IsInside(const std::string& strPath, const std::string& strFolder) {
    return strPath.size() > strFolder.size() && strPath.compare(0, strFolder.size(), strFolder) == 0 &&
           (strFolder == "/" || strPath[strFolder.size()] == '/');
}

}  // namespace

CReceiverFs::CReceiverFs(CReceiverLink& link, const ReceiverFsOptions& options)
    : m_link(link), m_options(options), m_codec(options.eCharset) {
    // Buffers and reads are sized from nReadAhead, so a 0 would make no progress; it becomes 1
    // MiB.
    if (m_options.nReadAhead == 0) m_options.nReadAhead = 1 << 20;
}

CReceiverFs::~CReceiverFs() = default;

// ------------------------------------------------------------ connection

int CReceiverFs::Connected() {
    // A device handle counts as connected; after a new connection the cached listings and the
    // stream owner are forgotten, because the receiver may have changed in between.
    if (m_link.m_hDevice) return 0;
    const ReceiverConnectOutcome outcome = ConnectReceiver(m_link, m_options.bRealUsb);
    if (outcome.nResult < 0) {
        m_link.Close();
        return outcome.bAccessDenied ? -EACCES : -EIO;
    }
    ForgetReceiverState();
    return 0;
}

// Known result codes map to their errno; every other failure becomes EIO, and bus or receiver
// failures also reset the link first.
int CReceiverFs::Failed(int nResult) {
    switch (nResult) {
    case RL_ERR_PATH_TOO_LONG: return -ENAMETOOLONG;
    case RL_ERR_NOT_LISTED: return -ENOENT;
    case RL_ERR_NO_MEMORY: return -ENOMEM;
    case RL_ERR_LOCAL_EXISTS: return -EEXIST;
    default: break;
    }
    if (IsReceiverFailure(nResult)) {
        // As after every failed receiver command: a reset. A receiver that
        // does not even take that is gone; the next operation connects anew.
        if (m_link.m_hDevice && m_link.Reset() < 0) m_link.Close();
        // The cached state is dropped only when the reset failed and the link is closed.
        if (!m_link.m_hDevice) ForgetReceiverState();
        // What the reset left of an open file is not known: a stream starts
        // again at its next read.
        if (m_link.IsReadOpen() && m_link.m_hDevice) m_link.CloseRead();
        // Cleared in every case, so the next FillBuffer opens the file again instead of trusting a
        // stream the reset may have ended.
        m_nStreamOwner = 0;
    }
    return -EIO;
}

void CReceiverFs::ForgetReceiverState() {
    m_mapFolders.clear();
    m_nStreamOwner = 0;
}

// Handles are dropped without sending: data written and not yet flushed is lost.
void CReceiverFs::Shutdown() {
    std::lock_guard<std::mutex> lock(m_mutex);
    CloseStream();
    m_mapHandles.clear();
    if (m_link.m_hDevice) m_link.EndComm();
    m_link.Close();
}

// ------------------------------------------------------------ listings

int CReceiverFs::ListFolder(const std::string& strRemote, Folder*& pFolder, bool bFresh) {
    // A cached listing is used only when no fresh one is asked for and it is younger than
    // listingAge.
    const auto now = std::chrono::steady_clock::now();
    if (auto it = m_mapFolders.find(strRemote);
        !bFresh && it != m_mapFolders.end() && now - it->second.tListed < m_options.listingAge) {
        pFolder = &it->second;
        return 0;
    }
    // Dropped first, so a failed listing leaves no old entry behind.
    m_mapFolders.erase(strRemote);
    if (const int nError = Connected()) return nError;
    // GetDirList lists the folder the receiver is in, so the ChangeDir must come first.
    int nResult = m_link.ChangeDir(strRemote);
    if (nResult == RL_ERR_STATUS) {
        // The folder is gone (the receiver refuses to enter it).
        Failed(nResult);
        return -ENOENT;
    }
    if (nResult < 0) return Failed(nResult);
    nResult = m_link.GetDirList();
    if (nResult < 0) return Failed(nResult);

    Folder folder;
    folder.tListed = now;
    // Names that are not one entry, or that two entries would share as
    // shown, cannot be addressed: they are left out.
    std::map<std::string, int> mapSeen;
    for (uint32_t i = 0; i < m_link.ListedCount(); ++i) {
        const DirEntry& e = m_link.Entries()[i];
        const std::string strBytes = EntryName(e);
        if (IsDotName(strBytes)) continue;
        // Counts every entry except the dot names, also those left out below, so RemoveDir never
        // takes a folder with only hidden entries for empty.
        ++folder.nListed;
        if (!IsReceiverEntryName(strBytes)) continue;
        const std::string strShown = m_codec.PcName(strBytes);
        if (!IsReceiverEntryName(strShown)) continue;
        // When two receiver names show as the same name, the first is kept here and then erased by
        // the loop below, so none of them is shown.
        if (++mapSeen[strShown] > 1) continue;
        folder.mapEntries[strShown] = Entry{strBytes, EntryIsFolder(e), EntryIsFolder(e) ? 0 : EntrySize(e)};
    }
    for (const auto& [strShown, nCount] : mapSeen)
        if (nCount > 1) folder.mapEntries.erase(strShown);
    // The pointer stays valid until this folder's listing is erased, which callers do not do while
    // they use it.
    pFolder = &(m_mapFolders[strRemote] = std::move(folder));
    return 0;
}

// Lists each folder on the way; a missing intermediate folder gives ENOENT and a file in the way
// ENOTDIR. The last part may be missing: r.entry is then empty, r.strName holds its receiver
// encoding, and r.nNameError says why it could not be created; only Create, MakeDir and Rename act
// on that error.
int CReceiverFs::Resolve(const std::string& strPath, Resolved& r) {
    r = Resolved{};
    const std::vector<std::string> vecParts = SplitPcPath(strPath);
    if (vecParts.empty()) {
        r.bRoot = true;
        r.strRemote = "/";
        r.entry = Entry{"", true, 0};
        return 0;
    }
    std::string strFolder = "/";
    for (size_t i = 0; i < vecParts.size(); ++i) {
        Folder* pFolder = nullptr;
        if (const int nError = ListFolder(strFolder, pFolder)) return nError;
        const auto it = pFolder->mapEntries.find(vecParts[i]);
        if (i + 1 < vecParts.size()) {
            if (it == pFolder->mapEntries.end()) return -ENOENT;
            if (!it->second.bFolder) return -ENOTDIR;
            strFolder = JoinReceiverPath(strFolder, it->second.strBytes);
            continue;
        }
        r.strFolder = strFolder;
        r.strPcName = vecParts[i];
        if (it != pFolder->mapEntries.end()) {
            r.entry = it->second;
            r.strName = it->second.strBytes;
        } else if (!m_codec.ReceiverName(vecParts[i], r.strName)) {
            r.strName.clear();
            r.nNameError = -EILSEQ;  // the receiver's character set cannot hold it
        } else if (IsReceiverNameTooLong(r.strName)) {
            r.nNameError = -ENAMETOOLONG;
        } else if (!IsReceiverEntryName(r.strName)) {
            r.nNameError = -EINVAL;
        }
        // strRemote stays empty when the name cannot be encoded; PendingWrite and Unlink then
        // match no handle.
        if (!r.strName.empty()) r.strRemote = JoinReceiverPath(strFolder, r.strName);
    }
    return 0;
}

// Only a folder already cached is patched; an entry with the same receiver name is removed first,
// so a replacement is not counted twice.
void CReceiverFs::CacheAdd(const std::string& strFolder, const std::string& strName, bool bFolder,
                           uint64_t nSize) {
    const auto it = m_mapFolders.find(strFolder);
    if (it == m_mapFolders.end()) return;
    CacheRemove(strFolder, strName);
    it->second.mapEntries[m_codec.PcName(strName)] = Entry{strName, bFolder, bFolder ? 0 : nSize};
    ++it->second.nListed;
}

void CReceiverFs::CacheRemove(const std::string& strFolder, const std::string& strName) {
    const auto it = m_mapFolders.find(strFolder);
    if (it == m_mapFolders.end()) return;
    // Matched by receiver name, since the shown name may differ.
    std::erase_if(it->second.mapEntries, [&](const auto& item) { return item.second.strBytes == strName; });
    it->second.nListed = it->second.mapEntries.size();
}

// Drops the folder's listing and every listing below it, whose paths are no longer valid.
void CReceiverFs::CacheDropTree(const std::string& strRemote) {
    std::erase_if(m_mapFolders, [&](const auto& item) {
        return item.first == strRemote || IsInside(item.first, strRemote);
    });
}

// ------------------------------------------------------------ attributes

void CReceiverFs::FillStat(struct stat& st, bool bFolder, uint64_t nSize) const {
    // Every entry gets the same modes, the owner from the options and one time for all three
    // times; st_blocks rounds up, so 1000 bytes give 2 blocks.
    st = {};
    st.st_mode = bFolder ? S_IFDIR | 0755 : S_IFREG | 0644;
    st.st_nlink = bFolder ? 2 : 1;
    st.st_uid = m_options.nUid;
    st.st_gid = m_options.nGid;
    st.st_size = off_t(nSize);
    st.st_blocks = blkcnt_t((nSize + 511) / 512);
    st.st_blksize = 1 << 20;
    st.st_atim.tv_sec = st.st_mtim.tv_sec = st.st_ctim.tv_sec = m_options.nTime;
}

CReceiverFs::Handle* CReceiverFs::FindHandle(uint64_t nHandle) {
    const auto it = m_mapHandles.find(nHandle);
    return it == m_mapHandles.end() ? nullptr : it->second.get();
}

// The first write handle for this path that was not unlinked; an empty path matches none.
CReceiverFs::Handle* CReceiverFs::PendingWrite(const std::string& strRemote) {
    if (strRemote.empty()) return nullptr;
    for (auto& [nId, pHandle] : m_mapHandles)
        if (pHandle->bWrite && !pHandle->bRemoved && pHandle->strRemote == strRemote) return pHandle.get();
    return nullptr;
}

int CReceiverFs::GetAttr(const std::string& strPath, struct stat& st, uint64_t nHandle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // An open handle answers without a listing: a write handle gives its spool size, a read handle
    // the size it saw when opened.
    if (Handle* pHandle = nHandle ? FindHandle(nHandle) : nullptr) {
        FillStat(st, false, pHandle->bWrite ? pHandle->SpoolSize() : pHandle->nSize);
        return 0;
    }
    Resolved r;
    if (const int nError = Resolve(strPath, r)) return nError;
    // A file being written shows what was written so far.
    if (Handle* pPending = r.entry && r.entry->bFolder ? nullptr : PendingWrite(r.strRemote)) {
        FillStat(st, false, pPending->SpoolSize());
        return 0;
    }
    if (!r.entry) return -ENOENT;
    FillStat(st, r.entry->bFolder, r.entry->nSize);
    return 0;
}

int CReceiverFs::ReadDir(const std::string& strPath,
                         std::vector<std::pair<std::string, struct stat>>& vecEntries) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Resolved r;
    if (const int nError = Resolve(strPath, r)) return nError;
    if (!r.entry) return -ENOENT;
    if (!r.entry->bFolder) return -ENOTDIR;
    Folder* pFolder = nullptr;
    // Resolve listed only the parent; this lists the folder itself, from the cache when it is
    // fresh enough.
    if (const int nError = ListFolder(r.strRemote, pFolder)) return nError;
    vecEntries.clear();
    struct stat st {};
    FillStat(st, true, 0);
    vecEntries.emplace_back(".", st);
    vecEntries.emplace_back("..", st);
    for (const auto& [strShown, entry] : pFolder->mapEntries) {
        const Handle* pPending = entry.bFolder ? nullptr : PendingWrite(JoinReceiverPath(r.strRemote, entry.strBytes));
        FillStat(st, entry.bFolder, pPending ? pPending->SpoolSize() : entry.nSize);
        vecEntries.emplace_back(strShown, st);
    }
    // Files being created that the receiver does not hold yet.
    for (const auto& [nId, pHandle] : m_mapHandles) {
        if (!pHandle->bWrite || pHandle->bRemoved || pHandle->strFolder != r.strRemote) continue;
        if (pFolder->mapEntries.count(pHandle->strPcName)) continue;
        // Two handles creating the same new file would otherwise list it twice.
        if (std::any_of(vecEntries.begin(), vecEntries.end(),
                        [&](const auto& item) { return item.first == pHandle->strPcName; }))
            continue;
        FillStat(st, false, pHandle->SpoolSize());
        vecEntries.emplace_back(pHandle->strPcName, st);
    }
    return 0;
}

int CReceiverFs::StatFs(struct statvfs& sv) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (const int nError = Connected()) return nError;
    DiskInfo info{};
    const int nResult = m_link.GetDiskInfo(&info);
    if (nResult < 0) return Failed(nResult);
    // The receiver counts in units of 10^9 bytes and a rest: 512-byte
    // blocks give every whole gigabyte exactly.
    constexpr uint64_t kBlock = 512;
    sv = {};
    sv.f_bsize = 1 << 20;
    sv.f_frsize = kBlock;
    sv.f_blocks = fsblkcnt_t(DiskTotalBytes(info) / kBlock);
    sv.f_bfree = sv.f_bavail = fsblkcnt_t(DiskFreeBytes(info) / kBlock);
    sv.f_namemax = kMaxReceiverName;
    return 0;
}

// ------------------------------------------------------------ reading

void CReceiverFs::CloseStream() {
    // A failure to close goes through Failed, which resets the link; the owner is cleared even
    // when nothing was open.
    if (m_link.IsReadOpen() && m_link.m_hDevice) {
        const int nResult = m_link.CloseRead();
        if (nResult < 0) Failed(nResult);
    }
    m_nStreamOwner = 0;
}

// Called before a path is deleted or renamed: the stream is closed when its owner reads that path
// or one below it, or when the owner is no longer known.
void CReceiverFs::CloseStreamWithin(const std::string& strRemote) {
    const Handle* pOwner = FindHandle(m_nStreamOwner);
    if (!m_link.IsReadOpen()) return;
    // A released owner's stream is closed too, since nothing tells what file it has open.
    if (!pOwner || pOwner->strRemote == strRemote || IsInside(pOwner->strRemote, strRemote)) CloseStream();
}

// Copies the whole file into fd from offset 0, taking the stream from any reader. When the
// receiver gives 0 bytes before nSize, the copy stops there, shorter, and still succeeds.
int CReceiverFs::FetchInto(const std::string& strRemote, uint64_t nSize, int fd) {
    CloseStream();
    if (const int nError = Connected()) return nError;
    int nResult = m_link.OpenRead(strRemote, nSize);
    std::vector<uint8_t> vecBuf(m_options.nReadAhead);
    uint64_t nDone = 0;
    while (nResult >= 0 && nDone < nSize) {
        size_t nGot = 0;
        nResult = m_link.ReadNext(vecBuf.data(), vecBuf.size(), &nGot);
        if (nResult < 0) break;
        if (nGot == 0) break;
        if (!WriteAllAt(fd, vecBuf.data(), nGot, off_t(nDone))) {
            const int nError = -errno;
            CloseStream();
            return nError ? nError : -EIO;
        }
        nDone += nGot;
    }
    if (nResult < 0) {
        const int nError = Failed(nResult);
        CloseStream();
        return nError;
    }
    // m_nStreamOwner was cleared by CloseStream above, so closing the read directly leaves no
    // owner behind.
    nResult = m_link.CloseRead();
    return nResult < 0 ? Failed(nResult) : 0;
}

// Makes vecBuf cover nPos when the file reaches that far. Example with 1 MiB read-ahead, a stream
// at 0 and nPos at 5 MiB: the loop skips 1 MiB at a time until the stream is at 4 MiB, then 2 MiB
// are read, so the buffer covers 4 to 6 MiB, with 1 MiB kept before nPos.
int CReceiverFs::FillBuffer(Handle& h, uint64_t nPos) {
    if (const int nError = Connected()) return nError;
    // The stream is reused only when this handle owns it and it has not passed nPos.
    const bool bOwn = m_nStreamOwner == h.nId && m_link.IsReadOpen() && m_link.ReadPosition() <= nPos;
    if (!bOwn) {
        // The receiver holds one open file: whoever had it gives it up, and
        // an offset behind the stream means opening the file again.
        CloseStream();
        const int nResult = m_link.OpenRead(h.strRemote, h.nSize);
        m_nStreamOwner = h.nId;
        if (nResult < 0) {
            const int nError = Failed(nResult);
            CloseStream();
            return nError;
        }
    }
    const size_t nAhead = m_options.nReadAhead;
    auto readNext = [&](uint8_t* pDest, size_t nLen, size_t& nGot) {
        const int nResult = m_link.ReadNext(pDest, nLen, &nGot);
        if (nResult >= 0) return 0;
        // Reset first, as after every failed command; then the receiver
        // file is closed, and the next read starts the stream again.
        const int nError = Failed(nResult);
        CloseStream();
        return nError;
    };
    // Far ahead (a seek): read forward to it without keeping the bytes.
    uint64_t nStream = m_link.ReadPosition();
    std::vector<uint8_t> vecSkip;
    while (nPos > nStream + nAhead) {
        vecSkip.resize(nAhead);
        size_t nGot = 0;
        if (const int nError = readNext(vecSkip.data(), size_t(std::min<uint64_t>(nAhead, nPos - nStream - nAhead)), nGot))
            return nError;
        // The file ended before nPos: the buffer does not cover it, and Read stops there.
        if (nGot == 0) return 0;
        nStream += nGot;
    }
    // Keep the end of what is buffered when the new bytes follow it, so
    // that a read a little behind the stream is still served.
    const bool bFollows = h.nBufStart + h.vecBuf.size() == nStream && !h.vecBuf.empty();
    // A buffer that is followed keeps only its last nAhead bytes: of 3 MiB, the first 2 MiB are
    // dropped and nBufStart moves 2 MiB on.
    if (bFollows && h.vecBuf.size() > nAhead) {
        const size_t nDrop = h.vecBuf.size() - nAhead;
        h.vecBuf.erase(h.vecBuf.begin(), h.vecBuf.begin() + std::ptrdiff_t(nDrop));
        h.nBufStart += nDrop;
    } else if (!bFollows) {
        h.vecBuf.clear();
        h.nBufStart = nStream;
    }
    // At the end of the file nLeft is 0, so nothing is read.
    const uint64_t nLeft = h.nSize > nStream ? h.nSize - nStream : 0;
    const size_t nWant = size_t(std::min<uint64_t>(nPos - nStream + nAhead, nLeft));
    const size_t nOld = h.vecBuf.size();
    h.vecBuf.resize(nOld + nWant);
    size_t nGot = 0;
    const int nError = readNext(h.vecBuf.data() + nOld, nWant, nGot);
    // Shrinks to what arrived, which may be less than asked or nothing after a failure.
    h.vecBuf.resize(nOld + nGot);
    return nError;
}

// A write handle reads its spool, so written data reads back before it is sent; a read handle
// returns fewer bytes than asked at the end of the file.
int CReceiverFs::Read(uint64_t nHandle, char* pBuf, size_t nSize, off_t nOffset) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Handle* pHandle = FindHandle(nHandle);
    if (!pHandle || nOffset < 0) return -EBADF;
    Handle& h = *pHandle;
    if (h.bWrite) {
        const ssize_t n = ::pread(h.nSpool, pBuf, nSize, nOffset);
        return n < 0 ? -errno : int(n);
    }
    const uint64_t nStart = uint64_t(nOffset);
    if (nStart >= h.nSize) return 0;
    const size_t nWant = size_t(std::min<uint64_t>(nSize, h.nSize - nStart));
    size_t nDone = 0;
    while (nDone < nWant) {
        const uint64_t nPos = nStart + nDone;
        const uint64_t nBufEnd = h.nBufStart + h.vecBuf.size();
        if (nPos >= h.nBufStart && nPos < nBufEnd) {
            const size_t nTake = size_t(std::min<uint64_t>(nWant - nDone, nBufEnd - nPos));
            std::memcpy(pBuf + nDone, h.vecBuf.data() + (nPos - h.nBufStart), nTake);
            nDone += nTake;
            continue;
        }
        if (const int nError = FillBuffer(h, nPos)) return nError;
        if (nPos < h.nBufStart || nPos >= h.nBufStart + h.vecBuf.size()) break;  // the file ended early
    }
    return int(nDone);
}

// ------------------------------------------------------------ opening

int CReceiverFs::NewSpool(int& fd) {
    std::string strDir = m_options.strSpoolDir;
    if (strDir.empty()) {
        const char* pTmp = std::getenv("TMPDIR");
        strDir = pTmp && *pTmp ? pTmp : "/var/tmp";
    }
    // Nobody else can open it, and it goes when it is closed, whatever happens.
    fd = ::open(strDir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return 0;
    std::string strTemplate = strDir + "/.quorvane-spool-XXXXXX";
    fd = ::mkostemp(strTemplate.data(), O_CLOEXEC);
    if (fd < 0) return -errno;
    ::unlink(strTemplate.c_str());
    return 0;
}

// Ids come from a counter and are not reused while it runs, so a stale id finds no handle.
std::unique_ptr<CReceiverFs::Handle> CReceiverFs::NewHandle(const Resolved& r) {
    auto pHandle = std::make_unique<Handle>();
    pHandle->nId = m_nNextHandle++;
    pHandle->strRemote = r.strRemote;
    pHandle->strFolder = r.strFolder;
    pHandle->strName = r.strName;
    pHandle->strPcName = r.strPcName;
    return pHandle;
}

int CReceiverFs::Open(const std::string& strPath, int nFlags, uint64_t& nHandle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Resolved r;
    if (const int nError = Resolve(strPath, r)) return nError;
    Handle* pPending = r.entry ? nullptr : PendingWrite(r.strRemote);
    if (!r.entry && !pPending) return -ENOENT;
    if (r.entry && r.entry->bFolder) return -EISDIR;
    std::unique_ptr<Handle> pHandle = NewHandle(r);
    pHandle->nSize = r.entry ? r.entry->nSize : 0;
    // Any write access gets a spool. O_TRUNC marks it dirty so even an empty result is sent;
    // otherwise an existing file is copied in first.
    if ((nFlags & O_ACCMODE) != O_RDONLY) {
        pHandle->bWrite = true;
        if (const int nError = NewSpool(pHandle->nSpool)) return nError;
        if (nFlags & O_TRUNC) {
            pHandle->bDirty = true;
        } else if (pHandle->nSize > 0) {
            // Changing a part of a file: the whole file comes over first.
            if (const int nError = FetchInto(r.strRemote, pHandle->nSize, pHandle->nSpool)) return nError;
        }
    }
    nHandle = pHandle->nId;
    m_mapHandles[nHandle] = std::move(pHandle);
    return 0;
}

// Always starts from an empty spool marked dirty, so an existing file is replaced by what is
// written; a name error counts only when no such entry exists.
int CReceiverFs::Create(const std::string& strPath, int /*nFlags*/, uint64_t& nHandle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Resolved r;
    if (const int nError = Resolve(strPath, r)) return nError;
    if (r.bRoot || (r.entry && r.entry->bFolder)) return -EISDIR;
    if (!r.entry && r.nNameError) return r.nNameError;
    std::unique_ptr<Handle> pHandle = NewHandle(r);
    pHandle->bWrite = true;
    pHandle->bDirty = true;  // even an empty new file is made
    if (const int nError = NewSpool(pHandle->nSpool)) return nError;
    nHandle = pHandle->nId;
    m_mapHandles[nHandle] = std::move(pHandle);
    return 0;
}

// ------------------------------------------------------------ writing

int CReceiverFs::Write(uint64_t nHandle, const char* pBuf, size_t nSize, off_t nOffset) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Handle* pHandle = FindHandle(nHandle);
    if (!pHandle || !pHandle->bWrite || nOffset < 0) return -EBADF;
    if (!WriteAllAt(pHandle->nSpool, reinterpret_cast<const uint8_t*>(pBuf), nSize, nOffset))
        return errno ? -errno : -EIO;
    // Data written after an unlink stays in the spool and is never sent.
    pHandle->bDirty = !pHandle->bRemoved;
    return int(nSize);
}

// store writes into the spool's descriptor; its result, bytes or a negative errno, is returned as
// is.
int CReceiverFs::WriteWith(uint64_t nHandle, const std::function<ssize_t(int fd)>& store) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Handle* pHandle = FindHandle(nHandle);
    if (!pHandle || !pHandle->bWrite) return -EBADF;
    const ssize_t nStored = store(pHandle->nSpool);
    if (nStored < 0) return int(nStored);
    pHandle->bDirty = !pHandle->bRemoved;
    return int(nStored);
}

int CReceiverFs::Send(Handle& h) {
    CloseStream();
    if (const int nError = Connected()) return nError;
    // A fresh listing decides between a new file and a replacement: sending
    // straight over a file the cache does not know yet would truncate it.
    Folder* pFolder = nullptr;
    // A fresh listing leaves the link's entries as those of h.strFolder, so the names below come
    // from the receiver, hidden ones included.
    if (const int nError = ListFolder(h.strFolder, pFolder, true)) return nError;
    ReceiverFolderNames names;
    for (uint32_t i = 0; i < m_link.ListedCount(); ++i)
        names[EntryName(m_link.Entries()[i])] = EntryIsFolder(m_link.Entries()[i]);
    const auto itOld = names.find(h.strName);
    if (itOld != names.end() && itOld->second) return -EISDIR;
    // The free-space check covers only new files; replacements are left to SendFileSafely.
    const uint64_t nSize = h.SpoolSize();
    if (itOld == names.end()) {
        // A new file that cannot fit is refused before anything is sent.
        DiskInfo info{};
        if (m_link.GetDiskInfo(&info) >= 0 && DiskFreeBytes(info) < nSize) return -ENOSPC;
    }
    // The unnamed spool is reached as a path through its descriptor in /proc.
    const std::string strLocal = "/proc/self/fd/" + std::to_string(h.nSpool);
    // With no room for both copies the old one is kept: the question a
    // window would ask is answered "no".
    const int nResult = SendFileSafely(m_link, strLocal, h.strFolder, h.strName, names, nullptr);
    if (nResult == kSendDeclined) return -ENOSPC;
    if (nResult < 0) {
        // The folder's state after a failed send is not known: its listing is dropped and made
        // again later.
        m_mapFolders.erase(h.strFolder);
        return Failed(nResult);
    }
    CacheAdd(h.strFolder, h.strName, false, nSize);
    return 0;
}

int CReceiverFs::Flush(uint64_t nHandle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Handle* pHandle = FindHandle(nHandle);
    if (!pHandle) return -EBADF;
    if (!pHandle->bWrite || !pHandle->bDirty) return 0;
    pHandle->bDirty = false;  // a failed send is reported once, not retried by release
    return Send(*pHandle);
}

int CReceiverFs::Release(uint64_t nHandle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Handle* pHandle = FindHandle(nHandle);
    if (!pHandle) return -EBADF;
    int nResult = 0;
    // Sends what is still dirty, also after a failed flush has cleared it; a stream this handle
    // owns is closed so no owner id points to a released handle.
    if (pHandle->bWrite && pHandle->bDirty) nResult = Send(*pHandle);
    if (m_nStreamOwner == nHandle) CloseStream();
    m_mapHandles.erase(nHandle);
    return nResult;
}

// Three cases: an open write handle or a file being written has its spool cut; an existing file
// without a handle is fetched, cut and sent as a whole. Truncating to 0 fetches nothing and sends
// an empty spool; growing extends the spool with zero bytes.
int CReceiverFs::Truncate(const std::string& strPath, off_t nSize, uint64_t nHandle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (nSize < 0) return -EINVAL;
    Handle* pHandle = nHandle ? FindHandle(nHandle) : nullptr;
    Resolved r;
    if (!pHandle) {
        if (const int nError = Resolve(strPath, r)) return nError;
        if (r.entry && r.entry->bFolder) return -EISDIR;
        pHandle = r.entry ? nullptr : PendingWrite(r.strRemote);
        if (!r.entry && !pHandle) return -ENOENT;
    }
    if (pHandle && pHandle->bWrite) {
        if (::ftruncate(pHandle->nSpool, nSize) != 0) return -errno;
        pHandle->bDirty = !pHandle->bRemoved;
        return 0;
    }
    if (pHandle) return -EBADF;  // opened for reading only
    if (uint64_t(nSize) == r.entry->nSize) return 0;
    // Without an open handle the file is changed as a whole, safely.
    Handle h;
    h.strRemote = r.strRemote;
    h.strFolder = r.strFolder;
    h.strName = r.strName;
    if (const int nError = NewSpool(h.nSpool)) return nError;
    // Nothing is fetched when the new size is 0 or the file is empty.
    if (nSize > 0 && r.entry->nSize > 0)
        if (const int nError = FetchInto(r.strRemote, r.entry->nSize, h.nSpool)) return nError;
    if (::ftruncate(h.nSpool, nSize) != 0) return -errno;
    return Send(h);
}

// ------------------------------------------------------------ management

int CReceiverFs::MakeDir(const std::string& strPath) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Resolved r;
    if (const int nError = Resolve(strPath, r)) return nError;
    // A name that a write handle is creating counts as existing too.
    if (r.entry || PendingWrite(r.strRemote)) return -EEXIST;
    if (r.nNameError) return r.nNameError;
    // The depth rule of every front end: no folder in a folder whose path
    // already holds the most "/" characters.
    if (IsFolderTooDeep(r.strFolder)) return -EMLINK;
    if (const int nError = Connected()) return nError;
    const int nResult = m_link.MakeDir(r.strRemote);
    if (nResult < 0) {
        // A failed command leaves the parent's state unknown, so its listing is dropped.
        m_mapFolders.erase(r.strFolder);
        return Failed(nResult);
    }
    CacheAdd(r.strFolder, r.strName, true, 0);
    return 0;
}

int CReceiverFs::RemoveDir(const std::string& strPath) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Resolved r;
    if (const int nError = Resolve(strPath, r)) return nError;
    // The root cannot be removed.
    if (r.bRoot) return -EBUSY;
    if (!r.entry) return -ENOENT;
    if (!r.entry->bFolder) return -ENOTDIR;
    if (IsProtectedReceiverEntry(r.strFolder, r.strName)) return -EPERM;
    CloseStreamWithin(r.strRemote);
    Folder* pFolder = nullptr;
    // A fresh listing, whose nListed also counts hidden entries, decides whether the folder is
    // empty.
    if (const int nError = ListFolder(r.strRemote, pFolder, true)) return nError;
    if (pFolder->nListed > 0) return -ENOTEMPTY;
    // Out of the folder before it goes.
    int nResult = m_link.ChangeDir(r.strFolder);
    if (nResult >= 0) nResult = m_link.Delete(r.strRemote);
    if (nResult < 0) {
        m_mapFolders.erase(r.strFolder);
        return Failed(nResult);
    }
    CacheRemove(r.strFolder, r.strName);
    // The listings of the removed folder and anything below it are dropped.
    CacheDropTree(r.strRemote);
    return 0;
}

int CReceiverFs::Unlink(const std::string& strPath) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Resolved r;
    if (const int nError = Resolve(strPath, r)) return nError;
    // A file still being written goes with its handles: they send nothing.
    bool bPending = false;
    // Every write handle for this path is marked, including one rewriting an existing file; an
    // unlinked file that only a handle held succeeds with nothing sent to the receiver.
    for (auto& [nId, pHandle] : m_mapHandles) {
        if (!pHandle->bWrite || pHandle->strRemote != r.strRemote || r.strRemote.empty()) continue;
        pHandle->bDirty = false;
        pHandle->bRemoved = true;
        bPending = true;
    }
    if (!r.entry) return bPending ? 0 : -ENOENT;
    if (r.entry->bFolder) return -EISDIR;
    if (IsProtectedReceiverEntry(r.strFolder, r.strName)) return -EPERM;
    CloseStreamWithin(r.strRemote);
    if (const int nError = Connected()) return nError;
    const int nResult = m_link.Delete(r.strRemote);
    if (nResult < 0) {
        m_mapFolders.erase(r.strFolder);
        return Failed(nResult);
    }
    CacheRemove(r.strFolder, r.strName);
    return 0;
}

int CReceiverFs::Rename(const std::string& strOld, const std::string& strNew, bool bNoReplace) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Resolved from, to;
    if (const int nError = Resolve(strOld, from)) return nError;
    if (const int nError = Resolve(strNew, to)) return nError;
    if (from.bRoot || to.bRoot) return -EBUSY;
    if (!from.entry) return -ENOENT;
    if (!to.entry && to.nNameError) return to.nNameError;
    if (IsProtectedReceiverEntry(from.strFolder, from.strName)) return -EPERM;
    if (to.entry && IsProtectedReceiverEntry(to.strFolder, to.strName)) return -EPERM;
    // The same receiver path: nothing to do, as rename(2) does for one file under two names.
    if (from.strRemote == to.strRemote) return 0;
    const bool bFolder = from.entry->bFolder;
    // A folder cannot go into itself or below: /a to /a/b gives EINVAL.
    if (bFolder && IsInside(to.strRemote, from.strRemote)) return -EINVAL;
    // The depth rule applies to the target's parent folder.
    if (bFolder && IsFolderTooDeep(to.strFolder)) return -EMLINK;
    if (to.entry) {
        if (bNoReplace) return -EEXIST;
        if (bFolder && !to.entry->bFolder) return -ENOTDIR;
        if (!bFolder && to.entry->bFolder) return -EISDIR;
    }
    CloseStreamWithin(from.strRemote);
    if (to.entry) CloseStreamWithin(to.strRemote);
    if (const int nError = Connected()) return nError;

    int nResult = RL_OK;
    if (!to.entry) {
        nResult = m_link.Rename(from.strRemote, to.strRemote);
        if (nResult < 0) {
            m_mapFolders.erase(from.strFolder);
            m_mapFolders.erase(to.strFolder);
            return Failed(nResult);
        }
    } else {
        // Replacing: the old entry is moved aside, the new one takes its
        // name, and only then is the old one deleted. A failure on the way
        // puts the old entry back.
        Folder* pFolder = nullptr;
        if (to.entry->bFolder) {
            if (const int nError = ListFolder(to.strRemote, pFolder, true)) return nError;
            if (pFolder->nListed > 0) return -ENOTEMPTY;
        }
        // A fresh listing of the target folder gives the names the aside name must not clash with.
        if (const int nError = ListFolder(to.strFolder, pFolder, true)) return nError;
        ReceiverFolderNames names;
        for (uint32_t i = 0; i < m_link.ListedCount(); ++i) names[EntryName(m_link.Entries()[i])] = false;
        const std::string strAside = JoinReceiverPath(to.strFolder, TemporarySendName(to.strName, names));
        nResult = m_link.Rename(to.strRemote, strAside);
        if (nResult < 0) {
            m_mapFolders.erase(to.strFolder);
            return Failed(nResult);
        }
        nResult = m_link.Rename(from.strRemote, to.strRemote);
        if (nResult < 0) {
            const int nError = Failed(nResult);
            // Puts the old entry back if the link survived; its result is not checked.
            if (m_link.m_hDevice) m_link.Rename(strAside, to.strRemote);
            m_mapFolders.erase(from.strFolder);
            m_mapFolders.erase(to.strFolder);
            return nError;
        }
        nResult = m_link.Delete(strAside);
        if (nResult < 0) {
            // The rename is done; the old entry is still there under the
            // aside name, which a second try may remove.
            Failed(nResult);
            // One more try; when it also fails, the aside entry stays on the receiver and the
            // dropped listing shows it.
            if (m_link.m_hDevice) m_link.Delete(strAside);
            m_mapFolders.erase(to.strFolder);
        }
        // The replaced target's listings are dropped; the target folder was empty, so nothing
        // below it is lost.
        CacheDropTree(to.strRemote);
    }
    // The cache is patched: the old name goes, the new one gets the source's size, and a moved
    // folder's old listings are dropped.
    CacheRemove(from.strFolder, from.strName);
    CacheAdd(to.strFolder, to.strName, bFolder, from.entry->nSize);
    if (bFolder) CacheDropTree(from.strRemote);
    // Handles follow their file to its new name.
    for (auto& [nId, pHandle] : m_mapHandles) {
        // Only handles on exactly this path follow; handles for files inside a moved folder keep
        // their old paths.
        if (pHandle->strRemote != from.strRemote) continue;
        pHandle->strRemote = to.strRemote;
        pHandle->strFolder = to.strFolder;
        pHandle->strName = to.strName;
        pHandle->strPcName = to.strPcName;
    }
    return 0;
}
