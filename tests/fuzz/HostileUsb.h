// A receiver that answers every USB call of the link from the fuzz input.
//
// Installed as the UsbApi in force for its lifetime. Each call takes its
// answer from the input (see HostileUsb.cpp for the bytes each call reads):
// refusals and negative returns at any point, short and empty reads, data
// and status blocks of arbitrary bytes (counts, sizes, names without a NUL or
// with "/", "..", "\"). When the input is used up, or after a fixed number of
// calls or bytes, every call fails as if the receiver had been unplugged, so
// that no loop of the link can run on.
//
// The fake also checks the link: a USB call on a handle that is not open
// (never opened, already closed, or null) aborts, as the real library would
// crash.
#pragma once

#include <cstddef>
#include <set>
#include <string>

#include "FuzzInput.h"
#include "UsbApi.h"

class CHostileUsb {
public:
    CHostileUsb(CFuzzInput& input, unsigned nMaxCalls, size_t nMaxBytes);
    ~CHostileUsb();
    CHostileUsb(const CHostileUsb&) = delete;
    CHostileUsb& operator=(const CHostileUsb&) = delete;

    // Bulk and control calls answered so far.
    unsigned Calls() const;
    // Handles opened and not closed.
    int OpenHandles() const;
    // Every entry name the fake answered to a listing ('K') so far.
    const std::set<std::string>& ListedNames() const;
};
