// CReceiverFs: the receiver's disk as a file system, on one CReceiverLink.
//
// Paths are the PC's (UTF-8 names, "/" the receiver's root); each name is
// the receiver's name decoded with the codec, and every command uses the
// receiver's own bytes. Operations return 0 (or a count) on success and a
// negative errno on failure, as a file system callback does; nothing here
// knows FUSE, so the logic can be driven and tested on its own.
//
// The receiver runs one command at a time and holds one open file: one
// mutex serialises all receiver work. Reading streams the receiver file;
// the stream (which file is open, at which offset) belongs to one open
// handle at a time, and a read on another handle closes it first. Writing
// spools to a private local file that is sent, safely, on flush or release.
#pragma once

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ReceiverCharset.h"
#include "ReceiverLink.h"

struct ReceiverFsOptions {
    EReceiverCharset eCharset = EReceiverCharset::Utf8;
    bool bRealUsb = false;  // device nodes and their access rules exist only there
    uid_t nUid = 0;         // owner of every entry: the mounting user
    gid_t nGid = 0;
    time_t nTime = 0;       // the time of every entry: the mount time
    std::string strSpoolDir;  // where written files wait until sent; "" = $TMPDIR or /var/tmp
    // How long a listing stays good: the receiver records by itself.
    std::chrono::milliseconds listingAge{2000};
    size_t nReadAhead = 1 << 20;  // bytes a read takes off the bus at least
};

class CReceiverFs {
public:
    // The link is connected (or not: the first operation connects it).
    CReceiverFs(CReceiverLink& link, const ReceiverFsOptions& options);
    ~CReceiverFs();
    CReceiverFs(const CReceiverFs&) = delete;
    CReceiverFs& operator=(const CReceiverFs&) = delete;

    int GetAttr(const std::string& strPath, struct stat& st, uint64_t nHandle = 0);
    // Fills vecNames with the entries' names and attributes, "." and ".." first.
    int ReadDir(const std::string& strPath, std::vector<std::pair<std::string, struct stat>>& vecEntries);
    int StatFs(struct statvfs& sv);

    // nFlags are open(2)'s. A handle is returned in nHandle (never 0).
    int Open(const std::string& strPath, int nFlags, uint64_t& nHandle);
    int Create(const std::string& strPath, int nFlags, uint64_t& nHandle);
    int Read(uint64_t nHandle, char* pBuf, size_t nSize, off_t nOffset);
    int Write(uint64_t nHandle, const char* pBuf, size_t nSize, off_t nOffset);
    // The same, with the bytes put into the handle's spool by store (given
    // the spool's descriptor; it returns the bytes stored or -errno), so
    // that they can move from the kernel without a copy through memory.
    int WriteWith(uint64_t nHandle, const std::function<ssize_t(int fd)>& store);
    // Sends what was written since the last flush; the error reaches close().
    int Flush(uint64_t nHandle);
    int Release(uint64_t nHandle);
    int Truncate(const std::string& strPath, off_t nSize, uint64_t nHandle = 0);

    int MakeDir(const std::string& strPath);
    int RemoveDir(const std::string& strPath);
    int Unlink(const std::string& strPath);
    // bNoReplace: RENAME_NOREPLACE.
    int Rename(const std::string& strOld, const std::string& strNew, bool bNoReplace);

    // Unmounting: a transfer under way stops at its next chunk (what it sent
    // is removed; an old file stays), the receiver file is closed, the
    // communication ended and the link closed. RequestStop may be called
    // from a signal handler; Shutdown after the last operation.
    void RequestStop() { m_link.m_bStop = 1; }
    void Shutdown();

private:
    struct Entry {
        std::string strBytes;  // the receiver's name
        bool bFolder = false;
        uint64_t nSize = 0;
    };
    struct Folder {
        std::chrono::steady_clock::time_point tListed;
        std::map<std::string, Entry> mapEntries;  // by shown (PC) name
        size_t nListed = 0;  // every entry the receiver listed, shown or not
    };
    struct Handle;
    // What a PC path names on the receiver.
    struct Resolved {
        bool bRoot = false;
        std::string strFolder;  // receiver path of the folder holding it
        std::string strName;    // receiver bytes of the name ("" when it cannot be held)
        std::string strRemote;  // receiver path
        std::string strPcFolder;  // PC path of the folder, for the listing cache's owners
        std::string strPcName;
        std::optional<Entry> entry;  // missing when the receiver lists no such entry
        int nNameError = 0;     // for a new entry: why the name cannot be made
    };

    int Connected();
    // After a failed receiver command: a reset, and when even that fails the
    // link is closed so that the next operation connects again. The errno.
    int Failed(int nResult);
    void ForgetReceiverState();
    // The folder's listing from the cache, or read again when older than
    // the listing age or when bFresh.
    int ListFolder(const std::string& strRemote, Folder*& pFolder, bool bFresh = false);
    int Resolve(const std::string& strPath, Resolved& r);
    Handle* FindHandle(uint64_t nHandle);
    // A new handle, numbered, on the file r names; not yet kept.
    std::unique_ptr<Handle> NewHandle(const Resolved& r);
    Handle* PendingWrite(const std::string& strRemote);
    void FillStat(struct stat& st, bool bFolder, uint64_t nSize) const;
    int NewSpool(int& fd);
    void CloseStream();
    // Closes the stream when its file is strRemote or inside that folder
    // (deleted or renamed); commands that open no file leave it open.
    void CloseStreamWithin(const std::string& strRemote);
    int FetchInto(const std::string& strRemote, uint64_t nSize, int fd);
    int FillBuffer(Handle& h, uint64_t nOffset);
    int Send(Handle& h);
    // Cache updates after a change made through the mount.
    void CacheAdd(const std::string& strFolder, const std::string& strName, bool bFolder, uint64_t nSize);
    void CacheRemove(const std::string& strFolder, const std::string& strName);
    void CacheDropTree(const std::string& strRemote);

    CReceiverLink& m_link;
    ReceiverFsOptions m_options;
    CNameCodec m_codec;
    std::mutex m_mutex;
    std::map<std::string, Folder> m_mapFolders;  // by receiver path
    std::map<uint64_t, std::unique_ptr<Handle>> m_mapHandles;
    uint64_t m_nNextHandle = 1;
    uint64_t m_nStreamOwner = 0;  // the handle whose file the receiver has open, 0 none
};
