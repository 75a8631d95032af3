#include "ReceiverConnect.h"

#include <cerrno>

#include "UsbAccess.h"

const char* const kUdevHint =
    "the udev rule 60-quorvane.rules may be missing, or you have no access to the USB device";

ReceiverConnectOutcome ConnectReceiver(CReceiverLink& link, bool bRealUsb)
{
    ReceiverConnectOutcome outcome;
    outcome.nResult = link.InitVeltraSTB(1, 0, 0);
    if (outcome.nResult < 0)
    {
        const int nSavedErrno = errno;
        if (!bRealUsb)
            return outcome;
        // A receiver we may not open shows up as not opened (-3), as refused
        // setup on a read-only handle, or not at all: the device list names
        // it, but the library leaves out nodes it cannot read.
        const int nErrno = ReceiverAccessErrno(link, outcome.nResult, nSavedErrno);
        outcome.bAccessDenied =
            outcome.nResult == RL_ERR_NO_HANDLE || IsUsbAccessDenied(outcome.nResult, true, nErrno);
        // The kernel lets one program at a time claim the interface, and
        // refuses to set the configuration while another holds it.
        outcome.bInUse = (outcome.nResult == RL_ERR_SET_CONFIG || outcome.nResult == RL_ERR_CLAIM) &&
                         nSavedErrno == EBUSY;
        return outcome;
    }
    outcome.bStarted = true;
    outcome.nResult = link.StartComm();
    return outcome;
}
