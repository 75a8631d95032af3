// The options quorvane-cli and quorvane-mount share: --version, the emulated
// receiver (--emulate, --bus-speed) and the receiver's character set
// (--charset), with one wording and one check for both programs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ReceiverCharset.h"

namespace CLI {
class App;
}
class CEmulatedReceiver;

struct FrontEndOptions {
    std::string strEmulate;  // --emulate DIR, empty for the USB receiver
    uint64_t nBusSpeed = 0;  // --bus-speed, bytes per second, 0 unlimited
    std::string strCharset;  // --charset as typed, checked by the parser

    // The parsed --charset (the saved setting when it was not given).
    EReceiverCharset Charset() const;
};

// Adds --version (printing strVersion), --emulate, --bus-speed and --charset
// to app, storing into options, which must outlive the parse.
void AddFrontEndOptions(CLI::App& app, const std::string& strVersion, FrontEndOptions& options);

// The emulated receiver serving options.strEmulate, with its bus limited as
// asked and installed in place of USB; nullptr without --emulate.
std::unique_ptr<CEmulatedReceiver> StartEmulatedReceiver(const FrontEndOptions& options);
