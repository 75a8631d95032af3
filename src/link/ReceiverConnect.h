// Connecting a front end without a window (the command-line tool, the
// mount) to the receiver: InitVeltraSTB with configuration 1, interface 0
// and alternate setting 0, then the StartComm handshake, and what a failure
// means for the user.
#pragma once

#include "ReceiverLink.h"

struct ReceiverConnectOutcome {
    int nResult = RL_OK;        // RL_OK, or the code of the step that failed
    bool bStarted = false;      // false: the device could not be set up; true: StartComm failed
    // The device could not be opened for lack of access: the user needs the
    // udev rule (kUdevHint). Only on the real library.
    bool bAccessDenied = false;
    // Another program holds the receiver's interface (a mount, the window,
    // another command). Only on the real library.
    bool bInUse = false;
};

// Connects the link. On failure the link is left as the failed step left it:
// the caller reports, then closes it. bRealUsb: the real USB library is in
// force (device nodes and their permissions exist only there).
ReceiverConnectOutcome ConnectReceiver(CReceiverLink& link, bool bRealUsb);

// The advice for a receiver we may not open.
extern const char* const kUdevHint;
