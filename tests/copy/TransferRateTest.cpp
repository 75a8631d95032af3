// Speed, time left and job figures, driven by a clock the test sets.
#include "TransferRate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{

TEST(TransferRateTest, RateIsSmoothedOverTheLastSecondsAndRestartsWhenDoneGoesBack)
{
    CRateMeter meter(5.0);
    EXPECT_EQ(meter.BytesPerSecond(), 0.0);
    meter.Add(0.0, 0);
    meter.Add(0.05, 1000000);  // too short a span to say anything
    EXPECT_EQ(meter.BytesPerSecond(), 0.0);
    // 10 MB/s for 10 s, then 2 MB/s for 5 s: the window sees only the last 5 s.
    for (int i = 1; i <= 10; ++i)
        meter.Add(i, uint64_t(i) * 10000000);
    EXPECT_DOUBLE_EQ(meter.BytesPerSecond(), 10000000.0);
    for (int i = 1; i <= 5; ++i)
        meter.Add(10 + i, 100000000 + uint64_t(i) * 2000000);
    EXPECT_DOUBLE_EQ(meter.BytesPerSecond(), 2000000.0);
    // A lower figure (a new measure) or time going back start anew.
    meter.Add(16.0, 5);
    EXPECT_EQ(meter.BytesPerSecond(), 0.0);
    meter.Add(17.0, 1005);
    EXPECT_DOUBLE_EQ(meter.BytesPerSecond(), 1000.0);
    meter.Add(3.0, 2000);
    EXPECT_EQ(meter.BytesPerSecond(), 0.0);
    // Any bytes in a tenth of a second stay a bounded figure.
    meter.Reset();
    meter.Add(0.0, 0);
    meter.Add(0.1, UINT64_MAX);
    EXPECT_LE(meter.BytesPerSecond(), kMaxFigure);
    meter.Add(std::nan(""), UINT64_MAX);
    EXPECT_LE(meter.BytesPerSecond(), kMaxFigure);
}

TEST(TransferRateTest, FiguresAreBoundedBeforeTheyBecomeIntegers)
{
    const double fHuge = std::numeric_limits<double>::max();
    const double fInf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(BoundedCount(fHuge), uint64_t(kMaxFigure));
    EXPECT_EQ(BoundedCount(fInf), uint64_t(kMaxFigure));
    EXPECT_EQ(BoundedCount(std::nan("")), 0u);
    EXPECT_EQ(BoundedCount(-5.0), 0u);
    EXPECT_EQ(BoundedCount(12.9), 12u);

    EXPECT_EQ(SecondsLeft(1000, 0.0), -1);
    EXPECT_EQ(SecondsLeft(1000, std::nan("")), -1);
    EXPECT_EQ(SecondsLeft(1000, fInf), -1);
    EXPECT_EQ(SecondsLeft(UINT64_MAX, 1e-300), -1);  // beyond any sensible wait
    EXPECT_EQ(SecondsLeft(1000, 3.0), 334);          // rounded up
    EXPECT_EQ(SecondsLeft(0, 5.0), 0);

    EXPECT_EQ(JobPercent(5, 0), -1);
    EXPECT_EQ(JobPercent(UINT64_MAX, 10), 100);
    EXPECT_EQ(JobPercent(31, 100), 31);

    EXPECT_EQ(FormatRate(fHuge), "1.0 EB/s");
    EXPECT_EQ(FormatRate(std::nan("")), "0 B/s");
}

TEST(TransferRateTest, SizesDurationsAndTemplates)
{
    const struct {
        uint64_t n;
        const char* psz;
    } sizes[] = {{0, "0 B"}, {999, "999 B"}, {1200, "1.2 kB"}, {31500000, "31.5 MB"},
                 {3900000000ULL, "3.9 GB"}, {UINT64_MAX, "18.4 EB"}};
    for (const auto& c : sizes)
        EXPECT_EQ(FormatBytes(c.n), c.psz) << c.n;
    const struct {
        int64_t n;
        const char* psz;
    } durations[] = {{-4, "0:00"}, {7, "0:07"}, {86, "1:26"}, {3723, "1:02:03"}, {kMaxSecondsLeft, "2400:00:00"}};
    for (const auto& c : durations)
        EXPECT_EQ(FormatDuration(c.n), c.psz) << c.n;
    EXPECT_EQ(FillTemplate("%2 / %1 %3%", {"a", "b"}), "b / a %");
}

TEST(TransferRateTest, JobFiguresCountTheRunningFileOnlyWhileItRuns)
{
    auto pNow = std::make_shared<double>(50.0);
    CJobProgress job([pNow] { return *pNow; });
    EXPECT_FALSE(job.TotalsKnown());
    job.SetTotals(3, 3000);
    job.StartClock();

    // The counter of a file that has not begun counts for nothing.
    EXPECT_EQ(job.Read(777.0).nBytesDone, 0u);
    job.BeginFile(1000);
    EXPECT_EQ(job.Read(400.0).nBytesDone, 400u);
    EXPECT_EQ(job.Read(1e30).nBytesDone, 1000u);  // bounded by the file
    job.Report(CJobProgress::EOutcome::Copied, 1000);
    EXPECT_EQ(job.Read(1000.0).nBytesDone, 1000u);  // not counted twice
    job.Report(CJobProgress::EOutcome::Skipped, 1000);
    job.BeginFile(5000);  // the receiver listed it too small
    CJobProgress::Snapshot snap = job.Read(5000.0);
    EXPECT_EQ(snap.nBytesDone, 3000u);  // never past the total
    job.Report(CJobProgress::EOutcome::Failed, 5000);

    *pNow = 60.0;
    snap = job.Read(0.0);
    EXPECT_EQ(snap.nCopied, 1u);
    EXPECT_EQ(snap.nSkipped, 1u);
    EXPECT_EQ(snap.nFailed, 1u);
    EXPECT_EQ(snap.nBytesCopied, 1000u);
    EXPECT_DOUBLE_EQ(snap.fElapsed, 10.0);
    EXPECT_EQ(JobSummaryFigures(snap), (std::vector<std::string>{"1", "1", "1", "1.0 kB", "0:10", "100 B/s"}));
    // file N of M stays within M.
    EXPECT_EQ(JobProgressLine(snap, 0.0, RateLineTexts{}), "3.0 kB of 3.0 kB \xC2\xB7 0 B/s \xC2\xB7 file 3 of 3");
}

TEST(TransferRateTest, TheLineShowsTheJobOrWithoutTotalsTheFile)
{
    CJobProgress::Snapshot snap;
    snap.bTotalsKnown = true;
    snap.nTotalFiles = 12;
    snap.nTotalBytes = 3900000000ULL;
    snap.nCopied = 2;
    snap.nBytesDone = 1200000000ULL;
    EXPECT_EQ(JobProgressLine(snap, 31500000.0, RateLineTexts{}),
              "1.2 GB of 3.9 GB \xC2\xB7 31.5 MB/s \xC2\xB7 1:26 left \xC2\xB7 file 3 of 12");

    CJobProgress::Snapshot file;
    file.nFileDone = 500;
    file.nFileSize = 2000;
    EXPECT_EQ(JobProgressLine(file, 100.0, RateLineTexts{}), "500 B of 2.0 kB \xC2\xB7 100 B/s \xC2\xB7 0:15 left");
    // No speed yet: no time left.
    EXPECT_EQ(JobProgressLine(file, 0.0, RateLineTexts{}), "500 B of 2.0 kB \xC2\xB7 0 B/s");
}

}  // namespace
