/*
 * Carries an interrupt from the signal handler to the link's stop flag, counts a -r copy's totals
 * by walking PC or receiver folders, and formats and draws the progress line. A CTransferWatch
 * starts a thread in its constructor; the thread wakes every 100 ms to repeat a pending stop
 * request, read the link's progress counter and redraw. Finish stops and joins that thread before
 * the final draw, and the destructor calls Finish if the owner did not. g_bInterrupted and the
 * handler's link pointer are shared by the handler, the watch thread and the main thread.
 */
#include "TransferWatch.h"

#include <dirent.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <vector>

#include "CliText.h"
#include "ReceiverNames.h"
#include "TransferRate.h"

namespace cli {

// Only ever set to 1 in this code; as a sig_atomic_t it may be written from the handler.
volatile std::sig_atomic_t g_bInterrupted = 0;

namespace {

// The link the handler stops directly. InstallInterruptHandler(nullptr) clears it, after which a
// signal only sets g_bInterrupted.
std::atomic<CReceiverLink*> g_pInterruptLink{nullptr};
// Both atomics are used from the signal handler, where only lock-free atomics are usable: a lock
// taken inside the handler could deadlock against the code the signal interrupted.
static_assert(std::atomic<int32_t>::is_always_lock_free, "the stop flag is written from a signal handler");
static_assert(std::atomic<CReceiverLink*>::is_always_lock_free);

// Setting both the global flag and the link's stop flag stops a running transfer at once, and also
// lets the watch thread repeat the request later.
extern "C" void OnInterrupt(int) {
    g_bInterrupted = 1;
    if (CReceiverLink* pLink = g_pInterruptLink.load()) pLink->m_bStop.store(1);
}

// Falls back to 80 columns when stderr is not a terminal or reports 20 columns or fewer.
size_t TerminalWidth() {
    struct winsize ws {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 20) return ws.ws_col;
    return 80;
}

}  // namespace

// The link pointer is stored before the handler is installed, so the handler never sees a pointer
// older than this call.
void InstallInterruptHandler(CReceiverLink* pLink) {
    g_pInterruptLink.store(pLink);
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
}

namespace {

// Depth counts from 0 at the top folder; a folder below nMaxDepth is skipped and still counts as
// success. Subfolders are gathered first and visited only after closedir, so at most one directory
// handle is open at a time.
bool CountLocalFolder(const std::string& strFolder, int nDepth, int nMaxDepth, TreeProgress& tree) {
    if (nDepth > nMaxDepth) return true;
    DIR* pDir = ::opendir(strFolder.c_str());
    if (!pDir) return false;
    std::vector<std::string> vecFolders;
    while (struct dirent* pEnt = ::readdir(pDir)) {
        const std::string strName = pEnt->d_name;
        if (IsDotName(strName)) continue;
        const std::string strPath = strFolder + "/" + strName;
        struct stat st {};
        // An entry that vanished between readdir and lstat is skipped.
        if (::lstat(strPath.c_str(), &st) != 0) continue;
        // A link counts as the file it points to; links to folders are not followed.
        if (S_ISLNK(st.st_mode) && (::stat(strPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))) continue;
        // Other types, such as devices, sockets or links to folders, are neither counted nor
        // descended into.
        if (S_ISREG(st.st_mode)) {
            tree.AddFile(uint64_t(st.st_size));
        } else if (S_ISDIR(st.st_mode)) {
            vecFolders.push_back(strPath);
        }
    }
    ::closedir(pDir);
    for (const std::string& strPath : vecFolders)
        if (!CountLocalFolder(strPath, nDepth + 1, nMaxDepth, tree)) return false;
    return true;
}

// The folders are read out of the listing before any recursion, because each recursive call lists
// another folder through the same link.
bool CountReceiverFolder(CReceiverLink& link, const std::string& strFolder, int nDepth, int nMaxDepth,
                         TreeProgress& tree) {
    if (nDepth > nMaxDepth) return true;
    // A negative result from either call ends the whole count with false.
    if (link.ChangeDir(strFolder) < 0 || link.GetDirList() < 0) return false;
    std::vector<std::string> vecFolders;
    for (uint32_t i = 0; i < link.ListedCount(); ++i) {
        const DirEntry& e = link.Entries()[i];
        const std::string strName = EntryName(e);
        if (IsDotName(strName)) continue;
        if (EntryIsFolder(e)) {
            // Under the root the path is built without a doubled "/".
            vecFolders.push_back(strFolder == "/" ? "/" + strName : strFolder + "/" + strName);
        } else {
            tree.AddFile(EntrySize(e));
        }
    }
    for (const std::string& strPath : vecFolders)
        if (!CountReceiverFolder(link, strPath, nDepth + 1, nMaxDepth, tree)) return false;
    return true;
}

}  // namespace

// Resetting first clears any earlier count. bKnown records whether every folder could be read; on
// false the partial sums remain, but ProgressLine ignores them.
bool CountLocalTree(const std::string& strFolder, int nMaxDepth, TreeProgress& tree) {
    tree = TreeProgress{};
    tree.bKnown = CountLocalFolder(strFolder, 0, nMaxDepth, tree);
    return tree.bKnown;
}

bool CountReceiverTree(CReceiverLink& link, const std::string& strFolder, int nMaxDepth, TreeProgress& tree) {
    tree = TreeProgress{};
    tree.bKnown = CountReceiverFolder(link, strFolder, 0, nMaxDepth, tree);
    return tree.bKnown;
}

std::string ProgressLine(const std::string& strLabel, uint64_t nDone, uint64_t nTotal,
                         double fSeconds, size_t nWidth, const TreeProgress* pTree) {
    // Done may exceed the total (a receiver that listed a wrong size), and a
    // tiny elapsed time gives any rate: both are bounded before they become
    // integers.
    const unsigned nPercent =
        nTotal ? unsigned(std::min(100.0, double(nDone) * 100.0 / double(nTotal))) : 100;
    // With no elapsed time the rate is 0. Example for the percentage above: 1500000 done of
    // 6000000 gives 25.
    const double fRate = fSeconds > 0 ? double(nDone) / fSeconds : 0.0;
    const uint64_t nRate = BoundedCount(fRate);
    char szFigures[96];
    std::snprintf(szFigures, sizeof szFigures, "  %s / %s  %3u%%  %s/s", HumanSize(nDone).c_str(),
                  HumanSize(nTotal).c_str(), nPercent, HumanSize(nRate).c_str());
    std::string strFigures = szFigures;
    // Time left: of the tree when it was counted, else of the file.
    const uint64_t nFileDone = std::min(nDone, nTotal);
    // nFileDone was capped at nTotal, so this subtraction cannot wrap around.
    uint64_t nRemaining = nTotal - nFileDone;
    if (pTree != nullptr && pTree->bKnown) {
        // Bytes of finished files plus the current file's bytes, capped at the tree total so the
        // remainder cannot wrap.
        const uint64_t nTreeDone = std::min(pTree->nBytes, pTree->nBytesDone + nFileDone);
        nRemaining = pTree->nBytes - nTreeDone;
    }
    // Further figures in the order they give way on a narrow terminal (the
    // last first), so that some of the name stays in view.
    std::vector<std::string> vecMore;
    // A negative result leaves the time field out.
    const int64_t nLeft = SecondsLeft(nRemaining, fRate);
    if (nLeft >= 0) vecMore.push_back("  " + FormatDuration(nLeft) + " left");
    if (pTree != nullptr && pTree->bKnown) {
        // The 1-based number of the file in progress, capped at nFiles (or 1 when nFiles is 0).
        // With 11 of 12 done it shows 12, and it still shows 12 once all 12 are done.
        const uint64_t nFile = std::min(pTree->nFilesDone + 1, std::max<uint64_t>(pTree->nFiles, 1));
        const uint64_t nTreeDone = std::min(pTree->nBytes, pTree->nBytesDone + nFileDone);
        vecMore.push_back("  file " + std::to_string(nFile) + " of " + std::to_string(pTree->nFiles));
        vecMore.push_back(", " + HumanSize(nTreeDone) + " / " + HumanSize(pTree->nBytes));
    }
    constexpr size_t kMinName = 20;
    auto length = [&strFigures](const std::vector<std::string>& vec) {
        size_t n = strFigures.size();
        for (const std::string& str : vec) n += str.size();
        return n;
    };
    while (!vecMore.empty() && length(vecMore) + kMinName + 1 > nWidth) vecMore.pop_back();
    for (const std::string& str : vecMore) strFigures += str;
    std::string strName = DisplayName(strLabel);
    // Keep the figures whole; shorten the name from the front.
    const size_t nRoom = nWidth > strFigures.size() + 4 ? nWidth - strFigures.size() - 1 : 4;
    if (strName.size() > nRoom) strName = "..." + strName.substr(strName.size() - (nRoom - 3));
    return strName + strFigures;
}

// m_start is taken here, so the shown rate includes the time before the transfer's first byte.
CTransferWatch::CTransferWatch(CReceiverLink& link, const std::string& strLabel, uint64_t nTotal,
                               bool bDraw, const TreeProgress* pTree)
    : m_link(link), m_strLabel(strLabel), m_nTotal(nTotal), m_bDraw(bDraw), m_pTree(pTree),
      m_start(std::chrono::steady_clock::now()) {
    // An interrupt that came before this transfer requests the stop before the thread even starts.
    if (g_bInterrupted) m_link.m_bStop = 1;
    m_thread = std::thread([this] { Run(); });
}

CTransferWatch::~CTransferWatch() { Finish(false); }

// The thread holds m_mutex except while it waits, and m_bQuit is checked after every wake.
// Finish's notify therefore ends the loop without waiting out the 100 ms.
void CTransferWatch::Run() {
    std::unique_lock lock(m_mutex);
    while (!m_bQuit) {
        m_cv.wait_for(lock, std::chrono::milliseconds(100));
        // The link clears its stop flag when a transfer begins: repeat the request.
        if (g_bInterrupted) m_link.m_bStop = 1;
        if (m_bQuit) break;
        const float fDone = m_link.m_fDone.load();
        // A zero reading keeps the last count that was seen.
        if (fDone > 0) m_nLastDone = uint64_t(fDone);
        if (m_bDraw) Draw(m_nLastDone);
    }
}

// "\r" returns to the start of the line and ESC[K erases the rest, so a shorter line leaves no
// leftover characters. Draw runs on the watch thread, or in Finish after the join, never on both
// at once.
void CTransferWatch::Draw(uint64_t nDone) {
    const double fSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    const std::string strLine = ProgressLine(m_strLabel, nDone, m_nTotal, fSeconds, TerminalWidth(), m_pTree);
    std::fprintf(stderr, "\r%s\x1b[K", strLine.c_str());
    std::fflush(stderr);
}

void CTransferWatch::Finish(bool bSuccess) {
    // A second call, such as the destructor's after an explicit Finish, does nothing, so the
    // thread is joined only once.
    if (m_bFinished) return;
    m_bFinished = true;
    {
        std::lock_guard lock(m_mutex);
        m_bQuit = true;
    }
    m_cv.notify_all();
    m_thread.join();
    if (m_bDraw) {
        // A success is drawn at the full total, so the bar ends at 100%; a failure keeps the last
        // count seen. The newline moves later output off the bar's line.
        Draw(bSuccess ? m_nTotal : m_nLastDone);
        std::fputc('\n', stderr);
    }
}

}  // namespace cli
