// Telling a receiver we may not open (the udev rule is missing) from one that
// is not there or fails otherwise, for the real USB library.
#pragma once

class CReceiverLink;

// The errno that tells why connecting failed: nSavedErrno (errno right after
// InitVeltraSTB) when it is an access error; otherwise EACCES or EPERM when
// the receiver's device node exists but is not readable and writable for us.
// That node is the one the link found, or, when the library listed no
// receiver at all (it leaves out nodes it cannot read), one that the
// kernel's device list in /sys names with the receiver's identifiers.
int ReceiverAccessErrno(const CReceiverLink& link, int nResult, int nSavedErrno);

// Whether InitVeltraSTB's result nResult, with the errno above, means that
// the receiver is there but we have no access to it. Only the real library
// (bRealUsb) has device nodes.
bool IsUsbAccessDenied(int nResult, bool bRealUsb, int nErrno);
