/*
 * Carries out the command-line commands (ls, df, get, put, mkdir, rm, mv, format) on a receiver
 * through a CReceiverLink held by reference, with m_codec turning names between the receiver's
 * character set and PC names. Each command first normalizes its path arguments, finds entries by
 * changing to the parent folder and listing it, then acts, and turns the outcome into an exit code
 * through Status. Fail and Refuse print to stderr and return false, so callers return them
 * directly; Fail also resets the link after a bus or receiver failure. Recursive get and put share
 * the progress totals in m_tree, and put marks skipped names in m_bPartial.
 */
#include "CliSession.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <memory>
#include <vector>

#include "CliText.h"
#include "ReceiverConnect.h"
#include "ReceiverNames.h"
#include "SafeCopy.h"
#include "TransferWatch.h"

namespace cli {

namespace {

// Receiver folders are at most 10 levels deep; anything far deeper is a
// loop (a link on the PC, or a receiver that lists a folder inside itself).
constexpr int kMaxDepth = 64;

// Failures of the bus or the receiver, after which the receiver is reset.
bool IsReceiverFailure(int nResult) {
    // True for RL_ERR_STATUS or any code from RL_ERR_CSW_READ up to RL_ERR_CBW_WRITE inclusive;
    // the range test relies on those codes being numbered contiguously with RL_ERR_CSW_READ the
    // lowest.
    return nResult == RL_ERR_STATUS || (nResult <= RL_ERR_CBW_WRITE && nResult >= RL_ERR_CSW_READ);
}

// Reads errno when called, so it has to be called straight after the failing system call, before
// anything else can change errno.
std::string Errno() { return std::strerror(errno); }

// Lists a PC folder's names without the dot names; on failure returns an empty list with bOk
// false.
std::vector<std::string> LocalEntries(const std::string& strFolder, bool& bOk) {
    std::vector<std::string> vecNames;
    DIR* pDir = ::opendir(strFolder.c_str());
    bOk = pDir != nullptr;
    if (!pDir) return vecNames;
    while (struct dirent* pEnt = ::readdir(pDir))
        if (!IsDotName(pEnt->d_name)) vecNames.emplace_back(pEnt->d_name);
    ::closedir(pDir);
    // Byte-order sorting makes put visit a folder's entries in the same order on every run,
    // whatever order readdir gives.
    std::sort(vecNames.begin(), vecNames.end());
    return vecNames;
}

}  // namespace

// The link is held by reference and must outlive the session; bProgress decides whether transfers
// print progress lines.
CCliSession::CCliSession(CReceiverLink& link, bool bProgress) : m_link(link), m_bProgress(bProgress) {}

// ------------------------------------------------------------ reporting

bool CCliSession::Fail(const std::string& strOp, const std::string& strPath, int nResult) {
    // A PC path, shown through DisplayName.
    return ReportFailure(strOp, DisplayName(strPath), nResult);
}

bool CCliSession::Fail(const std::string& strOp, const RemotePath& path, int nResult) {
    // A receiver path, shown decoded through the codec in the same form ls prints.
    return ReportFailure(strOp, m_codec.Shown(path.str, true), nResult);
}

bool CCliSession::ReportFailure(const std::string& strOp, const std::string& strShown, int nResult) {
    // Prints "quorvane-cli: OP PATH: TEXT (CODE)"; an empty path drops the space, so Fail("df",
    // "", n) prints "quorvane-cli: df: TEXT (n)".
    std::fprintf(stderr, "quorvane-cli: %s%s%s: %s (%d)\n", strOp.c_str(), strShown.empty() ? "" : " ",
                 strShown.c_str(), ResultCodeText(nResult), nResult);
    // A reset follows only a bus or receiver failure, only with a device open and never after an
    // interruption; the return is always false.
    if (IsReceiverFailure(nResult) && m_link.m_hDevice && !g_bInterrupted) m_link.Reset();
    return false;
}

bool CCliSession::Refuse(const std::string& strOp, const std::string& strPath,
                         const std::string& strWhat) {
    return ReportRefusal(strOp, DisplayName(strPath), strWhat);
}

bool CCliSession::Refuse(const std::string& strOp, const RemotePath& path, const std::string& strWhat) {
    return ReportRefusal(strOp, m_codec.Shown(path.str, true), strWhat);
}

bool CCliSession::ReportRefusal(const std::string& strOp, const std::string& strShown,
                                const std::string& strWhat) {
    // Same layout as a failure but without a result code, and never resets the link, since nothing
    // went wrong on the bus.
    std::fprintf(stderr, "quorvane-cli: %s%s%s: %s\n", strOp.c_str(), strShown.empty() ? "" : " ",
                 strShown.c_str(), strWhat.c_str());
    return false;
}

// Names the codec's current character set so the user sees which set could not hold the name.
std::string CCliSession::NotHeldText() const {
    return std::string("the receiver's character set (") + ReceiverCharsetName(m_codec.Charset()) +
           ") cannot hold this name; nothing was sent";
}

// A failure during an interruption gives kExitInterrupted rather than kExitFailed, so the caller
// can tell the two apart.
int CCliSession::Status(bool bOk) const {
    if (bOk) return kExitOk;
    return g_bInterrupted ? kExitInterrupted : kExitFailed;
}

// ------------------------------------------------------------ connection

int CCliSession::Connect(bool bEmulated) {
    // The second argument is true only for the real receiver; a negative result is a failure,
    // which gets one of three messages before the link is closed.
    const ReceiverConnectOutcome outcome = ConnectReceiver(m_link, !bEmulated);
    if (outcome.nResult >= 0) return kExitOk;
    if (outcome.bAccessDenied) {
        std::fprintf(stderr, "quorvane-cli: connect: the receiver could not be opened (%d); %s\n",
                     outcome.nResult, kUdevHint);
    } else if (outcome.bInUse) {
        std::fprintf(stderr,
                     "quorvane-cli: connect: the receiver is in use by another program (a "
                     "mounted quorvane-mount, or the window)\n");
    } else {
        // bStarted picks the wording: the receiver was opened but starting communication failed.
        Fail(outcome.bStarted ? "start communication" : "connect", "", outcome.nResult);
    }
    m_link.Close();
    return kExitFailed;
}

// A failed EndComm turns success into kExitFailed but keeps any earlier failure status; the link
// is closed in every case.
int CCliSession::Disconnect(int nStatus) {
    const int nResult = m_link.EndComm();
    if (nResult < 0) {
        Fail("end communication", "", nResult);
        if (nStatus == kExitOk) nStatus = kExitFailed;
    }
    m_link.Close();
    return nStatus;
}

// ------------------------------------------------------------ helpers

bool CCliSession::Normalize(const std::string& strOp, const std::string& strIn, std::string& strOut) {
    // Typed in UTF-8, or in the escaped form ls prints for bytes that do not
    // decode: either way the receiver's own bytes.
    std::string strBytes;
    // ParseShown turns the typed form into the receiver's bytes; a failure means the name cannot
    // exist in the receiver's set, and callers answer with kExitUsage.
    if (!m_codec.ParseShown(strIn, strBytes)) return Refuse(strOp, strIn, NotHeldText());
    // NormalizeReceiverPath refuses paths with "." or ".." components, as the message says.
    if (NormalizeReceiverPath(strBytes, strOut)) return true;
    return Refuse(strOp, strIn, "a receiver path cannot contain \".\" or \"..\"");
}

bool CCliSession::ListFolder(const std::string& strOp, const std::string& strFolder,
                             std::vector<DirEntry>& vecEntries) {
    // ChangeDir then GetDirList: the listing always belongs to the link's current folder.
    int nResult = m_link.ChangeDir(strFolder);
    if (nResult < 0) return Fail(strOp, Remote(strFolder), nResult);
    nResult = m_link.GetDirList();
    if (nResult < 0) return Fail(strOp, Remote(strFolder), nResult);
    vecEntries.clear();
    // Entries are copied out because the link's listing is replaced by the next listing call; only
    // the first ListedCount entries are valid.
    for (uint32_t i = 0; i < m_link.ListedCount(); ++i) {
        const DirEntry& e = m_link.Entries()[i];
        if (!IsDotName(EntryName(e))) vecEntries.push_back(e);
    }
    return true;
}

// Side effect: the link is left in the parent folder with its listing, which later steps such as
// RecvFile may depend on.
bool CCliSession::Lookup(const std::string& strOp, const std::string& strPath, Found& found) {
    found = Found{};
    // The root is a folder by definition and has no parent to list.
    if (strPath == "/") {
        found.kind = Kind::Folder;
        return true;
    }
    const std::string strParent = ReceiverParent(strPath);
    int nResult = m_link.ChangeDir(strParent);
    if (nResult < 0) return Fail(strOp, Remote(strParent), nResult);
    nResult = m_link.GetDirList();
    if (nResult < 0) return Fail(strOp, Remote(strParent), nResult);
    const ListedEntry entry = FindListedEntry(m_link, ReceiverBaseName(strPath));
    if (entry.kind == ListedEntry::Ambiguous) return Fail(strOp, Remote(strPath), RL_ERR_AMBIGUOUS);
    // A name not listed leaves found as reset on entry; callers treat that as Kind::Missing.
    if (entry.kind != ListedEntry::Missing) {
        found.kind = entry.kind == ListedEntry::Folder ? Kind::Folder : Kind::File;
        found.nSize = entry.nSize;
    }
    return true;
}

// ------------------------------------------------------------ ls, df

int CCliSession::Ls(const std::string& strArg) {
    std::string strPath;
    // No argument lists the root.
    if (!Normalize("ls", strArg.empty() ? "/" : strArg, strPath)) return kExitUsage;
    std::vector<DirEntry> vecEntries;
    // A failed ChangeDir means a file, a missing name or a folder that could not be entered;
    // Lookup tells these apart, and everything but a file ends as not listed.
    if (m_link.ChangeDir(strPath) < 0) {
        // Not a folder: show the file itself, like ls does.
        Found found;
        if (!Lookup("ls", strPath, found)) return Status(false);
        if (found.kind != Kind::File) return Status(Fail("ls", Remote(strPath), RL_ERR_NOT_LISTED));
        // Same line layout as a listing: type letter, size right-aligned in 15 columns, then the
        // shown name.
        std::printf("- %15" PRIu64 "  %s\n", found.nSize, m_codec.Shown(ReceiverBaseName(strPath), true).c_str());
        return kExitOk;
    }
    if (!ListFolder("ls", strPath, vecEntries)) return Status(false);
    for (const DirEntry& e : vecEntries) {
        const std::string strName = m_codec.Shown(EntryName(e), true);
        // Folders have no size, so a dash stands in that column.
        if (EntryIsFolder(e)) std::printf("d %15s  %s\n", "-", strName.c_str());
        else std::printf("- %15" PRIu64 "  %s\n", EntrySize(e), strName.c_str());
    }
    return kExitOk;
}

int CCliSession::Df() {
    DiskInfo info{};
    const int nResult = m_link.GetDiskInfo(&info);
    if (nResult < 0) return Status(Fail("df", "", nResult));
    // Both values are derived from the receiver's disk information and printed exactly and in
    // human form.
    const uint64_t nFree = DiskFreeBytes(info);
    const uint64_t nTotal = DiskTotalBytes(info);
    std::printf("free:  %" PRIu64 " bytes (%s)\n", nFree, HumanSize(nFree).c_str());
    std::printf("total: %" PRIu64 " bytes (%s)\n", nTotal, HumanSize(nTotal).c_str());
    return kExitOk;
}

// ------------------------------------------------------------ get (receiver to PC)

int CCliSession::Get(const std::string& strRemoteArg, const std::string& strLocalArg,
                     const CopyOptions& opt) {
    std::string strRemote;
    if (!Normalize("get", strRemoteArg, strRemote)) return kExitUsage;
    Found found;
    if (!Lookup("get", strRemote, found)) return Status(false);
    if (found.kind == Kind::Missing) return Status(Fail("get", Remote(strRemote), RL_ERR_NOT_LISTED));
    if (found.kind == Kind::Folder && !opt.bRecursive)
        return Status(Refuse("get", Remote(strRemote), "is a folder (use -r to copy it)"));

    // The PC copy is called by the name decoded from the receiver's set.
    const std::string strName = m_codec.PcName(ReceiverBaseName(strRemote));  // "" for the root
    // Both the receiver's bytes and the decoded name must be usable as a local name.
    if (!strName.empty() && (!IsSafeLocalName(strName) || !IsSafeLocalName(ReceiverBaseName(strRemote))))
        return Status(Refuse("get", Remote(strRemote), "the receiver's name cannot be used as a name on the PC"));

    std::string strDest;
    bool bMergeRoot = false;
    struct stat st {};
    // No local argument uses the decoded name in the current folder; an existing folder receives
    // the copy inside it, e.g. get /Movies/a.ts out gives out/a.ts; any other argument is the new
    // name itself.
    if (strLocalArg.empty()) {
        if (strName.empty())
            return Status(Refuse("get", Remote(strRemote), "give a local folder to copy the receiver's disk into"));
        strDest = strName;
    } else if (::stat(strLocalArg.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        // Into an existing folder, like cp; the root's content goes straight in.
        bMergeRoot = strName.empty();
        strDest = bMergeRoot ? strLocalArg : LocalJoin(strLocalArg, strName);
    } else {
        strDest = strLocalArg;
    }

    // A single file needs no tree totals.
    if (found.kind == Kind::File) return Status(GetFile(strRemote, found.nSize, strDest, opt.bForce));
    // The line of every file shows the tree's totals, counted first.
    m_tree = TreeProgress{};
    // Counting walks the receiver tree beforehand, so it costs extra listings and is skipped
    // without progress output.
    if (m_bProgress) CountReceiverTree(m_link, strRemote, kMaxDepth, m_tree);
    // Copying the root into an existing folder may use that folder; it does
    // not allow replacing anything inside it.
    const bool bTreeOk = GetTree(strRemote, strDest, opt.bForce, bMergeRoot, 0);
    // Totals are cleared so that nothing later counts against this tree.
    m_tree = TreeProgress{};
    return Status(bTreeOk);
}

bool CCliSession::GetFile(const std::string& strRemote, uint64_t nSize, const std::string& strDest,
                          bool bForce) {
    // Checked before each file so a tree copy stops between files once interrupted.
    if (g_bInterrupted) return Refuse("get", Remote(strRemote), "interrupted");
    const std::string strName = ReceiverBaseName(strRemote);
    if (!IsSafeLocalName(strName))
        return Refuse("get", Remote(strRemote), "the receiver's name cannot be used as a name on the PC");
    struct stat st {};
    // lstat looks at the destination itself, so a symbolic link there counts as an existing entry
    // rather than as what it points to.
    if (::lstat(strDest.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return Refuse("get", Remote(strRemote), DisplayName(strDest) + " is a folder");
        if (!bForce)
            return Refuse("get", Remote(strRemote), DisplayName(strDest) + " already exists (use --force to replace it)");
    }

    // The transfer is given a temporary folder beside the destination; an empty Path means it
    // could not be created.
    CReceiveFolder folder(LocalDirName(strDest));
    if (folder.Path().empty())
        return Refuse("get", Remote(strRemote), "cannot create a temporary folder beside " + DisplayName(strDest) + ": " + Errno());
    int nResult;
    {
        // The progress line names the file by its decoded name.
        CTransferWatch watch(m_link, m_codec.PcName(strRemote), nSize, m_bProgress, &m_tree);
        nResult = ReceiveFileSafely(m_link, folder, strRemote, strDest, bForce);
        watch.Finish(nResult == RL_OK);
    }
    if (nResult == RL_OK) {
        // Adds the file to the tree totals used by the following progress lines.
        m_tree.FileDone(nSize);
        return true;
    }
    if (g_bInterrupted) return Refuse("get", Remote(strRemote), "interrupted");
    // Reported as a refusal, so no receiver reset follows.
    if (nResult == RL_ERR_LOCAL_EXISTS)
        return Refuse("get", Remote(strRemote), DisplayName(strDest) + ": already exists (use --force to replace it)");
    return Fail("get", Remote(strRemote), nResult);
}

bool CCliSession::GetTree(const std::string& strRemote, const std::string& strDest, bool bForce,
                          bool bIntoExisting, int nDepth) {
    if (g_bInterrupted) return Refuse("get", Remote(strRemote), "interrupted");
    if (nDepth > kMaxDepth) return Refuse("get", Remote(strRemote), "folders nested too deeply");
    // A folder that already exists is accepted only with --force or for the root's merge;
    // recursion passes false, so the merge never reaches subfolders.
    if (::mkdir(strDest.c_str(), 0777) != 0) {
        struct stat st {};
        const bool bExists = errno == EEXIST;
        if (!bExists) return Refuse("get", Remote(strRemote), DisplayName(strDest) + ": " + Errno());
        if (::stat(strDest.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return Refuse("get", Remote(strRemote), DisplayName(strDest) + " already exists and is not a folder");
        if (!bForce && !bIntoExisting)
            return Refuse("get", Remote(strRemote), DisplayName(strDest) + " already exists (use --force to copy into it)");
    }
    std::vector<DirEntry> vecEntries;
    if (!ListFolder("get", strRemote, vecEntries)) return false;
    // Every name is checked before anything is copied, so a bad or colliding name stops the copy
    // with nothing written in this folder.
    std::set<std::string> setSeen;
    std::set<std::string> setSeenOnPc;
    for (const DirEntry& e : vecEntries) {
        const std::string strName = EntryName(e);
        const std::string strPcName = m_codec.PcName(strName);
        if (!IsSafeLocalName(strName) || !IsSafeLocalName(strPcName))
            return Refuse("get", Remote(ReceiverJoin(strRemote, strName)),
                          "the receiver's name cannot be used as a name on the PC");
        // Two receiver names that become one PC name are as ambiguous as
        // one name listed twice.
        if (!setSeen.insert(strName).second || !setSeenOnPc.insert(strPcName).second)
            return Fail("get", Remote(ReceiverJoin(strRemote, strName)), RL_ERR_AMBIGUOUS);
    }
    // Files first: RecvFile needs this folder's listing, which a subfolder's replaces.
    for (const DirEntry& e : vecEntries) {
        if (EntryIsFolder(e)) continue;
        const std::string strName = EntryName(e);
        if (!GetFile(ReceiverJoin(strRemote, strName), EntrySize(e), LocalJoin(strDest, m_codec.PcName(strName)),
                     bForce))
            return false;
    }
    for (const DirEntry& e : vecEntries) {
        if (!EntryIsFolder(e)) continue;
        const std::string strName = EntryName(e);
        if (!GetTree(ReceiverJoin(strRemote, strName), LocalJoin(strDest, m_codec.PcName(strName)), bForce, false,
                     nDepth + 1))
            return false;
    }
    return true;
}

// ------------------------------------------------------------ put (PC to receiver)

int CCliSession::Put(const std::string& strLocal, const std::string& strRemoteArg,
                     const CopyOptions& opt) {
    struct stat st {};
    // stat follows links, so a link named on the command line is copied as what it points to.
    if (::stat(strLocal.c_str(), &st) != 0) return Status(Refuse("put", strLocal, Errno()));
    const bool bFolder = S_ISDIR(st.st_mode);
    if (!bFolder && !S_ISREG(st.st_mode))
        return Status(Refuse("put", strLocal, "not a regular file or folder"));
    if (bFolder && !opt.bRecursive) return Status(Refuse("put", strLocal, "is a folder (use -r to copy it)"));

    std::string strName = LocalBaseName(strLocal);
    // A path such as "." or "dir/" has no usable base name; realpath supplies the real one, e.g.
    // "." inside /home/x/rec gives rec, and the PC root gives an empty name.
    if (strName.empty() || IsDotName(strName)) {
        std::unique_ptr<char, decltype(&std::free)> pReal(::realpath(strLocal.c_str(), nullptr), &std::free);
        strName = pReal ? LocalBaseName(pReal.get()) : std::string();
    }
    if (strName.empty()) return Status(Refuse("put", strLocal, "cannot copy the PC's root folder"));
    // The receiver gets the name in its own character set.
    std::string strRemoteName;
    if (!m_codec.ReceiverName(strName, strRemoteName)) return Status(Refuse("put", strLocal, NotHeldText()));

    std::string strTarget;
    // No receiver argument puts into the root.
    if (!Normalize("put", strRemoteArg.empty() ? "/" : strRemoteArg, strTarget)) return kExitUsage;
    Found found;
    if (!Lookup("put", strTarget, found)) return Status(false);
    // An existing folder receives the copy inside it, looked up again to see whether that name
    // exists.
    if (found.kind == Kind::Folder) {
        // Into an existing receiver folder, like cp.
        strTarget = ReceiverJoin(strTarget, strRemoteName);
        if (!Lookup("put", strTarget, found)) return Status(false);
    }
    // The limit counts bytes in the receiver's set, after conversion.
    if (ReceiverBaseName(strTarget).size() > kMaxReceiverName)
        return Status(Refuse("put", Remote(strTarget), "the name is longer than the receiver's limit of 59 bytes"));

    if (bFolder) {
        // m_bPartial is set when a name had to be left out; the copy then reports failure even
        // though the rest was sent.
        m_bPartial = false;
        m_tree = TreeProgress{};
        if (m_bProgress) CountLocalTree(strLocal, kMaxDepth, m_tree);
        const bool bOk = PutTree(strLocal, strTarget, found.kind, opt.bForce, 0);
        m_tree = TreeProgress{};
        return Status(bOk && !m_bPartial);
    }
    ReceiverFolderNames names;
    // A map holding only the target tells PutFile whether it exists and whether it is a folder;
    // empty means missing.
    if (found.kind != Kind::Missing) names[ReceiverBaseName(strTarget)] = found.kind == Kind::Folder;
    return Status(PutFile(strLocal, strTarget, names, opt.bForce));
}

bool CCliSession::PutFile(const std::string& strLocal, const std::string& strRemote,
                          ReceiverFolderNames& names, bool bForce) {
    if (g_bInterrupted) return Refuse("put", strLocal, "interrupted");
    // The map's value is true for a folder; a folder is never replaced, a file only with --force.
    const auto itOld = names.find(ReceiverBaseName(strRemote));
    if (itOld != names.end() && itOld->second) return Refuse("put", Remote(strRemote), "is a folder on the receiver");
    if (itOld != names.end() && !bForce)
        return Refuse("put", Remote(strRemote), "already exists on the receiver (use --force to replace it)");
    struct stat st {};
    if (::stat(strLocal.c_str(), &st) != 0) return Refuse("put", strLocal, Errno());
    if (!S_ISREG(st.st_mode)) return Refuse("put", strLocal, "not a regular file");
    int nResult;
    {
        // The progress line names the file by its PC path.
        CTransferWatch watch(m_link, strLocal, uint64_t(st.st_size), m_bProgress, &m_tree);
        // An existing file stays on the receiver until the new copy is complete.
        nResult = SendFileSafely(m_link, strLocal, ReceiverParent(strRemote), ReceiverBaseName(strRemote),
                                 names, nullptr);
        watch.Finish(nResult == RL_OK);
    }
    if (nResult == RL_OK) {
        m_tree.FileDone(uint64_t(st.st_size));
        return true;
    }
    // kSendDeclined means the new copy did not fit beside the old one, so nothing was replaced.
    if (nResult == kSendDeclined)
        return Refuse("put", Remote(strRemote),
                      "the receiver has no room for the new copy beside the old one; delete the old "
                      "file first to replace it");
    if (g_bInterrupted) return Refuse("put", strLocal, "interrupted");
    return Fail("put", strLocal, nResult);
}

bool CCliSession::PutTree(const std::string& strLocal, const std::string& strRemote, Kind existing,
                          bool bForce, int nDepth) {
    if (g_bInterrupted) return Refuse("put", strLocal, "interrupted");
    if (nDepth > kMaxDepth) return Refuse("put", strLocal, "folders nested too deeply");
    // A file in the place of the target folder is never replaced by a folder.
    if (existing == Kind::File) return Refuse("put", Remote(strRemote), "is a file on the receiver");

    ReceiverFolderNames names;
    // A new folder starts with no names; an existing one needs --force and its listing becomes the
    // name map for collision checks.
    if (existing == Kind::Missing) {
        const int nResult = m_link.MakeDir(strRemote);
        if (nResult < 0) return Fail("mkdir", Remote(strRemote), nResult);
    } else {
        if (!bForce)
            return Refuse("put", Remote(strRemote), "already exists on the receiver (use --force to copy into it)");
        std::vector<DirEntry> vecEntries;
        if (!ListFolder("put", strRemote, vecEntries)) return false;
        for (const DirEntry& e : vecEntries) names[EntryName(e)] = EntryIsFolder(e);
    }

    bool bOk = true;
    const std::vector<std::string> vecNames = LocalEntries(strLocal, bOk);
    // The folder could not be read; errno still holds the reason.
    if (!bOk) return Refuse("put", strLocal, Errno());
    for (const std::string& strName : vecNames) {
        const std::string strPath = LocalJoin(strLocal, strName);
        // A name the receiver's set cannot hold is left out; the rest goes on.
        std::string strRemoteName;
        // An unmappable name is only skipped and marked partial, while an over-long one below
        // stops the whole copy.
        if (!m_codec.ReceiverName(strName, strRemoteName)) {
            Refuse("put", strPath, NotHeldText());
            m_bPartial = true;
            continue;
        }
        if (strRemoteName.size() > kMaxReceiverName)
            return Refuse("put", strPath, "the name is longer than the receiver's limit of 59 bytes");
        struct stat st {};
        // lstat first, so links are recognized before anything is followed.
        if (::lstat(strPath.c_str(), &st) != 0) return Refuse("put", strPath, Errno());
        if (S_ISLNK(st.st_mode)) {
            // A link to a file is copied as the file; a link to a folder is not
            // followed, so a link loop cannot run away.
            if (::stat(strPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
                Refuse("put", strPath, "skipped: a symbolic link to something other than a file");
                continue;
            }
        }
        const auto it = names.find(strRemoteName);
        // Kind of the entry already on the receiver under this name, from the map filled above.
        const Kind kind = it == names.end() ? Kind::Missing : it->second ? Kind::Folder : Kind::File;
        const std::string strTarget = ReceiverJoin(strRemote, strRemoteName);
        if (S_ISREG(st.st_mode)) {
            if (!PutFile(strPath, strTarget, names, bForce)) return false;
        } else if (S_ISDIR(st.st_mode)) {
            if (!PutTree(strPath, strTarget, kind, bForce, nDepth + 1)) return false;
        } else {
            // Other entry types are reported but do not mark the copy partial, unlike unmappable
            // names.
            Refuse("put", strPath, "skipped: not a regular file or folder");
        }
    }
    return true;
}

// ------------------------------------------------------------ management

int CCliSession::MkDir(const std::string& strArg) {
    std::string strPath;
    if (!Normalize("mkdir", strArg, strPath)) return kExitUsage;
    // The length is checked on the receiver's bytes before anything is sent.
    if (ReceiverBaseName(strPath).size() > kMaxReceiverName)
        return Status(Refuse("mkdir", Remote(strPath), "the name is longer than the receiver's limit of 59 bytes"));
    const int nResult = m_link.MakeDir(strPath);
    return Status(nResult >= 0 || Fail("mkdir", Remote(strPath), nResult));
}

int CCliSession::Rm(const std::string& strArg, bool bRecursive) {
    std::string strPath;
    if (!Normalize("rm", strArg, strPath)) return kExitUsage;
    // Refused here because the root has no parent to delete it from.
    if (strPath == "/") return Status(Refuse("rm", Remote(strPath), "the root cannot be deleted (format erases the disk)"));
    Found found;
    if (!Lookup("rm", strPath, found)) return Status(false);
    if (found.kind == Kind::Missing) return Status(Fail("rm", Remote(strPath), RL_ERR_NOT_LISTED));
    if (found.kind == Kind::Folder) {
        // Folders need -r; the whole tree is then deleted depth first.
        if (!bRecursive) return Status(Refuse("rm", Remote(strPath), "is a folder (use -r to delete it)"));
        return Status(DeleteTree(strPath, 0));
    }
    const int nResult = m_link.Delete(strPath);
    return Status(nResult >= 0 || Fail("rm", Remote(strPath), nResult));
}

bool CCliSession::DeleteTree(const std::string& strFolder, int nDepth) {
    if (g_bInterrupted) return Refuse("rm", Remote(strFolder), "interrupted");
    if (nDepth > kMaxDepth) return Refuse("rm", Remote(strFolder), "folders nested too deeply");
    std::vector<DirEntry> vecEntries;
    if (!ListFolder("rm", strFolder, vecEntries)) return false;
    for (const DirEntry& e : vecEntries) {
        const std::string strName = EntryName(e);
        // Every name is checked before anything is deleted, so an invalid listed name stops the
        // deletion with nothing removed in this folder.
        if (!IsReceiverEntryName(strName))
            return Refuse("rm", Remote(ReceiverJoin(strFolder, strName)), "the receiver listed a name that is not a valid path component");
    }
    for (const DirEntry& e : vecEntries) {
        const std::string strPath = ReceiverJoin(strFolder, EntryName(e));
        if (EntryIsFolder(e)) {
            if (!DeleteTree(strPath, nDepth + 1)) return false;
        } else if (const int nResult = m_link.Delete(strPath); nResult < 0) {
            return Fail("rm", Remote(strPath), nResult);
        }
    }
    // Step out of the folder before deleting it.
    int nResult = m_link.ChangeDir(ReceiverParent(strFolder));
    if (nResult < 0) return Fail("rm", Remote(ReceiverParent(strFolder)), nResult);
    nResult = m_link.Delete(strFolder);
    return nResult >= 0 || Fail("rm", Remote(strFolder), nResult);
}

int CCliSession::Mv(const std::string& strOldArg, const std::string& strNewArg) {
    std::string strOld, strNew;
    if (!Normalize("mv", strOldArg, strOld) || !Normalize("mv", strNewArg, strNew)) return kExitUsage;
    // Either side being the root is refused, with the old path shown.
    if (strOld == "/" || strNew == "/") return Status(Refuse("mv", Remote(strOld), "the root cannot be renamed"));
    // Only the new base name is checked, since the old name already exists on the receiver.
    if (ReceiverBaseName(strNew).size() > kMaxReceiverName)
        return Status(Refuse("mv", Remote(strNew), "the name is longer than the receiver's limit of 59 bytes"));
    const int nResult = m_link.Rename(strOld, strNew);
    // The message shows both paths, joined by a space.
    return Status(nResult >= 0 || Fail("mv", Remote(strOld + " " + strNew), nResult));
}

int CCliSession::Format() {
    // Sent without any confirmation at this level.
    const int nResult = m_link.Format();
    return Status(nResult >= 0 || Fail("format", "", nResult));
}

}  // namespace cli
