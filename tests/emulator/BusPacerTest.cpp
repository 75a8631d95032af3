// The bus clock on made-up times: no test here sleeps.
#include <gtest/gtest.h>

#include "BusPacer.h"

namespace {

using Clock = CBusPacer::Clock;
using std::chrono::microseconds;
using std::chrono::nanoseconds;

constexpr uint64_t kRate = 40000000;  // bytes per second
constexpr uint64_t kChunk = 65536;

// One copy of nChunks chunks: the caller wakes `late` after each booking
// ends and spends `host` before its next transaction. Returns when the last
// booking ends, counted from the first arrival.
Clock::duration Copy(CBusPacer& pacer, int nChunks, Clock::duration late, Clock::duration host,
                     Clock::time_point tStart = Clock::time_point{} + std::chrono::hours(1)) {
    Clock::time_point tNow = tStart;
    Clock::time_point tEnd = tStart;
    for (int i = 0; i < nChunks; ++i) {
        tEnd = pacer.Book(tNow, kChunk);
        const Clock::time_point tWoke = std::max(tEnd, tNow) + late;
        pacer.Woke(tEnd, tWoke);
        tNow = tWoke + host;
    }
    return tEnd - tStart;
}

Clock::duration ModelTime(int nChunks, microseconds latency = microseconds(0)) {
    return nChunks * latency +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(nChunks * kChunk) / kRate));
}

void ExpectNear(Clock::duration actual, Clock::duration expected) {
    // A nanosecond of rounding per booking at most.
    EXPECT_LE(std::chrono::abs(actual - expected), microseconds(5))
        << "actual " << nanoseconds(actual).count() << " ns, expected " << nanoseconds(expected).count() << " ns";
}

TEST(BusPacerTest, LateWakingDoesNotAddUp) {
    CBusPacer pacer;
    pacer.Set(microseconds(0), kRate);
    // 200 MB woken 300 us late every time: still exactly the model's time.
    const int nChunks = 3052;
    ExpectNear(Copy(pacer, nChunks, microseconds(300), microseconds(0)), ModelTime(nChunks));
}

TEST(BusPacerTest, HostTimeBetweenTransactionsIsBusIdle) {
    CBusPacer pacer;
    pacer.Set(microseconds(0), kRate);
    const int nChunks = 100;
    ExpectNear(Copy(pacer, nChunks, microseconds(300), microseconds(50)),
               ModelTime(nChunks) + (nChunks - 1) * microseconds(50));
}

TEST(BusPacerTest, LatencyIsPaidPerTransaction) {
    CBusPacer pacer;
    pacer.Set(microseconds(200), kRate);
    const int nChunks = 100;
    ExpectNear(Copy(pacer, nChunks, microseconds(100), microseconds(0)), ModelTime(nChunks, microseconds(200)));
}

TEST(BusPacerTest, AnIdleBusBanksNothing) {
    CBusPacer pacer;
    pacer.Set(microseconds(0), kRate);
    const Clock::time_point t0 = Clock::time_point{} + std::chrono::hours(1);
    Copy(pacer, 10, microseconds(0), microseconds(0), t0);
    // A second later the next transaction still takes its full time.
    const Clock::time_point tLater = t0 + std::chrono::seconds(1);
    ExpectNear(pacer.Book(tLater, kChunk) - tLater, ModelTime(1));
}

TEST(BusPacerTest, AStaleWakeReportIsIgnored) {
    CBusPacer pacer;
    pacer.Set(microseconds(0), kRate);
    const Clock::time_point t0 = Clock::time_point{} + std::chrono::hours(1);
    const Clock::time_point tFirst = pacer.Book(t0, kChunk);
    const Clock::time_point tSecond = pacer.Book(t0, kChunk);  // another thread, booked behind it
    // The first caller's lateness says nothing about the second's arrival.
    pacer.Woke(tFirst, tFirst + std::chrono::milliseconds(5));
    EXPECT_EQ(pacer.Book(tSecond, kChunk) - tSecond, ModelTime(1));
}

}  // namespace
