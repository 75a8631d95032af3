// CBusPacer: the emulated bus's clock.
//
// Each bulk transaction books the bus for its latency plus its bytes at the
// set rate, and its caller sleeps until the booking ends. Bookings run on one
// deadline: a transaction that arrives while the bus is still booked starts
// when the booking before it ends, not when the caller got round to it. The
// time a sleeping caller wakes late (the scheduler's overshoot) is not bus
// time, so it is taken off its next arrival: overshoots never add up, and a
// copy of N bytes at rate S takes N/S plus only the host's own time between
// transactions. A bus left idle banks nothing: the next booking starts when
// it arrives.
#pragma once

#include <chrono>
#include <cstdint>

class CBusPacer {
public:
    using Clock = std::chrono::steady_clock;

    // A latency per transaction and a byte rate; both 0 turn pacing off.
    void Set(std::chrono::microseconds latency, uint64_t nBytesPerSecond);
    bool Active() const { return m_latency.count() > 0 || m_nBytesPerSecond > 0; }

    // Books one transaction of nBytes that arrived at tNow; returns the time
    // its caller sleeps until.
    Clock::time_point Book(Clock::time_point tNow, uint64_t nBytes);
    // The caller of the booking that ends at tDeadline woke at tWoke.
    void Woke(Clock::time_point tDeadline, Clock::time_point tWoke);

private:
    std::chrono::microseconds m_latency{0};
    uint64_t m_nBytesPerSecond = 0;
    Clock::time_point m_tBusFree{};   // end of the latest booking
    Clock::duration m_late{0};        // how late the latest booking's caller woke
};
