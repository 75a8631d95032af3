// The figures a user follows a copy by: speed, time left, job totals. One
// place for the arithmetic, shared by the progress dialog and the command-line
// progress line. No wx; every figure is bounded before it becomes an integer,
// so a stray sample (a size listed wrong, a tick a microsecond after the
// start) can never overflow a conversion. Time comes in as seconds from any
// clock the caller chooses, so tests drive it without sleeping.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// Largest figure a double is turned into: far below UINT64_MAX.
constexpr double kMaxFigure = 1e18;
// Longest time left reported; anything longer is shown as unknown.
constexpr int64_t kMaxSecondsLeft = 100LL * 24 * 3600;

// A double as a count: 0 for NaN and negatives, kMaxFigure at most.
uint64_t BoundedCount(double fValue);

// Speed over the last few seconds. Add() takes the bytes done so far (they
// may restart at a lower figure: a new total starts a new measure) and the
// time in seconds; BytesPerSecond() is the rate over the samples of the
// window, 0 while it is unknown.
class CRateMeter {
public:
    explicit CRateMeter(double fWindowSeconds = 5.0) : m_fWindow(fWindowSeconds) {}
    void Reset() { m_samples.clear(); }
    void Add(double fNow, uint64_t nDone);
    double BytesPerSecond() const;

private:
    double m_fWindow;
    std::deque<std::pair<double, uint64_t>> m_samples;
};

// Seconds until nRemaining bytes are done at fRate, or -1 when unknown
// (no rate yet, or longer than kMaxSecondsLeft).
int64_t SecondsLeft(uint64_t nRemaining, double fRate);

// Percentage of nDone in nTotal, 0..100; -1 without a total.
int JobPercent(uint64_t nDone, uint64_t nTotal);

// "812 B", "1.2 kB", "31.5 MB", "3.9 GB" (units of 1000).
std::string FormatBytes(uint64_t nBytes);
// "31.5 MB/s"; a rate that is not a number shows as "0 B/s".
std::string FormatRate(double fRate);
// "0:07", "1:26", "1:02:03".
std::string FormatDuration(int64_t nSeconds);

// Totals of a job and how far it has got, shared by the job's walk (which
// counts before the first batch), its workers (which announce and report each
// file) and the progress dialog (which reads it on its ticks). Thread-safe.
class CJobProgress {
public:
    using Clock = std::function<double()>;  // seconds, any origin
    enum class EOutcome { Copied, Skipped, Failed };

    // Without a clock, the steady clock.
    explicit CJobProgress(Clock clock = {});
    double Now() const;

    // The count before the first batch; without it the job has no totals.
    void SetTotals(uint64_t nFiles, uint64_t nBytes);
    bool TotalsKnown() const;
    uint64_t TotalFiles() const;
    uint64_t TotalBytes() const;

    // A file of nSize bytes starts: the transfer's own counter of done
    // bytes counts towards the job from now until Report().
    void BeginFile(uint64_t nSize);
    // A file ended (or was left out) with this outcome; nBytes is its size,
    // counted as handled for the bar and, when copied, as copied.
    void Report(EOutcome eOutcome, uint64_t nBytes);
    // The time the copying began (after the count and any question).
    void StartClock();

    struct Snapshot {
        bool bTotalsKnown = false;
        uint64_t nTotalFiles = 0, nTotalBytes = 0;
        uint64_t nCopied = 0, nSkipped = 0, nFailed = 0;
        uint64_t nBytesCopied = 0;
        uint64_t nBytesDone = 0;  // handled files plus the running file's part
        uint64_t nFileDone = 0, nFileSize = 0;  // the running file, 0 between files
        double fElapsed = 0.0;
        uint64_t FilesHandled() const { return nCopied + nSkipped + nFailed; }
    };
    // fFileDone: the transfer's counter of the running file (any double;
    // bounded by the file's size).
    Snapshot Read(double fFileDone) const;

    // Speed of the job over the last few seconds, fed by the dialog's ticks.
    double SampleRate(uint64_t nBytesDone);

private:
    Clock m_clock;
    mutable std::mutex m_mutex;
    bool m_bTotalsKnown = false;
    uint64_t m_nTotalFiles = 0, m_nTotalBytes = 0;
    uint64_t m_nCopied = 0, m_nSkipped = 0, m_nFailed = 0;
    uint64_t m_nBytesCopied = 0, m_nBytesHandled = 0;
    bool m_bFileRunning = false;
    uint64_t m_nFileSize = 0;
    double m_fStart = 0.0;
    CRateMeter m_meter;
};

// The line under the job's bar: "1.2 GB of 3.9 GB · 31.5 MB/s · 1:26 left ·
// file 3 of 12". The pieces are the catalogue's templates, whose %1, %2
// stand for the figures (so each language orders them its own way).
// nFileDone/nFileSize are the running file's figures; without totals the
// line shows the file's bytes and time left.
struct RateLineTexts {
    std::string strOf = "%1 of %2";
    std::string strLeft = "%1 left";
    std::string strFile = "file %1 of %2";
};
// strTemplate with %1..%9 replaced by the arguments (a missing one by "").
std::string FillTemplate(const std::string& strTemplate, const std::vector<std::string>& vecArgs);
std::string JobProgressLine(const CJobProgress::Snapshot& snap, double fRate, const RateLineTexts& texts);
// The job's summary figures for MSG_JOB_SUMMARY: copied, skipped, failed,
// bytes copied, time and average speed.
std::vector<std::string> JobSummaryFigures(const CJobProgress::Snapshot& snap);
