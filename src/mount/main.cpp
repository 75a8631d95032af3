// quorvane-mount: the receiver's disk as a folder.
//
// Connects to the receiver (or to the emulated receiver serving a folder),
// mounts its disk on MOUNTPOINT and, unless -f, returns once the folder is
// mounted while a background process serves it. fusermount3 -u MOUNTPOINT
// ends it.

#define FUSE_USE_VERSION FUSE_MAKE_VERSION(3, 12)
#include <fcntl.h>
#include <fuse.h>
#include <fuse_lowlevel.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "EmulatedReceiver.h"
#include "FrontEndOptions.h"
#include "FuseMount.h"
#include "ReceiverConnect.h"
#include "ReceiverFs.h"
#include "ReceiverLink.h"

namespace {

const char* const kDescription =
    "quorvane-mount: the disk of a TV receiver attached by USB as a folder. Files are listed, "
    "read and written with any program (cp, rsync, a file manager, a media player); a file "
    "written is sent to the receiver when it is closed, and an existing recording is replaced "
    "only by a complete new copy. Names are shown decoded from the receiver's character set "
    "(--charset). It returns once the folder is mounted; 'fusermount3 -u MOUNTPOINT' ends it.";

// Reached from the signal handler: the file system, told to stop its
// transfer, and the session, told to end its loop.
std::atomic<CReceiverFs*> s_pStopFs{nullptr};
std::atomic<struct fuse_session*> s_pStopSession{nullptr};

void OnStopSignal(int) {
    if (CReceiverFs* pFs = s_pStopFs.load()) pFs->RequestStop();
    if (struct fuse_session* pSession = s_pStopSession.load()) fuse_session_exit(pSession);
}

void InstallStopHandlers() {
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    for (int nSignal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(nSignal, &sa, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

std::string Absolute(const std::string& strPath) {
    std::unique_ptr<char, decltype(&std::free)> pReal(::realpath(strPath.c_str(), nullptr), &std::free);
    return pReal ? std::string(pReal.get()) : strPath;
}

// Forks; the parent waits for the child's word that the folder is mounted
// (or that it failed, after saying why on stderr) and exits with it. The
// child returns the pipe's writing end.
int Background() {
    int aPipe[2];
    if (::pipe(aPipe) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid > 0) {
        ::close(aPipe[1]);
        char cStatus = 1;
        if (::read(aPipe[0], &cStatus, 1) != 1) {
            int nStatus = 0;
            ::waitpid(pid, &nStatus, 0);
            cStatus = 1;
        }
        std::_Exit(cStatus);
    }
    ::close(aPipe[0]);
    ::setsid();
    return aPipe[1];
}

// The child, mounted: it leaves the terminal and tells the parent.
void Detached(int fdReady) {
    const int fdNull = ::open("/dev/null", O_RDWR);
    if (fdNull >= 0) {
        ::dup2(fdNull, STDIN_FILENO);
        ::dup2(fdNull, STDOUT_FILENO);
        ::dup2(fdNull, STDERR_FILENO);
        if (fdNull > STDERR_FILENO) ::close(fdNull);
    }
    if (::chdir("/") != 0) {
    }
    const char cOk = 0;
    if (::write(fdReady, &cOk, 1) != 1) {
    }
    ::close(fdReady);
}

void Fail(int fdReady) {
    if (fdReady >= 0) {
        const char cFailed = 1;
        if (::write(fdReady, &cFailed, 1) != 1) {
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{kDescription, "quorvane-mount"};
    FrontEndOptions common;
    AddFrontEndOptions(app, "quorvane-mount " QUORVANE_VERSION, common);
    bool bForeground = false;
    std::string strMountPoint;
    app.add_flag("-f,--foreground", bForeground, "stay in the foreground until unmounted");
    app.add_option("MOUNTPOINT", strMountPoint, "an existing empty folder to show the receiver's disk in")
        ->required()
        ->check(CLI::ExistingDirectory);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }
    strMountPoint = Absolute(strMountPoint);
    // The background process leaves the working folder.
    if (!common.strEmulate.empty()) common.strEmulate = Absolute(common.strEmulate);

    // Everything that holds the receiver lives in the process that serves it.
    const int fdReady = bForeground ? -1 : Background();
    if (!bForeground && fdReady < 0) {
        std::perror("quorvane-mount: cannot start in the background");
        return 1;
    }

    const std::unique_ptr<CEmulatedReceiver> pEmu = StartEmulatedReceiver(common);

    CReceiverLink link;
    const ReceiverConnectOutcome outcome = ConnectReceiver(link, pEmu == nullptr);
    if (outcome.nResult < 0) {
        if (outcome.bAccessDenied)
            std::fprintf(stderr, "quorvane-mount: connect: the receiver could not be opened (%d); %s\n",
                         outcome.nResult, kUdevHint);
        else if (outcome.bInUse)
            std::fprintf(stderr,
                         "quorvane-mount: connect: the receiver is in use by another program (the "
                         "window, quorvane-cli or another quorvane-mount)\n");
        else
            std::fprintf(stderr, "quorvane-mount: %s: %s (%d)\n",
                         outcome.bStarted ? "start communication" : "connect",
                         ResultCodeText(outcome.nResult), outcome.nResult);
        link.Close();
        Fail(fdReady);
        return 1;
    }

    ReceiverFsOptions options;
    options.eCharset = common.Charset();
    options.bRealUsb = pEmu == nullptr;
    options.nUid = ::getuid();
    options.nGid = ::getgid();
    options.nTime = std::time(nullptr);
    CReceiverFs fs(link, options);
    CFuseMount mount(fs);
    const std::string strError = mount.Mount(strMountPoint);
    if (!strError.empty()) {
        std::fprintf(stderr, "quorvane-mount: %s\n", strError.c_str());
        fs.Shutdown();
        Fail(fdReady);
        return 1;
    }
    s_pStopFs = &fs;
    s_pStopSession = mount.Session();
    InstallStopHandlers();
    if (!bForeground) Detached(fdReady);

    const int nResult = mount.Run();
    s_pStopSession = nullptr;
    mount.Unmount();
    s_pStopFs = nullptr;
    fs.Shutdown();
    return nResult == 0 ? 0 : 1;
}
