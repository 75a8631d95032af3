/*
 * Turns byte counts and clock readings into the figures shown while copying: bounded conversions,
 * a windowed speed, time left, a percentage and their text forms. CJobProgress keeps the job's
 * counters under one mutex. Workers call BeginFile before each file and Report after it. A reader
 * calls Read with the transfer's counter for the running file, then passes the snapshot's
 * nBytesDone to SampleRate, which feeds the CRateMeter. JobProgressLine and JobSummaryFigures then
 * format a Snapshot with the helpers above.
 */
#include "TransferRate.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <algorithm>

uint64_t BoundedCount(double fValue)
{
    // The negated test also catches NaN, which compares false with everything, so NaN maps to 0
    // like a negative.
    if (!(fValue > 0.0))
        return 0;
    // Infinity lands here too and becomes kMaxFigure.
    if (fValue >= kMaxFigure)
        return static_cast<uint64_t>(kMaxFigure);
    return static_cast<uint64_t>(fValue);
}

void CRateMeter::Add(double fNow, uint64_t nDone)
{
    if (!std::isfinite(fNow))
        return;
    // Done went back (a new file's counter) or time went back: measure anew.
    if (!m_samples.empty() && (nDone < m_samples.back().second || fNow < m_samples.back().first))
        m_samples.clear();
    m_samples.emplace_back(fNow, nDone);
    // Keep one sample at or before the window's start, so the span covers it.
    while (m_samples.size() > 2 && m_samples[1].first <= fNow - m_fWindow)
        m_samples.pop_front();
}

double CRateMeter::BytesPerSecond() const
{
    if (m_samples.size() < 2)
        return 0.0;
    // The front sample may lie before the window's start, so the span can exceed the window.
    const double fSpan = m_samples.back().first - m_samples.front().first;
    // Under a tenth of a second says nothing about the speed yet.
    if (!(fSpan >= 0.1))
        return 0.0;
    // Add clears the samples whenever done drops, so back.second >= front.second and the
    // subtraction cannot wrap. For example, 2,000,000 bytes over 4 s gives 500000.
    const double fRate = static_cast<double>(m_samples.back().second - m_samples.front().second) / fSpan;
    return std::isfinite(fRate) && fRate < kMaxFigure ? fRate : kMaxFigure;
}

int64_t SecondsLeft(uint64_t nRemaining, double fRate)
{
    // Zero, negative, NaN and infinite rates all give -1.
    if (!(fRate > 0.0) || !std::isfinite(fRate))
        return -1;
    // Rounds up: 1001 bytes at 1000 B/s gives 2 s, not 1.
    const double fSeconds = std::ceil(static_cast<double>(nRemaining) / fRate);
    // The negated test also rejects an infinite quotient from a tiny rate.
    if (!(fSeconds <= static_cast<double>(kMaxSecondsLeft)))
        return -1;
    return static_cast<int64_t>(fSeconds);
}

int JobPercent(uint64_t nDone, uint64_t nTotal)
{
    if (nTotal == 0)
        return -1;
    if (nDone >= nTotal)
        return 100;
    // Doubles keep nDone * 100 from overflowing. The cast truncates, so 999 of 1000 gives 99, and
    // 100 appears only once nDone reaches nTotal.
    return static_cast<int>(static_cast<double>(nDone) * 100.0 / static_cast<double>(nTotal));
}

std::string FormatBytes(uint64_t nBytes)
{
    static const char* const s_units[] = {"B", "kB", "MB", "GB", "TB", "PB", "EB"};
    double fValue = static_cast<double>(nBytes);
    size_t nUnit = 0;
    // Stops at the last unit, EB. For example, 1,234,567 becomes 1.234567 MB and prints as "1.2
    // MB".
    while (fValue >= 1000.0 && nUnit + 1 < std::size(s_units))
    {
        fValue /= 1000.0;
        ++nUnit;
    }
    char sz[32];
    // Below 1000 the exact integer is printed, with no decimal.
    if (nUnit == 0)
        std::snprintf(sz, sizeof sz, "%llu B", static_cast<unsigned long long>(nBytes));
    else
        std::snprintf(sz, sizeof sz, "%.1f %s", fValue, s_units[nUnit]);
    return sz;
}

std::string FormatRate(double fRate)
{
    return FormatBytes(BoundedCount(fRate)) + "/s";
}

std::string FormatDuration(int64_t nSeconds)
{
    if (nSeconds < 0)
        nSeconds = 0;
    // Hours are not wrapped: 3723 s gives "1:02:03", and 86 s gives "1:26".
    const long long nHours = nSeconds / 3600;
    const int nMinutes = static_cast<int>(nSeconds / 60 % 60);
    const int nSecs = static_cast<int>(nSeconds % 60);
    char sz[48];
    if (nHours > 0)
        std::snprintf(sz, sizeof sz, "%lld:%02d:%02d", nHours, nMinutes, nSecs);
    else
        std::snprintf(sz, sizeof sz, "%d:%02d", nMinutes, nSecs);
    return sz;
}

CJobProgress::CJobProgress(Clock clock) : m_clock(std::move(clock))
{
    // StartClock may later move this start past the counting phase.
    m_fStart = Now();
}

double CJobProgress::Now() const
{
    if (m_clock)
        return m_clock();
    // Only differences of these readings are used, so the steady clock's epoch does not matter.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void CJobProgress::SetTotals(uint64_t nFiles, uint64_t nBytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bTotalsKnown = true;
    m_nTotalFiles = nFiles;
    m_nTotalBytes = nBytes;
}

bool CJobProgress::TotalsKnown() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bTotalsKnown;
}

uint64_t CJobProgress::TotalFiles() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nTotalFiles;
}

uint64_t CJobProgress::TotalBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nTotalBytes;
}

void CJobProgress::BeginFile(uint64_t nSize)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bFileRunning = true;
    m_nFileSize = nSize;
}

namespace
{

uint64_t SaturatingAdd(uint64_t a, uint64_t b)
{
    // Unsigned addition wraps, so a sum below a means it overflowed.
    return a + b < a ? UINT64_MAX : a + b;
}

}  // namespace

void CJobProgress::Report(EOutcome eOutcome, uint64_t nBytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    switch (eOutcome)
    {
    case EOutcome::Copied:
        ++m_nCopied;
        m_nBytesCopied = SaturatingAdd(m_nBytesCopied, nBytes);
        break;
    case EOutcome::Skipped:
        ++m_nSkipped;
        break;
    case EOutcome::Failed:
        ++m_nFailed;
        break;
    }
    // Every outcome counts as handled, so the bar also moves past skipped and failed files.
    m_nBytesHandled = SaturatingAdd(m_nBytesHandled, nBytes);
    // From here on, Read stops adding the transfer's counter for this file.
    m_bFileRunning = false;
    m_nFileSize = 0;
}

void CJobProgress::StartClock()
{
    // The clock is read before the lock is taken, so a caller-supplied clock never runs while the
    // mutex is held.
    const double fNow = Now();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fStart = fNow;
}

CJobProgress::Snapshot CJobProgress::Read(double fFileDone) const
{
    const double fNow = Now();
    std::lock_guard<std::mutex> lock(m_mutex);
    Snapshot snap;
    snap.bTotalsKnown = m_bTotalsKnown;
    snap.nTotalFiles = m_nTotalFiles;
    snap.nTotalBytes = m_nTotalBytes;
    snap.nCopied = m_nCopied;
    snap.nSkipped = m_nSkipped;
    snap.nFailed = m_nFailed;
    snap.nBytesCopied = m_nBytesCopied;
    if (m_bFileRunning)
    {
        snap.nFileSize = m_nFileSize;
        // The counter is clamped to the announced size. Between files, nFileDone stays 0 whatever
        // fFileDone says.
        snap.nFileDone = std::min(BoundedCount(fFileDone), m_nFileSize);
    }
    // For example, 10 MB of handled files plus 3 MB of the running file gives 13 MB.
    snap.nBytesDone = SaturatingAdd(m_nBytesHandled, snap.nFileDone);
    // A receiver that listed a size too small must not push the job past its end.
    if (m_bTotalsKnown && snap.nBytesDone > m_nTotalBytes)
        snap.nBytesDone = m_nTotalBytes;
    // Zero when the clock reads at or before the start.
    snap.fElapsed = fNow > m_fStart ? fNow - m_fStart : 0.0;
    return snap;
}

double CJobProgress::SampleRate(uint64_t nBytesDone)
{
    const double fNow = Now();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_meter.Add(fNow, nBytesDone);
    return m_meter.BytesPerSecond();
}

std::string FillTemplate(const std::string& strTemplate, const std::vector<std::string>& vecArgs)
{
    std::string strOut;
    for (size_t i = 0; i < strTemplate.size(); ++i)
    {
        const char c = strTemplate[i];
        // Only %1 to %9 are placeholders. A '%' followed by anything else is copied as it is.
        if (c == '%' && i + 1 < strTemplate.size() && strTemplate[i + 1] >= '1' && strTemplate[i + 1] <= '9')
        {
            const size_t nArg = static_cast<size_t>(strTemplate[i + 1] - '1');
            // A placeholder with no matching argument expands to nothing.
            if (nArg < vecArgs.size())
                strOut += vecArgs[nArg];
            ++i;
            continue;
        }
        strOut += c;
    }
    return strOut;
}

std::string JobProgressLine(const CJobProgress::Snapshot& snap, double fRate, const RateLineTexts& texts)
{
    const char* const kDot = " \xC2\xB7 ";  // a middle dot between the figures
    std::string strLine;
    int64_t nLeft = -1;
    if (snap.bTotalsKnown)
    {
        strLine = FillTemplate(texts.strOf, {FormatBytes(snap.nBytesDone), FormatBytes(snap.nTotalBytes)});
        // Read keeps nBytesDone at most nTotalBytes, so this subtraction cannot wrap.
        nLeft = SecondsLeft(snap.nTotalBytes - snap.nBytesDone, fRate);
    }
    else
    {
        // Read caps nFileDone at nFileSize. Between files both are 0, which gives "0 B of 0 B".
        strLine = FillTemplate(texts.strOf, {FormatBytes(snap.nFileDone), FormatBytes(snap.nFileSize)});
        nLeft = SecondsLeft(snap.nFileSize - snap.nFileDone, fRate);
    }
    strLine += kDot + FormatRate(fRate);
    // SecondsLeft gives -1 when the time is unknown, and then the piece is left out.
    if (nLeft >= 0)
        strLine += kDot + FillTemplate(texts.strLeft, {FormatDuration(nLeft)});
    if (snap.bTotalsKnown && snap.nTotalFiles > 0)
    {
        // Names the file under way: 3 handled of 12 shows "file 4 of 12". Once all are handled,
        // the cap keeps it at 12.
        const uint64_t nFile = std::min(snap.FilesHandled() + 1, snap.nTotalFiles);
        strLine += kDot + FillTemplate(texts.strFile, {std::to_string(nFile), std::to_string(snap.nTotalFiles)});
    }
    return strLine;
}

std::vector<std::string> JobSummaryFigures(const CJobProgress::Snapshot& snap)
{
    const double fRate = snap.fElapsed > 0.0 ? static_cast<double>(snap.nBytesCopied) / snap.fElapsed : 0.0;
    // The average counts only copied bytes over the whole elapsed time, unlike the windowed
    // SampleRate. Elapsed time is capped at kMaxSecondsLeft before it becomes an integer.
    return {std::to_string(snap.nCopied),
            std::to_string(snap.nSkipped),
            std::to_string(snap.nFailed),
            FormatBytes(snap.nBytesCopied),
            FormatDuration(static_cast<int64_t>(std::min(snap.fElapsed, static_cast<double>(kMaxSecondsLeft)))),
            FormatRate(fRate)};
}
