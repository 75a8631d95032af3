// Watches one running transfer from a second thread: passes an interrupt
// (Ctrl-C) on to the link's stop flag and, when asked, draws a progress bar
// on stderr about ten times a second.
#pragma once

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "ReceiverLink.h"

namespace cli {

// Set by the SIGINT/SIGTERM handler; the watch turns it into a stop request.
extern volatile std::sig_atomic_t g_bInterrupted;
// Installs the handler for SIGINT and SIGTERM. The link given is stopped
// from the handler itself as well (its stop flag is a lock-free atomic).
void InstallInterruptHandler(CReceiverLink* pLink);

// A -r copy's tree: its totals, counted before the first file, and what the
// files finished so far came to. Without totals (a count that failed) the
// line shows the file alone.
struct TreeProgress {
    bool bKnown = false;
    uint64_t nFiles = 0;
    uint64_t nBytes = 0;
    uint64_t nFilesDone = 0;
    uint64_t nBytesDone = 0;
    void AddFile(uint64_t nSize) {
        ++nFiles;
        nBytes = nBytes + nSize < nBytes ? UINT64_MAX : nBytes + nSize;
    }
    void FileDone(uint64_t nSize) {
        ++nFilesDone;
        nBytesDone = nBytesDone + nSize < nBytesDone ? UINT64_MAX : nBytesDone + nSize;
    }
};

// Counts what a -r copy will copy: the regular files (and links to files)
// below a PC folder, or the files below a receiver folder (listing each
// folder; the receiver is left in the last folder listed). Names "." and
// ".." are left out; nesting stops at nMaxDepth. False when a folder cannot
// be read.
bool CountLocalTree(const std::string& strFolder, int nMaxDepth, TreeProgress& tree);
bool CountReceiverTree(CReceiverLink& link, const std::string& strFolder, int nMaxDepth, TreeProgress& tree);

// One progress line: "name  12.3 MB / 45.6 MB  27%  10.2 MB/s  0:03 left",
// with a tree "  file 3 of 12, 1.2 GB / 3.9 GB" after it; the time left is
// then the tree's.
std::string ProgressLine(const std::string& strLabel, uint64_t nDone, uint64_t nTotal,
                         double fSeconds, size_t nWidth, const TreeProgress* pTree = nullptr);

class CTransferWatch {
public:
    CTransferWatch(CReceiverLink& link, const std::string& strLabel, uint64_t nTotal, bool bDraw,
                   const TreeProgress* pTree = nullptr);
    ~CTransferWatch();
    CTransferWatch(const CTransferWatch&) = delete;
    CTransferWatch& operator=(const CTransferWatch&) = delete;

    // Ends the watch; a successful transfer is drawn at 100 %.
    void Finish(bool bSuccess);

private:
    void Run();
    void Draw(uint64_t nDone);

    CReceiverLink& m_link;
    std::string m_strLabel;
    uint64_t m_nTotal;
    bool m_bDraw;
    const TreeProgress* m_pTree;
    uint64_t m_nLastDone = 0;
    std::chrono::steady_clock::time_point m_start;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bQuit = false;
    bool m_bFinished = false;
    std::thread m_thread;
};

}  // namespace cli
