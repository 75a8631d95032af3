/*
 * Keeps one bus deadline: Book chains each transaction after the previous one, and Woke feeds the
 * caller's oversleep back into the next Book.
 */
#include "BusPacer.h"

#include <algorithm>

void CBusPacer::Set(std::chrono::microseconds latency, uint64_t nBytesPerSecond) {
    m_latency = std::max(latency, std::chrono::microseconds(0));
    m_nBytesPerSecond = nBytesPerSecond;
    // Set forgets the last booking and lateness, so new settings start from an idle bus.
    m_tBusFree = Clock::time_point{};
    m_late = Clock::duration::zero();
}

CBusPacer::Clock::time_point CBusPacer::Book(Clock::time_point tNow, uint64_t nBytes) {
    // A caller that woke 2 ms late has its next arrival moved back 2 ms, so that overshoot is not
    // booked again.
    const Clock::time_point tArrival = tNow - m_late;
    const Clock::time_point tStart = std::max(tArrival, m_tBusFree);
    Clock::duration length = m_latency;
    if (m_nBytesPerSecond > 0 && nBytes > 0)
        length += std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(double(nBytes) / double(m_nBytesPerSecond)));
    m_tBusFree = tStart + length;
    m_late = Clock::duration::zero();
    return m_tBusFree;
}

void CBusPacer::Woke(Clock::time_point tDeadline, Clock::time_point tWoke) {
    // Only the latest booking's caller tells how late the next arrival is.
    if (tDeadline == m_tBusFree) m_late = std::max(tWoke - tDeadline, Clock::duration::zero());
}
