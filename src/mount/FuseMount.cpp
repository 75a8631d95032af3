// Connects libfuse 3's high-level callbacks to a CReceiverFs. fuse_new in Mount stores the
// CReceiverFs as private data, and every callback fetches it through Fs() and forwards the path or
// the handle number kept in fi->fh. Results are negative errno values, passed straight back to the
// kernel. A CFuseMount is used in order: Mount creates and mounts the session, Run serves it on
// several threads, Detach (from any thread) makes Run return, and Unmount frees it; the destructor
// does the last two when they are still due.
#define FUSE_USE_VERSION FUSE_MAKE_VERSION(3, 12)
#include "FuseMount.h"

#include <fuse.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "ReceiverFs.h"

// Passed to posix_spawnp in Detach, so fusermount3 runs with this process's environment.
extern char** environ;

namespace {

// private_data is the &m_fs given to fuse_new, and OnInit returns it unchanged, so every callback
// reaches the same CReceiverFs, which must outlive the loop.
CReceiverFs& Fs() { return *static_cast<CReceiverFs*>(fuse_get_context()->private_data); }

// Called once as the session starts, before any request is served.
void* OnInit(struct fuse_conn_info* pConn, struct fuse_config* pCfg) {
    // open(O_TRUNC) arrives as one open, not as a truncation to nothing
    // first: an existing file is only ever replaced by a complete new one.
    if (pConn->capable & FUSE_CAP_ATOMIC_O_TRUNC) pConn->want |= FUSE_CAP_ATOMIC_O_TRUNC;
    // Reads of one file in order: the receiver streams forward only.
    pConn->want &= ~unsigned(FUSE_CAP_ASYNC_READ);
    // Large requests: a copy in or out is a few hundred exchanges with the
    // kernel per hundred megabytes, not thousands.
    pConn->max_write = 1 << 20;
    if (pConn->capable & FUSE_CAP_SPLICE_READ) pConn->want |= FUSE_CAP_SPLICE_READ;
    if (pConn->capable & FUSE_CAP_SPLICE_MOVE) pConn->want |= FUSE_CAP_SPLICE_MOVE;
    // Only ever raised to 1 MiB: a larger value the kernel offered is kept.
    pConn->max_readahead = std::max(pConn->max_readahead, 1u << 20);
    // With use_ino 0, libfuse numbers the inodes itself, so FillStat leaves st_ino at zero.
    pCfg->use_ino = 0;
    pCfg->hard_remove = 1;  // no hidden renames on the receiver for open files
    // kernel_cache 0 drops the kernel's cached pages when a file is opened, so the contents are
    // read anew each time; names and attributes are trusted for one second.
    pCfg->kernel_cache = 0;
    pCfg->entry_timeout = 1.0;
    pCfg->attr_timeout = 1.0;
    // A missing name is asked for again every time, so a file that has just been created is found
    // at once.
    pCfg->negative_timeout = 0.0;
    // The return value becomes the new private_data, so returning the same pointer keeps Fs()
    // valid.
    return fuse_get_context()->private_data;
}

int OnGetAttr(const char* pPath, struct stat* pSt, struct fuse_file_info* pFi) {
    // getattr without an open file has no pFi; 0 is then passed, which GetAttr treats as no handle
    // and resolves the path instead.
    return Fs().GetAttr(pPath, *pSt, pFi ? pFi->fh : 0);
}

int OnReadDir(const char* pPath, void* pBuf, fuse_fill_dir_t fill, off_t, struct fuse_file_info*,
              enum fuse_readdir_flags) {
    std::vector<std::pair<std::string, struct stat>> vecEntries;
    if (const int nError = Fs().ReadDir(pPath, vecEntries)) return nError;
    for (const auto& [strName, st] : vecEntries) {
        const bool bDots = strName == "." || strName == "..";
        // FUSE_FILL_DIR_PLUS hands over the full stat, so the kernel can cache attributes while
        // listing; fill returning non-zero means the buffer is full. The offset is ignored, so the
        // whole listing is given in one call.
        if (fill(pBuf, strName.c_str(), &st, 0, bDots ? fuse_fill_dir_flags(0) : FUSE_FILL_DIR_PLUS) != 0) break;
    }
    return 0;
}

int OnOpen(const char* pPath, struct fuse_file_info* pFi) {
    uint64_t nHandle = 0;
    const int nError = Fs().Open(pPath, pFi->flags, nHandle);
    // This id is what read, write, flush, fsync and release pass back later through pFi->fh.
    pFi->fh = nHandle;
    return nError;
}

int OnCreate(const char* pPath, mode_t, struct fuse_file_info* pFi) {
    uint64_t nHandle = 0;
    const int nError = Fs().Create(pPath, pFi->flags, nHandle);
    pFi->fh = nHandle;
    return nError;
}

int OnRead(const char*, char* pBuf, size_t nSize, off_t nOffset, struct fuse_file_info* pFi) {
    return Fs().Read(pFi->fh, pBuf, nSize, nOffset);
}

int OnWrite(const char*, const char* pBuf, size_t nSize, off_t nOffset, struct fuse_file_info* pFi) {
    return Fs().Write(pFi->fh, pBuf, nSize, nOffset);
}

// Written bytes go from the kernel to the spool by splice where it can.
int OnWriteBuf(const char*, struct fuse_bufvec* pBuf, off_t nOffset, struct fuse_file_info* pFi) {
    // A negative offset is refused before it can reach the spool.
    if (nOffset < 0) return -EINVAL;
    return Fs().WriteWith(pFi->fh, [&](int fd) -> ssize_t {
        // The destination is one file-descriptor buffer positioned at nOffset in the spool;
        // fuse_buf_copy returns the bytes copied or a negative errno, which WriteWith returns as
        // is.
        struct fuse_bufvec dst = FUSE_BUFVEC_INIT(fuse_buf_size(pBuf));
        dst.buf[0].flags = fuse_buf_flags(FUSE_BUF_IS_FD | FUSE_BUF_FD_SEEK);
        dst.buf[0].fd = fd;
        dst.buf[0].pos = nOffset;
        return fuse_buf_copy(&dst, pBuf, fuse_buf_copy_flags(0));
    });
}

int OnFlush(const char*, struct fuse_file_info* pFi) { return Fs().Flush(pFi->fh); }
// fsync sends the spool to the receiver just like flush.
int OnFsync(const char*, int, struct fuse_file_info* pFi) { return Fs().Flush(pFi->fh); }
int OnRelease(const char*, struct fuse_file_info* pFi) { return Fs().Release(pFi->fh); }

int OnTruncate(const char* pPath, off_t nSize, struct fuse_file_info* pFi) {
    return Fs().Truncate(pPath, nSize, pFi ? pFi->fh : 0);
}

int OnMkdir(const char* pPath, mode_t) { return Fs().MakeDir(pPath); }
int OnRmdir(const char* pPath) { return Fs().RemoveDir(pPath); }
int OnUnlink(const char* pPath) { return Fs().Unlink(pPath); }

int OnRename(const char* pOld, const char* pNew, unsigned int nFlags) {
    if (nFlags & ~unsigned(RENAME_NOREPLACE)) return -EINVAL;  // no exchange
    return Fs().Rename(pOld, pNew, (nFlags & RENAME_NOREPLACE) != 0);
}

int OnStatFs(const char*, struct statvfs* pSv) { return Fs().StatFs(*pSv); }

// The receiver keeps no owners, modes or times: accepted and forgotten, so
// that cp -p, rsync and touch carry on.
int OnChmod(const char* pPath, mode_t, struct fuse_file_info* pFi) {
    // Only the existence check is left: a missing path still gives ENOENT.
    struct stat st {};
    return Fs().GetAttr(pPath, st, pFi ? pFi->fh : 0);
}
int OnChown(const char* pPath, uid_t, gid_t, struct fuse_file_info* pFi) {
    struct stat st {};
    return Fs().GetAttr(pPath, st, pFi ? pFi->fh : 0);
}
int OnUtimens(const char* pPath, const struct timespec*, struct fuse_file_info* pFi) {
    struct stat st {};
    return Fs().GetAttr(pPath, st, pFi ? pFi->fh : 0);
}

struct fuse_operations MakeOperations() {
    struct fuse_operations ops {};
    ops.init = OnInit;
    ops.getattr = OnGetAttr;
    ops.readdir = OnReadDir;
    ops.open = OnOpen;
    ops.create = OnCreate;
    ops.read = OnRead;
    ops.write = OnWrite;
    ops.write_buf = OnWriteBuf;
    ops.flush = OnFlush;
    ops.fsync = OnFsync;
    ops.release = OnRelease;
    ops.truncate = OnTruncate;
    ops.mkdir = OnMkdir;
    ops.rmdir = OnRmdir;
    ops.unlink = OnUnlink;
    ops.rename = OnRename;
    ops.statfs = OnStatFs;
    ops.chmod = OnChmod;
    ops.chown = OnChown;
    ops.utimens = OnUtimens;
    return ops;
}

}  // namespace

CFuseMount::CFuseMount(CReceiverFs& fs) : m_fs(fs) {}

// Detach before Unmount: a mount still in place is detached lazily, then the session is unmounted
// and freed.
CFuseMount::~CFuseMount() {
    if (m_bMounted) Detach();
    Unmount();
}

std::string CFuseMount::Mount(const std::string& strMountPoint) {
    // vecArgs owns the strings that vecArgv points into, so they must stay alive until fuse_new
    // has used them.
    std::vector<std::string> vecArgs = {"quorvane-mount", "-o", "fsname=quorvane,subtype=quorvane"};
    std::vector<char*> vecArgv;
    for (std::string& str : vecArgs) vecArgv.push_back(str.data());
    struct fuse_args args = FUSE_ARGS_INIT(int(vecArgv.size()), vecArgv.data());
    const struct fuse_operations ops = MakeOperations();
    m_pFuse = fuse_new(&args, &ops, sizeof ops, &m_fs);
    fuse_opt_free_args(&args);
    if (!m_pFuse) return "the file system could not be set up";
    if (fuse_mount(m_pFuse, strMountPoint.c_str()) != 0) {
        // After a failed mount m_pFuse is null, so Run returns -1 and Unmount does nothing.
        fuse_destroy(m_pFuse);
        m_pFuse = nullptr;
        return "mounting on " + strMountPoint +
               " failed (is it an existing folder, and is fuse3 installed with /dev/fuse usable?)";
    }
    m_bMounted = true;
    m_strMountPoint = strMountPoint;
    return "";
}

int CFuseMount::Run() {
    if (!m_pFuse) return -1;
    struct fuse_loop_config* pConfig = fuse_loop_cfg_create();
    // clone_fd 0: all threads read from the one /dev/fuse descriptor; up to 4 idle threads are
    // kept waiting.
    fuse_loop_cfg_set_clone_fd(pConfig, 0);
    fuse_loop_cfg_set_idle_threads(pConfig, 4);
    // Every CReceiverFs entry point takes its one mutex, so the threads never use the receiver
    // link at the same time.
    const int nResult = fuse_loop_mt(m_pFuse, pConfig);
    fuse_loop_cfg_destroy(pConfig);
    return nResult;
}

void CFuseMount::Detach() {
    if (!m_bMounted) return;
    // As the owner of the mount (root): detach it directly; otherwise
    // through the setuid helper that mounted it.
    if (::umount2(m_strMountPoint.c_str(), MNT_DETACH) == 0) return;
    // -u unmounts, -z makes it lazy, -q keeps it quiet.
    const char* apArgs[] = {"fusermount3", "-u", "-z", "-q", m_strMountPoint.c_str(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "fusermount3", nullptr, nullptr, const_cast<char* const*>(apArgs), environ) == 0) {
        int nStatus = 0;
        // The child is waited for, retrying on EINTR, so no zombie is left; m_bMounted stays set,
        // so Unmount still calls fuse_unmount later.
        while (::waitpid(pid, &nStatus, 0) < 0 && errno == EINTR) {
        }
    }
}

void CFuseMount::Unmount() {
    if (!m_pFuse) return;
    // m_bMounted is cleared and m_pFuse set to null, so a second call, as from the destructor,
    // returns at once.
    if (m_bMounted) fuse_unmount(m_pFuse);
    m_bMounted = false;
    fuse_destroy(m_pFuse);
    m_pFuse = nullptr;
}

struct fuse_session* CFuseMount::Session() const { return m_pFuse ? fuse_get_session(m_pFuse) : nullptr; }
