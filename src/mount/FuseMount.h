// CFuseMount: a CReceiverFs mounted on a folder with libfuse 3 (the
// high-level interface), served by a loop of several threads.
#pragma once

#include <string>

class CReceiverFs;
struct fuse;
struct fuse_session;

class CFuseMount {
public:
    explicit CFuseMount(CReceiverFs& fs);
    ~CFuseMount();  // ends a mount that is still there
    CFuseMount(const CFuseMount&) = delete;
    CFuseMount& operator=(const CFuseMount&) = delete;

    // Mounts the file system on the folder strMountPoint. "" on success,
    // else why it failed.
    std::string Mount(const std::string& strMountPoint);
    // Serves requests until the folder is unmounted (fusermount3 -u) or the
    // session is told to exit. 0 when it ended normally.
    int Run();
    // Detaches the mount (lazily: it goes once nobody uses it), which ends
    // Run. Safe to call from another thread while Run serves.
    void Detach();
    // After Run: the kernel's side is removed and the session freed.
    void Unmount();

    struct fuse_session* Session() const;
    const std::string& MountPoint() const { return m_strMountPoint; }

private:
    CReceiverFs& m_fs;
    struct fuse* m_pFuse = nullptr;
    bool m_bMounted = false;
    std::string m_strMountPoint;
};
