// Pieces shared by the Upload and Download jobs: gathering a pane's entries,
// the folder question, the batch runner and the worker's reports.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "SafeCopy.h"
#include "TransferRate.h"
#include "TransferRules.h"

class CPaneList;
class CStbDlg;
class CTransferDlg;

// One entry a level walks: its name bytes and whether it is a folder.
struct GatheredEntry {
    std::string strName;
    bool bFolder = false;
};

// The entries of one level in pane order: every row with bTakeAll, else the
// selected rows. Folders whose names begin with "." (so also "..") are
// dropped; folders with names over kMaxTransferName bytes are dropped after
// a message box with the too-long text. Files are taken as they are; the
// worker checks them. User-interface thread.
std::vector<GatheredEntry> GatherPaneEntries(CStbDlg* pMain, const CPaneList* pList, bool bTakeAll);

// Runs one Upload (bUpload) or Download command: nothing while a job runs;
// otherwise the job-wide state is cleared, the files and bytes the job will
// copy are counted (a failed count leaves the job without totals), a total
// that will not fit on the destination is asked about (No ends the job before
// anything is copied), and the selected entries' level is walked by pfnLevel
// (bTakeAll false), with the job marked as running meanwhile. A job that
// handled any file ends with one summary line in the status list.
void RunTransferJob(CStbDlg* pMain, bool bUpload, void (CStbDlg::*pfnLevel)(bool));

// The running job's progress (totals, outcomes), or null outside a job.
// User-interface thread and the job's workers.
CJobProgress* CurrentJobProgress();
// Runs a job's progress with the given clock (tests); null restores the
// steady clock.
void SetJobClockForTest(CJobProgress::Clock clock);

// A worker's report of one file: the outcome and the file's size in bytes.
// Nothing outside a job.
void ReportJobFile(CJobProgress::EOutcome eOutcome, uint64_t nBytes);
// A worker is about to copy a file of nBytes: the link's done counter is
// cleared and counts towards the job until the file's report.
void BeginJobFile(uint64_t nBytes);

// A worker's sizes for its reports: a file's size in the link's listing of
// the current receiver folder (by exact name), and a PC file's size; 0 when
// unknown.
uint64_t ListedReceiverSize(const std::string& strName);
uint64_t LocalFileSize(const std::string& strPath);

// The count of the files and bytes a job copies: the selected rows of the
// source pane and, below the selected folders, every file the walk would
// reach (folders beginning with ".", names over the limit, names that are not
// one PC entry (Upload) and folders past the depth limit are left out, as the
// walk leaves them). Download walks the PC folders; Upload lists the receiver
// folders and ends with the receiver back in its starting folder and its
// listing current again. The panes are not touched. False when the count
// failed (a folder that cannot be listed or entered).
bool CountDownloadTotals(CStbDlg* pMain, uint64_t& nFiles, uint64_t& nBytes);
enum class EUploadCount {
    Counted,  // the totals are in nFiles and nBytes
    Failed,   // no totals; the receiver is back in the starting folder
    Lost,     // the receiver could not be taken back (or not listed there)
};
EUploadCount CountUploadTotals(CStbDlg* pMain, uint64_t& nFiles, uint64_t& nBytes);

// The walk of one folder level, for both directions: nothing while
// disconnected; otherwise vecBatch is cleared and filled with the level's
// files in pane order (see GatherPaneEntries), and each folder entry is
// handed to pfnFolder, which copies the files gathered before it and then
// the folder. Returns true when the level was walked to its end (the
// caller then copies the files after the last folder), false when it
// ended early: not connected, a cancel, or pfnFolder returned false.
bool WalkFolderLevel(CStbDlg* pMain, const CPaneList* pList, bool bTakeAll,
                     std::vector<std::string>& vecBatch,
                     bool (CStbDlg::*pfnFolder)(const std::string&));

// Whether a worker copies a file after its decision: Skip does not, Ask
// asks the user (NO leaves the file, YES TO ALL sets bBatchYesToAll for the
// rest of the batch, NO TO ALL leaves it and sets g_bNoToAll for the job).
bool ConfirmFileDecision(EFileDecision eDecision, const std::string& strName, bool& bBatchYesToAll);

// The answer for an existing destination folder named strName, asking the
// user when the answers so far do not decide it (YES 'A', YES TO ALL 'A' and
// sets g_bFolderYesToAll, NO 'B', NO TO ALL 'B' and sets g_bNoToAll).
// User-interface thread.
char DecideFolderAnswer(const std::string& strName);

// Runs one batch: starts the worker on its own thread, shows a fresh progress
// dialog of the direction modally, then keeps serving events until the worker
// has ended and joins it. The worker gets the dialog, which lives until the
// worker has ended. Returns false when the thread could not be started
// (nothing ran).
bool RunTransferBatch(CStbDlg* pMain, int nDirection, const std::function<void(CTransferDlg*)>& worker);

// The names of a pane's rows, for the worker's conflict tests: one set of
// case-folded names for all rows and one for the folders. Names compare as
// FindListItem compares them: UTF-8 names character by character without
// case, other names by their bytes ignoring the case of ASCII letters.
class CPaneNames {
public:
    CPaneNames() = default;
    explicit CPaneNames(const CPaneList* pList);
    bool Contains(const std::string& strName) const;
    bool ContainsFolder(const std::string& strName) const;

private:
    std::unordered_set<std::string> m_setAll;
    std::unordered_set<std::string> m_setFolders;
};
std::string FoldNameCase(const std::string& strName);

// What a worker reads from the main window once per batch: the two folders
// and the names in the destination pane. The pane and the folders stay as
// they are while a batch runs.
struct BatchView {
    std::string strHostPath;
    std::string strDevicePath;
    CPaneNames destination;
    ReceiverFolderNames exactNames;  // the destination's rows by exact name bytes
};
// Reads it on the user-interface thread; bUpload picks the host pane as the
// destination, else the device pane.
BatchView ReadBatchView(CStbDlg* pMain, bool bUpload);

// A worker's status lines, appended without waiting (the lines keep their
// order). Lines added while earlier ones still wait for the user-interface
// thread go with them in one call. The batch runner has every queued line
// shown before it returns.
class CStatusLines {
public:
    explicit CStatusLines(CStbDlg* pMain);
    void Add(std::string strText);

private:
    struct Shared;
    CStbDlg* m_pMain;
    std::shared_ptr<Shared> m_pShared;
};

// A worker's test of a file name: a name over kMaxTransferName bytes gets a
// status line and a message box. Returns true when the file is to be left out.
bool ReportTooLongName(CStbDlg* pMain, CStatusLines& statusLines, const std::string& strName);

// A Yes/No question owned by the main window with the program's name as
// caption; from a worker it runs on the user-interface thread while the
// worker waits. True for Yes.
bool AskTransferQuestion(CStbDlg* pMain, const std::string& strText);

// A message box owned by the main window with the program's name as caption;
// from a worker it runs on the user-interface thread while the worker waits.
void ShowTransferMessage(CStbDlg* pMain, const std::string& strText);
